// The gallery's repaint, one panel at a time: the left panel in the plain
// look against the right one in the rounded look, the same widgets with the
// same content (tools/gallery_scene.h). A repaint is what the gallery does
// to show a panel: clear its column of the back buffer, draw the seven
// widgets and the caption, copy the column to the window, XSync.
// bench/ui_compare.py gallery_bench runs both trees on one display and
// prints the rounded / plain ratio of each.
//
// For reference, the rounded panel also with the cards read back and put
// whole (the first draw_card, which read its face back too), and with the
// canvas's geometry asked of the server on every card; and XSync alone, one
// round trip, which on an X server every card's read back costs at least.
#include "bench/ui_bench.h"
#include "gallery_scene.h"
#include "toolkit/xf/card_draw.h"

#include <cstdio>

namespace {

void report(const char* name, const xf::CardDrawCounters& before) {
    const xf::CardDrawCounters& n = xf::card_draw_counters();
    std::printf("%s: %llu cards, %llu images read (%llu pixels), %llu pixels filled\n", name,
                (unsigned long long)(n.accel_fallback_draws - before.accel_fallback_draws),
                (unsigned long long)(n.images_fetched - before.images_fetched),
                (unsigned long long)(n.pixels_fetched - before.pixels_fetched),
                (unsigned long long)(n.pixels_filled - before.pixels_filled));
}

} // namespace

int main() {
    bench::UiBench ui;
    Gallery gallery(ui.display, ui.screen, ui.window, ui.gc);
    if (!gallery.canvas) {
        std::fprintf(stderr, "no back buffer\n");
        return 1;
    }
    const auto panel = [&gallery](int i) {
        return [&gallery, i] {
            gallery.paint_panel(i);
            gallery.present(i * kPanelWidth, 0, kPanelWidth, kGalleryHeight);
        };
    };
    const auto plain = panel(0), rounded = panel(1);

    // What one rounded repaint does, counted once before timing.
    const xf::CardDrawCounters start = xf::card_draw_counters();
    rounded();
    report("rounded panel", start);
    const xf::CardDrawCounters whole_start = xf::card_draw_counters();
    xf::card_draw_test_switches().whole_raster = true;
    rounded();
    xf::card_draw_test_switches().whole_raster = false;
    report("rounded panel, whole rasters", whole_start);

    std::vector<bench::Candidate> cases;
    cases.push_back(ui.frame("repaint_plain_panel", plain));
    cases.push_back(ui.frame("repaint_rounded_panel", rounded));
    cases.push_back(ui.frame("repaint_rounded_whole_rasters", [&] {
        xf::card_draw_test_switches().whole_raster = true;
        rounded();
        xf::card_draw_test_switches().whole_raster = false;
    }));
    cases.push_back(ui.frame("repaint_rounded_asking_geometry", [&] {
        xf::forget_drawable(gallery.display, gallery.canvas);
        rounded();
        xf::remember_drawable(gallery.display, gallery.canvas);
    }));
    cases.push_back(ui.frame("xsync_alone", [] {}));
    bench::report_cases(cases);
    std::printf("ratio rounded/plain %.2f\n", cases[1].seconds / cases[0].seconds);
    std::printf("ratio whole-raster rounded/plain %.2f\n", cases[2].seconds / cases[0].seconds);
    std::printf("compare repaint_rounded_panel repaint_plain_panel\n");
    std::printf("compare repaint_rounded_whole_rasters repaint_plain_panel\n");
    std::printf("compare repaint_rounded_asking_geometry repaint_plain_panel\n");
    std::printf("compare repaint_plain_panel xsync_alone\n");
    return 0;
}

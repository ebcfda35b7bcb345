// draw_card per call on a cache hit, at the sizes and places of the
// application's widgets in its 1200 x 800 window, in whichever tree this is
// built: the image round trip (read back the card's overlap with the window,
// blend, put) against the plain face the same widget gets, one filled
// rectangle. bench/ui_compare.py card_draw_bench puts both builds side by
// side.
//
// A case makes `calls` draws and then one XSync, and its figure is per draw:
// on an X server the XSync waits until the server has done the work, on the
// emulation every draw is done when it returns and the XSync presents the
// back buffer once, a cost that belongs to the repaint, not to the draw.
#include "bench/ui_bench.h"
#include "toolkit/xf/card_draw.h"
#include "toolkit/xf/draw.h"

#include <cstdio>

namespace {

struct Place {
    const char* name;
    int x, y, w, h;
    int calls; // per run
};

// The application's layout.
const Place kPlaces[] = {
    {"menu", 0, 0, 1200, 28, 32},       {"toolbar", 0, 28, 1200, 36, 32},
    {"label", 0, 64, 60, 28, 256},      {"entry", 60, 64, 1140, 28, 32},
    {"notebook", 0, 774, 1200, 26, 32}, {"grid", 0, 92, 1200, 682, 2},
    {"chart", 600, 92, 600, 682, 4},
};

bench::Candidate per_call(std::string name, Display* d, int calls, std::function<void()> call) {
    return bench::Candidate{std::move(name), [d, calls, call] {
                                for (int i = 0; i < calls; ++i) call();
                                XSync(d, False);
                            }};
}

} // namespace

int main() {
    bench::UiBench ui;
    Display* d = ui.display;
    const Window w = ui.window;
    GC gc = ui.gc;
    const SStyle style = ui.manager->resolve("");
    const int font_px = style.font ? style.font->ascent + style.font->descent : 0;
    const xf::Design& rec = xf::design_ref();
    const Srgb top = xf::mix_rgb(style.bg, Srgb{255, 255, 255}, rec.highlight_mix);
    const Srgb bottom = xf::mix_rgb(style.bg, Srgb{0, 0, 0}, rec.shade_mix);
    XSetForeground(d, gc, style.bg_pixel);

    const auto card = [=](const Place& p) {
        return [=] {
            if (!xf::draw_card(d, w, gc, p.x, p.y, p.x + p.w, p.y + p.h,
                               xf::radius_for(p.w, p.h, font_px), top, bottom, style.border, 1.0,
                               nullptr)) {
                std::fprintf(stderr, "draw_card refused the %s card\n", p.name);
                std::exit(1);
            }
        };
    };
    const auto fill = [=](const Place& p) {
        return [=] { XFillRectangle(d, w, gc, p.x, p.y, unsigned(p.w), unsigned(p.h)); };
    };

    std::vector<bench::Candidate> cases;
    for (const Place& p : kPlaces) {
        cases.push_back(per_call(std::string("draw_card_") + p.name, d, p.calls, card(p)));
        cases.push_back(per_call(std::string("fill_") + p.name, d, p.calls, fill(p)));
    }
    // The seven faces of one repaint, in the paint order.
    const int order[] = {1, 2, 3, 5, 4, 6, 0};
    cases.push_back(per_call("draw_card_all_seven", d, 1, [&] {
        for (int i : order) card(kPlaces[i])();
    }));
    cases.push_back(per_call("fill_all_seven", d, 1, [&] {
        for (int i : order) fill(kPlaces[i])();
    }));

    bench::measure(cases, 15, 0.05);
    const xf::CardDrawCounters& n = xf::card_draw_counters();
    std::printf("card cache: %llu misses (one per widget), %llu hits\n",
                (unsigned long long)n.cache_misses, (unsigned long long)n.cache_hits);
    for (size_t i = 0; i < cases.size(); ++i) {
        const int calls = i / 2 < std::size(kPlaces) ? kPlaces[i / 2].calls : 1;
        std::printf("case_us %s %.3f\n", cases[i].name.c_str(), cases[i].seconds * 1e6 / calls);
    }
    for (size_t i = 0; i + 1 < cases.size(); i += 2)
        std::printf("ratio %-24s card / fill %8.1f\n", cases[i].name.c_str() + 10,
                    cases[i].seconds / cases[i + 1].seconds);
    return 0;
}

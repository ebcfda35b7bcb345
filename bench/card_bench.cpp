// render_card_rgba on a corner-cache hit against cairo drawing the same
// rounded rectangle with its vertical gradient and 1-px border into a new
// ARGB32 surface (cairo draws no shadow, so this favours cairo), against the
// plain per-pixel model at every pixel, and against a 32-bit fill of the
// raster.
#include "bench_util.h"
#include "toolkit/xf/card.h"
#include "toolkit/xf/composite.h"
#include "toolkit/xf/design.h"

#include <cairo.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void rounded_path(cairo_t* cr, double x, double y, double w, double h, double r) {
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// The card as cairo would draw it: a new surface of the raster's size, the
// gradient fill, the border stroked half a pixel inside the edge.
uint32_t cairo_card(const xf::CardSpec& s, int W, int H, int m) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surface);
    rounded_path(cr, m, m, s.width, s.height, s.radius);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, m, 0, m + s.height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, s.top.r / 255.0, s.top.g / 255.0,
                                     s.top.b / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, s.bottom.r / 255.0, s.bottom.g / 255.0,
                                     s.bottom.b / 255.0);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    rounded_path(cr, m + 0.5, m + 0.5, s.width - 1, s.height - 1, s.radius - 0.5);
    cairo_set_source_rgb(cr, s.border.r / 255.0, s.border.g / 255.0, s.border.b / 255.0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint32_t* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    const uint32_t probe = data[size_t(H / 2) * W + W / 2];
    cairo_surface_destroy(surface);
    return probe;
}

void run(int w, int h, int radius) {
    const xf::CardSpec card = bench::design_card(w, h, radius);
    int W = 0, H = 0;
    // Two requests: the first is evaluated per pixel, the second builds the
    // corner profile; from the third on the corner cache hits.
    xf::render_card_rgba(card, W, H);
    xf::render_card_rgba(card, W, H);
    const int m = int(xf::card_margin(card));
    const size_t n = size_t(W) * size_t(H);
    std::printf("\nrender_card_rgba of a %d x %d card (raster %d x %d, %zu pixels), radius %d\n", w,
                h, W, H, n, radius);

    uint32_t sink = 0;
    std::vector<uint32_t> existing(n);
    const int hits_before = xf::corner_cache_hits;
    std::vector<bench::Candidate> cs;
    cs.push_back({"render_card_rgba, corner cache hit", [&] {
                      int w_, h_;
                      sink ^= xf::render_card_rgba(card, w_, h_)[n / 2];
                  }});
    cs.push_back({"cairo: new surface, gradient fill, 1-px border",
                  [&] { sink ^= cairo_card(card, W, H, m); }});
    cs.push_back({"per-pixel model at every pixel", [&] {
                      std::vector<uint32_t> out(n);
                      for (int j = 0; j < H; ++j)
                          for (int i = 0; i < W; ++i)
                              out[size_t(j) * W + i] = xf::card_model_rgba(card, i - m, j - m);
                      sink ^= out[n / 2];
                  }});
    // The floor for producing a raster: memory that nothing initialises,
    // filled once at the speed of the vector fill.
    cs.push_back({"32-bit fill of a new raster", [&] {
                      std::unique_ptr<uint32_t[]> out(new uint32_t[n]);
                      xf::fill_span(out.get(), n, 0xFFF5F6F8u);
                      sink ^= out[n / 2];
                  }});
    cs.push_back({"fill_span over an existing raster", [&] {
                      xf::fill_span(existing.data(), n, 0xFFF5F6F8u);
                      sink ^= existing[n / 2];
                  }});
    bench::measure(cs, n > 500000 ? 9 : 15);
    bench::print_times(cs, double(n));
    std::printf("  corner cache hits during the run: %d\n", xf::corner_cache_hits - hits_before);
    const double ours = cs[0].seconds;
    bench::print_ratio("cairo time / render_card_rgba time", cs[1].seconds / ours, ">= 4");
    bench::print_ratio("per-pixel model time / render_card_rgba time", cs[2].seconds / ours,
                       ">= 15");
    bench::print_ratio("render_card_rgba time / new-raster fill time", ours / cs[3].seconds,
                       "<= 2 on 1000 x 1000");
    bench::print_ratio("render_card_rgba time / fill_span time", ours / cs[4].seconds, "-");
    std::printf("  (checksum %08x)\n", unsigned(sink));
}

// A wide soft shadow has tens of thousands of distinct shadow alphas in its
// corners: the profile build, with its palette, set against the per-pixel
// rasterization that a geometry's first request pays anyway.
void profile_build(int blur) {
    xf::CardSpec card = bench::design_card(1000, 1000, 400);
    card.shadow_blur = blur;
    card.shadow_dy = 0;
    std::printf("\ncorner profile of a 1000 x 1000 card, radius 400, blur %d\n", blur);
    auto forget = [&] {
        xf::corner_cache().erase(xf::corner_key(card));
        xf::corner_seen().erase(xf::corner_key(card));
    };
    uint32_t sink = 0;
    int W = 0, H = 0;
    std::vector<bench::Candidate> cs;
    cs.push_back({"first request (corners per pixel)", [&] {
                      forget();
                      sink ^= xf::render_card_rgba(card, W, H)[0];
                  }});
    cs.push_back({"first and second request (profile built)", [&] {
                      forget();
                      sink ^= xf::render_card_rgba(card, W, H)[0];
                      sink ^= xf::render_card_rgba(card, W, H)[0];
                  }});
    bench::measure(cs, 5, 0.2);
    bench::print_times(cs, double(W) * H);
    const auto& profile = xf::corner_cache().at(xf::corner_key(card));
    std::printf("  palette entries %zu, profile pixels %zu\n", profile.palette_alpha.size(),
                profile.px.size());
    bench::print_ratio("profile build time / per-pixel corner raster time",
                       (cs[1].seconds - cs[0].seconds) / cs[0].seconds, "-");
    std::printf("  (checksum %08x)\n", unsigned(sink));
}

} // namespace

int main() {
    // Every candidate allocates a raster of its own per run. Without these
    // glibc returns a freed raster of a megabyte or more to the system and
    // the next one is page-faulted in again, which would measure the kernel
    // rather than the rasterizers.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::printf("card_bench: fill switch %s\n", xf::fill_span_avx2_enabled() ? "on" : "off");
    run(100, 40, 8);
    run(300, 60, 18);
    run(1000, 1000, 18);
    profile_build(400);
    return 0;
}

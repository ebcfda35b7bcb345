// The colour cache and the style manager per call, in whichever tree this is
// built: a cache hit against XAllocColor itself (a round trip to the server
// on libX11, a GDI-free packing on the emulation), and resolving the
// application's fallback style, which every widget does on every draw.
// bench/ui_compare.py render_bench puts both builds side by side.
#include "bench/ui_bench.h"

#include <cstdio>

namespace {

// A candidate that makes `calls` calls per run; its figure is per call.
bench::Candidate per_call(const char* name, int calls, std::function<void(int)> call) {
    return bench::Candidate{name, [calls, call] {
                                for (int i = 0; i < calls; ++i) call(i);
                            }};
}

volatile unsigned long g_sink; // keeps the results alive

} // namespace

int main() {
    bench::UiBench ui;
    Display* d = ui.display;
    const int s = ui.screen;
    const Colormap cmap = PVXDefaultColormap(d, s);
    const int kHit = 4096, kAlloc = 256, kResolve = 4096;
    for (int i = 0; i < 16; ++i) xf::alloc_color_cached(d, s, 16 * i, 255 - 16 * i, 77);

    std::vector<bench::Candidate> cases = {
        per_call("alloc_color_cached_hit", kHit,
                 [d, s](int i) {
                     const int k = i & 15;
                     g_sink = xf::alloc_color_cached(d, s, 16 * k, 255 - 16 * k, 77);
                 }),
        per_call("XAllocColor", kAlloc,
                 [d, cmap](int i) {
                     XColor c = {};
                     c.red = static_cast<unsigned short>((i & 255) << 8);
                     c.green = 0x4000;
                     c.blue = 0x8000;
                     c.flags = DoRed | DoGreen | DoBlue;
                     XAllocColor(d, cmap, &c);
                     g_sink = c.pixel;
                 }),
        per_call("resolve_default", kResolve,
                 [&ui](int) { g_sink = ui.manager->resolve("").bg_pixel; }),
    };
    bench::measure(cases, 15, 0.05);
    const int calls[] = {kHit, kAlloc, kResolve};
    for (size_t i = 0; i < cases.size(); ++i)
        std::printf("case_us %s %.4f\n", cases[i].name.c_str(), cases[i].seconds * 1e6 / calls[i]);
    std::printf("ratio XAllocColor / cache hit: %.1f\n",
                cases[1].seconds / kAlloc / (cases[0].seconds / kHit));
    return 0;
}

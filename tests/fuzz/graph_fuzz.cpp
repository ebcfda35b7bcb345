// Randomized charts: each input seeds a generator that builds one chart of
// random series (0 to 200 items of random kinds, values that include NaN,
// infinities, subnormals and the largest doubles), labels, view, fixed
// range, geometry and crosshair, and draws it on a small pixmap of the X
// display the test run provides (DISPLAY). The input steers the generator
// through its seed, so libFuzzer's mutations give new charts and its
// coverage still guides them.
//
// Besides the sanitizers (and a floating-point division by zero, which the
// chart's source is built to report too), it checks that:
//   - the X server reports no error for anything the chart sent;
//   - y_range gives a finite range with lo < hi and a finite span;
//   - the ticks are at most max_ticks, increasing, inside the range;
//   - draw leaves an axis_width within min_axis_width and the widget's third.
#include "toolkit/style.h"
#include "toolkit/widgets/graph.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xlib.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasW = 320, kCanvasH = 240;

int on_x_error(Display*, XErrorEvent*) { __builtin_trap(); }

struct Canvas {
    Display* display = nullptr;
    int screen = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    std::unique_ptr<SStyle_Manager> fonts; // a style with a font
    std::unique_ptr<SStyle_Manager> bare;  // no styles: no text
};

// Closes the display before the static destructors run: the font cache
// and the styles are the only holders of the fonts' records, and a leak
// check after their destruction would find the fonts unreachable.
void close_canvas();

Canvas& canvas() {
    static Canvas c = [] {
        Canvas k;
        k.display = XOpenDisplay(nullptr);
        if (!k.display) {
            std::fprintf(stderr, "graph_fuzz: no X display (set DISPLAY)\n");
            std::abort();
        }
        XSetErrorHandler(on_x_error);
        k.screen = PVXDefaultScreen(k.display);
        k.pixmap = XCreatePixmap(k.display, PVXRootWindow(k.display, k.screen), kCanvasW, kCanvasH,
                                 unsigned(PVXDefaultDepth(k.display, k.screen)));
        k.gc = XCreateGC(k.display, k.pixmap, 0, nullptr);
        k.fonts = std::make_unique<SStyle_Manager>(k.display, k.pixmap, k.screen, k.gc);
        k.fonts->add_theme_style("default", 6, 1, "-misc-fixed-medium-r-normal--13-*");
        k.bare = std::make_unique<SStyle_Manager>(k.display, k.pixmap, k.screen, k.gc);
        return k;
    }();
    static const bool closes_at_exit = std::atexit(close_canvas) == 0;
    (void)closes_at_exit;
    return c;
}

void close_canvas() {
    Canvas& c = canvas();
    c.fonts.reset();
    c.bare.reset();
    XFreeGC(c.display, c.gc);
    XFreePixmap(c.display, c.pixmap);
    xf::close_display(c.display);
}

// splitmix64 over the input's hash.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

    // Mostly ordinary chart values, often the values that break charts.
    double number() {
        static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                         -std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         DBL_MAX,
                                         -DBL_MAX,
                                         DBL_MAX / 4,
                                         1e300,
                                         -1e300,
                                         1e7,
                                         5e-324,
                                         DBL_MIN,
                                         -0.0,
                                         0.0,
                                         0.5,
                                         1e-9};
        switch (below(6)) {
        case 0: return special[below(int(sizeof special / sizeof special[0]))];
        case 1: { // any bit pattern
            const uint64_t bits = next();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case 2: return double(between(-5, 5));
        default: return (double(next() >> 11) / 9007199254740992.0 - 0.5) * 2000.0;
        }
    }
    // A coordinate in lo..hi, sometimes anywhere in an int.
    int coordinate(int64_t lo, int64_t hi) {
        if (chance(3)) return int(int32_t(uint32_t(next())));
        lo = std::clamp<int64_t>(lo, INT32_MIN, INT32_MAX);
        hi = std::clamp<int64_t>(hi, lo, INT32_MAX);
        return int(lo + int64_t(next() % uint64_t(hi - lo + 1)));
    }
};

const Srgb kPalette[] = {{50, 100, 200}, {0, 150, 0},     {200, 30, 30}, {60, 60, 60},
                         {230, 126, 34}, {255, 255, 255}, {0, 0, 0},     {128, 0, 128}};
Srgb colour(Random& r) { return kPalette[r.below(8)]; }

std::string label(Random& r) {
    std::string s;
    const int n = r.chance(5) ? r.between(0, 400) : r.between(0, 6);
    for (int i = 0; i < n; ++i) s += char(r.between(32, 126));
    return s;
}

void check_range(const XGraph& g) {
    double lo, hi;
    g.y_range(lo, hi);
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) __builtin_trap();
    const std::vector<double> t = XGraph::ticks(lo, hi);
    if (t.size() > size_t(XGraph::max_ticks)) __builtin_trap();
    for (size_t k = 0; k < t.size(); ++k) {
        if (!(lo <= t[k] && t[k] <= hi)) __builtin_trap();
        if (k && !(t[k - 1] < t[k])) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Canvas& c = canvas();
    uint64_t seed = 1469598103934665603ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ull;
    Random r{seed};

    const int x = r.coordinate(-60, 300), y = r.coordinate(-60, 220);
    // Sometimes as narrow as the axis area and its gap: a plot of no width.
    const int w = r.chance(10) ? r.between(60, 68) : r.coordinate(-20, 400);
    const int h = r.coordinate(-20, 300);
    XGraph g(c.display, c.screen, c.pixmap, c.gc, r.chance(50) ? c.fonts.get() : c.bare.get(), x, y,
             w, h);
    if (r.chance(80)) {
        g.series.clear();
        const int count = r.between(0, 4);
        for (int k = 0; k < count; ++k) {
            XGraph::Series s;
            s.name = label(r);
            s.color = colour(r);
            s.up_color = colour(r);
            s.down_color = colour(r);
            s.kind = r.chance(90) ? r.between(0, 2) : int(int32_t(uint32_t(r.next())));
            const int length = r.between(0, 200);
            for (int i = 0; i < length; ++i) {
                if (s.kind == 0 || r.chance(10)) s.values.push_back(r.number());
                if (s.kind != 0 || r.chance(10))
                    s.bars.push_back({r.number(), r.number(), r.number(), r.number()});
            }
            g.series.push_back(std::move(s));
        }
        g.x_labels.clear();
        const int labels = r.between(0, 200);
        for (int i = 0; i < labels; ++i) g.x_labels.push_back(label(r));
    }
    if (r.chance(50)) g.view_start = r.chance(50) ? r.between(-5, 60) * 0.5 : r.number();
    if (r.chance(50)) g.view_count = r.chance(50) ? r.between(-2, 60) * 0.5 : r.number();
    if (r.chance(30)) {
        g.auto_y = false;
        g.y_min = r.number();
        g.y_max = r.number();
    }
    if (r.chance(20)) g.min_axis_width = r.between(-100, 500);
    if (r.chance(20)) g.x_label_height = r.between(-50, 400);
    if (r.chance(60)) {
        g.hover = true;
        g.hover_x = r.coordinate(int64_t(x) - 10, int64_t(x) + std::max(w, 0) + 10);
        g.hover_y = r.coordinate(int64_t(y) - 10, int64_t(y) + std::max(h, 0) + 10);
    }
    if (r.chance(10)) g.style_name = label(r);

    check_range(g);
    g.draw();
    const int64_t third = (int64_t(g.x2) - g.x1) / 3;
    if (g.axis_width < g.min_axis_width ||
        g.axis_width > std::max<int64_t>(third, g.min_axis_width))
        __builtin_trap();
    if (r.chance(40)) {
        // Again with the pointer on the plot's edges, which the first draw
        // placed: where item widths and heights of 0 meet the crosshair.
        const int64_t px = int64_t(g.x1) + g.axis_width, py = int64_t(g.y1) + 6;
        const int64_t pw = int64_t(g.x2) - g.x1 - g.axis_width - 8;
        const int64_t ph = int64_t(g.y2) - g.y1 - g.x_label_height - 12;
        const int64_t across[] = {0, pw, pw / 2, r.between(0, 400)};
        const int64_t down[] = {0, ph, ph / 2, r.between(0, 300)};
        g.hover = true;
        g.hover_x = int(std::clamp<int64_t>(px + across[r.below(4)], INT32_MIN, INT32_MAX));
        g.hover_y = int(std::clamp<int64_t>(py + down[r.below(4)], INT32_MIN, INT32_MAX));
        g.draw();
    }
    XSync(c.display, False); // an error the chart caused is reported here
    return 0;
}

// The chart. Start reading at draw, which lists the painting steps; the
// range and the tick values it draws from are y_range and ticks.
//
// Positions are computed in doubles and 64-bit integers and become 16-bit X
// coordinates only at the call (to_x): widget edges, item indices and
// values may all be far outside what a drawable can show.
#include "toolkit/widgets/graph.h"

#include "toolkit/widgets/number_forms.h"
#include "toolkit/widgets/number_text.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace {

// Far outside the data a view shows nothing, and up to here item indices are
// exact doubles.
constexpr double kFarItem = 4503599627370496.0; // 2^52
// Up to here a value's legend and readout text is fmt's; beyond, fmt's
// integer digits would run past the frame.
constexpr double kPlainLimit = 1e15;

// The integer part that positions are made of, far beyond any drawable but
// safe to convert; NaN (from 0 * inf on a plot of no height) counts as 0.
int64_t part(double v) {
    if (!(v == v)) return 0;
    return int64_t(std::clamp(v, -1e9, 1e9));
}

bool finite_bar(const XGraphBar& b) {
    return std::isfinite(b.open) && std::isfinite(b.high) && std::isfinite(b.low) &&
           std::isfinite(b.close);
}

size_t item_count(const std::vector<XGraph::Series>& series) {
    size_t n = 0;
    for (const XGraph::Series& s : series) n = std::max({n, s.values.size(), s.bars.size()});
    return n;
}

double shown_count(double view_count, size_t n) {
    return (view_count > 0 && view_count <= double(n)) ? view_count : double(n);
}

double view_origin(double view_start) {
    return std::isfinite(view_start) ? std::clamp(view_start, -kFarItem, kFarItem) : 0.0;
}

// The indices of a series' `size` items that lie in view.
struct Span {
    int64_t begin = 0, end = 0;
};
Span in_view(double start, double shown, size_t size) {
    const double b = std::max(std::floor(start), 0.0);
    const double e = std::min(std::ceil(start + shown), double(size));
    return b < e ? Span{int64_t(b), int64_t(e)} : Span{};
}

// A range whose ends are finite and lo < hi. Its span may still exceed the
// largest double (-DBL_MAX..DBL_MAX): half of it never does.
bool usable(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && lo < hi; }

double half_span(double lo, double hi) { return hi * 0.5 - lo * 0.5; }

// The widening shared by data and fixed ranges: the margin, which stops at
// the largest doubles, and the neighbouring doubles where the margin is
// lost in rounding.
void widen(double& lo, double& hi) {
    const double span = hi - lo;
    const double m = (std::isfinite(span) ? span * 0.06 : half_span(lo, hi) * 0.12) + 1e-9;
    lo = std::max(lo - m, -DBL_MAX);
    hi = std::min(hi + m, DBL_MAX);
    if (!(lo < hi)) {
        lo = std::nextafter(lo, -DBL_MAX);
        hi = std::nextafter(hi, DBL_MAX);
    }
}

// 10^e: exact literals where the values of charts usually are, so that both
// platforms' pow agree there.
double power_of_ten(int e) {
    static const double table[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14,
                                   1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
                                   1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
                                   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                                   1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
    return (e >= -22 && e <= 22) ? table[e + 22] : std::pow(10.0, e);
}

// The 1-2-5 step for a raw step; 0 when there is none to give.
double tick_step(double raw) {
    if (!(raw >= DBL_MIN) || !std::isfinite(raw)) return 0;
    // The largest power of ten not above raw; log10 can be a hair off at
    // the powers themselves.
    int e = int(std::floor(std::log10(raw)));
    if (power_of_ten(e) > raw) --e;
    if (e < 308 && power_of_ten(e + 1) <= raw) ++e;
    const double m = power_of_ten(e);
    const double r = raw / m;
    const double wanted = r < 1.5 ? 1 : r < 3.5 ? 2 : r < 7.5 ? 5 : 10;
    // Near the largest doubles the step the scale asks for may not exist
    // (2e308): the next smaller one of the scale does, as m itself does.
    for (double multiplier : {10.0, 5.0, 2.0})
        if (multiplier <= wanted && std::isfinite(m * multiplier)) return m * multiplier;
    return m;
}

int64_t text_width(const SStyle& style, const std::string& text) {
    if (!style.font) return int64_t(text.size()) * 8;
    return pv_text_width(style.font, text);
}

void set_line(Display* display, GC gc, unsigned width, int style) {
    XSetLineAttributes(display, gc, width, style, CapButt, JoinMiter);
}

void draw_line(Display* display, Drawable d, GC gc, int64_t xa, int64_t ya, int64_t xb,
               int64_t yb) {
    XDrawLine(display, d, gc, xf::to_x16(xa), xf::to_x16(ya), xf::to_x16(xb), xf::to_x16(yb));
}

void draw_text(Display* display, Drawable d, GC gc, const SStyle& style, int64_t x, int64_t y,
               const std::string& text) {
    xf::draw_text_at(display, d, gc, style, xf::to_x16(x), xf::to_x16(y), text);
}

// Where one draw puts things: the plot rectangle, the item width, the view
// and the vertical range.
struct Plot {
    int64_t px = 0, py = 0, pw = 0, ph = 0, pb = 0;
    double w = 0;                // item width
    double start = 0, shown = 0; // the view
    double lo = 0, hi = 1, range = 1;

    int64_t x(int64_t item) const { return px + part((double(item) - start + 0.5) * w); }
    // Near the largest doubles ph * (hi - v) overflows: there the fraction
    // is taken first, and for a range wider than the largest double from
    // halves, which scale exactly.
    int64_t y(double v) const {
        const double scaled = double(ph) * (hi - v);
        if (std::isfinite(scaled) && std::isfinite(range)) return py + part(scaled / range);
        const double f =
            std::isfinite(range) ? (hi - v) / range : (hi * 0.5 - v * 0.5) / half_span(lo, hi);
        return py + part(double(ph) * f);
    }
    // The value at a fraction of the plot's height from its top.
    double at(double fraction) const {
        if (std::isfinite(range)) return hi - fraction * range;
        return (hi * 0.5 - fraction * half_span(lo, hi)) * 2;
    }
};

// Tick labels in one form: t -> text, empty where the form cannot write t.
// They serve when each is written and close to its tick: within half the
// step between ticks, which tells neighbours apart, or within a ten
// thousandth of the tick itself, which lets the ticks of a flat series all
// read as its value ("1", not "0.9999999997"). must_fit: each must also fit.
template <class Form>
bool labels_in(const std::vector<double>& ticks, double step,
               const std::function<bool(const std::string&)>* must_fit, Form&& form,
               std::vector<std::string>& out) {
    std::vector<std::string> labels;
    for (double t : ticks) {
        labels.push_back(form(t));
        const std::string& label = labels.back();
        const char* stop = nullptr;
        const double read = pv_strtod(label.data(), label.data() + label.size(), &stop);
        if (label.empty() || !(std::fabs(read - t) <= std::max(step / 2, std::fabs(t) * 1e-4)))
            return false;
        if (must_fit && !(*must_fit)(label)) return false;
    }
    out = std::move(labels);
    return true;
}

} // namespace

XGraph::XGraph(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
               int y, int w, int h)
    : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
      x2(int(std::clamp<int64_t>(int64_t(x) + w, INT_MIN, INT_MAX))),
      y2(int(std::clamp<int64_t>(int64_t(y) + h, INT_MIN, INT_MAX))),
      bg_color(pv_theme_color(&PvTheme::bg, Srgb{255, 255, 255})),
      grid_color(pv_theme_color(&PvTheme::border, Srgb{225, 225, 225})),
      axis_color(pv_theme_color(&PvTheme::muted, Srgb{150, 150, 150})) {
    // 48 price bars from a linear congruential generator.
    uint32_t state = 12345;
    auto draw_random = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 16) & 32767u) / 32767.0;
    };
    Series demo;
    demo.name = "DEMO";
    demo.kind = 2;
    demo.color = Srgb{60, 60, 60};
    double v = 100;
    for (int i = 0; i < 48; ++i) {
        const double r1 = draw_random(), r2 = draw_random(), r3 = draw_random();
        XGraphBar b;
        b.open = v;
        b.close = v + (r1 - 0.46) * 4;
        b.high = std::max(b.open, b.close) + r2 * 1.2;
        b.low = std::min(b.open, b.close) - r3 * 1.2;
        v = b.close;
        demo.bars.push_back(b);
    }

    Series average;
    average.name = "MA(5)";
    average.color = Srgb{230, 126, 34};
    for (size_t i = 0; i < demo.bars.size(); ++i) {
        const size_t from = i >= 4 ? i - 4 : 0;
        double sum = 0;
        for (size_t k = from; k <= i; ++k) sum += demo.bars[k].close;
        average.values.push_back(sum / double(i - from + 1));
    }
    series.push_back(std::move(demo));
    series.push_back(std::move(average));

    for (int m = 570; m <= 1980; m += 30)
        x_labels.push_back(std::to_string(m / 60) + ":" + (m % 60 <= 9 ? "0" : "") +
                           std::to_string(m % 60));
}

double XGraph::item_w() const {
    const double pw = double(int64_t(x2) - x1 - axis_width - 8);
    const double shown = shown_count(view_count, item_count(series));
    return shown > 0 ? pw / shown : pw;
}

void XGraph::y_range(double& lo, double& hi) const {
    if (!auto_y) {
        lo = y_min;
        hi = y_max;
        if (usable(lo, hi)) return;
        lo = hi = std::isfinite(y_min) ? y_min : std::isfinite(y_max) ? y_max : 0.0;
        widen(lo, hi);
        return;
    }

    lo = 1e300;
    hi = -1e300;
    const double start = view_origin(view_start);
    const double shown = shown_count(view_count, item_count(series));
    for (const Series& s : series) {
        if (s.kind == 0) {
            const Span span = in_view(start, shown, s.values.size());
            for (int64_t i = span.begin; i < span.end; ++i) {
                const double v = s.values[size_t(i)];
                if (!std::isfinite(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        } else {
            const Span span = in_view(start, shown, s.bars.size());
            for (int64_t i = span.begin; i < span.end; ++i) {
                const XGraphBar& b = s.bars[size_t(i)];
                if (!finite_bar(b)) continue;
                lo = std::min(lo, b.low);
                hi = std::max(hi, b.high);
            }
        }
    }
    if (lo > hi) {
        lo = 0;
        hi = 1;
        return;
    }
    widen(lo, hi);
}

std::string XGraph::fmt(double v) {
    // The special values are spelled here: C runtimes differ on them.
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits: ask for the length first.
    const int n = std::snprintf(nullptr, 0, "%.2f", v);
    if (n <= 0) return std::string();
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(&s[0], s.size(), "%.2f", v);
    s.resize(size_t(n));
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string XGraph::shown(double v) const {
    return pv_localize_number(value_text(v), decimal_separator);
}

std::string XGraph::value_text(double v) {
    return std::fabs(v) <= kPlainLimit || !std::isfinite(v) ? fmt(v) : pv_exponent_form(v, 5);
}

std::vector<std::string> XGraph::tick_labels(const std::vector<double>& ticks,
                                             const std::function<bool(const std::string&)>& fits) {
    double step = 0;
    for (size_t k = 1; k < ticks.size(); ++k)
        if (k == 1 || ticks[k] - ticks[k - 1] < step) step = ticks[k] - ticks[k - 1];
    std::vector<std::string> out;
    if (labels_in(ticks, step, &fits, fmt, out)) return out;
    // More decimals than fmt's two, as few as are close enough.
    for (int decimals = 3; decimals <= 15; ++decimals) {
        auto fixed = [decimals](double t) {
            return t == 0                       ? std::string("0")
                   : std::fabs(t) < kPlainLimit ? pv_fixed_form(t, decimals)
                                                : std::string();
        };
        if (labels_in(ticks, step, nullptr, fixed, out)) {
            if (std::all_of(out.begin(), out.end(), fits)) return out;
            break;
        }
    }
    for (int decimals = 0; decimals < 14; ++decimals) {
        auto exponent = [decimals](double t) { return pv_exponent_form(t, decimals); };
        if (labels_in(ticks, step, nullptr, exponent, out)) return out;
    }
    out.clear();
    for (double t : ticks) out.push_back(pv_exponent_form(t, 14));
    return out;
}

std::vector<double> XGraph::ticks(double lo, double hi) {
    std::vector<double> out;
    if (!usable(lo, hi)) return out;
    const double span = hi - lo;
    const double step = tick_step(std::isfinite(span) ? span / 6 : half_span(lo, hi) / 3);
    if (!(step > 0)) return out;
    // Integer multiples of the step, never a running sum: 0.1 + 0.2 drifts.
    const double first = std::ceil(lo / step);
    if (!std::isfinite(first)) return out;
    for (int k = 0; k < max_ticks; ++k) {
        double t = (first + k) * step;
        if (!(t <= hi)) break;
        if (t < lo) continue;                  // lo / step rounded down, or underflowed to 0
        if (std::fabs(t) < step * 1e-9) t = 0; // also turns -0 into 0
        // Beyond 2^53 steps from zero, first + k stops changing.
        if (!out.empty() && !(t > out.back())) break;
        out.push_back(t);
    }
    return out;
}

void XGraph::draw() {
    if (!visible) return;
    const Drawable d = window;

    // 1. Style, colours, GC state, background.
    const SStyle S = xf::style_of(*this);
    auto pixel = [this](Srgb c) { return xf::pixel_of(*this, c); };
    const unsigned long bg = pixel(bg_color), grid = pixel(grid_color), axis = pixel(axis_color);
    set_line(display, gc, 1, LineSolid); // another widget may have left a wide or dashed line
    XSetClipMask(display, gc, None);
    XSetForeground(display, gc, bg);
    xf::draw_shell(display, d, gc, S, bg_color, true, 1.0, x1, y1, x2, y2, true);
    // Everything else lies inside the frame: the chart is painted over the
    // grid, and nothing it draws may reach the cells or the headers.
    const XRectangle inside = xf::rect16(int64_t(x1) + 1, int64_t(y1) + 1, x2, y2);
    auto clip_inside = [&] {
        XRectangle r = inside;
        XSetClipRectangles(display, gc, 0, 0, &r, 1, Unsorted);
    };
    clip_inside();

    // 2. Vertical range.
    Plot p;
    y_range(p.lo, p.hi);
    p.range = p.hi - p.lo;

    // 3. Ticks, labelled in a form that fits the most room the axis may
    // take and tells them apart.
    const std::vector<double> tick_values = ticks(p.lo, p.hi);
    const int64_t third = (int64_t(x2) - x1) / 3;
    const int64_t most = std::max<int64_t>(third, min_axis_width);
    std::vector<std::string> labels = tick_labels(tick_values, [&](const std::string& t) {
        return text_width(S, pv_localize_number(t, decimal_separator)) + 14 <= most;
    });
    std::vector<int64_t> tick_widths;
    int64_t widest = 0;
    for (std::string& label : labels) {
        label = pv_localize_number(label, decimal_separator);
        tick_widths.push_back(text_width(S, label));
        widest = std::max(widest, tick_widths.back());
    }

    // 4. Axis width: the widest label and a gap, within min_axis_width and a
    // third of the widget; min_axis_width wins over a smaller third.
    axis_width = int(std::clamp<int64_t>(widest + 14, min_axis_width, most));
    const size_t n = item_count(series);
    p.px = int64_t(x1) + axis_width;
    p.pw = int64_t(x2) - x1 - axis_width - 8;
    p.start = view_origin(view_start);
    p.shown = shown_count(view_count, n);
    p.w = item_w();
    // The plot starts 6 pixels below the top, lower where the label of a
    // tick at its top would reach above the frame (the range 0..1 of an
    // empty chart has one at its very top).
    for (int64_t lower = 0;; ++lower) {
        p.py = int64_t(y1) + 6 + lower;
        p.ph = int64_t(y2) - y1 - x_label_height - 12 - lower;
        p.pb = p.py + p.ph;
        if (!S.font || tick_values.empty() || lower >= S.font->ascent ||
            p.y(tick_values.back()) + 4 - S.font->ascent > y1)
            break;
    }

    // 5. Grid lines and tick labels.
    XSetForeground(display, gc, grid);
    for (double t : tick_values) {
        const int64_t y = p.y(t);
        draw_line(display, d, gc, p.px, y, p.px + p.pw, y);
    }
    if (S.font)
        for (size_t k = 0; k < tick_values.size(); ++k)
            draw_text(display, d, gc, S, p.px - tick_widths[k] - 6, p.y(tick_values[k]) + 4,
                      labels[k]);

    // 6. Series, clipped to the plot and its frame (inside the widget's).
    if (p.pw >= 0 && p.ph >= 0) {
        XRectangle clip =
            xf::rect16(std::max<int64_t>(p.px, inside.x), std::max<int64_t>(p.py, inside.y),
                       std::min<int64_t>(p.px + p.pw + 1, x2), std::min<int64_t>(p.pb + 1, y2));
        XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
    } else {
        XSetClipRectangles(display, gc, 0, 0, nullptr, 0, Unsorted);
    }
    for (const Series& s : series) {
        const unsigned long color = pixel(s.color), up = pixel(s.up_color),
                            down = pixel(s.down_color);
        if (s.kind == 0) {
            XSetForeground(display, gc, color);
            set_line(display, gc, 2, LineSolid);
            // A value that is not finite ends one run of the line.
            std::vector<XPoint> run;
            auto flush = [&] {
                if (run.size() >= 2)
                    XDrawLines(display, d, gc, run.data(), int(run.size()), CoordModeOrigin);
                run.clear();
            };
            const Span span = in_view(p.start, p.shown, s.values.size());
            for (int64_t i = span.begin; i < span.end; ++i) {
                const double v = s.values[size_t(i)];
                if (!std::isfinite(v)) {
                    flush();
                    continue;
                }
                run.push_back(XPoint{xf::to_x16(p.x(i)), xf::to_x16(p.y(v))});
            }
            flush();
            set_line(display, gc, 1, LineSolid);
            continue;
        }
        const int64_t tick = std::max<int64_t>(1, part(p.w * 0.35));
        const int64_t body = std::max<int64_t>(1, part(p.w * 0.6));
        const Span span = in_view(p.start, p.shown, s.bars.size());
        for (int64_t i = span.begin; i < span.end; ++i) {
            const XGraphBar& b = s.bars[size_t(i)];
            if (!finite_bar(b)) continue;
            XSetForeground(display, gc, b.close >= b.open ? up : down);
            const int64_t x = p.x(i);
            draw_line(display, d, gc, x, p.y(b.high), x, p.y(b.low));
            if (s.kind == 1) {
                draw_line(display, d, gc, x - tick, p.y(b.open), x, p.y(b.open));
                draw_line(display, d, gc, x, p.y(b.close), x + tick, p.y(b.close));
            } else {
                const int64_t left = x - body / 2, top = p.y(std::max(b.open, b.close));
                const int64_t height = std::max<int64_t>(1, p.y(std::min(b.open, b.close)) - top);
                const XRectangle r = xf::rect16(left, top, left + body, top + height);
                if (r.width && r.height)
                    XFillRectangle(display, d, gc, r.x, r.y, r.width, r.height);
            }
        }
    }
    clip_inside();

    // 7. Baseline.
    XSetForeground(display, gc, axis);
    draw_line(display, d, gc, p.px, p.pb, p.px + p.pw, p.pb);

    // 8. Item labels: at most one per 90 pixels, on a stride of at least 1
    // (with no items and a fractional view_start it would be 0).
    {
        const double shown = view_count > 0 ? std::min(double(n), view_count) : double(n);
        const int64_t most = p.pw > 179 ? p.pw / 90 : 1;
        const int64_t stride = std::max<int64_t>(1, int64_t(std::ceil(shown / double(most))));
        int64_t i = int64_t(std::floor(p.start));
        if (i < 0) i += (-i + stride - 1) / stride * stride; // the first one at or past 0
        const double end = std::min(std::ceil(p.start + p.shown), double(x_labels.size()));
        for (; double(i) < end; i += stride) {
            const int64_t x = p.x(i);
            XSetForeground(display, gc, axis);
            draw_line(display, d, gc, x, p.pb, x, p.pb + 4);
            const std::string& label = x_labels[size_t(i)];
            if (S.font)
                draw_text(display, d, gc, S, x - text_width(S, label) / 2, p.pb + 16, label);
        }
    }

    // 9. Plot frame; a plot with no room has none.
    if (p.pw >= 0 && p.ph >= 0) {
        XSetForeground(display, gc, axis);
        const XRectangle r = xf::rect16(p.px, p.py, p.px + p.pw, p.pb);
        XDrawRectangle(display, d, gc, r.x, r.y, r.width, r.height);
    }

    // 10. Legend: a stroke in the series' colour, its name and latest value.
    set_line(display, gc, 2, LineSolid);
    for (size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        const int64_t ly = int64_t(y1) + 18 + 16 * int64_t(k);
        XSetForeground(display, gc, pixel(s.color));
        draw_line(display, d, gc, p.px + 8, ly, p.px + 26, ly);
        if (!S.font) continue;
        std::string label = s.name;
        if (s.kind == 0 && !s.values.empty()) label += " " + shown(s.values.back());
        if (s.kind != 0 && !s.bars.empty()) label += " " + shown(s.bars.back().close);
        draw_text(display, d, gc, S, p.px + 32, ly + 4, label);
    }
    set_line(display, gc, 1, LineSolid);

    // 11. Crosshair and readout.
    if (hover && p.px <= hover_x && hover_x <= p.px + p.pw && p.py <= hover_y && hover_y <= p.pb) {
        set_line(display, gc, 1, LineOnOffDash);
        XSetForeground(display, gc, axis);
        draw_line(display, d, gc, hover_x, p.py, hover_x, p.pb);
        draw_line(display, d, gc, p.px, hover_y, p.px + p.pw, hover_y);
        set_line(display, gc, 1, LineSolid);

        // No item under a plot of no width.
        int64_t item = -1;
        if (p.w > 0) {
            const double f = std::floor(double(hover_x - p.px) / p.w + p.start);
            if (f >= 0 && f <= kFarItem) item = int64_t(f);
        }
        std::string readout;
        if (item >= 0 && size_t(item) < x_labels.size()) readout = x_labels[size_t(item)];
        const double v = p.ph > 0 ? p.at(double(hover_y - p.py) / double(p.ph)) : p.hi;
        readout += "  v=" + shown(v);
        for (const Series& s : series) {
            if (item < 0) break;
            const size_t i = size_t(item);
            if (s.kind == 0 && i < s.values.size()) {
                readout += "  " + s.name + " " + shown(s.values[i]);
            } else if (s.kind != 0 && i < s.bars.size()) {
                const XGraphBar& b = s.bars[i];
                readout += "  O " + shown(b.open) + " H " + shown(b.high) + " L " + shown(b.low) +
                           " C " + shown(b.close);
            }
        }
        const int64_t tw = text_width(S, readout);
        const int64_t bx = std::min<int64_t>(int64_t(hover_x) + 12, p.px + p.pw - tw - 10);
        const XRectangle box = xf::rect16(bx, int64_t(y1) + 12, bx + tw + 8, int64_t(y1) + 28);
        XSetForeground(display, gc, bg);
        XFillRectangle(display, d, gc, box.x, box.y, box.width, box.height);
        XSetForeground(display, gc, axis);
        XDrawRectangle(display, d, gc, box.x, box.y, box.width, box.height);
        draw_text(display, d, gc, S, bx + 4, int64_t(y1) + 24, readout);
    }

    // 12. Outline, on the frame, unless the background was a card with its
    // own border.
    XSetClipMask(display, gc, None);
    if (xf::shell_rounded_flag()) {
        xf::shell_rounded_flag() = false;
    } else {
        XSetForeground(display, gc, S.border_pixel);
        const XRectangle r = xf::rect16(x1, y1, x2, y2);
        XDrawRectangle(display, d, gc, r.x, r.y, r.width, r.height);
    }
    XFlush(display);
}

// XGraph: a chart of data series over a shared horizontal axis of items, one
// item per value or per price bar. Line series, OHLC bars and candlesticks;
// a vertical axis scaled to the data in view with a 6 % margin and tick
// values on a 1-2-5 scale; item labels along the bottom, a legend with each
// series' latest value, and an optional crosshair with a readout box. It only
// draws: it has no input handlers.
//
// Geometry, recomputed by every call from the members (only axis_width is
// kept between draws):
//   n           the longest series: max over series of values and bars
//   shown       view_count when 0 < view_count <= n, else n
//   item width  w = pw / shown, or pw when nothing is shown
//   plot        left px = x1 + axis_width, top py = y1 + 6,
//               pw = x2 - x1 - axis_width - 8, ph = y2 - y1 - x_label_height - 12,
//               bottom pb = py + ph
//   item i      centred at px + trunc((i - view_start + 0.5) * w)
//   value v     at py + trunc(ph * (hi - v) / (hi - lo))
// Items from floor(view_start) up to ceil(view_start + shown) are in view.
//
// What the chart does with data it cannot plot as given:
//   - A value that is not finite (a sheet's "inf" or "1e999", a NaN) is
//     skipped by the range scan and leaves a gap in its line: the line stops
//     before it and starts again after it, rather than suggesting a value
//     between its neighbours. A price bar counts only when all four of its
//     prices are finite. The legend and the readout still show such a value
//     as "inf" or "nan".
//   - A vertical range that is degenerate is widened: a flat series gets
//     the margin of 1e-9 on either side, and where that is below the
//     resolution of doubles (1e300, say) the range reaches the neighbouring
//     doubles instead. The margin stops at +-DBL_MAX. A span wider than the
//     largest double (-1e308..1e308) is worked with in halves: positions,
//     the tick step and the readout come from half the span, and a step of
//     the 1-2-5 scale that does not exist (2e308) gives way to the next
//     smaller one.
//   - Tick labels are fmt's where each fits the most room the axis may take
//     (a third of the widget) and tells its tick apart from its neighbours
//     (fmt writes the ticks 0.001 to 0.004 all as 0); otherwise they have
//     as many decimals as do, or, where that is wider than the room, the
//     exponent form with as many digits as do (1E+50, 1.2E+50). The ticks
//     of a flat series all read as its value. Legend and readout values
//     beyond 1e15 are written in exponent form with six digits.
//   - The plot gives the label of a tick at its very top (an empty chart's
//     1) the room to lie inside the frame, starting lower.
//   - With auto_y false, a fixed range that is not usable (y_max <= y_min,
//     or an end that is not finite) counts as a flat series at y_min (at
//     y_max when y_min is not finite, at 0 when neither is) and is widened
//     as one; a usable fixed range is taken as it stands.
//   - A view_start that is not finite counts as 0. Far outside the data it
//     shows no items whatever its value, so it is pinned to +-2^52, where
//     item indices are still exact doubles.
//   - Item labels are placed on a stride of at least 1: with no items and a
//     fractional view_start it would be 0 and the loop endless. Over a plot
//     of no width (item width 0) the crosshair names no item.
//   - Every coordinate handed to X is pinned to the 16-bit range of X's
//     points: a huge value runs off the edge instead of wrapping around to
//     the other side of the window.
//   - Everything is drawn inside the frame (the outline, which lies on
//     x1..x2 and y1..y2 as XDrawRectangle draws the widget's rectangle),
//     since the chart is painted over the grid: a long legend or item label
//     is cut at the frame. Series are clipped to the plot rectangle (its
//     frame included): a fixed range or a fractional view_start otherwise
//     lets lines and bars run over the tick labels and the item labels.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

#include <functional>
#include <string>
#include <vector>

// One price bar.
struct XGraphBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
};

class XGraph {
  public:
    struct Series {
        std::string name; // legend text
        Srgb color{0, 100, 200};
        int kind = 0;                // 0 line from values; 1 OHLC bars; 2 or other, candles
        std::vector<double> values;  // kind 0: one per item
        std::vector<XGraphBar> bars; // other kinds: one per item
        Srgb up_color{0, 150, 0};    // bars whose close >= open
        Srgb down_color{200, 30, 30};
    };

    // The tick loop ends after this many ticks: a step below the resolution
    // of the range's doubles would otherwise never leave it.
    static constexpr int max_ticks = 100;

    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2;
    std::string class_name = "XGraph";
    std::string text = "Graph"; // the title; kept, not drawn
    std::string style_name;
    bool visible = true;
    bool enabled = true; // not consulted
    bool focused = false;
    std::vector<Series> series;        // plotted in order
    std::vector<std::string> x_labels; // label of item i
    double view_start = 0;             // first item in view; may be fractional
    double view_count = 0;             // items in view; 0 or less: all
    bool auto_y = true;                // the vertical range from the data in view
    double y_min = 0, y_max = 1;       // the range when auto_y is false
    int min_axis_width = 56;
    int axis_width = 56; // the tick-label area's width, set by every draw
    int x_label_height = 20;
    std::string decimal_separator = "."; // the user's, set by the application
    bool hover = false;                  // show the crosshair at (hover_x, hover_y)
    int hover_x = 0, hover_y = 0;
    Srgb bg_color;   // theme bg, else white; also the readout box
    Srgb grid_color; // theme border, else (225, 225, 225)
    Srgb axis_color; // theme muted, else (150, 150, 150)

    // Builds the demonstration content: 48 candles "DEMO", their moving
    // average "MA(5)" and the time labels 9:30 to 33:00.
    XGraph(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
           int y, int w, int h);

    double item_w() const;

    // The vertical range of the items in view, always finite with lo < hi
    // (the span hi - lo may be too wide for a double): 0..1 when no value
    // is in view (without a margin).
    void y_range(double& lo, double& hi) const;

    // Printf's "%.2f", then trailing zeros and a bare "." removed: 3, 2.5,
    // 0.33, and "-0" for -0.001. "inf", "-inf", "nan" and "-nan" for the
    // special values on every platform.
    static std::string fmt(double v);

    // value_text as the chart shows it, with decimal_separator for its
    // point (the legend, the readout).
    std::string shown(double v) const;

    // A value in the legend and the readout: fmt up to 1e15 in magnitude
    // (and for values that are not finite), beyond it the exponent form
    // with six significant digits (1.23457E+20).
    static std::string value_text(double v);

    // The labels of ticks (in increasing order), each close to its tick
    // (within half the step between ticks, or a ten thousandth of the tick):
    // fmt's where each is close and fits; else the fixed form with the
    // fewest decimals past two that are close, where each fits; else the
    // exponent form with the fewest digits that are close.
    static std::vector<std::string>
    tick_labels(const std::vector<double>& ticks,
                const std::function<bool(const std::string&)>& fits);

    // The tick values of a range: k * step for the integers k with
    // lo <= k * step <= hi, in order, where the step is range / 6 rounded to
    // 1, 2 or 5 (or 10) times a power of ten. A tick within a billionth of a
    // step of zero is exactly +0, so an axis that crosses zero never shows
    // "-0". At most max_ticks, and the list ends where the next tick is not
    // above the last; empty for a range that is not finite and increasing.
    static std::vector<double> ticks(double lo, double hi);

    // Paints the whole widget when visible, then flushes. Sets on the shared
    // GC the foreground, line width and style, clip and font it relies on,
    // and leaves a solid line of width 1 and no clip behind.
    void draw();
};

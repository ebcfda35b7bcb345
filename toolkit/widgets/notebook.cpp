#include "notebook.h"

#include "toolkit/xf/cache.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Coordinates are summed in 64 bits and saturated here, so extreme positions or sizes pin to the
// int limits instead of overflowing.
int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int64_t text_width(const SStyle& s, const std::string& t) {
    if (!s.font) return int64_t(t.size()) * 8;
    return pv_text_width(s.font, t);
}

// Halves rounding towards minus infinity: a label wider than its tab starts
// left of the tab by half the excess, the odd pixel on the left.
int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

bool empty(const GtkNotebook::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

int side_width(const GtkNotebook& n) { return n.tab_width > 0 ? n.tab_width : 96; }

bool side_tabs(const GtkNotebook& n) { return n.tab_position == 2 || n.tab_position == 3; }

// An index outside the tabs has zero width, even with a fixed tab_width.
int64_t top_tab_width(const GtkNotebook& n, const SStyle& s, int64_t i) {
    if (i < 0 || size_t(i) >= n.tabs.size()) return 0;
    return n.tab_width > 0 ? n.tab_width : text_width(s, n.tabs[size_t(i)]) + 24;
}

// The caller passes the resolved style so that loops over the tabs resolve it once. With x1 = 0,
// no font and tab_width 0, "General" is 7 * 8 + 24 = 80 wide and spans 4 to 84; "Advanced" then
// spans 84 to 172. Positions other than 1, 2 and 3 count as top, as in page_rect.
GtkNotebook::Rect rect_of(const GtkNotebook& n, const SStyle& s, int i) {
    if (side_tabs(n)) {
        const int w = side_width(n);
        const int64_t left = n.tab_position == 2 ? n.x1 : int64_t(n.x2) - w;
        const int64_t top = int64_t(n.y1) + 4 + int64_t(i) * n.tab_height;
        return {clamp_int(left), clamp_int(top), clamp_int(left + w),
                clamp_int(top + n.tab_height)};
    }
    int64_t left = int64_t(n.x1) + 4;
    for (int64_t j = 0; j < i && size_t(j) < n.tabs.size(); ++j) left += top_tab_width(n, s, j);
    const int64_t right = left + top_tab_width(n, s, i);
    const int64_t top = n.tab_position == 1 ? int64_t(n.y2) - n.tab_height : n.y1;
    return {clamp_int(left), clamp_int(top), clamp_int(right), clamp_int(top + n.tab_height)};
}

bool has_current(const GtkNotebook& n) {
    return n.current >= 0 && size_t(n.current) < n.tabs.size();
}

// Text centred in a box: the left edge and the baseline.
void centred_text(const GtkNotebook& n, const SStyle& s, const GtkNotebook::Rect& r,
                  const std::string& label) {
    if (!s.font || label.empty()) return;
    const int64_t x = r.left + floor_half(int64_t(r.right) - r.left - text_width(s, label));
    // The baseline, not the top of the text: in a box 26 high with ascent 12 and descent 4 it lies
    // (26 + 12 - 4) / 2 = 17 below the top, leaving 5 pixels above and below.
    const int64_t y =
        r.top + floor_half(int64_t(r.bottom) - r.top + s.font->ascent - s.font->descent);
    xf::draw_text_at(n.display, n.window, n.gc, s, clamp_int(x), clamp_int(y), label);
}

} // namespace

GtkNotebook::Rect GtkNotebook::tab_rect(int i) const {
    return rect_of(*this, xf::style_of(*this), i);
}

// A widget smaller than its tabs gives an inverted rectangle here; draw tests for that with
// empty() before using it.
GtkNotebook::Rect GtkNotebook::page_rect() const {
    const int w = side_width(*this);
    switch (tab_position) {
    case 1: return {x1, y1, x2, clamp_int(int64_t(y2) - tab_height)};
    case 2: return {clamp_int(int64_t(x1) + w), y1, x2, y2};
    case 3: return {x1, y1, clamp_int(int64_t(x2) - w), y2};
    default: return {x1, clamp_int(int64_t(y1) + tab_height), x2, y2};
    }
}

int GtkNotebook::tab_at(int px, int py) const {
    const SStyle s = xf::style_of(*this);
    for (size_t i = 0; i < tabs.size() && i <= size_t(INT_MAX); ++i) {
        const Rect r = rect_of(*this, s, int(i));
        if (empty(r)) continue;
        if (r.left <= px && px <= r.right && r.top <= py && py <= r.bottom) return int(i);
    }
    return -1;
}

bool GtkNotebook::on_button_press(int px, int py, int button) {
    if (!visible || !xf::on_face(*this, px, py)) return false;
    if (!enabled || button != 1) return false;
    focused = true;
    const int hit = tab_at(px, py);
    if (hit >= 0 && hit != current) {
        current = hit;
        if (on_change) on_change(hit);
    }
    return true;
}

void GtkNotebook::draw() {
    if (!visible) return;
    SStyle s = xf::style_of(*this);
    if (!enabled) {
        s.fg_pixel = xf::pixel_of(*this, disabled_fg);
        s.fg = disabled_fg;
    }
    XGCValues line;
    line.line_width = s.border_width;
    line.line_style = LineSolid;
    XChangeGC(display, gc, GCLineWidth | GCLineStyle, &line);

    // The page area. A face too small for its corners is filled in the GC's
    // foreground: make that the style's background.
    const Rect page = page_rect();
    if (!empty(page)) {
        XSetForeground(display, gc, s.bg_pixel);
        xf::draw_polished(display, window, gc, s, page.left, page.top, page.right, page.bottom);
    }

    // The tabs, each reaching 4 pixels over the page area's edge. The
    // current tab's label is in the style's fg, whose RGB value is known only
    // when the style has one; without it the contrast cannot be judged.
    const bool known_fg = s.has_rgb;
    for (size_t i = 0; i < tabs.size() && i <= size_t(INT_MAX); ++i) {
        const Rect r = rect_of(*this, s, int(i));
        if (empty(r)) continue;
        SStyle t = s;
        const bool is_current = int64_t(i) == current;
        t.bg = is_current ? current_bg : tab_bg;
        if (!is_current) t.fg = tab_fg;
        if (!enabled)
            t.fg = disabled_fg;
        else if (known_fg || !is_current)
            t.fg = xf::legible_on(t.fg, {t.bg});
        t.has_rgb = true;
        t.bg_pixel = xf::pixel_of(*this, t.bg);
        if (t.fg != s.fg) t.fg_pixel = xf::pixel_of(*this, t.fg);
        XSetForeground(display, gc, t.bg_pixel);
        xf::fill_rounded_rect(display, window, gc, t, r.left, r.top + 2, r.right, r.bottom + 4);
        xf::draw_rounded_outline(display, window, gc, t, r.left, r.top + 2, r.right, r.bottom + 4);
        centred_text(*this, t, r, tabs[i]);
    }

    // The page text: the current tab's label, or "(no pages)".
    if (!empty(page)) {
        if (tabs.empty())
            centred_text(*this, s, page, "(no pages)");
        else if (has_current(*this))
            centred_text(*this, s, page, tabs[size_t(current)]);
    }

    // The focus rectangle.
    if (focused && x2 - x1 >= 4 && y2 - y1 >= 4) {
        XSetForeground(display, gc, s.border_pixel);
        XDrawRectangle(display, window, gc, x1 + 2, y1 + 2, unsigned(x2 - x1 - 4),
                       unsigned(y2 - y1 - 4));
    }
    XFlush(display);
}

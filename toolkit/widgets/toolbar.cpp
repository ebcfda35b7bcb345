#include "toolbar.h"

#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int64_t text_width(const SStyle& s, const std::string& t) {
    if (!s.font) return int64_t(t.size()) * 8;
    return pv_text_width(s.font, t);
}

// The overflow arrow lies within the last 26 pixels of the bar.
constexpr int kArrowSpace = 26;

int64_t width_of(const GtkToolbar& t, const SStyle& s, size_t i) {
    if (t.button_width > 0) return t.button_width;
    if (!t.show_labels) return 34;
    return text_width(s, t.items[i]) + 34;
}

int64_t left_of(const GtkToolbar& t, const SStyle& s, int i) {
    int64_t x = int64_t(t.x1) + 3;
    for (size_t j = 0; int64_t(j) < i && j < t.items.size(); ++j) x += width_of(t, s, j);
    return x;
}

size_t fitting(const GtkToolbar& t, const SStyle& s) {
    const int64_t space = int64_t(t.x2) - t.x1 - kArrowSpace;
    int64_t sum = 0;
    for (size_t i = 0; i < t.items.size(); ++i) {
        const int64_t w = width_of(t, s, i);
        if (sum + w > space && i > 0) return i;
        sum += w;
    }
    return t.items.size();
}

int zone(const GtkToolbar& t, const SStyle& s, int px) {
    const size_t n = fitting(t, s);
    int64_t x = int64_t(t.x1) + 3;
    for (size_t i = 0; i < n; ++i) {
        const int64_t w = width_of(t, s, i);
        if (x <= px && px < x + w) return int(i);
        x += w;
    }
    return -1;
}

} // namespace

GtkToolbar::GtkToolbar(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager,
                       int x, int y, int w, int h)
    : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
      x2(x + w), y2(y + h), items{"New",   "Open", "Save", "Cut",   "Copy",
                                  "Paste", "Undo", "Redo", "Print", "Help"},
      highlight(pv_theme_color(&PvTheme::selection, {205, 218, 238})),
      accent(pv_theme_color(&PvTheme::accent, {120, 160, 210})) {}

int GtkToolbar::item_width(int i) const {
    if (i < 0 || size_t(i) >= items.size()) return 0;
    return clamp_int(width_of(*this, xf::style_of(*this), size_t(i)));
}

int GtkToolbar::item_left(int i) const { return clamp_int(left_of(*this, xf::style_of(*this), i)); }

int GtkToolbar::fitting_count() const {
    return clamp_int(int64_t(fitting(*this, xf::style_of(*this))));
}

int GtkToolbar::zone_at(int px) const { return zone(*this, xf::style_of(*this), px); }

bool GtkToolbar::contains(int px, int py) const { return visible && xf::on_face(*this, px, py); }

int GtkToolbar::box_top() const {
    if (button_height > 0) return clamp_int(int64_t(y1) + (int64_t(y2) - y1 - button_height) / 2);
    return y1 + 3;
}

int GtkToolbar::box_height() const { return button_height > 0 ? button_height : y2 - y1 - 6; }

bool GtkToolbar::on_button_press(int px, int py, int button) {
    if (!enabled || button != 1 || !contains(px, py)) return false;
    focused = true;
    pressed = zone_at(px);
    return true;
}

bool GtkToolbar::on_button_release(int px, int py, int button) {
    if (button != 1 || pressed < 0) return false;
    const int held = pressed;
    pressed = -1;
    if (zone_at(px) == held && contains(px, py) && on_activate) on_activate(held);
    return true;
}

bool GtkToolbar::on_motion(int px, int py) {
    const int z = contains(px, py) ? zone_at(px) : -1;
    if (z == hover) return false;
    hover = z;
    return true;
}

void GtkToolbar::draw() {
    if (!visible) return;
    const SStyle s = xf::style_of(*this);
    XGCValues line;
    line.line_width = s.border_width;
    line.line_style = LineSolid;
    XChangeGC(display, gc, GCLineWidth | GCLineStyle, &line);
    // Pressed and hovered buttons lie on the bar's face, the style's bg; a
    // highlight of (nearly) that colour, or one the label would not read
    // on, moves until both hold, and a label that still would not read on
    // it takes the nearest colour that does.
    const Srgb lit = s.has_rgb ? xf::visible_on(highlight, s.bg, s.fg) : highlight;
    const unsigned long fill = xf::pixel_of(*this, lit);
    SStyle on_fill = s;
    if (s.has_rgb) {
        on_fill.fg = xf::legible_on(s.fg, {lit});
        if (on_fill.fg != s.fg) on_fill.fg_pixel = xf::pixel_of(*this, on_fill.fg);
    }
    // The icon's copy carries the accent as RGB too, so that a card face
    // would be painted in the same colour as the plain one.
    SStyle icon = s;
    icon.bg_pixel = xf::pixel_of(*this, accent);
    icon.bg = accent;
    icon.radius = 3;

    // The bar. A face too small for its corners is filled in the GC's
    // foreground: make that the style's background.
    XSetForeground(display, gc, s.bg_pixel);
    xf::draw_polished(display, window, gc, s, x1, y1, x2, y2);

    // The buttons that fit: highlight, icon square, label.
    const size_t n = fitting(*this, s);
    const int by = box_top(), bh = box_height();
    const int baseline =
        s.font ? clamp_int(int64_t(y1) + (int64_t(y2) - y1 + s.font->ascent - s.font->descent) / 2)
               : 0;
    int64_t c = int64_t(x1) + 3;
    for (size_t i = 0; i < n; ++i) {
        const int64_t w = width_of(*this, s, i);
        const int left = clamp_int(c);
        const bool lit_button = int64_t(i) == pressed || int64_t(i) == hover;
        if (lit_button && w - 2 > 0 && bh > 0) {
            XSetForeground(display, gc, fill);
            XFillRectangle(display, window, gc, left + 1, by, unsigned(clamp_int(w - 2)),
                           unsigned(bh));
            XSetForeground(display, gc, s.border_pixel);
            XDrawRectangle(display, window, gc, left + 1, by, unsigned(clamp_int(w - 2)),
                           unsigned(bh));
        }
        const int mid = by + bh / 2;
        xf::fill_rounded_rect(display, window, gc, icon, left + 5, mid - 6, left + 17, mid + 6);
        if (show_labels)
            xf::draw_text_at(display, window, gc, lit_button ? on_fill : s, left + 22, baseline,
                             items[i]);
        c += w;
    }

    // The overflow arrow: vertical lines shrinking towards the tip at
    // x2 - 10, the tallest (mid - 5 to mid + 5) at x2 - 14. Thin lines, so
    // that each covers exactly its two ends and the pixels between.
    if (n < items.size()) {
        line.line_width = 0;
        XChangeGC(display, gc, GCLineWidth, &line);
        XSetForeground(display, gc, s.fg_pixel);
        const int mid = clamp_int((int64_t(y1) + y2) / 2);
        for (int j = mid - 5; j <= mid - 1; ++j) {
            const int x = x2 + j - mid - 9;
            XDrawLine(display, window, gc, x, j, x, 2 * mid - j);
        }
    }
    XFlush(display);
}

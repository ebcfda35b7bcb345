// The drawing helpers every widget paints through: a resolved style turned
// into fills, outlines and text on a drawable, and the geometry helpers that
// size corners and hit-test widgets.
//
// Two looks. The plain look is rectangles, arcs, lines and text. The rounded
// look (design_ref().rounded, and PAVLUNE_ROUNDED not "0" or "off") draws
// widget faces as anti-aliased cards through draw_card, and falls back to the
// plain drawing whenever a card cannot be drawn. Rectangles are corner pairs:
// width x2 - x1, height y2 - y1; an empty or inverted one draws nothing.
#pragma once

#include "toolkit/style.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"

#include <cstdint>
#include <string>

namespace xf {

// ---- X coordinates ----

// X carries coordinates as 16-bit values: pin them rather than let a large
// one wrap around to the other side of the drawable. A rectangle is pinned
// corner by corner, so that its far edges stay where they were wherever
// they can.
inline short to_x16(int64_t v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
inline unsigned short to_extent16(int64_t v) {
    return (unsigned short)(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
inline XRectangle rect16(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const short l = to_x16(x1), t = to_x16(y1);
    return XRectangle{l, t, to_extent16(int64_t(to_x16(x2)) - l),
                      to_extent16(int64_t(to_x16(y2)) - t)};
}

// ---- Geometry ----

// Corner radius of a w x h widget whose font is `base` pixels high: base
// clamped to [base_px, 40], scaled (small widgets by radius_scale_small,
// others by radius_scale_large), rounded, at most half the shorter side.
int radius_for(int w, int h, int base);

// Whether (px, py) lies in the rectangle (edges included); with the card
// path on and r > 0, also inside its rounded corners of radius r.
bool rounded_contains(int px, int py, int x1, int y1, int x2, int y2, int r);

// Whether (x, y) lands on a widget's face: inside its rectangle and, in the
// rounded look, its corners as a face of its size without a font rounds
// them. Every widget that takes presses tests them so.
template <class Widget> bool on_face(const Widget& w, int x, int y) {
    return rounded_contains(x, y, w.x1, w.y1, w.x2, w.y2, radius_for(w.x2 - w.x1, w.y2 - w.y1, 0));
}

// ---- A widget's style and colours ----

// The style a widget paints and measures with: its style_name as its
// manager resolves it, on every call (the manager's styles may change);
// the empty style without a manager.
template <class Widget> SStyle style_of(const Widget& w) {
    return w.manager ? w.manager->resolve(w.style_name) : SStyle();
}

// A colour of a widget's own as a pixel, through the colour cache, on the
// display and screen its manager's styles are allocated on (the widget's
// own without a manager).
template <class Widget> unsigned long pixel_of(const Widget& w, Srgb c) {
    return w.manager ? alloc_color_cached(w.manager->display, w.manager->screen, c.r, c.g, c.b)
                     : alloc_color_cached(w.display, w.screen, c.r, c.g, c.b);
}

// ---- What the last call drew ----

// The last draw_shell drew a card.
bool& shell_rounded_flag();

// The last fill_rounded_rect: whether it drew a card, and where.
// draw_rounded_outline consumes it when it outlines the same rectangle.
struct RoundedFillRect {
    bool used_card = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
RoundedFillRect& rounded_fill_rect();

// ---- Faces ----

// A widget's background. Plain: a rectangle in the GC's current foreground.
// Rounded (when `rounded` is set): a card from `base` with a shadow of the
// given strength; white_means_bg lets a white base stand for the style's bg.
// True when a card was drawn.
bool draw_shell(Display* display, Drawable d, GC gc, const SStyle& style, Srgb base, bool rounded,
                double shadow, int x1, int y1, int x2, int y2, bool white_means_bg);

// A filled and outlined face: fill_rounded_rect, then draw_rounded_outline,
// or one card in the rounded look.
void draw_polished(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1, int x2,
                   int y2);

// Plain: with 0 < 2 * radius < the shorter side, a rounded body in the
// style's bg; otherwise a rectangle in the GC's current foreground.
void fill_rounded_rect(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1,
                       int x2, int y2);

// The outline in the style's border colour and border_width (which stays
// set on the GC), with quarter arcs when the style has a radius. Skipped
// after a card fill of the same rectangle unless border_width > 1.
void draw_rounded_outline(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1,
                          int x2, int y2);

// ---- Text ----

// `text` with the left end of its baseline at (x, y), in the style's font
// and fg colour; nothing without a font.
void draw_text_at(Display* display, Drawable d, GC gc, const SStyle& style, int x, int y,
                  const std::string& text);

} // namespace xf

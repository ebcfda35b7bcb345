/*
 * Paints widget faces, outlines and text through Xlib: a card where the rounded look is on and
 * draw_card succeeds, plain rectangles, arcs and lines otherwise. A fill and its outline are
 * separate calls joined by one static record. The fill notes whether a card covered the rectangle,
 * and the outline reads and clears that note, so an outline has to come after its own fill and
 * before the next one. The record holds coordinates only, not the drawable.
 */
#include "draw.h"

#include "toolkit/xf/card_draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace xf {
namespace {

const Srgb kWhite{255, 255, 255};
const Srgb kBlack{0, 0, 0};

// A filled rectangle by its corners, in the GC's current foreground.
void fill_box(Display* display, Drawable d, GC gc, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const XRectangle r = rect16(x1, y1, x2, y2);
    if (r.width && r.height) XFillRectangle(display, d, gc, r.x, r.y, r.width, r.height);
}

bool empty(int x1, int y1, int x2, int y2) { return x2 <= x1 || y2 <= y1; }

int font_height(const SStyle& style) {
    return style.font ? style.font->ascent + style.font->descent : 0;
}

// A widget face as a card from a base colour: the record's highlight at the
// top, its shade at the bottom, the radius from the style's font.
bool card_face(Display* display, Drawable d, GC gc, const SStyle& style, Srgb base, Srgb border,
               double shadow, int x1, int y1, int x2, int y2) {
    const Design& rec = design_ref();
    const Srgb top = mix_rgb(base, kWhite, rec.highlight_mix);
    const Srgb bottom = mix_rgb(base, kBlack, rec.shade_mix);
    const int radius = radius_for(x2 - x1, y2 - y1, font_height(style));
    return draw_card(display, d, gc, x1, y1, x2, y2, radius, top, bottom, border, shadow, nullptr);
}

// The four quarter boxes of a rounded rectangle, in the order top-left,
// top-right, bottom-right, bottom-left, with their start angles (64ths of a
// degree, counter-clockwise from three o'clock).
void corner_arcs(XArc (&arcs)[4], int x1, int y1, int x2, int y2, int r) {
    // X takes an arc by the box of its whole circle, so each box is 2r wide though only a quarter
    // is drawn: with x2 = 100 and r = 10 the right-hand boxes start at 80.
    const int64_t d = 2 * int64_t(r);
    const int64_t left[4] = {x1, x2 - d, x2 - d, x1};
    const int64_t top[4] = {y1, y1, y2 - d, y2 - d};
    const short start[4] = {90 * 64, 0, 270 * 64, 180 * 64};
    for (int i = 0; i < 4; ++i)
        arcs[i] = XArc{to_x16(left[i]), to_x16(top[i]), to_extent16(d),
                       to_extent16(d),  start[i],       90 * 64};
}

} // namespace

int radius_for(int w, int h, int base) {
    const Design& rec = design_ref();
    // The lower bound is capped at 40 too, because std::clamp is undefined when its bounds cross.
    // With base_px 16, a missing font (0) counts as 16 and a 60-pixel font as 40.
    const int clamped = std::clamp(base, std::min(rec.base_px, 40), 40);
    const double scale = (h < 90 && w < 300) ? rec.radius_scale_small : rec.radius_scale_large;
    // With the built-in scales and base 16, a 200 x 30 widget gets 8 and a 400 x 100 one 17.6,
    // rounded to 18. Inverted sides make the limit negative, which the return turns into 0.
    const int r = std::min(round_half_away(clamped * scale), std::min(w, h) / 2);
    return r > 0 ? r : 0;
}

bool rounded_contains(int px, int py, int x1, int y1, int x2, int y2, int r) {
    if (px < x1 || px > x2 || py < y1 || py > y2) return false;
    if (!card_path_enabled() || r <= 0) return true;
    const int64_t rr = std::min<int64_t>(r, std::min(int64_t(x2) - x1, int64_t(y2) - y1) / 2);
    // (cx, cy) is the nearest point of the rectangle inset by rr, so dx and dy are both non-zero
    // only in a corner. For 0,0 to 100,40 and r = 10, (3, 3) gives 49 + 49 <= 100 and is inside;
    // (2, 2) gives 128 and is outside.
    const int64_t cx = px < x1 + rr ? x1 + rr : std::min<int64_t>(px, x2 - rr);
    const int64_t cy = py < y1 + rr ? y1 + rr : std::min<int64_t>(py, y2 - rr);
    const int64_t dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= rr * rr;
}

bool& shell_rounded_flag() {
    static bool flag = false;
    return flag;
}

RoundedFillRect& rounded_fill_rect() {
    static RoundedFillRect last;
    return last;
}

bool draw_shell(Display* display, Drawable d, GC gc, const SStyle& style, Srgb base, bool rounded,
                double shadow, int x1, int y1, int x2, int y2, bool white_means_bg) {
    // Cleared before any return, so an empty rectangle or a plain fill does not leave an earlier
    // card's answer behind.
    shell_rounded_flag() = false;
    if (empty(x1, y1, x2, y2)) return false;
    if (card_path_enabled() && rounded) {
        if (white_means_bg && base == kWhite && style.has_rgb) base = style.bg;
        const Srgb border = style.has_rgb ? style.border : mix_rgb(base, kBlack, 0.22);
        if (card_face(display, d, gc, style, base, border, shadow, x1, y1, x2, y2)) {
            shell_rounded_flag() = true;
            return true;
        }
    }
    fill_box(display, d, gc, x1, y1, x2, y2);
    return false;
}

void draw_polished(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1, int x2,
                   int y2) {
    // An empty rectangle goes through the plain helpers too: they draw
    // nothing, and leave the same record as a plain face would.
    if (card_path_enabled() && style.has_rgb &&
        card_face(display, d, gc, style, style.bg, style.border, 1.0, x1, y1, x2, y2))
        return;
    fill_rounded_rect(display, d, gc, style, x1, y1, x2, y2);
    draw_rounded_outline(display, d, gc, style, x1, y1, x2, y2);
}

void fill_rounded_rect(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1,
                       int x2, int y2) {
    if (card_path_enabled() && style.has_rgb && !empty(x1, y1, x2, y2) &&
        card_face(display, d, gc, style, style.bg, style.border, 0.5, x1, y1, x2, y2)) {
        rounded_fill_rect() = RoundedFillRect{true, x1, y1, x2, y2};
        return;
    }
    rounded_fill_rect() = RoundedFillRect{false, x1, y1, x2, y2};
    if (empty(x1, y1, x2, y2)) return;

    const int r = style.radius;
    const int64_t w = int64_t(x2) - x1, h = int64_t(y2) - y1;
    // The test is strict: r = 10 in a 20-pixel-high box fails it and takes the plain rectangle
    // below, in whatever foreground the GC has, since bg_pixel is set only inside this branch.
    if (r > 0 && 2 * int64_t(r) < std::min(w, h)) {
        XSetForeground(display, gc, style.bg_pixel);
        // Two overlapping bands leave just the r x r corners to the arcs: for 0,0 to 100,40 and r
        // = 10, 10..90 by 0..40 and 0..100 by 10..30.
        XRectangle body[2] = {rect16(int64_t(x1) + r, y1, int64_t(x2) - r, y2),
                              rect16(x1, int64_t(y1) + r, x2, int64_t(y2) - r)};
        XFillRectangles(display, d, gc, body, 2);
        XArc corners[4];
        corner_arcs(corners, x1, y1, x2, y2, r);
        // The quarters close the corners only as pie slices, a GC's default arc mode; chords would
        // leave gaps.
        XFillArcs(display, d, gc, corners, 4);
        return;
    }
    fill_box(display, d, gc, x1, y1, x2, y2);
}

void draw_rounded_outline(Display* display, Drawable d, GC gc, const SStyle& style, int x1, int y1,
                          int x2, int y2) {
    RoundedFillRect& last = rounded_fill_rect();
    const bool after_card =
        last.used_card && last.x1 == x1 && last.y1 == y1 && last.x2 == x2 && last.y2 == y2;
    // Cleared whether or not it matched, and after the comparison because last is a reference: one
    // card fill excuses at most one outline.
    last.used_card = false;
    if (after_card && style.border_width <= 1) return;
    if (empty(x1, y1, x2, y2)) return;

    XSetForeground(display, gc, style.border_pixel);
    XGCValues values;
    values.line_width = style.border_width;
    XChangeGC(display, gc, GCLineWidth, &values);

    const int r = style.radius;
    if (r <= 0) {
        const XRectangle box = rect16(x1, y1, x2, y2);
        XDrawRectangle(display, d, gc, box.x, box.y, box.width, box.height);
        return;
    }
    const int64_t l = x1, t = y1, rt = x2, b = y2;
    XSegment edges[4] = {{to_x16(l + r), to_x16(t), to_x16(rt - r), to_x16(t)},
                         {to_x16(rt), to_x16(t + r), to_x16(rt), to_x16(b - r)},
                         {to_x16(l), to_x16(t + r), to_x16(l), to_x16(b - r)},
                         {to_x16(l + r), to_x16(b), to_x16(rt - r), to_x16(b)}};
    XDrawSegments(display, d, gc, edges, 4);
    XArc corners[4];
    corner_arcs(corners, x1, y1, x2, y2, r);
    XDrawArcs(display, d, gc, corners, 4);
}

void draw_text_at(Display* display, Drawable d, GC gc, const SStyle& style, int x, int y,
                  const std::string& text) {
    // Returns before the GC is touched, so its font and foreground stay as they were when there is
    // nothing to draw.
    if (!style.font || text.empty()) return;
    XSetFont(display, gc, style.font->fid);
    XSetForeground(display, gc, style.fg_pixel);
    pv_draw_text(display, d, gc, style.font, x, y, text);
}

} // namespace xf

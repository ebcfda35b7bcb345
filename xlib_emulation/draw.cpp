// The drawing requests: points, lines, rectangles, arcs, polygons and area
// copies, each one GDI call (or two) on the target's memory DC after
// apply_gc, plus the batch forms, which repeat the single form. Fills,
// straight one-pixel lines and one-pixel outlines without a clip mask skip
// GDI: they write the back buffer's rows themselves, exactly the pixels
// FillRect and the cosmetic pen would, for less than FillRect costs under
// Wine.
//
// Coverage follows X, not GDI: GDI leaves out the last pixel of a line and
// the right and bottom edge of a rectangle or ellipse box, so outlines get a
// box one pixel larger (XDrawRectangle(10, 10, 5, 5) touches 10..15 like X)
// and lines get their end pixel drawn separately, while XFillRectangle fills
// exactly width by height pixels (10..14). Arcs of whole quadrants, which
// GDI's Pie and Arc draw with gaps and stray pixels, are drawn by X's own
// rule (arcs.cpp), row by row.
#include "x11_win32.h"

#include "arcs.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

using namespace x11w;

namespace {

// A full turn in 1/64 degree: extents at or beyond it draw the whole ellipse.
constexpr int kFullTurn = 360 * 64;

// One pixel through the GC's raster operation: a point, or the end pixel of
// a line, which GDI's LineTo and Polyline leave out. Like the rest of the
// line it follows the function, so that a line drawn twice with GXxor
// restores every pixel it touched, as in X. Wine's SetPixelV already honours
// the DC's mix mode while the GDI documentation leaves it open, so the
// functions other than GXcopy are spelled out as PatBlt operations, which
// draw with the brush apply_gc selected (the foreground) and honour the
// clip region as SetPixelV does.
// The PatBlt operation of a GC function, with the brush apply_gc selected
// (the foreground) as the pattern, as apply_gc maps the functions onto
// raster operations of the pen; 0 for GXnoop, which draws nothing.
DWORD pattern_rop(int function) {
    switch (function) {
    case GXclear: return BLACKNESS;
    case GXnoop: return 0;
    case GXxor: return PATINVERT;
    case GXinvert: return DSTINVERT;
    case GXset: return WHITENESS;
    default: return PATCOPY;
    }
}

void plot(HDC hdc, const _XGC& gc, int x, int y) {
    const DWORD rop = pattern_rop(gc.function);
    if (rop == PATCOPY)
        SetPixelV(hdc, x, y, to_colorref(gc.foreground));
    else if (rop)
        PatBlt(hdc, x, y, 1, 1, rop);
}

// A line and its end pixel, which GDI's cosmetic pen leaves out but its
// geometric pens (wide, dashed, other caps and joins) may already cover. The
// end pixel is plotted only where the line left it untouched, so that each
// pixel is drawn once: GXxor applied twice would punch a hole at the end.
template <class Draw>
void line_to_end(DrawableImpl& d, HDC hdc, const _XGC& gc, POINT end, Draw&& draw) {
    const uint32_t* p = nullptr;
    if (end.x >= 0 && end.y >= 0 && end.x < d.width && end.y < d.height)
        p = d.bits + static_cast<size_t>(end.y) * d.width + end.x;
    sync_bits(); // the pixel is read from memory, behind GDI's back
    const uint32_t before = p ? *p : 0;
    draw();
    GdiFlush();
    g_gdi_pending = false;
    if (p && *p == before) plot(hdc, gc, end.x, end.y);
}

// Marks what a stroke along the points' bounding box may have touched:
// the box with its right and bottom pixels, and the pen's reach around it.
void damage_stroke(DrawableImpl& d, const _XGC& gc, const POINT* p, size_t n) {
    if (n == 0) return;
    int64_t x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (size_t i = 1; i < n; ++i) {
        x0 = std::min<int64_t>(x0, p[i].x);
        y0 = std::min<int64_t>(y0, p[i].y);
        x1 = std::max<int64_t>(x1, p[i].x);
        y1 = std::max<int64_t>(y1, p[i].y);
    }
    const int64_t r = stroke_reach(gc);
    damage_drawn(d, gc, x0 - r, y0 - r, x1 + 1 + r, y1 + 1 + r);
}

// The same around a GDI box (right and bottom edges excluded).
void damage_box(DrawableImpl& d, const _XGC& gc, const RECT& box) {
    const int64_t r = stroke_reach(gc);
    damage_drawn(d, gc, int64_t{box.left} - r, int64_t{box.top} - r, int64_t{box.right} + r,
                 int64_t{box.bottom} + r);
}

// Runs `draw`, GDI's drawing of a request with a pen, with GDI's bounds
// accumulated over it where they are wanted: when `watch` asks for them (a
// stamp's capture), and for what a geometric pen (wide, dashed, other caps
// or joins) draws on a window, which they mark as damage on top of its
// reach around the geometry. Wine outlines some degenerate paths with
// pixels far past the pen (a rectangle of no size in a 3-pixel pen at
// (x, y) also fills the top row from 0 to y; a pie of no width, thousands
// of pixels across the DC), and its accumulated bounds then say so: they
// are what its own screen updates rely on. Without an answer, the whole
// window. Returns the bounds, or no answer where none were wanted.
template <class Draw>
GdiBounds pen_drawn(DrawableImpl& d, const _XGC& gc, bool watch, Draw&& draw) {
    const bool for_damage = d.is_window && !cosmetic_pen(gc);
    GdiBounds b;
    if (!watch && !for_damage) {
        draw();
        return b;
    }
    SetBoundsRect(d.hdc, nullptr, DCB_ENABLE | DCB_RESET);
    draw();
    b.state = GetBoundsRect(d.hdc, &b.box, DCB_RESET);
    SetBoundsRect(d.hdc, nullptr, DCB_DISABLE);
    if (!for_damage) return b;
    const RECT& r = b.box;
    if ((b.state & DCB_SET) == DCB_SET)
        damage_drawn(d, gc, int64_t{r.left} - 1, int64_t{r.top} - 1, int64_t{r.right} + 1,
                     int64_t{r.bottom} + 1);
    else if (b.state == 0)
        damage_all(d);
    return b;
}

// A batch form: the single request once per item, in order. A null list is
// answered with 0 and draws nothing; each single call takes the lock.
template <class Item, class Draw> int for_each_item(const Item* items, int n, Draw draw) {
    if (!items) return 0;
    for (int i = 0; i < n; ++i) draw(items[i]);
    return 1;
}

// Absolute positions of a point list: with CoordModePrevious every point
// after the first is relative to the one before it.
std::vector<POINT> absolute_points(const XPoint* points, int npoints, int mode) {
    std::vector<POINT> out(static_cast<size_t>(npoints > 0 ? npoints : 0));
    int64_t x = 0, y = 0;
    for (int i = 0; i < npoints; ++i) {
        if (i == 0 || mode != CoordModePrevious) {
            x = points[i].x;
            y = points[i].y;
        } else {
            x += points[i].x;
            y += points[i].y;
        }
        out[static_cast<size_t>(i)] = POINT{gdi_coord(x), gdi_coord(y)};
    }
    return out;
}

// The GDI box of an X outline or arc: one pixel wider and taller than asked,
// because GDI leaves out the right and bottom edges of its boxes.
RECT outline_box(int x, int y, unsigned int width, unsigned int height) {
    return RECT{gdi_coord(x), gdi_coord(y), gdi_coord(int64_t{x} + width + 1),
                gdi_coord(int64_t{y} + height + 1)};
}

// A pen or brush request that stamps may serve (stamps.cpp): `shape(g, s)`
// describes it in s (false: it cannot be stamped), and `draw(d, g, hdc,
// watch)` is its GDI drawing, run when no stamp serves it and when one is
// captured (`watch` set: it returns GDI's bounds of what it drew).
template <class Shape, class Draw>
int stamped(Drawable id, GC gc, unsigned needs, Shape&& shape, Draw&& draw) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(id);
    GC g = ensure_gc(gc);
    if (!d || !d->hdc || !g) return 0;
    StampShape s;
    if (stamps_serve(*d, *g) && shape(*g, s)) {
        // Besides the request, what makes GDI draw it as it does.
        s.add(d->width);
        s.add(d->height);
        s.add(static_cast<int32_t>(g->foreground & 0xffffff));
        s.add(g->has_clip_rects);
        if (g->has_clip_rects) {
            s.add(g->clip_x_origin);
            s.add(g->clip_y_origin);
            s.add(static_cast<int64_t>(g->clip_rects.size()));
            for (const XRectangle& r : g->clip_rects)
                for (const int v : {int{r.x}, int{r.y}, int{r.width}, int{r.height}}) s.add(v);
        }
        using D = std::remove_reference_t<Draw>;
        const StampDraw run{&draw, [](void* self, DrawableImpl& b, const _XGC& gg, HDC hdc) {
                                return (*static_cast<D*>(self))(b, gg, hdc, true);
                            }};
        if (!s.key().empty() && draw_stamp(*d, *g, needs, s, run)) return 1;
    }
    return with_gc(id, gc, needs,
                   [&](DrawableImpl& b, const _XGC& gg, HDC hdc) { draw(b, gg, hdc, false); });
}

// What keys a stamp besides the coordinates: the kind of request and the
// GC's line attributes, which make the pen.
enum StampKind : int {
    kStampArc = 1,
    kStampPie,
    kStampChord,
    kStampEllipse,
    kStampDisc,
    kStampLine,
    kStampLines
};

void stamp_head(const _XGC& g, int kind, StampShape& s) {
    s.add(kind);
    s.add(g.line_width);
    s.add(g.cap_style);
    s.add(g.join_style);
}

// The shape of a stroke through the points (absolute, as GDI gets them),
// reaching as damage_stroke marks. Lines in the one-pixel pen are left to
// GDI, which draws them about as fast as their pixels are filled in from a
// stamp (a pixel or two a row, each row a cache line of its own).
bool stroke_shape(const _XGC& g, int kind, const POINT* p, size_t n, StampShape& s) {
    if (n == 0 || cosmetic_pen(g)) return false;
    stamp_head(g, kind, s);
    int64_t x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (size_t i = 0; i < n; ++i) {
        s.add(p[i].x);
        s.add(p[i].y);
        x0 = std::min<int64_t>(x0, p[i].x);
        y0 = std::min<int64_t>(y0, p[i].y);
        x1 = std::max<int64_t>(x1, p[i].x);
        y1 = std::max<int64_t>(y1, p[i].y);
    }
    const int64_t r = stroke_reach(g);
    s.x0 = x0 - r;
    s.y0 = y0 - r;
    s.x1 = x1 + 1 + r;
    s.y1 = y1 + 1 + r;
    return true;
}

// An arc whose pixels arcs.cpp knows, drawn as X draws it: its rows filled
// in directly where the direct writes may serve the GC, else each row
// through GDI's PatBlt, which honours the clip region and the function as
// the pen would. False, with nothing drawn, for the arcs left to GDI.
bool x_arc(DrawableImpl& d, const _XGC& gc, int x, int y, unsigned int width, unsigned int height,
           int angle1, int angle2, bool filled) {
    if (!filled && gc.line_style != LineSolid) return false;
    ArcRequest r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.angle1 = angle1;
    r.angle2 = angle2;
    r.kind = !filled ? ArcKind::outline : gc.arc_mode == ArcChord ? ArcKind::chord : ArcKind::pie;
    r.line_width = gc.line_width;
    r.butt_caps = gc.cap_style == CapButt || gc.cap_style == CapNotLast;
    static std::vector<ArcSpan> spans; // under g_mu
    if (!x_arc_spans(r, 0, d.height, spans)) return false;
    if (direct_ok(d, gc) && gc.function == GXcopy) {
        for (const ArcSpan& s : spans) direct_fill(d, gc, s.x0, s.y, s.x1, s.y + 1);
        if (spans.empty()) ++d.generation; // as apply_gc: drawn into with a GC
        return true;
    }
    // The objects the same request through GDI's Pie or Arc would draw
    // with: the brush is PatBlt's pattern.
    Applied applied;
    apply_gc(applied, d, gc, kNeedPen | kNeedBrush);
    g_gdi_pending = true;
    const DWORD rop = pattern_rop(gc.function);
    if (spans.empty() || !rop) return true;
    int64_t x0 = spans[0].x0, x1 = spans[0].x1;
    for (const ArcSpan& s : spans) {
        const int64_t l = std::max<int64_t>(s.x0, 0), rt = std::min<int64_t>(s.x1, d.width);
        if (l < rt)
            PatBlt(d.hdc, static_cast<int>(l), static_cast<int>(s.y), static_cast<int>(rt - l), 1,
                   rop);
        x0 = std::min(x0, s.x0);
        x1 = std::max(x1, s.x1);
    }
    damage_drawn(d, gc, x0, spans.front().y, x1, spans.back().y + 1);
    return true;
}

int arc(Drawable id, GC gc, int x, int y, unsigned int width, unsigned int height, int angle1,
        int angle2, bool filled) {
    {
        Guard guard(g_mu);
        DrawableImpl* d = drawable(id);
        GC g = ensure_gc(gc);
        if (!d || !d->hdc || !g) return 0;
        if (x_arc(*d, *g, x, y, width, height, angle1, angle2, filled)) return 1;
    }
    const unsigned needs = kNeedPen | (filled ? kNeedBrush : kNeedNullBrush);
    const RECT box = outline_box(x, y, width, height);
    const bool full = std::abs(static_cast<int64_t>(angle2)) >= kFullTurn;
    const auto shape = [&](const _XGC& g, StampShape& s) {
        // An empty extent draws nothing: GDI is asked nothing.
        if (!full && angle2 == 0) return false;
        const int k = !filled                  ? (full ? kStampEllipse : kStampArc)
                      : full                   ? kStampDisc
                      : g.arc_mode != ArcChord ? kStampPie
                                               : kStampChord;
        stamp_head(g, k, s);
        const int64_t r = stroke_reach(g);
        s.x0 = int64_t{box.left} - r;
        s.y0 = int64_t{box.top} - r;
        s.x1 = int64_t{box.right} + r;
        s.y1 = int64_t{box.bottom} + r;
        // The box as asked (the GDI box is clamped to GDI's range), and the
        // angles, make the points GDI is given.
        for (const LONG v : {box.left, box.top, box.right, box.bottom}) s.add(v);
        s.add(x);
        s.add(y);
        s.add(static_cast<int32_t>(width));
        s.add(static_cast<int32_t>(height));
        if (!full) {
            s.add(angle1);
            s.add(angle2);
        }
        return true;
    };
    return stamped(id, gc, needs, shape, [&](DrawableImpl& d, const _XGC& g, HDC hdc, bool watch) {
        // Pies and chords are outlined with the pen too.
        damage_box(d, g, box);
        return pen_drawn(d, g, watch, [&] {
            if (full) {
                Ellipse(hdc, box.left, box.top, box.right, box.bottom);
                return;
            }
            // An empty extent is no arc at all; GDI would take
            // its equal end points for a full ellipse.
            if (angle2 == 0) return;
            ArcPoints p = arc_points(x, y, gdi_coord(width), gdi_coord(height), angle1, angle2);
            if (angle2 < 0) std::swap(p.start, p.end);
            const POINT s = p.start, e = p.end;
            const auto draw_arc = !filled ? Arc : g.arc_mode != ArcChord ? Pie : Chord;
            draw_arc(hdc, box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
        });
    });
}

// A line that the cosmetic pen draws as one row or column of pixels, end
// pixel included: the default thin solid pen, GXcopy, no clip mask, and
// coordinates inside the range where GDI keeps them exact.
bool thin_straight_line(const DrawableImpl& d, const _XGC& gc, int x1, int y1, int x2, int y2) {
    if (!direct_ok(d, gc) || gc.function != GXcopy || !cosmetic_pen(gc)) return false;
    for (int v : {x1, y1, x2, y2})
        if (v < -kCoordLimit || v > kCoordLimit) return false;
    return x1 == x2 || y1 == y2;
}

// An outline that the cosmetic pen draws as four edges of one pixel: as
// for the thin straight lines, and a corner inside the range where GDI
// keeps coordinates exact (the far corner is pinned to it as GDI's box is).
bool thin_outline(const DrawableImpl& d, const _XGC& gc, int x, int y) {
    if (!direct_ok(d, gc) || gc.function != GXcopy || !cosmetic_pen(gc)) return false;
    return x >= -kCoordLimit && x <= kCoordLimit && y >= -kCoordLimit && y <= kCoordLimit;
}

} // namespace

namespace x11w {

void direct_fill(DrawableImpl& d, const _XGC& gc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    ++d.generation; // as apply_gc: drawn into with a GC
    // What FillRect and a solid pen write into a 32-bit DIB: the colour
    // without bits 24-31.
    const uint32_t pixel = gc.foreground & 0xffffff;
    const auto fill = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        l = std::max<int64_t>(l, 0);
        t = std::max<int64_t>(t, 0);
        r = std::min<int64_t>(r, d.width);
        b = std::min<int64_t>(b, d.height);
        if (l >= r || t >= b) return;
        damage(d, l, t, r, b);
        sync_bits();
        fill_box(d, l, t, r, b, pixel);
    };
    if (!gc.has_clip_rects) {
        fill(x0, y0, x1, y1);
        return;
    }
    // The clip region is the union of the rectangles: filling each part
    // that overlaps, overlaps included, writes the same pixels once more.
    const int64_t ox = gc.clip_x_origin, oy = gc.clip_y_origin;
    for (const XRectangle& c : gc.clip_rects) {
        const int64_t cx = c.x + ox, cy = c.y + oy;
        fill(std::max(x0, cx), std::max(y0, cy), std::min(x1, cx + c.width),
             std::min(y1, cy + c.height));
    }
}

} // namespace x11w

extern "C" {

int XDrawPoint(Display*, Drawable d, GC gc, int x, int y) {
    return with_gc(d, gc, kNeedBrush, [&](DrawableImpl& b, const _XGC& g, HDC hdc) {
        damage_drawn(b, g, x, y, int64_t{x} + 1, int64_t{y} + 1);
        plot(hdc, g, x, y);
    });
}

int XDrawLine(Display*, Drawable d, GC gc, int x1, int y1, int x2, int y2) {
    {
        Guard guard(g_mu);
        DrawableImpl* b = drawable(d);
        GC g = ensure_gc(gc);
        if (!b || !b->hdc || !g) return 0;
        if (thin_straight_line(*b, *g, x1, y1, x2, y2)) {
            direct_fill(*b, *g, std::min(x1, x2), std::min(y1, y2), int64_t{std::max(x1, x2)} + 1,
                        int64_t{std::max(y1, y2)} + 1);
            return 1;
        }
    }
    const POINT ends[] = {{x1, y1}, {x2, y2}};
    return stamped(
        d, gc, kNeedPen | kNeedBrush,
        [&](const _XGC& g, StampShape& s) { return stroke_shape(g, kStampLine, ends, 2, s); },
        [&](DrawableImpl& b, const _XGC& g, HDC hdc, bool watch) {
            damage_stroke(b, g, ends, 2);
            return pen_drawn(b, g, watch, [&] {
                line_to_end(b, hdc, g, ends[1], [&] {
                    MoveToEx(hdc, x1, y1, nullptr);
                    LineTo(hdc, x2, y2);
                });
            });
        });
}

int XDrawLines(Display*, Drawable d, GC gc, XPoint* points, int npoints, int mode) {
    if (!points || npoints < 2) return 0;
    const std::vector<POINT> p = absolute_points(points, npoints, mode);
    return stamped(
        d, gc, kNeedPen | kNeedBrush,
        [&](const _XGC& g, StampShape& s) {
            return stroke_shape(g, kStampLines, p.data(), p.size(), s);
        },
        [&](DrawableImpl& b, const _XGC& g, HDC hdc, bool watch) {
            damage_stroke(b, g, p.data(), p.size());
            return pen_drawn(b, g, watch, [&] {
                line_to_end(b, hdc, g, p.back(), [&] { Polyline(hdc, p.data(), npoints); });
            });
        });
}

int XDrawRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    {
        Guard guard(g_mu);
        DrawableImpl* b = drawable(d);
        GC g = ensure_gc(gc);
        if (!b || !b->hdc || !g) return 0;
        if (thin_outline(*b, *g, x, y)) {
            // The cosmetic pen's outline of the GDI box: its top and bottom
            // rows and its left and right columns, each edge drawn once. GDI
            // strokes the box as four segments between its corner pixels,
            // each without its last pixel, so a box of one pixel (an X
            // outline of no width and no height) has none, as in X.
            const RECT box = outline_box(x, y, width, height);
            const int64_t l = box.left, t = box.top, r = box.right, btm = box.bottom;
            if ((r - l <= 1 && btm - t <= 1) || r <= l || btm <= t) {
                ++b->generation; // as apply_gc: drawn into with a GC
                return 1;
            }
            direct_fill(*b, *g, l, t, r, t + 1);
            if (btm - t > 1) direct_fill(*b, *g, l, btm - 1, r, btm);
            if (btm - t > 2) {
                direct_fill(*b, *g, l, t + 1, l + 1, btm - 1);
                if (r - l > 1) direct_fill(*b, *g, r - 1, t + 1, r, btm - 1);
            }
            return 1;
        }
    }
    return with_gc(d, gc, kNeedPen | kNeedNullBrush, [&](DrawableImpl& b, const _XGC& g, HDC hdc) {
        const RECT box = outline_box(x, y, width, height);
        damage_box(b, g, box);
        pen_drawn(b, g, false, [&] { Rectangle(hdc, box.left, box.top, box.right, box.bottom); });
    });
}

int XFillRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    {
        Guard guard(g_mu);
        DrawableImpl* b = drawable(d);
        GC g = ensure_gc(gc);
        if (!b || !b->hdc || !g) return 0;
        if (direct_ok(*b, *g)) {
            direct_fill(*b, *g, gdi_coord(x), gdi_coord(y), gdi_coord(int64_t{x} + width),
                        gdi_coord(int64_t{y} + height));
            return 1;
        }
    }
    return with_gc(d, gc, kNeedBrush, [&](DrawableImpl& b, const _XGC& g, HDC hdc) {
        const RECT r = {gdi_coord(x), gdi_coord(y), gdi_coord(int64_t{x} + width),
                        gdi_coord(int64_t{y} + height)};
        damage_drawn(b, g, r.left, r.top, r.right, r.bottom);
        HBRUSH brush = static_cast<HBRUSH>(GetCurrentObject(hdc, OBJ_BRUSH));
        FillRect(hdc, &r, brush);
    });
}

int XDrawArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return arc(d, gc, x, y, width, height, angle1, angle2, false);
}

int XFillArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return arc(d, gc, x, y, width, height, angle1, angle2, true);
}

int XFillPolygon(Display*, Drawable d, GC gc, XPoint* points, int npoints, int, int mode) {
    if (!points || npoints < 3) return 0;
    // GDI's own, without stamps: nothing in the program draws polygons.
    const std::vector<POINT> p = absolute_points(points, npoints, mode);
    return with_gc(d, gc, kNeedPen | kNeedBrush, [&](DrawableImpl& b, const _XGC& g, HDC hdc) {
        damage_stroke(b, g, p.data(), p.size()); // the pen outlines the polygon
        pen_drawn(b, g, false, [&] { Polygon(hdc, p.data(), npoints); });
    });
}

int XCopyArea(Display*, Drawable src, Drawable dest, GC gc, int src_x, int src_y,
              unsigned int width, unsigned int height, int dest_x, int dest_y) {
    Guard guard(g_mu);
    DrawableImpl* s = drawable(src);
    if (!s || !s->hdc) return 0;
    return with_gc(dest, gc, 0, [&](DrawableImpl& d, const _XGC& g, HDC hdc) {
        damage_drawn(d, g, dest_x, dest_y, int64_t{dest_x} + width, int64_t{dest_y} + height);
        BitBlt(hdc, dest_x, dest_y, gdi_coord(width), gdi_coord(height), s->hdc, src_x, src_y,
               SRCCOPY);
    });
}

// The batch forms take no lock of their own: each single call takes it.

int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode) {
    if (!points) return 0;
    for (const POINT& p : absolute_points(points, npoints, mode))
        XDrawPoint(display, d, gc, p.x, p.y);
    return 1;
}

int XDrawSegments(Display* display, Drawable d, GC gc, XSegment* segments, int nsegments) {
    return for_each_item(segments, nsegments, [&](const XSegment& s) {
        XDrawLine(display, d, gc, s.x1, s.y1, s.x2, s.y2);
    });
}

int XDrawRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int n) {
    return for_each_item(rectangles, n, [&](const XRectangle& r) {
        XDrawRectangle(display, d, gc, r.x, r.y, r.width, r.height);
    });
}

int XFillRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int n) {
    return for_each_item(rectangles, n, [&](const XRectangle& r) {
        XFillRectangle(display, d, gc, r.x, r.y, r.width, r.height);
    });
}

int XDrawArcs(Display* display, Drawable d, GC gc, XArc* arcs, int narcs) {
    return for_each_item(arcs, narcs, [&](const XArc& a) {
        XDrawArc(display, d, gc, a.x, a.y, a.width, a.height, a.angle1, a.angle2);
    });
}

int XFillArcs(Display* display, Drawable d, GC gc, XArc* arcs, int narcs) {
    return for_each_item(arcs, narcs, [&](const XArc& a) {
        XFillArc(display, d, gc, a.x, a.y, a.width, a.height, a.angle1, a.angle2);
    });
}

} // extern "C"

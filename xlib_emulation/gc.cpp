// Graphics contexts, apply_gc with its GDI object caches, and window clearing.
//
// A GC is a plain record (_XGC) owned by g_gcs; the handle is its address.
// Every drawing request calls apply_gc, which gives the drawable's memory DC
// the pen, brush or font the request draws with, the text colours, the clip
// region and the raster operation. The DC keeps the cached pen and brush,
// the font, the colours and the raster operation it was last given
// (DcState), so a repaint's run of requests with the same state selects
// nothing; objects made for one request and the clip region are undone by
// the Applied scope when the request ends. Nothing selected belongs to a GC,
// so freeing one deselects nothing. Pens, brushes and mask-derived clip
// regions come from process-wide caches keyed by value. Clearing writes the
// window background straight into the back buffer and uses no GC.
#include "x11_win32.h"

#include <algorithm>
#include <cmath>

namespace x11w {

std::vector<std::unique_ptr<_XGC>> g_gcs;
std::map<PenKey, HPEN> g_pen_cache;
std::map<uint32_t, HBRUSH> g_brush_cache;
std::map<ClipKey, HRGN> g_clip_cache;

void free_all_gcs() {
    if (g_display) g_display->default_gc = nullptr;
    g_gcs.clear();
    // Mask regions are keyed by drawable identifier, and the next display
    // numbers its drawables from 1 again: its first bitmap would meet the
    // region of this display's bitmap of the same number and generation.
    for (auto& entry : g_clip_cache) DeleteObject(entry.second);
    g_clip_cache.clear();
}

GC ensure_gc(GC gc) {
    if (gc) return gc;
    return g_display ? g_display->default_gc : nullptr;
}

namespace {

// The pen style bits for the GC's line attributes. Only solid and dashed
// lines exist: GDI's geometric pens have no double-dash.
uint32_t pen_style(const _XGC& gc) {
    const bool dashed = gc.line_style == LineOnOffDash || gc.line_style == LineDoubleDash;
    uint32_t style = dashed ? PS_DASH : PS_SOLID;
    switch (gc.cap_style) {
    case CapRound: style |= PS_ENDCAP_ROUND; break;
    case CapProjecting: style |= PS_ENDCAP_SQUARE; break;
    default: style |= PS_ENDCAP_FLAT; break; // CapButt, CapNotLast
    }
    switch (gc.join_style) {
    case JoinRound: style |= PS_JOIN_ROUND; break;
    case JoinBevel: style |= PS_JOIN_BEVEL; break;
    default: style |= PS_JOIN_MITER; break;
    }
    return style;
}

constexpr uint32_t kDefaultPenStyle = PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER; // 0x2200

bool thin_default_pen(int line_width, uint32_t style) {
    return line_width <= 1 && style == kDefaultPenStyle;
}

HPEN make_pen(uint32_t color, int line_width, int width, uint32_t style) {
    const COLORREF c = to_colorref(color);
    // The default thin line is a cosmetic pen: exactly one pixel wide, with
    // GDI's usual rule of leaving out the last pixel of a segment.
    if (thin_default_pen(line_width, style)) return CreatePen(PS_SOLID, 1, c);
    LOGBRUSH brush = {BS_SOLID, c, 0};
    HPEN pen = ExtCreatePen(style | PS_GEOMETRIC, static_cast<DWORD>(width), &brush, 0, nullptr);
    return pen ? pen : CreatePen(PS_SOLID, width, c);
}

// Looks `key` up in `cache`, or makes the object and inserts it while the
// cache is below `limit`. `cached` tells whether the cache owns the result.
template <class Key, class Handle, class Make>
Handle cached_object(std::map<Key, Handle>& cache, const Key& key, size_t limit, bool& cached,
                     Make&& make) {
    cached = false;
    if (!caches_bypassed()) {
        auto it = cache.find(key);
        if (it != cache.end()) {
            cached = true;
            return it->second;
        }
    }
    Handle h = make();
    if (h && !caches_bypassed() && cache.size() < limit) {
        cache.emplace(key, h);
        cached = true;
    }
    return h;
}

int rop2_for(int function) {
    switch (function) {
    case GXclear: return R2_BLACK;
    case GXnoop: return R2_NOP;
    case GXxor: return R2_XORPEN;
    case GXinvert: return R2_NOT;
    case GXset: return R2_WHITE;
    default: return R2_COPYPEN; // GXcopy, and the functions GDI pens cannot express here
    }
}

// The union of many rectangles. OR-ing each one into the region built so
// far costs time linear in that region, so a mask of many runs would take
// time quadratic in their number (Wine's ExtCreateRegion does the same).
// Instead equal-sized partial
// unions are merged as in a binary counter: each rectangle takes part in
// about log2(n) merges, and at most that many regions are alive at once.
class RegionUnion {
  public:
    RegionUnion() = default;
    RegionUnion(const RegionUnion&) = delete;
    RegionUnion& operator=(const RegionUnion&) = delete;
    ~RegionUnion() {
        for (const Part& p : parts_) DeleteObject(p.region);
    }

    // A rectangle that cannot be made is left out, as a piece GDI refuses.
    void add(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        HRGN piece = CreateRectRgn(gdi_coord(x0), gdi_coord(y0), gdi_coord(x1), gdi_coord(y1));
        if (!piece) return;
        int rank = 0;
        while (!parts_.empty() && parts_.back().rank == rank) {
            piece = merge(parts_.back().region, piece);
            parts_.pop_back();
            ++rank;
        }
        parts_.push_back(Part{piece, rank});
    }

    // The union, owned by the caller; an empty region when nothing was added.
    HRGN take() {
        if (parts_.empty()) return CreateRectRgn(0, 0, 0, 0);
        HRGN all = parts_.back().region;
        parts_.pop_back();
        while (!parts_.empty()) {
            all = merge(parts_.back().region, all);
            parts_.pop_back();
        }
        return all;
    }

  private:
    struct Part {
        HRGN region;
        int rank; // the union of about 2^rank rectangles
    };
    // ORs `from` into `into`, deletes `from` and returns `into`.
    static HRGN merge(HRGN into, HRGN from) {
        CombineRgn(into, into, from, RGN_OR);
        DeleteObject(from);
        return into;
    }
    std::vector<Part> parts_;
};

} // namespace

bool cosmetic_pen(const _XGC& gc) { return thin_default_pen(gc.line_width, pen_style(gc)); }

int64_t stroke_reach(const _XGC& gc) {
    if (cosmetic_pen(gc)) return 1;
    // A geometric pen reaches half its width past the path, a projecting
    // cap half a diagonal, and a miter join half the miter's length, which
    // GDI's default limit keeps to ten widths.
    const int64_t width = gc.line_width > 0 ? gc.line_width : 1;
    return 5 * width + 2;
}

HRGN clip_region(const _XGC& gc) {
    const int64_t ox = gc.clip_x_origin, oy = gc.clip_y_origin;
    if (gc.clip_mask) {
        const DrawableImpl* m = drawable(gc.clip_mask);
        if (!m || !m->bits) return nullptr;
        sync_bits();
        // One rectangle per maximal run of set pixels in each row.
        RegionUnion region;
        for (int r = 0; r < m->height; ++r) {
            const uint32_t* row = m->bits + static_cast<size_t>(r) * m->width;
            for (int a = 0; a < m->width;) {
                if (!row[a]) {
                    ++a;
                    continue;
                }
                int b = a;
                while (b < m->width && row[b]) ++b;
                region.add(a + ox, r + oy, b + ox, r + oy + 1);
                a = b;
            }
        }
        return region.take();
    }
    if (gc.has_clip_rects) {
        RegionUnion region;
        for (const XRectangle& c : gc.clip_rects)
            region.add(c.x + ox, c.y + oy, c.x + ox + c.width, c.y + oy + c.height);
        return region.take();
    }
    return nullptr;
}

namespace {

// Selects `object` into the DC unless it is selected already; `current`
// and `own` are the DcState fields of its kind. Null selects the DC's own.
void select_into(DrawableImpl& d, HGDIOBJ& current, HGDIOBJ& own, HGDIOBJ object) {
    if (current == object) return;
    HGDIOBJ target = object ? object : own;
    if (!target) return; // the DC's own object is selected already
    HGDIOBJ previous = SelectObject(d.hdc, target);
    if (!previous) return; // refused: GDI keeps what it had
    if (!current) own = previous;
    current = object;
}

// Text colours, background mode and raster operation: set when they differ
// from what the DC holds, or always on the plain path.
void set_colors(DrawableImpl& d, const _XGC& gc, bool plain) {
    DcState& s = d.dc;
    const COLORREF text = to_colorref(gc.foreground), bk = to_colorref(gc.background);
    if (plain || s.text_color != text) {
        SetTextColor(d.hdc, text);
        s.text_color = text;
    }
    if (plain || s.bk_color != bk) {
        SetBkColor(d.hdc, bk);
        s.bk_color = bk;
    }
    if (plain || s.bk_mode != TRANSPARENT) {
        SetBkMode(d.hdc, TRANSPARENT);
        s.bk_mode = TRANSPARENT;
    }
    const int rop = rop2_for(gc.function);
    if (plain || s.rop != rop) {
        SetROP2(d.hdc, rop);
        s.rop = rop;
    }
}

} // namespace

void release_dc(DrawableImpl& d) {
    DcState& s = d.dc;
    if (d.hdc) {
        if (s.pen && s.own_pen) SelectObject(d.hdc, s.own_pen);
        if (s.brush && s.own_brush) SelectObject(d.hdc, s.own_brush);
        if (s.font && s.own_font) SelectObject(d.hdc, s.own_font);
        if (s.rop && s.rop != R2_COPYPEN) SetROP2(d.hdc, R2_COPYPEN);
    }
    s.pen = s.brush = s.font = nullptr;
    s.rop = R2_COPYPEN;
}

void set_text_align(DrawableImpl& d, UINT align) {
    if (d.dc.align == align && !plain_gdi()) return;
    SetTextAlign(d.hdc, align);
    d.dc.align = align;
}

void apply_gc(Applied& a, DrawableImpl& d, const _XGC& gc, unsigned needs) {
    HDC hdc = d.hdc;
    DcState& s = d.dc;
    a.d = &d;
    a.plain = plain_gdi();
    // The plain path gives the DC what X's GC holds, whatever the request
    // draws with: the pen and a brush always, and the font for text.
    if (a.plain) needs |= kNeedPen | (needs & kNeedNullBrush ? 0u : unsigned{kNeedBrush});

    // An object that could not be made is not selected: GDI keeps the
    // DC's previous one and the drawing proceeds.
    if (needs & kNeedPen) {
        const uint32_t style = pen_style(gc);
        const int width = gc.line_width > 0 ? gc.line_width : 1;
        bool cached = false;
        HPEN pen =
            cached_object(g_pen_cache, PenKey{gc.foreground, width, style}, kPenCacheLimit, cached,
                          [&] { return make_pen(gc.foreground, gc.line_width, width, style); });
        if (pen) {
            select_into(d, s.pen, s.own_pen, pen);
            if (!cached) a.owned_pen = pen;
        }
        a.complete = a.complete && pen && s.pen == pen;
    }
    if (needs & kNeedNullBrush) {
        select_into(d, s.brush, s.own_brush, GetStockObject(NULL_BRUSH));
    } else if (needs & kNeedBrush) {
        bool cached = false;
        HBRUSH brush = cached_object(g_brush_cache, gc.foreground, kBrushCacheLimit, cached,
                                     [&] { return CreateSolidBrush(to_colorref(gc.foreground)); });
        if (brush) {
            select_into(d, s.brush, s.own_brush, brush);
            if (!cached) a.owned_brush = brush;
        }
        a.complete = a.complete && brush && s.brush == brush;
    }
    set_colors(d, gc, a.plain);

    // Only text needs the font. A GC without a loaded font draws with the
    // DC's own font, so a font left selected by an earlier request goes.
    if (needs & kNeedFont) {
        HGDIOBJ font = nullptr;
        if (gc.font) {
            auto it = g_fonts.find(gc.font);
            if (it != g_fonts.end()) font = it->second.hfont;
        }
        select_into(d, s.font, s.own_font, font);
    }

    HRGN region = nullptr;
    bool region_cached = false;
    const DrawableImpl* mask = gc.clip_mask ? drawable(gc.clip_mask) : nullptr;
    if (mask && !mask->bits) {
        // A freed mask clips nothing, even where its old region is cached:
        // its slot and generation outlive its pixels.
        region = nullptr;
    } else if (gc.clip_mask) {
        const ClipKey key{gc.clip_mask, mask ? mask->generation : 0u, gc.clip_x_origin,
                          gc.clip_y_origin};
        region = cached_object(g_clip_cache, key, kClipCacheLimit, region_cached,
                               [&] { return clip_region(gc); });
    } else {
        region = clip_region(gc);
    }
    // No region stays selected between requests, so there is nothing to
    // deselect when this one has none.
    if (region) {
        SelectClipRgn(hdc, region);
        a.clipped = true;
        if (!region_cached) a.owned_region = region;
    }

    // A drawable that has been drawn into gets a new clip-cache key the next
    // time it serves as a mask.
    ++d.generation;
}

Applied::~Applied() {
    if (!d || !d->hdc) return;
    DcState& s = d->dc;
    if (clipped) SelectClipRgn(d->hdc, nullptr);
    // Objects made for this request alone leave the DC before they go.
    if (owned_pen && s.pen == owned_pen) select_into(*d, s.pen, s.own_pen, nullptr);
    if (owned_brush && s.brush == owned_brush) select_into(*d, s.brush, s.own_brush, nullptr);
    if (plain) release_dc(*d);
    if (owned_pen) DeleteObject(owned_pen);
    if (owned_brush) DeleteObject(owned_brush);
    if (owned_region) DeleteObject(owned_region);
}

ArcPoints arc_points(int x, int y, int width, int height, int angle1, int angle2) {
    const double pi = 3.14159265358979323846;
    const double rx = width / 2.0, ry = height / 2.0;
    const double cx = x + rx, cy = y + ry;
    const double a1 = angle1 / 64.0 * pi / 180.0;
    const double a2 = (static_cast<double>(angle1) + angle2) / 64.0 * pi / 180.0;
    ArcPoints p;
    p.start = POINT{std::lround(cx + std::cos(a1) * rx), std::lround(cy - std::sin(a1) * ry)};
    p.end = POINT{std::lround(cx + std::cos(a2) * rx), std::lround(cy - std::sin(a2) * ry)};
    // GDI takes equal points for a full ellipse, which a short extent does
    // not mean. The end moves one pixel along the tangent in the arc's
    // direction of travel: moved against it (a fixed step right is against it
    // on the upper half, and no turn at all at 0 and 180 degrees), GDI would
    // go the long way round and draw nearly the whole ellipse. An extent a
    // hair short of a full turn means just that, so its end moves back.
    if (p.end.x == p.start.x && p.end.y == p.start.y && angle2 != 0) {
        double turn = angle2 > 0 ? 1.0 : -1.0;
        if (std::fabs(static_cast<double>(angle2)) > 180 * 64) turn = -turn;
        const double tx = -std::sin(a2) * rx * turn, ty = -std::cos(a2) * ry * turn;
        const double len = std::max(std::fabs(tx), std::fabs(ty));
        if (len > 0) {
            p.end.x += std::lround(tx / len);
            p.end.y += std::lround(ty / len);
        } else {
            p.end.x += 1; // a box without width and height has no tangent
        }
    }
    return p;
}

} // namespace x11w

using namespace x11w;

extern "C" {

GC XCreateGC(Display* display, Drawable, unsigned long valuemask, XGCValues* values) {
    Guard guard(g_mu);
    g_gcs.push_back(std::make_unique<_XGC>());
    GC gc = g_gcs.back().get();
    if (values && valuemask) XChangeGC(display, gc, valuemask, values);
    return gc;
}

int XChangeGC(Display*, GC gc, unsigned long mask, XGCValues* v) {
    Guard guard(g_mu);
    if (!gc || !v) return 0;
    if (mask & GCFunction) gc->function = v->function;
    if (mask & GCForeground) gc->foreground = static_cast<uint32_t>(v->foreground);
    if (mask & GCBackground) gc->background = static_cast<uint32_t>(v->background);
    if (mask & GCLineWidth) gc->line_width = v->line_width;
    if (mask & GCLineStyle) gc->line_style = v->line_style;
    if (mask & GCCapStyle) gc->cap_style = v->cap_style;
    if (mask & GCJoinStyle) gc->join_style = v->join_style;
    if (mask & GCFont) gc->font = v->font;
    if (mask & GCClipXOrigin) gc->clip_x_origin = v->clip_x_origin;
    if (mask & GCClipYOrigin) gc->clip_y_origin = v->clip_y_origin;
    if (mask & GCClipMask) {
        gc->clip_mask = v->clip_mask;
        gc->has_clip_rects = false;
    }
    if (mask & GCArcMode) gc->arc_mode = v->arc_mode;
    return 1;
}

int XFreeGC(Display*, GC gc) {
    Guard guard(g_mu);
    auto it = std::find_if(g_gcs.begin(), g_gcs.end(),
                           [gc](const std::unique_ptr<_XGC>& p) { return p.get() == gc; });
    if (it == g_gcs.end()) return 0;
    if (g_display && g_display->default_gc == gc) g_display->default_gc = nullptr;
    g_gcs.erase(it);
    return 1;
}

int XSetForeground(Display*, GC gc, unsigned long pixel) {
    Guard guard(g_mu);
    if (gc) gc->foreground = static_cast<uint32_t>(pixel);
    return 1;
}

int XSetBackground(Display*, GC gc, unsigned long pixel) {
    Guard guard(g_mu);
    if (gc) gc->background = static_cast<uint32_t>(pixel);
    return 1;
}

int XSetFont(Display*, GC gc, Font font) {
    Guard guard(g_mu);
    if (gc) gc->font = font;
    return 1;
}

int XSetFunction(Display*, GC gc, int function) {
    Guard guard(g_mu);
    if (gc) gc->function = function;
    return 1;
}

int XSetArcMode(Display*, GC gc, int arc_mode) {
    Guard guard(g_mu);
    if (gc) gc->arc_mode = arc_mode;
    return 1;
}

int XSetLineAttributes(Display*, GC gc, unsigned int line_width, int line_style, int cap_style,
                       int join_style) {
    Guard guard(g_mu);
    if (!gc) return 1;
    gc->line_width = static_cast<int>(line_width);
    gc->line_style = line_style;
    gc->cap_style = cap_style;
    gc->join_style = join_style;
    return 1;
}

int XSetClipMask(Display*, GC gc, Pixmap pixmap) {
    Guard guard(g_mu);
    if (!gc) return 1;
    gc->clip_mask = pixmap;
    gc->has_clip_rects = false; // the list stays, without effect
    return 1;
}

int XSetClipOrigin(Display*, GC gc, int x, int y) {
    Guard guard(g_mu);
    if (!gc) return 1;
    gc->clip_x_origin = x;
    gc->clip_y_origin = y;
    return 1;
}

int XSetClipRectangles(Display*, GC gc, int x, int y, XRectangle* rectangles, int n, int) {
    Guard guard(g_mu);
    if (!gc) return 1;
    gc->clip_x_origin = x;
    gc->clip_y_origin = y;
    gc->clip_mask = 0;
    // A null list, or a count that is not positive, is the empty list:
    // everything is clipped away.
    if (rectangles && n > 0)
        gc->clip_rects.assign(rectangles, rectangles + n);
    else
        gc->clip_rects.clear();
    gc->has_clip_rects = true;
    return 1;
}

int XSetWindowBackground(Display*, Window w, unsigned long pixel) {
    Guard guard(g_mu);
    if (DrawableImpl* d = drawable(w)) d->background = static_cast<uint32_t>(pixel);
    return 1;
}

int XClearWindow(Display*, Window w) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (!d || !d->bits) return 0;
    fill_dib(*d, d->background);
    ++d->generation; // new pixels: a new clip-cache key should it serve as a mask
    return 1;
}

int XClearArea(Display*, Window w, int x, int y, unsigned int width, unsigned int height,
               Bool exposures) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (!d || !d->bits) return 0;
    sync_bits();
    // In 64 bits: x + width must not wrap for widths near 2^32.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, d->width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, d->height);
    if (x0 < x1 && y0 < y1) fill_box(*d, x0, y0, x1, y1, d->background);
    damage(*d, x0, y0, x1, y1);
    ++d->generation;
    if (exposures) {
        XEvent e = {};
        e.xexpose.type = Expose;
        e.xexpose.window = w;
        e.xexpose.x = x;
        e.xexpose.y = y;
        e.xexpose.width = static_cast<int>(width);
        e.xexpose.height = static_cast<int>(height);
        enqueue(e);
    }
    return 1;
}

} // extern "C"

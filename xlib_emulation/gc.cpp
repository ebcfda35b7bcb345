// Graphics contexts, apply_gc with its GDI object caches, and window clearing.
//
// A GC is a plain record (_XGC) owned by g_gcs; the handle is its address.
// Nothing of a GC lives in a memory DC between calls: every drawing request
// calls apply_gc, which selects a pen, a brush, the font, the clip region and
// the raster operation, and the Applied scope selects the previous objects
// back when the request ends. Pens, brushes and mask-derived clip regions
// come from process-wide caches keyed by value. Clearing writes the window
// background straight into the back buffer and uses no GC.
#include "x11_win32.h"

#include <algorithm>
#include <cmath>

namespace x11w {

std::vector<std::unique_ptr<_XGC>> g_gcs;
std::map<PenKey, HPEN> g_pen_cache;
std::map<uint32_t, HBRUSH> g_brush_cache;
std::map<ClipKey, HRGN> g_clip_cache;
bool g_bypass_caches = false;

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

HPEN make_pen(uint32_t color, int line_width, int width, uint32_t style) {
    const COLORREF c = to_colorref(color);
    // The default thin line is a cosmetic pen: exactly one pixel wide, with
    // GDI's usual rule of leaving out the last pixel of a segment.
    if (line_width <= 1 && style == kDefaultPenStyle) return CreatePen(PS_SOLID, 1, c);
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
    if (!g_bypass_caches) {
        auto it = cache.find(key);
        if (it != cache.end()) {
            cached = true;
            return it->second;
        }
    }
    Handle h = make();
    if (h && !g_bypass_caches && cache.size() < limit) {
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
// far costs time linear in that region, so a mask of many runs took time
// quadratic in their number (a 512 x 512 checkerboard: over a minute under
// Wine, whose ExtCreateRegion does the same). Instead equal-sized partial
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

HRGN clip_region(const _XGC& gc) {
    const int64_t ox = gc.clip_x_origin, oy = gc.clip_y_origin;
    if (gc.clip_mask) {
        const DrawableImpl* m = drawable(gc.clip_mask);
        if (!m || !m->bits) return nullptr;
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

void apply_gc(Applied& a, DrawableImpl& d, const _XGC& gc, bool no_fill, bool text) {
    HDC hdc = d.hdc;
    a.hdc = hdc;

    const uint32_t style = pen_style(gc);
    const int width = gc.line_width > 0 ? gc.line_width : 1;
    a.pen = cached_object(g_pen_cache, PenKey{gc.foreground, width, style}, kPenCacheLimit,
                          a.pen_cached,
                          [&] { return make_pen(gc.foreground, gc.line_width, width, style); });

    if (no_fill) {
        a.brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        a.brush_cached = true; // stock objects are never deleted
    } else {
        a.brush = cached_object(g_brush_cache, gc.foreground, kBrushCacheLimit, a.brush_cached,
                                [&] { return CreateSolidBrush(to_colorref(gc.foreground)); });
    }

    // An object that could not be made is not selected: GDI keeps the
    // DC's previous one and the drawing proceeds.
    if (a.pen) a.old_pen = SelectObject(hdc, a.pen);
    if (a.brush) a.old_brush = SelectObject(hdc, a.brush);
    SetTextColor(hdc, to_colorref(gc.foreground));
    SetBkColor(hdc, to_colorref(gc.background));
    SetBkMode(hdc, TRANSPARENT);

    // Only text needs the font, and selecting one is the dearest step here:
    // Wine realises the font on every selection (about 10 us, several times
    // the cost of a small fill).
    if (text && gc.font) {
        auto it = g_fonts.find(gc.font);
        if (it != g_fonts.end() && it->second.hfont)
            a.old_font = SelectObject(hdc, it->second.hfont);
    }

    const DrawableImpl* mask = gc.clip_mask ? drawable(gc.clip_mask) : nullptr;
    if (mask && !mask->bits) {
        // A freed mask clips nothing, even where its old region is cached:
        // its slot and generation outlive its pixels.
        a.region = nullptr;
    } else if (gc.clip_mask) {
        const DrawableImpl* m = mask;
        const ClipKey key{gc.clip_mask, m ? m->generation : 0u, gc.clip_x_origin, gc.clip_y_origin};
        a.region = cached_object(g_clip_cache, key, kClipCacheLimit, a.region_cached,
                                 [&] { return clip_region(gc); });
    } else {
        a.region = clip_region(gc);
    }
    SelectClipRgn(hdc, a.region);

    // A drawable that has been drawn into gets a new clip-cache key the next
    // time it serves as a mask.
    ++d.generation;

    a.old_rop = SetROP2(hdc, rop2_for(gc.function));
}

Applied::~Applied() {
    if (!hdc) return;
    if (old_pen) SelectObject(hdc, old_pen);
    if (old_brush) SelectObject(hdc, old_brush);
    if (old_font) SelectObject(hdc, old_font);
    SelectClipRgn(hdc, nullptr);
    if (old_rop) SetROP2(hdc, old_rop);
    if (pen && !pen_cached) DeleteObject(pen);
    if (brush && !brush_cached) DeleteObject(brush);
    if (region && !region_cached) DeleteObject(region);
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
    // In 64 bits: x + width must not wrap for widths near 2^32.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, d->width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, d->height);
    for (int64_t row = y0; x0 < x1 && row < y1; ++row)
        std::fill(d->bits + row * d->width + x0, d->bits + row * d->width + x1, d->background);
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

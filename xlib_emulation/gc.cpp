// Graphics contexts and window clearing.
//
// A GC is a plain record (_XGC) owned by g_gcs; the handle is its address.
// Clearing writes the window background straight into the back buffer and
// uses no GC.
#include "x11_win32.h"

#include <algorithm>

namespace x11w {

std::vector<std::unique_ptr<_XGC>> g_gcs;

void free_all_gcs() {
    if (g_display) g_display->default_gc = nullptr;
    g_gcs.clear();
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

// Cards onto drawables: the rounded look's widget faces. A card is
// rasterized once per distinct description, kept in a process-wide cache and
// blended onto what the drawable already holds.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/xlib.h"

namespace xf {

// Puts a card of the design record's border and shadow into the rectangle
// (x1, y1)-(x2, y2): corner radius `radius`, a vertical gradient from `top`
// to `bottom`, outline `border`, shadow strength `shadow` (scaled by the
// record's shadow_scale), over `backdrop` (the record's default_backdrop
// when null) where the drawable cannot be read back. False when nothing was
// drawn; the caller then draws its plain face.
bool draw_card(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
               Srgb top, Srgb bottom, Srgb border, double shadow, const Srgb* backdrop);

} // namespace xf

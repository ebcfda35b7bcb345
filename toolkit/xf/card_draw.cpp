#include "card_draw.h"

namespace xf {

// The round trip onto drawables is not built yet: every caller takes its
// plain path.
bool draw_card(Display*, Drawable, GC, int, int, int, int, int, Srgb, Srgb, Srgb, double,
               const Srgb*) {
    return false;
}

} // namespace xf

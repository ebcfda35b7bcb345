// Cards onto drawables: the rounded look's widget faces. A card is
// rasterized once per distinct description, kept in a process-wide cache and
// blended onto what the drawable already holds: the parts of its overlap
// with the drawable that are not opaque (shadow, corners, edges) through an
// XGetImage / XPutImage round trip, its opaque face filled directly.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/xf/composite.h"
#include "toolkit/xlib.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace xf {

// Puts a card of the design record's border and shadow into the rectangle
// (x1, y1)-(x2, y2): corner radius `radius` (at most half the shorter side),
// a vertical gradient from `top` to `bottom`, outline `border`, shadow
// strength `shadow` (scaled by the record's shadow_scale; NaN or negative
// means none), over `backdrop` (the record's default_backdrop when null)
// where the drawable cannot be read back. False when nothing was drawn: a
// rectangle of 2 pixels or less on a side, a display whose default visual is
// not TrueColor of depth 24 or more, a drawable of another depth than the
// default one (the image would not fit it), a card wholly outside the
// drawable, or an image that cannot be made. The caller then draws its
// plain face.
//
// What lies under the card's face is not read: the face is filled through
// gc, whose foreground draw_card leaves changed (callers set theirs before
// they draw again, as every widget does). The GC's function, clip and fill
// style apply to the card as to any drawing; the toolkit draws cards with
// GXcopy and solid fills, with which the card is exactly the blend of its
// raster onto the drawable's pixels.
bool draw_card(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
               Srgb top, Srgb bottom, Srgb border, double shadow, const Srgb* backdrop);

// ---- The card cache ----

// What a cached raster depends on: the card description without the
// backdrop, which only the opaque fallback uses and which is not cached.
struct CardKey {
    int width = 0, height = 0, radius = 0, border_px = 0, shadow_dy = 0, shadow_blur = 0;
    double shadow_alpha = 0;
    Srgb top, bottom, border;
};
bool operator==(const CardKey& a, const CardKey& b);

// FNV-1a steps over the six ints (sign-extended), the standard hash of
// shadow_alpha (0 for zero) and the three colours packed as 0xRRGGBB.
struct CardKeyHash {
    size_t operator()(const CardKey& k) const;
};

// The cache is emptied wholesale before an insert once it holds more than
// kCardCacheLimit cards. A card stays cached even when drawing it failed.
constexpr size_t kCardCacheLimit = 256;
std::unordered_map<CardKey, CachedCard, CardKeyHash>& card_cache();

// Counters of draw_card, for tests and benchmarks; nothing else reads them.
// accel_fallback_draws counts the draws that went on to the drawable, hit
// or miss. pixels_read sums the overlaps of the card rasters with their
// drawables that were blended onto the drawable's pixels, pixels_put the
// overlaps of every draw that put a card there (blended or opaque). Of a
// blended overlap only the parts that are not opaque face are read back and
// put again as images (pixels_fetched, pixels_imaged); the face between the
// card's edges is filled (pixels_filled), one rectangle per colour.
struct CardDrawCounters {
    uint64_t cache_hits = 0;
    uint64_t cache_misses = 0;
    uint64_t accel_fallback_draws = 0;
    uint64_t pixels_read = 0;
    uint64_t pixels_put = 0;
    uint64_t pixels_fetched = 0;
    uint64_t pixels_imaged = 0;
    uint64_t pixels_filled = 0;
    uint64_t images_fetched = 0; // XGetImage calls: a round trip each on an X server
};
CardDrawCounters& card_draw_counters();

// Test seam: switches read by every draw_card call, all off by default and
// never set by the toolkit. per_pixel_blend takes the XGetPixel path even
// for 32-bit LSBFirst images; fail_get_image makes the read-back count as
// failed, so the opaque raster over the backdrop is put instead;
// fail_create_image makes every XCreateImage of draw_card count as failed;
// whole_raster reads the whole overlap back and puts it again as one image,
// the face included, which gives the same pixels more slowly.
struct CardDrawTestSwitches {
    bool per_pixel_blend = false;
    bool fail_get_image = false;
    bool fail_create_image = false;
    bool whole_raster = false;
};
CardDrawTestSwitches& card_draw_test_switches();

// ---- Drawables of a fixed size ----

// draw_card needs the drawable's size, to clip what it reads back, and its
// depth, to refuse one its images would not fit; it asks the server
// (XGetGeometry, a round trip on an X server) on every card, unless the
// drawable was remembered. remember_drawable asks once and keeps the answer
// until forget_drawable, or until the display is forgotten (xf::forget_display
// and xf::close_display call forget_drawables): for drawables whose size does
// not change while they are remembered, such as pixmaps, or a window that its
// owner remembers again after each resize. False, and nothing kept, when the
// server does not know the drawable.
bool remember_drawable(Display* display, Drawable d);
void forget_drawable(Display* display, Drawable d);
void forget_drawables(Display* display);
size_t remembered_drawables();

} // namespace xf

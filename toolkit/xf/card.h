// Card rasterizer: an anti-aliased rounded rectangle with a vertical
// gradient, a soft border ramp and an optional soft drop shadow, as a 32-bit
// raster in memory.
//
// Where to start reading: card_model_rgba and card_model_opaque in card.cpp
// are the per-pixel model, the definition of every pixel. The rasterizers
// reach the same values with less work (mirrored halves, straight rows from
// two tables, uniform interior spans, cached corner profiles, a shadow
// palette), and the tests hold them to the model pixel for pixel.
//
// Card-local coordinates: the card's own rectangle is 0 <= x < width,
// 0 <= y < height. The raster adds a margin m on every side for the shadow,
// m = abs(shadow_dy) + shadow_blur + 2 with a shadow and 2 without, so it is
// W = width + 2m by H = height + 2m pixels, and card pixel (x, y) is element
// (y + m) * W + (x + m).
#pragma once

#include "toolkit/srgb.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace xf {

// Limits. A raster is refused beyond kCardMaxSide on a side (the X
// coordinate range) or kCardMaxPixels in all: a window-sized card of the
// largest supported window fits, a wild size does not take the memory. The
// corner caches are emptied wholesale at their limits, and the profiles they
// hold together are kept below kCornerCacheMaxPx precomputed pixels.
constexpr int kCardMaxSide = 32767;
constexpr int64_t kCardMaxPixels = int64_t(1) << 26;
constexpr size_t kCornerCacheLimit = 128;
constexpr size_t kCornerSeenLimit = 512;
constexpr size_t kCornerCacheMaxPx = size_t(1) << 22;

struct CardSpec {
    int width = 0;
    int height = 0;
    int radius = 0;
    int border_px = 0;       // width of the border ramp (0: none)
    int shadow_dy = 0;       // vertical shadow offset, positive downwards
    int shadow_blur = 0;     // distance over which the shadow fades
    double shadow_alpha = 0; // shadow strength 0..1; 0 or less: no shadow
    Srgb top;                // fill of the first card row
    Srgb bottom;             // fill of the last card row
    Srgb border;
    Srgb backdrop; // what render_card composites onto
};

// Straight (not premultiplied) ARGB pixels. Writes the raster's W and H; a
// raster beyond the limits above, or with W or H below 1, comes back empty
// as 0 by 0.
std::vector<uint32_t> render_card_rgba(const CardSpec& card, int& W_out, int& H_out);
// Opaque 0x00RRGGBB pixels, the card composited over its backdrop.
std::vector<uint32_t> render_card(const CardSpec& card, int& W_out, int& H_out);

// The per-pixel model: the pixel of card-local (x, y) in either raster.
uint32_t card_model_rgba(const CardSpec& card, int x, int y);
uint32_t card_model_opaque(const CardSpec& card, int x, int y);
// The margin m (64-bit: wild shadow values would overflow an int).
int64_t card_margin(const CardSpec& card);

// --- Corner profiles

// The geometry of a card without its colours: what a corner profile depends
// on.
struct CornerKey {
    int32_t width = 0, height = 0, radius = 0, border_px = 0, shadow_dy = 0, shadow_blur = 0;
    double shadow_alpha = 0;
};
bool operator==(const CornerKey& a, const CornerKey& b);
CornerKey corner_key(const CardSpec& card);

// FNV-1a over the six ints (as unsigned 32-bit) and the bits of
// shadow_alpha, with -0.0 hashed as 0.0 since the two compare equal.
struct CornerKeyHash {
    size_t operator()(const CornerKey& k) const;
};
uint64_t corner_key_hash64(const CornerKey& k);

// One precomputed pixel of a corner column.
struct CornerPx {
    double coverage = 0;    // card coverage 0..1
    double shadow = 0;      // shadow alpha (0 where fully covered or without shadow)
    double border_t = -1;   // border mix factor 0..1, -1: no border tint
    int palette_index = -1; // into the profile's shadow palette
};

struct CornerRow {
    CornerPx edge;                 // the pixel of the first interior column
    bool interior_uniform = false; // the columns between the corners are one value
    int first = 0;                 // columns before this are transparent
    int end = 0;                   // columns from this to the corner's end are plain fill
};

struct CornerProfile {
    int columns = 0;      // corner columns stored per row
    int top_end = 0;      // rows y < top_end are stored first, from y = -m
    int bottom_start = 0; // then the rows y > bottom_start
    std::vector<CornerRow> rows;
    std::vector<CornerPx> px;            // rows * columns, row by row
    std::vector<double> palette_alpha;   // distinct alphas of pure-shadow pixels
    std::vector<uint32_t> palette_pixel; // round(255 * alpha) << 24 for each
};

// The cached profile of the card's geometry, or null: on a geometry's first
// request (its corners are then evaluated per pixel), for a card without a
// profile (empty card, NaN shadow, no room for corner columns), for
// arguments that are not the card's own geometry, or for a profile too big
// to keep. The pointer stays valid until the next profile is inserted.
const CornerProfile* corner_profile_for(const CardSpec& card, int m, bool straight_rows_enabled,
                                        int row_lo, int row_hi, int xa, int half);
// The CornerPx of card-local (x, y), palette_index -1.
CornerPx corner_px_at(const CardSpec& card, int x, int y);
// Whether the columns from x = xa - m to its mirror all take one value in
// row y, given edge, the pixel at x.
bool corner_span_ok(const CardSpec& card, int m, int xa, int y, const CornerPx& edge);

std::unordered_map<CornerKey, CornerProfile, CornerKeyHash>& corner_cache();
// Requests of geometries that have no profile yet, by count.
std::unordered_map<CornerKey, int, CornerKeyHash>& corner_seen();
extern int corner_cache_hits;
extern int corner_cache_misses;

} // namespace xf

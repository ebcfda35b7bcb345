// Pixel loops of the styled renderer: span fills and the blend of a card
// raster onto window pixels.
//
// Card pixels carry straight (not premultiplied) alpha in bits 24..31 and
// red, green, blue below it; destination pixels are 0x00RRGGBB. Every loop
// has a portable form and an AVX2 form; the AVX2 forms are chosen at run
// time (processor support, and PAVLUNE_SIMD set to "0" or "off" forbids
// them) and give the same low 24 bits. The top byte of a destination pixel
// carries no colour and nothing reads it: the portable forms clear it, the
// vector forms may leave the source's 0xFF, the destination's own byte, or
// the blend of the two there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xf {

// One stretch of a card row, by what compositing has to do with it.
struct AlphaRun {
    int x0 = 0;         // first column
    int x1 = 0;         // one past the last column
    uint32_t color = 0; // the pixel of a kind-2 run
    uint8_t kind = 0;   // kAlphaRun... below
};

constexpr uint8_t kAlphaRunClear = 0; // alpha 0: nothing is written
constexpr uint8_t kAlphaRunCopy = 1;  // alpha 255, varying colours: copied
constexpr uint8_t kAlphaRunSolid = 2; // at least 8 equal opaque pixels: one fill
constexpr uint8_t kAlphaRunBlend = 3; // alpha 1..254: blended

// A card raster as runs, row by row: row y's runs are
// runs[row_start[y]] .. runs[row_start[y + 1] - 1].
struct AlphaRuns {
    std::vector<AlphaRun> runs;
    std::vector<int> row_start; // height + 1 entries
    int width = 0;
    int height = 0;
};

// A rendered card as the card cache keeps it.
struct CachedCard {
    std::vector<uint32_t> pixels; // width * height straight-alpha pixels
    int width = 0;
    int height = 0;
    int margin = 0; // the shadow margin around the card's own rectangle
    AlphaRuns runs; // built lazily for large cards drawn often
    int composite_count = 0;
    bool runs_tried = false; // runs are attempted at most once
};

// Cards of more pixels than this that are composited more than
// kRunsAfterComposites times are described as runs.
constexpr int64_t kRunsMinPixels = 999999;
constexpr int kRunsAfterComposites = 7;

// --- Spans

void fill_span(uint32_t* dst, uint64_t n, uint32_t value);
// The AVX2 form; call it only where cpu_has_avx2() holds.
void fill_span_avx2(uint32_t* dst, uint64_t n, uint32_t value);

// --- Blending

// One card pixel s over one destination pixel d: alpha 255 gives s's colour,
// alpha 0 d's, otherwise each channel is floor((s * a + d * (255 - a)) / 255).
// The top byte of the result is 0.
uint32_t blend_pixel(uint32_t s, uint32_t d);

// Blends the cw by ch region of the card whose top-left card pixel is
// (src_x, src_y) onto dst, whose rows are dst_stride pixels apart. A region
// reaching outside the raster is clipped to it: what lies outside counts as
// transparent and its destination pixels are left alone.
void composite_card(CachedCard& card, uint32_t* dst, int dst_stride, int src_x, int src_y, int cw,
                    int ch);

// n card pixels onto n destination pixels, 8 at a time with early outs for
// opaque and transparent groups; the AVX2 forms need cpu_has_avx2().
void composite_row_avx2(uint32_t* dst, const uint32_t* src, int n);
// The same without the per-group tests, for runs known to be translucent.
void composite_row_avx2_dense(uint32_t* dst, const uint32_t* src, int n);

// Describes a raster as runs. False, with empty vectors, when the raster is
// empty, too fragmented (more than 24 runs a row on average, plus 64), or when
// less than half of its pixels are transparent or in solid runs.
bool build_alpha_runs(const uint32_t* pixels, int width, int height, AlphaRuns& runs);

// The region blend of composite_card, driven by runs built from pixels.
void composite_alpha_runs(uint32_t* dst, int dst_stride, const uint32_t* pixels,
                          const AlphaRuns& runs, int src_x, int src_y, int cw, int ch);

// --- Run-time choice of the vector forms

bool cpu_has_avx2();
// The two switches, each decided on its first use from PAVLUNE_SIMD and the
// processor and fixed from then on: the one of fill_span (first consulted by
// a fill of 16 pixels or more) and the one of composite_card.
bool fill_span_avx2_enabled();
bool composite_avx2_enabled();

} // namespace xf

// The portable blend, for composite.cpp and composite_avx2.cpp only.
//
// It has internal linkage on purpose: composite_avx2.cpp is compiled for
// AVX2, and an inline function with external linkage emitted there could be
// the copy the linker keeps for every caller, which would then run AVX2
// instructions on processors without them.
#pragma once

#include <cstdint>

namespace xf {
namespace detail {

// floor(t / 255) in both 16-bit halves of t at once, each half up to
// 255 * 255: q = t >> 8 is one short exactly when q + (t & 0xFF) > 254, and
// adding 1 to that sum carries into bit 8 exactly then.
static inline uint32_t div255_pairs(uint32_t t) {
    const uint32_t q = (t >> 8) & 0x00FF00FFu;
    const uint32_t low = t & 0x00FF00FFu;
    return q + (((q + low + 0x00010001u) >> 8) & 0x00010001u);
}

// Red and blue share one multiply, green (with alpha above it) another: the
// products of two bytes stay below 65536, so the 16-bit halves never carry
// into each other.
static inline uint32_t blend_portable(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s & 0xFFFFFFu;
    if (a == 0) return d & 0xFFFFFFu;
    const uint32_t ia = 255 - a;
    const uint32_t rb = div255_pairs((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia);
    const uint32_t g = div255_pairs(((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * ia);
    return rb | (g & 0xFFu) << 8;
}

} // namespace detail
} // namespace xf

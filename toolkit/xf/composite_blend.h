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

static inline uint32_t blend_portable(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s & 0xFFFFFFu;
    if (a == 0) return d & 0xFFFFFFu;
    const uint32_t ia = 255 - a;
    const uint32_t r = (((s >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * ia) / 255;
    const uint32_t g = (((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia) / 255;
    const uint32_t b = ((s & 0xFF) * a + (d & 0xFF) * ia) / 255;
    return r << 16 | g << 8 | b;
}

} // namespace detail
} // namespace xf

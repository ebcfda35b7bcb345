// The AVX2 forms of the span fill and the card blend.
//
// This file alone is compiled for AVX2, and the switches of composite.cpp
// call into it only when the processor has AVX2. It calls nothing from other
// headers but intrinsics and the internal-linkage blend, so that no inline
// function compiled here for AVX2 can be shared with portable callers.
#include "composite.h"
#include "composite_blend.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace xf {

#if defined(__AVX2__)

namespace {

// floor(t / 255) in each 16-bit lane for t up to 255 * 255, without a
// divide: q = t >> 8 falls short by one exactly when q + (t & 0xFF) > 254.
inline __m256i div255_epu16(__m256i t) {
    const __m256i q = _mm256_srli_epi16(t, 8);
    const __m256i low = _mm256_and_si256(t, _mm256_set1_epi16(0xFF));
    const __m256i short_by_one =
        _mm256_cmpgt_epi16(_mm256_add_epi16(q, low), _mm256_set1_epi16(254));
    return _mm256_sub_epi16(q, short_by_one); // the mask is -1 where true
}

// Four pixels widened to 16-bit lanes (b, g, r, a each): s * a + d * (255 - a)
// per lane, a being each pixel's own alpha broadcast to its four lanes.
inline __m256i blend_wide(__m256i s, __m256i d) {
    const __m256i alpha_of_pixel =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, //
                         6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i a = _mm256_shuffle_epi8(s, alpha_of_pixel);
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    // Both products and their sum stay below 65536: a convex combination
    // of two bytes, scaled by 255.
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia));
    return div255_epu16(t);
}

inline __m256i blend8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both work within 128-bit halves, so the pixel
    // order comes back as it was.
    const __m256i lo = blend_wide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = blend_wide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    return _mm256_packus_epi16(lo, hi);
}

inline __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store8(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

void blend_tail(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = detail::blend_portable(src[i], dst[i]);
}

// One group of 8: copied when all are opaque, left alone when all are
// transparent, the opaque ones selected when there is nothing between,
// blended otherwise.
inline void composite_group(uint32_t* dst, __m256i s) {
    const __m256i alpha_mask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i alpha = _mm256_and_si256(s, alpha_mask);
    const __m256i opaque = _mm256_cmpeq_epi32(alpha, alpha_mask);
    const int opaque_bits = _mm256_movemask_ps(_mm256_castsi256_ps(opaque));
    if (opaque_bits == 0xFF) {
        store8(dst, s);
        return;
    }
    const int clear_bits =
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())));
    if (clear_bits == 0xFF) return;
    const __m256i d = load8(dst);
    if ((opaque_bits | clear_bits) == 0xFF)
        store8(dst, _mm256_blendv_epi8(d, s, opaque));
    else
        store8(dst, blend8(s, d));
}

} // namespace

void fill_span_avx2(uint32_t* dst, uint64_t n, uint32_t value) {
    const __m256i v = _mm256_set1_epi32(int(value));
    uint64_t i = 0;
    // Single pixels up to a 32-byte boundary first: a 32-byte store that
    // straddles two cache lines is split into two, and the spans of a card
    // row start at any column.
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 31) != 0) dst[i++] = value;
    for (; i + 32 <= n; i += 32) {
        store8(dst + i, v);
        store8(dst + i + 8, v);
        store8(dst + i + 16, v);
        store8(dst + i + 24, v);
    }
    for (; i + 8 <= n; i += 8) store8(dst + i, v);
    for (; i < n; ++i) dst[i] = value;
}

void composite_row_avx2(uint32_t* dst, const uint32_t* src, int n) {
    if (n <= 0) return;
    const __m256i alpha_mask = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    // Card rows are long stretches of opaque or transparent groups: two
    // groups share one test while they are alike, which halves the cost of
    // the tests where they matter most.
    for (; i + 16 <= n; i += 16) {
        const __m256i s0 = load8(src + i), s1 = load8(src + i + 8);
        const __m256i both = _mm256_and_si256(_mm256_and_si256(s0, s1), alpha_mask);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(both, alpha_mask))) == 0xFF) {
            store8(dst + i, s0);
            store8(dst + i + 8, s1);
            continue;
        }
        const __m256i any = _mm256_and_si256(_mm256_or_si256(s0, s1), alpha_mask);
        if (_mm256_movemask_ps(
                _mm256_castsi256_ps(_mm256_cmpeq_epi32(any, _mm256_setzero_si256()))) == 0xFF)
            continue;
        composite_group(dst + i, s0);
        composite_group(dst + i + 8, s1);
    }
    if (i + 8 <= n) {
        composite_group(dst + i, load8(src + i));
        i += 8;
    }
    blend_tail(dst + i, src + i, n - i);
}

void composite_row_avx2_dense(uint32_t* dst, const uint32_t* src, int n) {
    if (n <= 0) return;
    int i = 0;
    for (; i + 8 <= n; i += 8) store8(dst + i, blend8(load8(src + i), load8(dst + i)));
    blend_tail(dst + i, src + i, n - i);
}

#else // Built without AVX2 code generation (a processor other than x86, or
      // a compiler not given the flag): plain loops that still give the
      // right pixels.

void fill_span_avx2(uint32_t* dst, uint64_t n, uint32_t value) {
    for (uint64_t i = 0; i < n; ++i) dst[i] = value;
}

void composite_row_avx2(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = detail::blend_portable(src[i], dst[i]);
}

void composite_row_avx2_dense(uint32_t* dst, const uint32_t* src, int n) {
    composite_row_avx2(dst, src, n);
}

#endif

} // namespace xf

// Span fills, the card blend and run descriptions: the portable forms, the
// run-time switches, and the choice between those and the AVX2 forms of
// composite_avx2.cpp.
#include "composite.h"
#include "composite_blend.h"

#include <cstdlib>
#include <cstring>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <immintrin.h>
#include <intrin.h>
#endif

namespace xf {

namespace {

bool simd_allowed_by_environment() {
    const char* v = std::getenv("PAVLUNE_SIMD");
    return !(v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0));
}

int decide_switch() { return simd_allowed_by_environment() && cpu_has_avx2() ? 1 : 0; }

void fill_span_portable(uint32_t* dst, uint64_t n, uint32_t value) {
    if (n == 0) return;
    if ((reinterpret_cast<uintptr_t>(dst) & 7) != 0) {
        *dst++ = value;
        --n;
    }
    const uint64_t pair = uint64_t(value) << 32 | value;
    for (; n >= 2; n -= 2, dst += 2) std::memcpy(dst, &pair, sizeof pair);
    if (n) *dst = value;
}

// Clips a cw by ch region at (src_x, src_y) to a width by height raster,
// moving dst along with the region's top-left corner. False when nothing is
// left.
bool clip_region(int width, int height, uint32_t*& dst, int dst_stride, int& src_x, int& src_y,
                 int& cw, int& ch) {
    if (width <= 0 || height <= 0 || cw <= 0 || ch <= 0) return false;
    int64_t x0 = src_x, y0 = src_y, x1 = int64_t(src_x) + cw, y1 = int64_t(src_y) + ch;
    const int64_t skip_x = x0 < 0 ? -x0 : 0, skip_y = y0 < 0 ? -y0 : 0;
    x0 += skip_x;
    y0 += skip_y;
    if (x1 > width) x1 = width;
    if (y1 > height) y1 = height;
    if (x1 <= x0 || y1 <= y0) return false;
    dst += std::ptrdiff_t(skip_y) * dst_stride + std::ptrdiff_t(skip_x);
    src_x = int(x0);
    src_y = int(y0);
    cw = int(x1 - x0);
    ch = int(y1 - y0);
    return true;
}

void composite_portable(uint32_t* dst, const uint32_t* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = detail::blend_portable(src[i], dst[i]);
}

} // namespace

bool cpu_has_avx2() {
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuid(r, 1);
    const bool osxsave = (r[2] & (1 << 27)) != 0, avx = (r[2] & (1 << 28)) != 0;
    // The processor may have AVX2 while the system does not save the upper
    // halves of the vector registers; XCR0 bits 1 and 2 say that it does.
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
    __cpuidex(r, 7, 0);
    return (r[1] & (1 << 5)) != 0;
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // The compilers' query also checks that the system saves the AVX state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool fill_span_avx2_enabled() {
    static int use_avx2 = -1;
    if (use_avx2 < 0) use_avx2 = decide_switch();
    return use_avx2 == 1;
}

bool composite_avx2_enabled() {
    static int use_avx2 = -1;
    if (use_avx2 < 0) use_avx2 = decide_switch();
    return use_avx2 == 1;
}

void fill_span(uint32_t* dst, uint64_t n, uint32_t value) {
    // Short spans are not worth the switch's first decision nor a vector
    // store: most spans of a card row are a few pixels long.
    if (n >= 16 && fill_span_avx2_enabled())
        fill_span_avx2(dst, n, value);
    else
        fill_span_portable(dst, n, value);
}

uint32_t blend_pixel(uint32_t s, uint32_t d) { return detail::blend_portable(s, d); }

void composite_card(CachedCard& card, uint32_t* dst, int dst_stride, int src_x, int src_y, int cw,
                    int ch) {
    if (card.pixels.size() <
        size_t(card.width > 0 ? card.width : 0) * size_t(card.height > 0 ? card.height : 0))
        return;
    if (!clip_region(card.width, card.height, dst, dst_stride, src_x, src_y, cw, ch)) return;
    const uint32_t* src = card.pixels.data() + size_t(src_y) * size_t(card.width) + src_x;

    if (composite_avx2_enabled()) {
        bool use_runs = !card.runs.runs.empty();
        if (!use_runs && !card.runs_tried && int64_t(card.width) * card.height > kRunsMinPixels &&
            ++card.composite_count > kRunsAfterComposites) {
            card.runs_tried = true;
            use_runs = build_alpha_runs(card.pixels.data(), card.width, card.height, card.runs);
        }
        if (use_runs && card.runs.width == card.width && card.runs.height == card.height) {
            composite_alpha_runs(dst, dst_stride, card.pixels.data(), card.runs, src_x, src_y, cw,
                                 ch);
            return;
        }
        for (int i = 0; i < ch; ++i)
            composite_row_avx2(dst + std::ptrdiff_t(i) * dst_stride, src + size_t(i) * card.width,
                               cw);
        return;
    }
    for (int i = 0; i < ch; ++i)
        composite_portable(dst + std::ptrdiff_t(i) * dst_stride, src + size_t(i) * card.width, cw);
}

bool build_alpha_runs(const uint32_t* pixels, int width, int height, AlphaRuns& runs) {
    runs.runs.clear();
    runs.row_start.clear();
    runs.width = width;
    runs.height = height;
    if (width < 1 || height < 1) return false;
    runs.row_start.reserve(size_t(height) + 1);

    // More runs than this and the per-run overhead outweighs what is skipped.
    const int64_t max_runs = 24 * int64_t(height) + 64;
    int64_t skippable = 0; // pixels in transparent or solid runs
    auto emit = [&](int x0, int x1, uint32_t color, uint8_t kind) {
        runs.runs.push_back(AlphaRun{x0, x1, color, kind});
        return int64_t(runs.runs.size()) <= max_runs;
    };
    auto give_up = [&] {
        runs.runs.clear();
        runs.row_start.clear();
        return false;
    };

    for (int y = 0; y < height; ++y) {
        runs.row_start.push_back(int(runs.runs.size()));
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        int x = 0;
        while (x < width) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            int e = x + 1;
            bool ok;
            if (a == 0) {
                while (e < width && (row[e] >> 24) == 0) ++e;
                skippable += e - x;
                ok = emit(x, e, 0, kAlphaRunClear);
            } else if (a == 255) {
                while (e < width && row[e] == p) ++e;
                if (e - x >= 8) {
                    skippable += e - x;
                    ok = emit(x, e, p, kAlphaRunSolid);
                } else {
                    // A short equal stretch: gather opaque pixels into one
                    // copied run until a stretch of 8 equal ones turns up,
                    // which becomes a fill of its own.
                    bool split = false;
                    while (e < width && (row[e] >> 24) == 255) {
                        const uint32_t q = row[e];
                        int f = e + 1;
                        while (f < width && row[f] == q) ++f;
                        if (f - e >= 8) {
                            skippable += f - e;
                            ok = emit(x, e, 0, kAlphaRunCopy) && emit(e, f, q, kAlphaRunSolid);
                            e = f;
                            split = true;
                            break;
                        }
                        e = f;
                    }
                    if (!split) ok = emit(x, e, 0, kAlphaRunCopy);
                }
            } else {
                while (e < width && (row[e] >> 24) != 0 && (row[e] >> 24) != 255) ++e;
                ok = emit(x, e, 0, kAlphaRunBlend);
            }
            if (!ok) return give_up();
            x = e;
        }
    }
    runs.row_start.push_back(int(runs.runs.size()));
    if (2 * skippable < int64_t(width) * height) return give_up();
    return true;
}

void composite_alpha_runs(uint32_t* dst, int dst_stride, const uint32_t* pixels,
                          const AlphaRuns& runs, int src_x, int src_y, int cw, int ch) {
    if (runs.row_start.size() != size_t(runs.height > 0 ? runs.height : 0) + 1) return;
    if (!clip_region(runs.width, runs.height, dst, dst_stride, src_x, src_y, cw, ch)) return;
    const bool vector = composite_avx2_enabled();
    const int x_end = src_x + cw;
    for (int i = 0; i < ch; ++i) {
        const int y = src_y + i;
        // Both rows are indexed by raster column: out[c] is the destination
        // of card column c.
        uint32_t* const out_row = dst + std::ptrdiff_t(i) * dst_stride;
        const uint32_t* in = pixels + size_t(y) * size_t(runs.width);
        for (int k = runs.row_start[y]; k < runs.row_start[y + 1]; ++k) {
            const AlphaRun& run = runs.runs[k];
            const int a = run.x0 > src_x ? run.x0 : src_x;
            const int b = run.x1 < x_end ? run.x1 : x_end;
            if (b <= a || run.kind == kAlphaRunClear) continue;
            const int n = b - a;
            uint32_t* out = out_row + (a - src_x);
            switch (run.kind) {
            case kAlphaRunSolid: fill_span(out, uint64_t(n), run.color); break;
            case kAlphaRunCopy: std::memcpy(out, in + a, size_t(n) * sizeof(uint32_t)); break;
            default: {
                // Without the vector switch the translucent runs take the
                // portable blend, as PAVLUNE_SIMD=off promises.
                const int dense = vector ? n & ~7 : 0;
                if (dense) composite_row_avx2_dense(out, in + a, dense);
                for (int c = dense; c < n; ++c) {
                    const uint32_t s = in[a + c];
                    const uint32_t alpha = s >> 24;
                    if (alpha == 255)
                        out[c] = s;
                    else if (alpha != 0)
                        out[c] = detail::blend_portable(s, out[c]);
                }
            }
            }
        }
    }
}

} // namespace xf

// Span fills and the card blend: the vector forms against the portable ones
// over everything small enough to enumerate, the run descriptions of large
// cards, and the run-time switches.
//
// The switches are decided once per process, so CTest runs this program a
// second time with PAVLUNE_SIMD=off (every test then goes through the
// portable forms) and runs the switch test alone under other values.
#include "toolkit/xf/card.h"
#include "toolkit/xf/composite.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using xf::AlphaRun;
using xf::CachedCard;

constexpr uint32_t kLow24 = 0xFFFFFF;

std::vector<uint32_t> pattern(size_t n, uint32_t seed) {
    std::vector<uint32_t> v(n);
    std::mt19937 rng(seed);
    for (uint32_t& p : v) p = rng();
    return v;
}

// What composite_card must give: the portable blend of every pixel of the
// region, in the low 24 bits.
void expect_region_blended(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                           int stride, const std::vector<uint32_t>& card, int card_w, int sx,
                           int sy, int cw, int ch, const char* what) {
    int wrong = 0;
    for (int i = 0; i < ch; ++i)
        for (int j = 0; j < cw; ++j) {
            const size_t at = size_t(i) * stride + j;
            const uint32_t want =
                xf::blend_pixel(card[size_t(sy + i) * card_w + size_t(sx + j)], before[at]);
            if ((after[at] & kLow24) != want && ++wrong <= 3)
                ADD_FAILURE() << what << " at " << j << "," << i << ": " << std::hex << after[at]
                              << " want " << want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

CachedCard card_of(const xf::CardSpec& s) {
    CachedCard c;
    c.pixels = xf::render_card_rgba(s, c.width, c.height);
    c.margin = int(xf::card_margin(s));
    return c;
}

xf::CardSpec card_spec(int w, int h, double shadow) {
    xf::CardSpec s;
    s.width = w;
    s.height = h;
    s.radius = 12;
    s.border_px = 1;
    s.shadow_dy = 6;
    s.shadow_blur = 16;
    s.shadow_alpha = shadow;
    s.top = {250, 250, 250};
    s.bottom = {225, 228, 232};
    s.border = {60, 60, 60};
    return s;
}

// --- The blend

TEST(BlendTest, PortableBlendIsExactAndClearsTheTopByte) {
    struct Case {
        uint32_t s, d, want;
    } cases[] = {
        {0x80000000, 0x00FFFFFF, 0x007F7F7F}, // floor(255 * 127 / 255) = 127
        {0x80FF0000, 0x000000FF, 0x0080007F},
        {0xFF123456, 0xAA654321, 0x00123456}, // opaque: the source colour
        {0x00123456, 0xAA654321, 0x00654321}, // transparent: the destination's
        {0x01FFFFFF, 0x00000000, 0x00010101},
        {0xFEFFFFFF, 0x00000000, 0x00FEFEFE},
        {0xFE000000, 0x00FFFFFF, 0x00010101}, // floor(255 / 255)
        {0x7F102030, 0x00F0E0D0, 0x00808080}, // (16 * 127 + 240 * 128) / 255 = 128.4
    };
    for (const Case& c : cases)
        EXPECT_EQ(xf::blend_pixel(c.s, c.d), c.want) << std::hex << c.s << " over " << c.d;
}

// Every (source channel, alpha, destination channel) triple, in each of the
// three channels: pixel i has alpha i & 255, so every group of 8 mixes
// alphas and goes through the blend itself, and the channels are different
// bijections of the same two bytes, so a lane mix-up shows.
constexpr size_t kTriples = size_t(1) << 24;
uint32_t triple_src(uint32_t i) {
    const uint32_t a = i & 255, s = (i >> 8) & 255;
    return a << 24 | s << 16 | ((s * 7 + 3) & 255) << 8 | (255 - s);
}
uint32_t triple_dst(uint32_t i) {
    const uint32_t d = i >> 16;
    return (d ^ 0x3C) << 24 | d << 16 | ((d * 13 + 5) & 255) << 8 | (d ^ 0xA5);
}

// The portable blend against the division itself, on every processor: the
// vector forms are only ever compared with it.
TEST(BlendTest, PortableBlendIsExactForEveryTriple) {
    size_t wrong = 0;
    for (uint32_t i = 0; i < kTriples; ++i) {
        const uint32_t s = triple_src(i), d = triple_dst(i), a = s >> 24;
        uint32_t want = 0;
        for (int shift : {0, 8, 16}) {
            const uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
            want |= (sc * a + dc * (255 - a)) / 255 << shift;
        }
        if (xf::blend_pixel(s, d) != want && ++wrong <= 3)
            ADD_FAILURE() << std::hex << s << " over " << d << " gave " << xf::blend_pixel(s, d)
                          << " want " << want;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(BlendTest, VectorBlendEqualsPortableForEveryTriple) {
    if (!xf::cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    const size_t n = kTriples;
    std::vector<uint32_t> src(n), dst(n);
    for (uint32_t i = 0; i < n; ++i) {
        src[i] = triple_src(i);
        dst[i] = triple_dst(i);
    }
    for (bool dense : {false, true}) {
        std::vector<uint32_t> out = dst;
        const int row = 4096; // rows, as the compositor calls it
        for (size_t at = 0; at < n; at += row)
            (dense ? xf::composite_row_avx2_dense : xf::composite_row_avx2)(out.data() + at,
                                                                            src.data() + at, row);
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i)
            if ((out[i] & kLow24) != xf::blend_pixel(src[i], dst[i]) && ++wrong <= 3)
                ADD_FAILURE() << (dense ? "dense" : "row") << " pixel " << std::hex << src[i]
                              << " over " << dst[i] << " gave " << out[i];
        EXPECT_EQ(wrong, 0u) << (dense ? "dense" : "row");
    }
}

// Groups that are all opaque, all transparent, a mix of the two, or
// translucent, in rows whose length is no multiple of 8, at every
// alignment; nothing outside the row is touched.
TEST(BlendTest, VectorRowsOfEveryLengthEqualPortable) {
    if (!xf::cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(8);
    const uint32_t alphas[] = {0, 255, 0, 255, 1, 128, 254};
    for (int kind = 0; kind < 4; ++kind)
        for (int n = 0; n <= 70; ++n)
            for (int offset = 0; offset < 8; ++offset) {
                std::vector<uint32_t> src(size_t(n) + 16), dst = pattern(size_t(n) + 16, rng());
                for (uint32_t& p : src) {
                    const uint32_t a = kind == 0   ? 255
                                       : kind == 1 ? 0
                                       : kind == 2 ? (rng() & 1) * 255
                                                   : alphas[rng() % 7];
                    p = a << 24 | (rng() & kLow24);
                }
                for (bool dense : {false, true}) {
                    std::vector<uint32_t> out = dst;
                    (dense ? xf::composite_row_avx2_dense
                           : xf::composite_row_avx2)(out.data() + offset, src.data() + offset, n);
                    for (int i = 0; i < n + 16; ++i) {
                        const bool inside = i >= offset && i < offset + n;
                        const uint32_t want = inside ? xf::blend_pixel(src[i], dst[i]) : dst[i];
                        ASSERT_EQ(inside ? out[i] & kLow24 : out[i], want)
                            << "kind " << kind << " n " << n << " offset " << offset << " at " << i
                            << (dense ? " dense" : "");
                    }
                }
            }
}

// --- Fills

TEST(FillTest, EveryLengthAndAlignmentWritesExactlyTheSpan) {
    const uint32_t guard = 0xDEADBEEF, value = 0x12345678;
    for (int form = 0; form < 2; ++form) {
        if (form == 1 && !xf::cpu_has_avx2()) continue;
        for (uint64_t n = 0; n <= 300; ++n)
            for (int offset = 0; offset < 8; ++offset) {
                std::vector<uint32_t> buf(size_t(n) + 24, guard);
                uint32_t* at = buf.data() + 8 + offset;
                (form ? xf::fill_span_avx2 : xf::fill_span)(at, n, value);
                for (size_t i = 0; i < buf.size(); ++i) {
                    const bool inside = buf.data() + i >= at && buf.data() + i < at + n;
                    ASSERT_EQ(buf[i], inside ? value : guard)
                        << (form ? "fill_span_avx2" : "fill_span") << " n " << n << " offset "
                        << offset << " at " << i;
                }
            }
    }
}

// --- Cards

TEST(CompositeCardTest, RegionsOfACardEqualThePortableBlend) {
    CachedCard card = card_of(card_spec(300, 60, 1.0));
    ASSERT_EQ(card.width, 348);
    struct Region {
        const char* name;
        int sx, sy, cw, ch;
    } regions[] = {
        {"whole card", 0, 0, 348, 108}, {"odd inner region", 3, 5, 301, 57},
        {"one column", 17, 0, 1, 108},  {"corner, 7 wide", 0, 0, 7, 30},
        {"right edge", 340, 90, 8, 18},
    };
    for (const Region& r : regions) {
        const int stride = r.cw + 5;
        const std::vector<uint32_t> before = pattern(size_t(stride) * r.ch, 99);
        std::vector<uint32_t> after = before;
        xf::composite_card(card, after.data(), stride, r.sx, r.sy, r.cw, r.ch);
        expect_region_blended(before, after, stride, card.pixels, card.width, r.sx, r.sy, r.cw,
                              r.ch, r.name);
        for (int i = 0; i < r.ch; ++i)
            for (int j = r.cw; j < stride; ++j)
                ASSERT_EQ(after[size_t(i) * stride + j], before[size_t(i) * stride + j])
                    << r.name << ": the gap between rows was written";
    }
}

TEST(CompositeCardTest, RegionsReachingOutsideTheRasterAreClipped) {
    CachedCard card = card_of(card_spec(40, 20, 0.45));
    const int W = card.width, H = card.height;
    struct Region {
        const char* name;
        int sx, sy, cw, ch;
    } regions[] = {
        {"around the card", -3, -2, W + 6, H + 4},
        {"past the bottom right", W - 5, H - 4, 20, 20},
        {"wholly left", -30, 0, 30, H},
        {"wholly below", 0, H, W, 10},
        {"empty", 0, 0, 0, 5},
        {"negative size", 0, 0, -4, 5},
    };
    for (const Region& r : regions) {
        const int stride = (r.cw > 0 ? r.cw : 0) + 2;
        const size_t rows = size_t(r.ch > 0 ? r.ch : 0);
        const std::vector<uint32_t> before = pattern(size_t(stride) * rows, 5);
        std::vector<uint32_t> after = before;
        xf::composite_card(card, after.data(), stride, r.sx, r.sy, r.cw, r.ch);
        for (size_t i = 0; i < rows; ++i)
            for (int j = 0; j < stride; ++j) {
                const int x = r.sx + j, y = r.sy + int(i);
                const uint32_t old = before[i * stride + j], now = after[i * stride + j];
                if (j < r.cw && x >= 0 && x < W && y >= 0 && y < H)
                    ASSERT_EQ(now & kLow24, xf::blend_pixel(card.pixels[size_t(y) * W + x], old))
                        << r.name << " at " << x << "," << y;
                else
                    ASSERT_EQ(now, old)
                        << r.name << ": written outside the raster at " << x << "," << y;
            }
    }
}

// Cards above 999999 pixels get runs on their 8th composite, with the
// vector switch on; a card of exactly 999999 never does.
TEST(CompositeCardTest, RunsComeOnTheEighthCompositeOfAMillionPixels) {
    CachedCard large = card_of(card_spec(996, 996, 0));     // 1000 x 1000
    CachedCard short_one = card_of(card_spec(995, 997, 0)); // 999 x 1001
    ASSERT_EQ(large.width * large.height, 1000000);
    ASSERT_EQ(short_one.width * short_one.height, 999999);
    const bool vector = xf::composite_avx2_enabled();
    for (CachedCard* c : {&large, &short_one}) {
        const int stride = c->width;
        std::vector<uint32_t> dst = pattern(size_t(c->width) * c->height, 3);
        for (int k = 1; k <= 10; ++k) {
            // A region that cuts runs at both ends and skips the first rows.
            const int sx = 7, sy = 3, cw = c->width - 20, ch = c->height - 9;
            const std::vector<uint32_t> before = dst;
            xf::composite_card(*c, dst.data(), stride, sx, sy, cw, ch);
            expect_region_blended(before, dst, stride, c->pixels, c->width, sx, sy, cw, ch,
                                  c == &large ? "1000 x 1000" : "999 x 1001");
            const bool runs = !c->runs.runs.empty();
            EXPECT_EQ(runs, vector && c == &large && k >= 8) << "composite " << k;
            EXPECT_EQ(c->runs_tried, vector && c == &large && k >= 8) << "composite " << k;
        }
    }
    EXPECT_EQ(short_one.composite_count, 0);
    EXPECT_EQ(large.composite_count, vector ? 8 : 0);

    // A large card whose runs would not pay off is tried once and then stays
    // on the row path.
    CachedCard haze;
    haze.width = haze.height = 1000;
    haze.pixels.assign(1000000, 0x80336699);
    std::vector<uint32_t> dst(1000000, 0x00FFFFFF);
    for (int k = 0; k < 12; ++k) xf::composite_card(haze, dst.data(), 1000, 0, 0, 1000, 1000);
    EXPECT_EQ(haze.runs_tried, vector);
    EXPECT_TRUE(haze.runs.runs.empty());
    EXPECT_EQ(haze.composite_count, vector ? 8 : 0);
}

// --- Runs

struct RunCase {
    const char* name;
    std::vector<uint32_t> row;
    std::vector<AlphaRun> want;
};

TEST(AlphaRunsTest, RowsAreClassifiedIntoRuns) {
    const uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, T = 0x00FFFFFF, H = 0x80112233;
    const std::vector<RunCase> cases = {
        {"7 equal then 8 of another colour",
         {A, A, A, A, A, A, A, B, B, B, B, B, B, B, B},
         {{0, 7, 0, 1}, {7, 15, B, 2}}},
        {"8 equal, then varying", {A, A, A, A, A, A, A, A, B, C, B}, {{0, 8, A, 2}, {8, 11, 0, 1}}},
        {"short stretches gathered before a long one",
         {A, A, B, C, C, C, C, C, C, C, C, C, A},
         {{0, 3, 0, 1}, {3, 12, C, 2}, {12, 13, 0, 1}}},
        {"transparent, translucent, opaque",
         {T, 0, T, H, 0x01000000, 0xFE000000, A, B},
         {{0, 3, 0, 0}, {3, 6, 0, 3}, {6, 8, 0, 1}}},
        {"an opaque stretch broken by a translucent pixel",
         {A, B, H, C, A},
         {{0, 2, 0, 1}, {2, 3, 0, 3}, {3, 5, 0, 1}}},
        {"7 equal at the row end", {T, A, A, A, A, A, A, A}, {{0, 1, 0, 0}, {1, 8, 0, 1}}},
    };
    for (const RunCase& c : cases) {
        // A transparent second row keeps at least half the raster skippable.
        const int w = int(c.row.size());
        std::vector<uint32_t> px = c.row;
        px.resize(size_t(2 * w), 0);
        xf::AlphaRuns runs;
        ASSERT_TRUE(xf::build_alpha_runs(px.data(), w, 2, runs)) << c.name;
        EXPECT_EQ(runs.width, w);
        EXPECT_EQ(runs.height, 2);
        const int n = int(c.want.size());
        ASSERT_EQ(runs.row_start, (std::vector<int>{0, n, n + 1})) << c.name;
        for (int i = 0; i < n; ++i) {
            const AlphaRun& got = runs.runs[size_t(i)];
            const AlphaRun& want = c.want[size_t(i)];
            EXPECT_EQ(got.x0, want.x0) << c.name << " run " << i;
            EXPECT_EQ(got.x1, want.x1) << c.name << " run " << i;
            EXPECT_EQ(int(got.kind), int(want.kind)) << c.name << " run " << i;
            if (want.kind == 2) {
                EXPECT_EQ(got.color, want.color) << c.name << " run " << i;
            }
        }
        EXPECT_EQ(runs.runs[size_t(n)].kind, 0) << c.name;
    }
}

TEST(AlphaRunsTest, RunsThatWouldNotPayOffAreRefused) {
    // 24 * height + 64 runs at most: one row of 88 alternating pixels has 88
    // runs, one of 89 has 89.
    auto alternating = [](int n) {
        std::vector<uint32_t> row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row[size_t(i)] = i % 2 ? 0xFF000000u | uint32_t(i) : 0;
        return row;
    };
    xf::AlphaRuns runs;
    std::vector<uint32_t> row = alternating(88);
    EXPECT_TRUE(xf::build_alpha_runs(row.data(), 88, 1, runs));
    EXPECT_EQ(runs.runs.size(), 88u);
    // Half the pixels transparent or in solid runs is enough, less is not;
    // opaque pixels in copied runs do not count.
    auto half_skippable = [](int clear, int solid, int translucent) {
        std::vector<uint32_t> v(size_t(clear), 0u);
        v.insert(v.end(), size_t(solid), 0xFF445566u);
        v.insert(v.end(), size_t(translucent), 0x80445566u);
        return v;
    };
    row = half_skippable(4, 8, 12);
    EXPECT_TRUE(xf::build_alpha_runs(row.data(), 24, 1, runs));
    row = half_skippable(12, 0, 12);
    EXPECT_TRUE(xf::build_alpha_runs(row.data(), 24, 1, runs));
    struct Case {
        const char* name;
        std::vector<uint32_t> px;
        int w, h;
    } cases[] = {
        {"one run over the cap", alternating(89), 89, 1},
        {"mostly translucent", std::vector<uint32_t>(64, 0x80FFFFFF), 8, 8},
        {"one pixel short of half skippable", half_skippable(4, 8, 13), 25, 1},
        {"half opaque, but in copied runs", half_skippable(5, 7, 12), 24, 1},
        {"opaque but never 8 equal",
         {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006},
         6,
         1},
        {"no columns", {}, 0, 4},
        {"no rows", {}, 4, 0},
        {"negative size", {}, -1, 1},
    };
    for (const Case& c : cases) {
        runs.runs.assign(3, AlphaRun{});
        runs.row_start.assign(3, 1);
        EXPECT_FALSE(xf::build_alpha_runs(c.px.data(), c.w, c.h, runs)) << c.name;
        EXPECT_TRUE(runs.runs.empty()) << c.name;
        EXPECT_TRUE(runs.row_start.empty()) << c.name;
    }
    // Rows alternating single transparent and opaque pixels: 2 runs a
    // pixel pair, far above the cap.
    std::vector<uint32_t> checker(200 * 100);
    for (size_t i = 0; i < checker.size(); ++i) checker[i] = i % 2 ? 0xFF0000FF : 0;
    EXPECT_FALSE(xf::build_alpha_runs(checker.data(), 200, 100, runs));
    EXPECT_TRUE(runs.runs.empty());
}

TEST(AlphaRunsTest, CompositingByRunsEqualsThePortableBlend) {
    const CachedCard card = card_of(card_spec(200, 80, 0.45));
    xf::AlphaRuns runs;
    ASSERT_TRUE(xf::build_alpha_runs(card.pixels.data(), card.width, card.height, runs));
    struct Region {
        const char* name;
        int sx, sy, cw, ch;
    } regions[] = {
        {"whole card", 0, 0, card.width, card.height},
        {"cutting runs", 5, 11, 133, 40},
        {"inside one solid run", 60, 50, 9, 3},
        {"shadow only", 0, 0, 20, 20},
        {"around the raster", -2, -3, card.width + 4, card.height + 6},
    };
    for (const Region& r : regions) {
        const int stride = r.cw;
        const std::vector<uint32_t> before = pattern(size_t(stride) * r.ch, 11);
        std::vector<uint32_t> after = before;
        xf::composite_alpha_runs(after.data(), stride, card.pixels.data(), runs, r.sx, r.sy, r.cw,
                                 r.ch);
        for (int i = 0; i < r.ch; ++i)
            for (int j = 0; j < r.cw; ++j) {
                const int x = r.sx + j, y = r.sy + i;
                const size_t at = size_t(i) * stride + j;
                const bool inside = x >= 0 && x < card.width && y >= 0 && y < card.height;
                const uint32_t want =
                    inside ? xf::blend_pixel(card.pixels[size_t(y) * card.width + x], before[at])
                           : before[at];
                ASSERT_EQ(inside ? after[at] & kLow24 : after[at], want)
                    << r.name << " at " << x << "," << y;
            }
    }
}

// --- The switches

// Which forms this process runs depends on PAVLUNE_SIMD as it was at start:
// "0" and "off" select the portable forms, anything else the vector forms
// on a processor with AVX2; later changes of the variable change nothing.
TEST(SimdSwitchTest, FollowsTheEnvironmentOnce) {
    const char* env = std::getenv("PAVLUNE_SIMD");
    const std::string setting = env ? env : "";
    const bool off = env && (setting == "0" || setting == "off");
    const bool want = !off && xf::cpu_has_avx2();
    EXPECT_EQ(xf::composite_avx2_enabled(), want) << "PAVLUNE_SIMD=" << setting;
    EXPECT_EQ(xf::fill_span_avx2_enabled(), want) << "PAVLUNE_SIMD=" << setting;

    // Seen from outside: the vector forms leave an opaque source's 0xFF in
    // the top byte, the portable ones clear it.
    CachedCard card;
    card.width = 16;
    card.height = 1;
    card.pixels.assign(16, 0xFF204060);
    std::vector<uint32_t> dst(16, 0x00FFFFFF);
    xf::composite_card(card, dst.data(), 16, 0, 0, 16, 1);
    EXPECT_EQ(dst[0], want ? 0xFF204060u : 0x00204060u);

    test_setenv("PAVLUNE_SIMD", off ? "1" : "off");
    EXPECT_EQ(xf::composite_avx2_enabled(), want);
    EXPECT_EQ(xf::fill_span_avx2_enabled(), want);
    if (env)
        test_setenv("PAVLUNE_SIMD", env);
    else
        test_unsetenv("PAVLUNE_SIMD");
}

} // namespace

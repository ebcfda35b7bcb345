// The card rasterizers against the per-pixel model, pixel for pixel, through
// every state of the corner caches; the model against its worked example.
#include "toolkit/xf/card.h"
#include "toolkit/xf/design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using xf::CardSpec;

// W and H start at -1 so that a rasterizer which leaves its output sizes unwritten cannot pass the
// checks for an empty answer, which want exactly 0.
struct Raster {
    std::vector<uint32_t> px;
    int W = -1, H = -1;
};

Raster render(const CardSpec& s, bool rgba) {
    Raster r;
    r.px = rgba ? xf::render_card_rgba(s, r.W, r.H) : xf::render_card(s, r.W, r.H);
    return r;
}

// Puts the whole spec into the failure message so that a random case can be rebuilt by hand. The
// alpha goes through %g, which keeps six significant digits, so a random strength is shown
// rounded.
std::string describe(const CardSpec& s) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%dx%d r%d bp%d dy%d blur%d alpha%g top(%d,%d,%d) bottom(%d,%d,%d) "
                  "border(%d,%d,%d) backdrop(%d,%d,%d)",
                  s.width, s.height, s.radius, s.border_px, s.shadow_dy, s.shadow_blur,
                  s.shadow_alpha, s.top.r, s.top.g, s.top.b, s.bottom.r, s.bottom.g, s.bottom.b,
                  s.border.r, s.border.g, s.border.b, s.backdrop.r, s.backdrop.g, s.backdrop.b);
    return buf;
}

// Every pixel of a raster against the model; reports the first mismatches
// only, so that one broken rule does not print thousands of lines.
void expect_model(const CardSpec& s, const Raster& r, bool rgba, const std::string& when) {
    // The margin is held in 64 bits, which makes the sums below 64-bit too: a width near INT_MAX
    // plus two margins does not overflow.
    const int64_t m = xf::card_margin(s);
    const int64_t W = s.width + 2 * m, H = s.height + 2 * m;
    // A zero or negative side does not by itself end here, since the margin may make up for it:
    // height -3 without a shadow has a margin of 2 and still gives -3 + 4 = 1 row.
    if (W < 1 || H < 1) { // nothing left of the raster: an empty answer
        EXPECT_EQ(r.W, 0) << describe(s) << " " << when;
        EXPECT_EQ(r.H, 0) << describe(s) << " " << when;
        EXPECT_TRUE(r.px.empty()) << describe(s) << " " << when;
        return;
    }
    // These assertions leave this function, not the calling test. They must come before the loop,
    // which indexes px by the sizes checked here.
    ASSERT_EQ(r.W, W) << describe(s) << " " << when;
    ASSERT_EQ(r.H, H) << describe(s) << " " << when;
    ASSERT_EQ(r.px.size(), size_t(r.W) * size_t(r.H));
    int wrong = 0;
    for (int j = 0; j < r.H; ++j)
        for (int i = 0; i < r.W; ++i) {
            // Raster column 0 is card column -m, so card coordinates run from -m to width + m - 1,
            // and the model is asked about the margin as well as the card.
            const int x = int(i - m), y = int(j - m);
            const uint32_t want =
                rgba ? xf::card_model_rgba(s, x, y) : xf::card_model_opaque(s, x, y);
            const uint32_t got = r.px[size_t(j) * r.W + i];
            // The counter is raised on every mismatch, but the message is printed for the first
            // three; the check after the loop then reports the full count.
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << (rgba ? "rgba " : "opaque ") << when << ": " << describe(s)
                              << " at (" << x << ", " << y << "): " << std::hex << got << " want "
                              << want;
        }
    EXPECT_EQ(wrong, 0) << describe(s) << " " << when;
}

// The caches and the two counters are shared by the whole process. They are cleared together,
// because tests compare counter values with exact numbers.
void reset_corner_state() {
    xf::corner_cache().clear();
    xf::corner_seen().clear();
    xf::corner_cache_hits = xf::corner_cache_misses = 0;
}

// Both erasures are needed. A key left in the seen map would turn the next request into a second
// one, and a profile left in the cache would skip the first two states. The counters are not
// touched.
void forget(const CardSpec& s) {
    xf::corner_cache().erase(xf::corner_key(s));
    xf::corner_seen().erase(xf::corner_key(s));
}

// Looks the key up directly instead of rendering, so asking neither counts as a request nor moves
// the hit and miss counters.
bool cached(const CardSpec& s) { return xf::corner_cache().count(xf::corner_key(s)) != 0; }

// Braced initializers are evaluated left to right, so the three draws go to r, g and b in a fixed
// order and a seed gives repeatable colours.
Srgb colour(std::mt19937& rng) {
    std::uniform_int_distribution<int> c(0, 255);
    return Srgb{c(rng), c(rng), c(rng)};
}

// Works on a copy and changes colours only. The corner key is made of sizes, radius, border and
// shadow, so the result shares its cache entry with the original.
CardSpec recoloured(CardSpec s, std::mt19937& rng) {
    s.top = colour(rng);
    s.bottom = colour(rng);
    s.border = colour(rng);
    s.backdrop = colour(rng);
    return s;
}

// One geometry through its first, second and third request in each
// rasterizer, with new colours every time: the corners are evaluated on the
// spot, then from the profile just built, then from the cache.
void check_requests(const CardSpec& geometry, std::mt19937& rng) {
    forget(geometry);
    const char* rgba_first[] = {"request 1", "request 2", "request 3", "request 4"};
    for (int k = 0; k < 4; ++k) {
        // The order is rgba, opaque, rgba, opaque. For a geometry that gets a profile, the rgba
        // request is counted, the opaque one builds, and the last two read the cache.
        const bool rgba = k % 2 == 0;
        const CardSpec s = recoloured(geometry, rng);
        expect_model(s, render(s, rgba), rgba, rgba_first[k]);
    }
    // Forgetting again lets the second pass start with the opaque rasterizer and build from the
    // rgba one. Over both passes each rasterizer meets all three states: first request, fresh
    // profile and cached profile.
    forget(geometry);
    const char* opaque_first[] = {"opaque first", "after opaque first", "cached after opaque"};
    for (int k = 0; k < 3; ++k) {
        const bool rgba = k == 1;
        const CardSpec s = recoloured(geometry, rng);
        expect_model(s, render(s, rgba), rgba, opaque_first[k]);
    }
}

// The fixed colours are ones the worked values depend on: grey 240 falling to 220 gives a gradient
// of 20 levels over the card's height, and the backdrop packs to 0x0D1117.
CardSpec card(int w, int h, int r, int bp, int dy, int blur, double alpha) {
    CardSpec s;
    s.width = w;
    s.height = h;
    s.radius = r;
    s.border_px = bp;
    s.shadow_dy = dy;
    s.shadow_blur = blur;
    s.shadow_alpha = alpha;
    s.top = {240, 240, 240};
    s.bottom = {220, 220, 220};
    s.border = {100, 100, 100};
    s.backdrop = {13, 17, 23};
    return s;
}

// Clears the shared corner state on both sides of a test: before, so that request counts start
// from zero, and after, so that no profiles are left for whatever runs next in the process.
class CardTest : public testing::Test {
  protected:
    void SetUp() override { reset_corner_state(); }
    void TearDown() override { reset_corner_state(); }
};

// --- The model

TEST_F(CardTest, WorkedExampleGivesItsListedValues) {
    // The two specs differ in the shadow alone, so their margins differ: 2 gives a raster 100 + 4
    // = 104 wide, 24 gives 100 + 48 = 148.
    const CardSpec flat = card(100, 40, 8, 1, 0, 0, 0);
    const CardSpec shadowed = card(100, 40, 8, 1, 6, 16, 0.45);
    // The opaque raster over a light backdrop, where the shadow's darkening
    // and the order of the two mixes show.
    CardSpec on_white = shadowed;
    on_white.backdrop = {250, 250, 250};
    // One card row: no gradient, the top colour.
    CardSpec one_row = card(10, 1, 0, 0, 0, 0, 0);
    one_row.top = {200, 150, 100};
    one_row.bottom = {10, 20, 30};
    // x and y are card coordinates, negative in the margin. For flat at (0, 20) the fill is 240 -
    // 20 * 20 / 39, about 230, and half-way to the border's 100 that is 165, or 0xA5. For shadowed
    // at (-1, 20) black of alpha 52 darkens the backdrop's 13 to 13 * (1 - 52 / 255), about 10, or
    // 0x0A.
    struct Case {
        const CardSpec* s;
        int x, y;
        uint32_t argb, opaque;
    } cases[] = {
        {&flat, 0, 20, 0xFFA5A5A5, 0xA5A5A5},
        {&flat, 50, 0, 0xFFAAAAAA, 0xAAAAAA},
        {&flat, 50, 20, 0xFFE6E6E6, 0xE6E6E6},
        {&flat, 2, 2, 0xB8838383, 0x626365},
        {&flat, 1, 1, 0, 0x0D1117},
        {&flat, 0, 0, 0, 0x0D1117},
        // The gradient reaches the bottom colour in the last card row:
        // F(39) = 220, mixed half-way with the border.
        {&flat, 50, 39, 0xFFA0A0A0, 0xA0A0A0},
        {&shadowed, -1, 20, 52u << 24, 0x0A0E12},
        {&shadowed, 50, 42, 93u << 24, 0x080B0F},
        {&shadowed, 50, -1, 3u << 24, 0x0D1117},
        {&shadowed, 2, 2, 0xBB818181, 0x626365},
        {&on_white, -1, 20, 52u << 24, 0xC7C7C7},
        {&on_white, 50, 42, 93u << 24, 0x9F9F9F},
        // Coverage 0.7218 over a shadow of 0.327: the backdrop darkened to
        // 168, then mixed with the card colour 127.
        {&on_white, 2, 37, 0xCF717171, 0x8A8A8A},
        {&one_row, 5, 0, 0xFFC89664, 0xC89664},
    };
    EXPECT_EQ(xf::card_margin(shadowed), 24);
    for (const Case& c : cases) {
        EXPECT_EQ(xf::card_model_rgba(*c.s, c.x, c.y), c.argb) << c.x << "," << c.y;
        EXPECT_EQ(xf::card_model_opaque(*c.s, c.x, c.y), c.opaque) << c.x << "," << c.y;
    }
    const CardSpec* specs[] = {&flat, &shadowed, &on_white, &one_row};
    // Each round makes two requests per spec, rgba then opaque, so a profile can be built as early
    // as the first round. shadowed and on_white differ only in the backdrop and share a key, so
    // on_white already finds the profile that shadowed had built.
    for (int request = 1; request <= 3; ++request) {
        Raster rgba[4], opaque[4];
        for (int k = 0; k < 4; ++k) {
            rgba[k] = render(*specs[k], true);
            opaque[k] = render(*specs[k], false);
        }
        ASSERT_EQ(rgba[0].W, 104);
        ASSERT_EQ(rgba[1].W, 148);
        for (const Case& c : cases) {
            // The case is matched to its rasters by the address of its spec, so each spec used in
            // the cases must also stand in specs.
            const int k = int(std::find(specs, specs + 4, c.s) - specs);
            const int64_t m = xf::card_margin(*c.s);
            // Shifts card coordinates by the margin before indexing: (-1, 20) on shadowed is
            // column 23 of row 44, so the index is 44 * 148 + 23 = 6535.
            const size_t at = size_t(c.y + m) * rgba[k].W + size_t(c.x + m);
            EXPECT_EQ(rgba[k].px[at], c.argb)
                << "request " << request << " at " << c.x << "," << c.y;
            EXPECT_EQ(opaque[k].px[at], c.opaque)
                << "request " << request << " at " << c.x << "," << c.y;
        }
    }
    // These numbers explain the case at (2, 2). Coverage 0.7218 gives alpha 184, or 0xB8. The
    // row's fill of about 239, mixed 0.7782 towards the border's 100, gives 131, or 0x83, which is
    // stored without multiplying by alpha. Over the backdrop's 13 it becomes 98, or 0x62.
    const xf::CornerPx p = xf::corner_px_at(flat, 2, 2);
    EXPECT_NEAR(p.coverage, 0.7218, 5e-5);
    EXPECT_NEAR(p.border_t, 0.7782, 5e-5);
    // -1 marks a pixel without a palette entry; here the card itself covers part of the pixel, so
    // it is not pure shadow.
    EXPECT_EQ(p.palette_index, -1);
}

TEST_F(CardTest, ModelEdgeCases) {
    // Without a shadow the margin is 2 and its two rings are empty.
    CardSpec s = card(30, 12, 4, 1, 6, 16, 0);
    // The spec keeps an offset of 6 and a blur of 16, but at strength 0 they must not widen the
    // margin: the raster is 30 + 4 by 12 + 4, not 24 pixels wider on each side.
    for (bool rgba : {true, false}) {
        const Raster r = render(s, rgba);
        ASSERT_EQ(r.W, 34);
        ASSERT_EQ(r.H, 16);
        const uint32_t clear = rgba ? 0 : 0x0D1117;
        for (int j = 0; j < r.H; ++j)
            for (int i = 0; i < r.W; ++i)
                if (i < 2 || j < 2 || i >= r.W - 2 || j >= r.H - 2) {
                    EXPECT_EQ(r.px[size_t(j) * r.W + i], clear) << i << "," << j;
                }
    }
    // Radius 0: a sharp rectangle whose edge pixels are fully covered.
    s = card(30, 12, 0, 0, 0, 0, 0);
    s.top = s.bottom = {200, 150, 100};
    for (int y : {0, 5, 11})
        for (int x : {0, 29}) EXPECT_EQ(xf::card_model_rgba(s, x, y), 0xFFC89664u) << x << "," << y;
    EXPECT_EQ(xf::card_model_rgba(s, -1, 5), 0u);
    // A 1-pixel border: the outermost column of a straight row is the
    // half-way mix of fill and border.
    s = card(60, 40, 6, 1, 6, 16, 0.45);
    // Equal top and bottom colours take the gradient out of the sum, leaving (200 + 100) / 2 =
    // 150, or 0x96, in both outer columns.
    s.top = s.bottom = {200, 200, 200};
    s.border = {100, 100, 100};
    const Raster r = render(s, true);
    const int64_t m = xf::card_margin(s);
    EXPECT_EQ(r.px[size_t(20 + m) * r.W + size_t(m)], 0xFF969696u);
    EXPECT_EQ(r.px[size_t(20 + m) * r.W + size_t(59 + m)], 0xFF969696u);
}

// --- Rasters against the model

struct NamedCard {
    const char* name;
    CardSpec s;
};

TEST_F(CardTest, TableOfSpecsMatchesTheModelOnEveryRequest) {
    // Rows with a zero or negative side still have a raster to compare: width -8 with a margin of
    // 24 leaves -8 + 48 = 40 columns. Where nothing is left, expect_model wants the empty answer
    // instead.
    const NamedCard table[] = {
        {"radius 0", card(40, 20, 0, 1, 6, 16, 0.45)},
        {"radius 0, no border, no shadow", card(40, 20, 0, 0, 0, 0, 0)},
        {"radius half the short side", card(40, 20, 10, 1, 6, 16, 0.45)},
        {"radius above half the short side", card(40, 20, 30, 1, 6, 16, 0.45)},
        {"radius the whole width", card(20, 60, 20, 1, 0, 4, 0.3)},
        {"border 0", card(60, 30, 8, 0, 6, 16, 0.45)},
        {"border 1", card(60, 30, 8, 1, 6, 16, 0.45)},
        {"border 3", card(60, 30, 8, 3, 6, 16, 0.45)},
        {"border wider than radius", card(60, 30, 2, 5, 6, 16, 0.45)},
        {"border wider than half the card", card(10, 40, 3, 6, 2, 5, 0.5)},
        {"no shadow", card(60, 30, 8, 1, 6, 16, 0)},
        {"negative shadow_dy", card(60, 30, 8, 1, -6, 16, 0.45)},
        {"shadow offset beyond its blur", card(60, 30, 8, 1, 20, 3, 0.6)},
        {"blur 0", card(50, 30, 8, 1, 4, 0, 0.45)},
        {"full-strength shadow", card(50, 30, 8, 2, 6, 16, 1.0)},
        {"width 3", card(3, 3, 1, 1, 6, 16, 0.45)},
        {"width 3 without shadow", card(3, 3, 1, 1, 0, 0, 0)},
        {"width 4", card(4, 4, 2, 1, 6, 16, 0.45)},
        {"width 3, tall", card(3, 50, 1, 1, 6, 16, 0.45)},
        {"odd sizes", card(41, 23, 7, 1, 5, 9, 0.45)},
        {"even sizes", card(42, 24, 7, 1, 5, 9, 0.45)},
        {"odd width, even height", card(41, 24, 6, 2, -3, 9, 0.45)},
        {"1 by 1", card(1, 1, 0, 0, 6, 16, 0.45)},
        {"2 by 2", card(2, 2, 1, 1, 0, 0, 0)},
        {"large", card(400, 300, 20, 1, 6, 16, 0.45)},
        {"large, sharp", card(300, 200, 0, 1, 6, 16, 0.45)},
        {"large radius", card(300, 200, 90, 3, 6, 16, 0.45)},
        {"width 0", card(0, 20, 5, 1, 6, 16, 0.45)},
        {"height 0", card(20, 0, 5, 1, 6, 16, 0.45)},
        {"negative width", card(-8, 20, 5, 1, 6, 16, 0.45)},
        {"negative height", card(30, -3, 5, 1, 0, 0, 0)},
        {"negative radius", card(40, 20, -4, 1, 6, 16, 0.45)},
        {"negative border", card(40, 20, 6, -2, 6, 16, 0.45)},
        {"negative blur", card(40, 20, 6, 1, 1, -2, 0.45)},
        {"margin below 0", card(40, 20, 6, 1, 0, -5, 0.45)},
    };
    // One generator serves the whole table, so adding or moving a row changes the colours drawn
    // for the rows after it.
    std::mt19937 rng(6);
    for (const NamedCard& t : table) {
        SCOPED_TRACE(t.name);
        check_requests(t.s, rng);
    }
}

// Draws mostly small, ordinary cards with a few percent of odd values in each field. Colours are
// left alone because check_requests draws new ones for each request.
CardSpec random_geometry(std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    CardSpec s;
    s.width = chance(0.04) ? pick(-6, 0) : (chance(0.1) ? pick(80, 220) : pick(1, 60));
    s.height = chance(0.04) ? pick(-6, 0) : (chance(0.1) ? pick(60, 160) : pick(1, 45));
    // Held at 1 or more because the ranges below must not be reversed, which
    // uniform_int_distribution does not allow: a short side of -6 would ask for a radius from 0 to
    // -6 / 2 + 1 = -2.
    const int short_side = std::max(1, std::min(s.width, s.height));
    s.radius = chance(0.05) ? pick(-4, -1)
                            : (chance(0.1) ? pick(0, short_side + 8) : pick(0, short_side / 2 + 1));
    s.border_px = chance(0.03) ? pick(-3, -1) : (chance(0.1) ? pick(0, 12) : pick(0, 3));
    s.shadow_dy = pick(-12, 12);
    s.shadow_blur = chance(0.04) ? pick(-8, -1) : pick(0, 24);
    // About 30% of cards have no shadow, and about 3% of the rest get a strength outside 0 to 1,
    // either -0.3 or 1.7.
    if (chance(0.3))
        s.shadow_alpha = 0;
    else if (chance(0.03))
        s.shadow_alpha = chance(0.5) ? -0.3 : 1.7;
    else
        s.shadow_alpha = std::uniform_real_distribution<double>(0.01, 1.0)(rng);
    return s;
}

TEST_F(CardTest, RandomSpecsMatchTheModelAcrossTheCacheLimits) {
    std::mt19937 rng(20240606);
    size_t largest = 0;
    int emptied = 0;
    for (int n = 0; n < 2500; ++n) {
        const CardSpec g = random_geometry(rng);
        // check_requests leaves at most one more profile than it found, and a repeated geometry is
        // rebuilt under its old key. A smaller size afterwards therefore means that the cache was
        // emptied on the way.
        const size_t before = xf::corner_cache().size();
        check_requests(g, rng);
        const size_t after = xf::corner_cache().size();
        if (after < before) ++emptied;
        largest = std::max(largest, after);
        ASSERT_LE(after, xf::kCornerCacheLimit);
        // A failure inside expect_model does not end this test, so the loop stops itself at the
        // first bad geometry. The two checks after the loop may then fail as well, just because
        // the run was cut short.
        if (HasFailure()) break;
    }
    // The run went through the cache's wholesale emptying, not just below it.
    EXPECT_EQ(largest, xf::kCornerCacheLimit);
    EXPECT_GT(emptied, 0);
}

// --- The corner caches

TEST_F(CardTest, RequestsGoFromSeenToBuiltToCached) {
    CardSpec s = card(100, 40, 8, 1, 6, 16, 0.45);
    const Raster first = render(s, true);
    EXPECT_EQ(xf::corner_cache_misses, 1);
    // A first request leaves a count of 1 and no profile, so a geometry drawn once costs no cache
    // space.
    EXPECT_EQ(xf::corner_seen().at(xf::corner_key(s)), 1);
    EXPECT_FALSE(cached(s));
    s.top = {10, 200, 30}; // another colour, the same geometry
    render(s, true);
    // The request that builds the profile still counts as a miss. Its key moves from the seen map
    // to the cache and is not held in both.
    EXPECT_EQ(xf::corner_cache_misses, 2);
    EXPECT_EQ(xf::corner_seen().count(xf::corner_key(s)), 0u);
    EXPECT_TRUE(cached(s));
    EXPECT_EQ(xf::corner_cache_hits, 0);
    render(s, false);
    // The profile was built by the rgba rasterizer and is used here by the opaque one: the two
    // share a single cache.
    EXPECT_EQ(xf::corner_cache_hits, 1);
    EXPECT_EQ(xf::corner_cache_misses, 2);

    // 0.0 and -0.0 are one geometry.
    CardSpec zero = card(50, 20, 6, 1, 0, 0, 0.0), minus_zero = zero;
    // The two zeros have different bits but compare equal. The render of minus_zero counts as the
    // second request, and so builds, only if both zeros hash and compare as one key.
    minus_zero.shadow_alpha = -0.0;
    render(zero, true);
    render(minus_zero, true);
    EXPECT_TRUE(cached(zero));
    // Two profiles: the 100 by 40 card from above and one for both zeros.
    EXPECT_EQ(xf::corner_cache().size(), 2u);
    const int hits = xf::corner_cache_hits;
    render(zero, true);
    render(minus_zero, true);
    EXPECT_EQ(xf::corner_cache_hits, hits + 2);
}

TEST_F(CardTest, ProfileRequestsThatGetNoProfile) {
    const CardSpec good = card(100, 40, 8, 1, 6, 16, 0.45);
    // The arguments the rasterizer passes for it: m 24, W 148, half 74,
    // xa = 24 + 8 + 1, straight rows from max(8, 2, 8 + 6) to
    // min(40 - 1 - 8, 40 - 1 - 2, 40 - 1 + 6 - 8).
    const int m = 24, xa = 33, half = 74;
    // Clearing the seen map makes each call begin at a first request, whatever the case before
    // left behind, and the answer returned is that of the second request.
    auto ask = [&](const CardSpec& s, int m_, bool st, int lo, int hi, int xa_, int half_) {
        xf::corner_seen().clear();
        // A second request would build: the first is only counted.
        xf::corner_profile_for(s, m_, st, lo, hi, xa_, half_);
        return xf::corner_profile_for(s, m_, st, lo, hi, xa_, half_);
    };
    // The control case: with matching arguments the second request does build, so a null answer
    // below comes from the changed argument. The straight rows work out as max(8, 2, 14) = 14 and
    // min(31, 37, 37) = 31.
    ASSERT_NE(ask(good, m, true, 14, 31, xa, half), nullptr);
    // Several cases below use the same geometry and so the same key. The profile just built has to
    // go, or the cache could not be checked for being empty.
    reset_corner_state();
    CardSpec nan = good;
    // NaN does not equal itself, so a key holding it could not be found again by comparing with
    // ==.
    nan.shadow_alpha = std::numeric_limits<double>::quiet_NaN();
    CardSpec empty = good;
    empty.width = 0;
    // Each case spoils one thing. For another margin, xa and half move along by 1, as they would
    // in a raster with a margin of 25, so that the disagreement with the spec's own margin is what
    // remains to be noticed.
    struct Case {
        const char* name;
        const CardSpec* s;
        int m, lo, hi, xa, half;
        bool straight;
    } cases[] = {
        {"NaN shadow", &nan, m, 14, 31, xa, half, true},
        {"width 0", &empty, m, 14, 31, xa, half, true},
        {"xa at half", &good, m, 14, 31, half, half, true},
        {"xa 0", &good, m, 14, 31, 0, half, true},
        {"negative margin", &good, -1, 14, 31, xa, half, true},
        {"another margin", &good, m + 1, 14, 31, xa + 1, half + 1, true},
        {"other straight rows", &good, m, 10, 30, xa, half, true},
        {"straight rows off", &good, m, 14, 31, xa, half, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(*c.s, c.m, c.straight, c.lo, c.hi, c.xa, c.half), nullptr) << c.name;
        EXPECT_TRUE(xf::corner_cache().empty()) << c.name;
    }
}

TEST_F(CardTest, SeenKeysAreForgottenAbove512) {
    std::mt19937 rng(512);
    // The width changes with i, so every index is a geometry, and a key, of its own.
    auto geometry = [](int i) { return card(10 + i, 12, 3, 1, 0, 0, 0); };
    for (int i = 0; i < 512; ++i) render(geometry(i), true);
    EXPECT_EQ(xf::corner_seen().size(), 512u);
    // The 513th new key empties the seen map and is not kept itself, so the map ends at 0 entries
    // and not at 1.
    render(geometry(512), true);
    EXPECT_TRUE(xf::corner_seen().empty());
    // Their second requests are first requests again: nothing is built.
    for (int i = 0; i < 40; ++i) {
        const CardSpec s = recoloured(geometry(i), rng);
        expect_model(s, render(s, i % 2 == 0), i % 2 == 0, "after seen was emptied");
    }
    EXPECT_TRUE(xf::corner_cache().empty());
    // The forty repeated geometries are counted afresh, each with one request, which makes the
    // next request for geometry 0 its second.
    EXPECT_EQ(xf::corner_seen().size(), 40u);
    const CardSpec again = recoloured(geometry(0), rng);
    expect_model(again, render(again, true), true, "second request after emptying");
    EXPECT_TRUE(cached(again));
}

TEST_F(CardTest, CacheIsEmptiedAt128Profiles) {
    std::mt19937 rng(128);
    auto geometry = [](int i) { return card(20 + i, 16, 4, 1, 2, 3, 0.4); };
    // Two requests per geometry build its profile; that they come from different rasterizers makes
    // no difference to the count.
    for (int i = 0; i < 128; ++i) {
        render(geometry(i), true);
        render(geometry(i), false);
    }
    EXPECT_EQ(xf::corner_cache().size(), 128u);
    render(geometry(128), true);
    EXPECT_EQ(xf::corner_cache().size(), 128u); // a first request builds nothing
    const CardSpec newest = recoloured(geometry(128), rng);
    expect_model(newest, render(newest, true), true, "129th profile");
    // The 129th profile finds the cache full, so all 128 are dropped and the newcomer is stored
    // alone. The pixels are checked on that same request, since the raster is drawn while the
    // cache is being replaced.
    EXPECT_EQ(xf::corner_cache().size(), 1u);
    EXPECT_TRUE(cached(newest));
    // An emptied geometry starts again from its first request.
    const CardSpec old = recoloured(geometry(5), rng);
    expect_model(old, render(old, false), false, "evicted, first request");
    EXPECT_FALSE(cached(old));
    expect_model(old, render(old, true), true, "evicted, second request");
    EXPECT_TRUE(cached(old));
}

TEST_F(CardTest, ShadowPaletteHoldsEachPureShadowAlphaOnce) {
    std::mt19937 rng(699);
    // A wide, soft shadow gives more than 699 distinct alphas (the linear
    // search past the table), a wider one more than the table has slots;
    // the small one stays within the table.
    const CardSpec wider = card(300, 300, 40, 1, 0, 100, 0.8);
    for (const CardSpec& g :
         {card(300, 300, 40, 1, 0, 60, 0.8), wider, card(60, 30, 8, 1, 6, 16, 0.45)}) {
        check_requests(g, rng);
        ASSERT_TRUE(cached(g));
        // The reference points into the cache, so it is taken after check_requests, whose forget
        // calls erase the entry, and is not used beyond this round.
        const xf::CornerProfile& p = xf::corner_cache().at(xf::corner_key(g));
        ASSERT_EQ(p.palette_alpha.size(), p.palette_pixel.size());
        for (size_t i = 0; i < p.palette_alpha.size(); ++i) {
            // A palette pixel is black with the rounded shadow alpha in the top byte: strength 0.2
            // gives 255 * 0.2 = 51, or 0x33000000.
            EXPECT_EQ(p.palette_pixel[i], uint32_t(xf::round_half_away(255 * p.palette_alpha[i]))
                                              << 24);
            for (size_t k = 0; k < i; ++k) ASSERT_NE(p.palette_alpha[k], p.palette_alpha[i]);
        }
        size_t pure = 0;
        for (size_t row = 0; row < p.rows.size(); ++row)
            for (int c = 0; c < p.columns; ++c) {
                const xf::CornerPx& px = p.px[row * p.columns + c];
                // Each row has a half-open range of columns, from first up to but not including
                // end. Columns outside it must hold no palette index.
                const bool in_span = c >= p.rows[row].first && c < p.rows[row].end;
                if (in_span && px.coverage <= 0 && px.shadow > 0) {
                    ++pure;
                    ASSERT_GE(px.palette_index, 0);
                    // Compared exactly, not within a tolerance: the palette has to hold the very
                    // value the pixel has, or a cached corner could round to another alpha.
                    EXPECT_EQ(p.palette_alpha[size_t(px.palette_index)], px.shadow);
                } else {
                    EXPECT_EQ(px.palette_index, -1);
                }
            }
        // More pure shadow pixels than palette entries shows that pixels really share entries.
        EXPECT_GT(pure, p.palette_alpha.size());
    }
    // These two checks guard the test's own premise: if a change to the shadow formula gave fewer
    // distinct alphas, the overflow paths would no longer be reached and the loop above would
    // still pass.
    EXPECT_GT(xf::corner_cache()
                  .at(xf::corner_key(card(300, 300, 40, 1, 0, 60, 0.8)))
                  .palette_alpha.size(),
              699u);
    EXPECT_GT(xf::corner_cache().at(xf::corner_key(wider)).palette_alpha.size(), 1024u);
}

// A profile holds rows * xa precomputed pixels, 32 bytes each, and the cache
// keeps 128 of them: one above the whole budget is never built, and such a
// card keeps evaluating its corners per pixel; the profiles held together
// stay within the budget too.
TEST_F(CardTest, ProfilesBeyondTheBudgetAreNotBuilt) {
    // No straight rows (radius 0), so every one of the 2100 rows would be
    // stored, with xa = 2 + 1998 + 1 = 2001 columns: 4202100 pixels.
    const CardSpec big = card(4000, 2096, 0, 1998, 0, 0, 0);
    for (int request = 1; request <= 3; ++request) {
        // The raster has 4004 * 2100 pixels, over 8 million, so it is sampled rather than compared
        // whole. The margin of 2 makes card column 1998 raster column 2000, the last that a
        // profile of 2001 columns would hold, so the samples lie on both sides of that edge.
        const Raster r = render(big, request != 2);
        ASSERT_EQ(r.W, 4004);
        for (int y : {-2, 0, 1000, 2095})
            for (int x : {-1, 0, 1997, 1998, 2000, 3999})
                ASSERT_EQ(r.px[size_t(y + 2) * r.W + size_t(x + 2)],
                          request != 2 ? xf::card_model_rgba(big, x, y)
                                       : xf::card_model_opaque(big, x, y))
                    << "request " << request << " at " << x << "," << y;
    }
    EXPECT_TRUE(xf::corner_cache().empty());
    // 2096 rows of 2001 columns, 4194096 pixels, fit: built on the second
    // request.
    const CardSpec fits = card(4000, 2092, 0, 1998, 0, 0, 0);
    render(fits, true);
    render(fits, true);
    // Together with the card above, this pins the budget between 4194096 and 4202100 pixels for a
    // single profile.
    EXPECT_TRUE(cached(fits));
    // Together with it, any other profile passes the budget: the cache is
    // emptied before the newcomer goes in.
    const CardSpec small = card(40, 20, 6, 1, 2, 3, 0.4);
    render(small, true);
    expect_model(small, render(small, false), false, "profile beyond the shared budget");
    EXPECT_TRUE(cached(small));
    EXPECT_FALSE(cached(fits));
    EXPECT_EQ(xf::corner_cache().size(), 1u);
}

TEST(CornerKeyTest, HashIsFnvOverTheGeometry) {
    // Fixed results pin the order and width of the hashed fields; the second key adds a negative
    // width and offset, so the treatment of signs is pinned too.
    EXPECT_EQ(xf::corner_key_hash64({100, 40, 8, 1, 6, 16, 0.45}), 0xf0f7f702d44a669dull);
    EXPECT_EQ(xf::corner_key_hash64({-3, 40, 8, 1, -6, 16, 0.0}), 0xf1722ed7178b3719ull);
    const xf::CornerKey zero{10, 10, 2, 1, 0, 0, 0.0}, minus_zero{10, 10, 2, 1, 0, 0, -0.0};
    EXPECT_TRUE(zero == minus_zero);
    // A hash table needs equal keys to have equal hashes, and hashing the raw bits of the two
    // zeros would break that.
    EXPECT_EQ(xf::CornerKeyHash()(zero), xf::CornerKeyHash()(minus_zero));
    EXPECT_FALSE(zero == (xf::CornerKey{10, 10, 2, 1, 0, 0, 0.25}));
}

// --- Bad input

TEST_F(CardTest, ImpossibleRastersComeBackEmpty) {
    const int big = INT_MAX;
    // Each row fails for its own reason. 30000 square has sides that fit but over 900 million
    // pixels; an offset of INT_MIN has no positive counterpart in int; width -100 with a margin of
    // 24 leaves -100 + 48 = -52 columns.
    const NamedCard table[] = {
        {"100000 square", card(100000, 100000, 8, 1, 6, 16, 0.45)},
        {"int max wide", card(big, 40, 8, 1, 6, 16, 0.45)},
        {"taller than the X range", card(40, 40000, 8, 1, 0, 0, 0)},
        {"within each side, too many pixels", card(30000, 30000, 8, 1, 0, 0, 0)},
        {"huge blur", card(40, 40, 8, 1, 6, big, 0.45)},
        {"huge shadow offset", card(40, 40, 8, 1, INT_MIN, 16, 0.45)},
        {"raster narrower than nothing", card(-100, 40, 8, 1, 6, 16, 0.45)},
        {"margin eats the raster", card(40, 40, 8, 1, 0, -30, 0.45)},
    };
    for (const NamedCard& t : table)
        for (bool rgba : {true, false}) {
            const Raster r = render(t.s, rgba);
            EXPECT_EQ(r.W, 0) << t.name;
            EXPECT_EQ(r.H, 0) << t.name;
            EXPECT_TRUE(r.px.empty()) << t.name;
        }
    // An impossible raster is turned down before its corners are looked up, so it leaves no key
    // behind.
    EXPECT_TRUE(xf::corner_seen().empty());
}

TEST_F(CardTest, WildValuesStayWithinTheModel) {
    std::mt19937 rng(7);
    const int big = INT_MAX;
    // The extreme offsets are paired with blurs that nearly cancel them, which keeps the raster
    // small enough to compare: INT_MAX with -INT_MAX sums to 0, and the size of INT_MIN + 1, which
    // is INT_MAX, with -INT_MAX + 4 sums to 4.
    const NamedCard table[] = {
        {"huge radius", card(40, 30, big, 1, 6, 16, 0.45)},
        {"huge border", card(40, 30, 6, big, 6, 16, 0.45)},
        {"huge negative radius", card(40, 30, INT_MIN, 1, 6, 16, 0.45)},
        {"huge offset cancelled by the blur", card(40, 30, 6, 1, big, -big, 0.45)},
        {"negative offset of int min + 1", card(40, 30, 6, 1, INT_MIN + 1, -big + 4, 0.45)},
    };
    for (const NamedCard& t : table) {
        SCOPED_TRACE(t.name);
        check_requests(t.s, rng);
    }
    // Colours are clamped to 0..255 and the shadow strength to 1 before
    // anything is packed; NaN and negative strengths mean no shadow.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // wild holds the out-of-range values and tame the values they should be clamped to; everything
    // else in a pair is equal.
    struct Pair {
        const char* name;
        CardSpec wild, tame;
    } pairs[] = {
        {"colours", card(30, 20, 5, 1, 3, 6, 0.5), card(30, 20, 5, 1, 3, 6, 0.5)},
        {"strength 5", card(30, 20, 5, 1, 3, 6, 5.0), card(30, 20, 5, 1, 3, 6, 1.0)},
        {"strength inf", card(30, 20, 5, 1, 3, 6, inf), card(30, 20, 5, 1, 3, 6, 1.0)},
        {"strength NaN", card(30, 20, 5, 1, 3, 6, nan), card(30, 20, 5, 1, 3, 6, 0.0)},
        {"strength -inf", card(30, 20, 5, 1, 3, 6, -inf), card(30, 20, 5, 1, 3, 6, 0.0)},
    };
    pairs[0].wild.top = {-40, 300, INT_MAX};
    pairs[0].wild.bottom = {INT_MIN, 128, 256};
    pairs[0].wild.border = {-1, -1, 999};
    pairs[0].wild.backdrop = {1000, -1000, 5};
    pairs[0].tame.top = {0, 255, 255};
    pairs[0].tame.bottom = {0, 128, 255};
    pairs[0].tame.border = {0, 0, 255};
    pairs[0].tame.backdrop = {255, 0, 5};
    // Wild is compared with tame and not with the model, which would not show a clamping mistake
    // made in both places. The colour pair shares one key, so its second render already builds the
    // profile; the strength pairs have different keys.
    for (const Pair& p : pairs)
        for (int request = 0; request < 3; ++request)
            for (bool rgba : {true, false}) {
                const Raster wild = render(p.wild, rgba), tame = render(p.tame, rgba);
                EXPECT_EQ(wild.W, tame.W) << p.name;
                // Comparing inside EXPECT_TRUE keeps a failure down to the pair's name, without
                // printing the contents of two rasters.
                EXPECT_TRUE(wild.px == tame.px) << p.name << (rgba ? " rgba" : " opaque");
            }
}

} // namespace

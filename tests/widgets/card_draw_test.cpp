// Cards onto drawables, pixels read back on both platforms, and the card
// faces of the drawing helpers in the rounded look. The expected pixels come
// from the rasterizer's per-pixel model blended over what the canvas held
// before (or, where the canvas cannot be read back, the model's opaque
// raster over the backdrop), so every test is exact.
#include "widget_fixture.h"

#include "support/test_env.h"
#include "toolkit/xf/card.h"
#include "toolkit/xf/card_draw.h"
#include "toolkit/xf/composite.h"
#include "toolkit/xf/draw.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

constexpr uint32_t kStripe = 0xe0d0c0;
const Srgb kTop{240, 240, 240}, kBottom{220, 220, 220}, kEdge{100, 100, 100};
const Srgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

// A card as draw_card is asked for it.
struct Card {
    int x1, y1, x2, y2, radius;
    Srgb top = kTop, bottom = kBottom, border = kEdge;
    double shadow = 1.0;
};

// The raster draw_card renders for a card under the record in force.
xf::CardSpec desc_of(const Card& c, Srgb backdrop = xf::design_ref().default_backdrop) {
    const xf::Design& rec = xf::design_ref();
    xf::CardSpec s;
    s.width = c.x2 - c.x1;
    s.height = c.y2 - c.y1;
    s.radius = std::min(c.radius, std::min(s.width, s.height) / 2);
    s.border_px = rec.card_border_px;
    s.shadow_dy = rec.card_shadow_dy;
    s.shadow_blur = rec.card_shadow_blur;
    s.shadow_alpha = c.shadow > 0 ? c.shadow * rec.shadow_scale : 0;
    s.top = c.top;
    s.bottom = c.bottom;
    s.border = c.border;
    s.backdrop = backdrop;
    return s;
}

// What `before` becomes when the card is put at (x1, y1): blended in, or,
// with `opaque`, its opaque raster over the backdrop.
Pixels with_card(Pixels p, const xf::CardSpec& s, int x1, int y1, bool opaque = false) {
    const int m = int(xf::card_margin(s));
    for (int y = p.y0; y < p.y0 + p.height; ++y)
        for (int x = p.x0; x < p.x0 + p.width; ++x) {
            const int lx = x - x1, ly = y - y1;
            if (lx < -m || ly < -m || lx >= s.width + m || ly >= s.height + m) continue;
            uint32_t& px = p.rgb[size_t(y - p.y0) * size_t(p.width) + size_t(x - p.x0)];
            px = opaque ? xf::card_model_opaque(s, lx, ly)
                        : xf::blend_pixel(xf::card_model_rgba(s, lx, ly), px);
        }
    return p;
}

// Empty when the two grabs are equal, else the first pixel that differs
// and how many do.
std::string mismatch(const Pixels& got, const Pixels& want) {
    if (got.width != want.width || got.height != want.height) return "sizes differ";
    int n = 0;
    std::ostringstream first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const size_t i = size_t(y) * size_t(got.width) + size_t(x);
            if (got.rgb[i] == want.rgb[i]) continue;
            if (n++ == 0)
                first << "at (" << got.x0 + x << "," << got.y0 + y << ") got " << std::hex
                      << got.rgb[i] << " want " << want.rgb[i] << std::dec;
        }
    if (n == 0) return "";
    first << "; " << n << " pixels differ";
    return first.str();
}

class CardDrawTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        xf::card_cache().clear();
        xf::card_draw_counters() = {};
        xf::card_draw_test_switches() = {};
        XSetForeground(display, gc, pixel(kInk));
    }
    void TearDown() override {
        xf::card_draw_test_switches() = {};
        xf::set_design(xf::Design());
        test_unsetenv("PAVLUNE_ROUNDED");
        WidgetTest::TearDown();
    }

    // Paper with thin vertical stripes, so that a blend shows what it read.
    void striped() {
        clear(kPaper);
        XSetForeground(display, paper_gc, pixel(kStripe));
        for (int x = 0; x < kWidth; x += 7)
            XFillRectangle(display, canvas, paper_gc, x, 0, 3, kHeight);
    }
    bool draw(const Card& c, const Srgb* backdrop = nullptr) {
        return xf::draw_card(display, canvas, gc, c.x1, c.y1, c.x2, c.y2, c.radius, c.top, c.bottom,
                             c.border, c.shadow, backdrop);
    }
    // The rounded look on, with base_px small enough that the font's height
    // decides the radius.
    void rounded_look() {
        xf::Design d;
        d.rounded = true;
        d.base_px = 4;
        xf::set_design(d);
    }
    // The application's default style (with its font) in known colours.
    SStyle style(int border_width = 1) {
        SStyle s = manager->resolve("default");
        s.bg = {10, 200, 30};
        s.bg_pixel = pixel(0x0ac81e);
        s.border = {200, 0, 200};
        s.border_pixel = pixel(kBorder);
        s.radius = 6;
        s.border_width = border_width;
        return s;
    }

    static constexpr uint32_t kInk = 0xff8000;
    static constexpr uint32_t kBorder = 0xc800c8;
};

// ---- draw_card ----

TEST_F(CardDrawTest, SmallestCardIsThreePixels) {
    struct Case {
        int x1, y1, x2, y2;
        bool drawn;
    } cases[] = {
        {100, 100, 103, 103, true},  {100, 100, 102, 140, false}, {100, 100, 140, 102, false},
        {100, 100, 103, 102, false}, {100, 100, 100, 100, false}, {140, 100, 100, 140, false},
        {100, 140, 140, 100, false},
    };
    for (const Case& c : cases) {
        striped();
        xf::card_cache().clear();
        xf::card_draw_counters() = {};
        const Pixels before = grab(0, 0, 300, 300);
        const Card card{c.x1, c.y1, c.x2, c.y2, 1};
        EXPECT_EQ(draw(card), c.drawn) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        const Pixels after = grab(0, 0, 300, 300);
        if (c.drawn) {
            EXPECT_EQ(mismatch(after, with_card(before, desc_of(card), c.x1, c.y1)), "");
            EXPECT_EQ(xf::card_cache().size(), 1u);
        } else {
            EXPECT_EQ(mismatch(after, before), "");
            EXPECT_EQ(xf::card_draw_counters().cache_misses, 0u) << "refused before the cache";
            EXPECT_EQ(xf::card_cache().size(), 0u);
        }
    }
}

// The card is blended over what the drawable holds, through the row copy of
// 32-bit LSBFirst images or pixel by pixel through XGetPixel; both give the
// model's pixels, with and without a shadow.
TEST_F(CardDrawTest, BlendsTheModelOntoWhatTheDrawableHolds) {
    for (bool per_pixel : {false, true}) {
        for (double shadow : {1.0, 0.0}) {
            striped();
            xf::card_draw_test_switches().per_pixel_blend = per_pixel;
            xf::card_draw_counters() = {};
            const Card card{200, 150, 300, 190, 8, {240, 230, 20}, {20, 40, 220}, kEdge, shadow};
            const Pixels before = grab(150, 100, 200, 150);
            EXPECT_TRUE(draw(card));
            EXPECT_EQ(
                mismatch(grab(150, 100, 200, 150), with_card(before, desc_of(card), 200, 150)), "")
                << "per pixel " << per_pixel << ", shadow " << shadow;
            // The whole raster lies inside: (100 + 2m) x (40 + 2m) pixels.
            const uint64_t m = shadow > 0 ? 24 : 2;
            EXPECT_EQ(xf::card_draw_counters().pixels_read, (100 + 2 * m) * (40 + 2 * m));
            EXPECT_EQ(xf::card_draw_counters().pixels_put, (100 + 2 * m) * (40 + 2 * m));
        }
    }
}

// A card reaching past the drawable's edges is read back and written only
// where its raster (the card and its 24-pixel shadow margin) overlaps the
// drawable; the rest of the drawable keeps its pixels.
TEST_F(CardDrawTest, ClippedToTheDrawable) {
    struct Case {
        int x1, y1, x2, y2;
        int overlap; // pixels of the raster inside the 1200 x 800 canvas
    } cases[] = {
        {-30, -20, 70, 30, (70 + 24) * (30 + 24)},                     // top left
        {1150, 780, 1260, 830, (1200 - 1150 + 24) * (800 - 780 + 24)}, // bottom right
        {1210, 300, 1300, 340, (1200 - 1210 + 24) * (40 + 48)},        // only the shadow margin
        {-500, -500, 1700, 1300, 1200 * 800},                          // covers it all
        {1230, 300, 1300, 340, 0},                                     // wholly to the right
        {100, -120, 200, -24, 0}, // margin ends at the top edge
    };
    for (bool per_pixel : {false, true}) {
        for (const Case& c : cases) {
            striped();
            xf::card_draw_test_switches().per_pixel_blend = per_pixel;
            xf::card_draw_counters() = {};
            const Pixels before = grab();
            const Card card{c.x1, c.y1, c.x2, c.y2, 10};
            EXPECT_EQ(draw(card), c.overlap > 0) << c.x1 << "," << c.y1;
            EXPECT_EQ(mismatch(grab(), with_card(before, desc_of(card), c.x1, c.y1)), "")
                << c.x1 << "," << c.y1 << " per pixel " << per_pixel;
            EXPECT_EQ(xf::card_draw_counters().pixels_read, uint64_t(c.overlap)) << c.x1;
            EXPECT_EQ(xf::card_draw_counters().pixels_put, uint64_t(c.overlap)) << c.x1;
        }
    }
}

// Where the drawable cannot be read back, the opaque raster over the
// backdrop (the caller's, or the record's default) is put, and only where it
// overlaps the drawable.
TEST_F(CardDrawTest, OpaqueRasterWhenTheDrawableCannotBeRead) {
    const Srgb own{200, 180, 10};
    struct Case {
        Card card;
        const Srgb* backdrop;
        int overlap;
    } cases[] = {
        {{300, 200, 400, 240, 8}, &own, (100 + 48) * (40 + 48)},
        {{300, 200, 400, 240, 8}, nullptr, (100 + 48) * (40 + 48)},
        {{-40, 760, 60, 820, 12}, nullptr, (60 + 24) * (800 - 760 + 24)},
        {{1300, 200, 1400, 240, 8}, &own, 0},
    };
    xf::card_draw_test_switches().fail_get_image = true;
    for (const Case& c : cases) {
        striped();
        xf::card_draw_counters() = {};
        const Pixels before = grab();
        EXPECT_EQ(draw(c.card, c.backdrop), c.overlap > 0);
        const xf::CardSpec s =
            desc_of(c.card, c.backdrop ? *c.backdrop : xf::design_ref().default_backdrop);
        EXPECT_EQ(mismatch(grab(), with_card(before, s, c.card.x1, c.card.y1, true)), "")
            << c.card.x1 << "," << c.card.y1;
        EXPECT_EQ(xf::card_draw_counters().pixels_read, 0u);
        EXPECT_EQ(xf::card_draw_counters().pixels_put, uint64_t(c.overlap));
    }
}

// When the image cannot be made nothing is drawn and false tells the caller
// to draw its plain face; the pixels (under the sanitizers: no leak) are
// released, and the rendered card stays cached.
TEST_F(CardDrawTest, NoImageNoCard) {
    xf::card_draw_test_switches().fail_create_image = true;
    for (bool readable : {true, false}) {
        xf::card_draw_test_switches().fail_get_image = !readable;
        striped();
        const Pixels before = grab(0, 0, 400, 300);
        EXPECT_FALSE(draw({100, 100, 200, 140, 8}));
        EXPECT_EQ(mismatch(grab(0, 0, 400, 300), before), "") << "readable " << readable;
    }
    EXPECT_EQ(xf::card_cache().size(), 1u);
    EXPECT_EQ(xf::card_draw_counters().cache_hits, 1u);
    EXPECT_EQ(xf::card_draw_counters().pixels_put, 0u);
}

// A drawable of another depth than the default visual's cannot take the
// card's image: a bitmap keeps its pixels.
TEST_F(CardDrawTest, BitmapIsRefused) {
    const Pixmap bitmap = XCreatePixmap(display, canvas, 64, 64, 1);
    ASSERT_NE(bitmap, 0u);
    GC bitmap_gc = XCreateGC(display, bitmap, 0, nullptr);
    XSetForeground(display, bitmap_gc, 0);
    XFillRectangle(display, bitmap, bitmap_gc, 0, 0, 64, 64);
    EXPECT_FALSE(xf::draw_card(display, bitmap, bitmap_gc, 10, 10, 50, 40, 6, kTop, kBottom, kEdge,
                               1.0, nullptr));
    EXPECT_EQ(grab(0, 0, 64, 64, bitmap).differing(0).count, 0);
    XFreeGC(display, bitmap_gc);
    XFreePixmap(display, bitmap);
}

TEST_F(CardDrawTest, NoDisplayOrDrawable) {
    EXPECT_FALSE(
        xf::draw_card(nullptr, canvas, gc, 10, 10, 50, 40, 6, kTop, kBottom, kEdge, 1.0, nullptr));
    EXPECT_FALSE(
        xf::draw_card(display, None, gc, 10, 10, 50, 40, 6, kTop, kBottom, kEdge, 1.0, nullptr));
    EXPECT_EQ(xf::card_draw_counters().cache_misses, 0u);
}

// One card description is rendered once: the backdrop and the position are
// not part of it; NaN, negative and zero shadows are all no shadow; a card
// whose drawing failed stays cached.
TEST_F(CardDrawTest, CacheHitsAndMisses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Srgb other{1, 2, 3};
    struct Step {
        Card card;
        const Srgb* backdrop;
        bool drawn;
        uint64_t hits, misses;
    } steps[] = {
        {{100, 100, 200, 140, 8}, nullptr, true, 0, 1},
        {{100, 100, 200, 140, 8}, nullptr, true, 1, 1},
        {{100, 100, 200, 140, 8}, &other, true, 2, 1},             // backdrop
        {{400, 300, 500, 340, 8}, nullptr, true, 3, 1},            // position
        {{100, 100, 200, 140, 8, {9, 9, 9}}, nullptr, true, 3, 2}, // top colour
        {{100, 100, 200, 140, 40}, nullptr, true, 3, 3},           // radius capped at 20
        {{100, 100, 200, 140, 20}, nullptr, true, 4, 3},           //   is the same card
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, nan}, nullptr, true, 4, 4},
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, nan}, nullptr, true, 5, 4},
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, 0.0}, nullptr, true, 6, 4},
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, -0.0}, nullptr, true, 7, 4},
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, -2.0}, nullptr, true, 8, 4},
        {{100, 100, 200, 140, 8, kTop, kBottom, kEdge, 0.5}, nullptr, true, 8, 5},
        {{5000, 100, 5100, 130, 8}, nullptr, false, 8, 6}, // off the drawable
        {{100, 100, 200, 130, 8}, nullptr, true, 9, 6},    //   but cached
    };
    uint64_t calls = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(draw(s.card, s.backdrop), s.drawn) << "step " << calls;
        ++calls;
        EXPECT_EQ(xf::card_draw_counters().cache_hits, s.hits) << "step " << calls - 1;
        EXPECT_EQ(xf::card_draw_counters().cache_misses, s.misses) << "step " << calls - 1;
        EXPECT_EQ(xf::card_cache().size(), s.misses) << "step " << calls - 1;
    }
    EXPECT_EQ(xf::card_draw_counters().accel_fallback_draws, calls);

    // A NaN shadow draws the shadowless card.
    striped();
    const Pixels before = grab(0, 0, 300, 250);
    EXPECT_TRUE(draw({100, 100, 200, 140, 8, kTop, kBottom, kEdge, nan}));
    EXPECT_EQ(mismatch(grab(0, 0, 300, 250),
                       with_card(before, desc_of({100, 100, 200, 140, 8, kTop, kBottom, kEdge, 0}),
                                 100, 100)),
              "");
}

// The cache holds up to 257 cards and is emptied before the insert that
// would make it 258.
TEST_F(CardDrawTest, CacheEmptiedAbove256Cards) {
    const auto nth = [](int i) { return Card{10, 10, 40, 30, 4, {i % 256, i / 256, 0}}; };
    for (int i = 0; i < 257; ++i) ASSERT_TRUE(draw(nth(i)));
    EXPECT_EQ(xf::card_cache().size(), 257u);
    EXPECT_TRUE(draw(nth(0)));
    EXPECT_EQ(xf::card_draw_counters().cache_hits, 1u) << "the first card is still there";
    EXPECT_TRUE(draw(nth(257)));
    EXPECT_EQ(xf::card_cache().size(), 1u);
    EXPECT_TRUE(draw(nth(0)));
    EXPECT_EQ(xf::card_draw_counters().cache_misses, 259u) << "the first card was dropped";
    EXPECT_EQ(xf::card_cache().size(), 2u);
}

// ---- The card faces of the drawing helpers ----

// draw_shell's card: the base as given, or the style's bg for a white base
// when white_means_bg is set and the style has its colours; the border from
// the style, or the base darkened by 0.22 without the style's colours; the
// radius from the style font's height.
TEST_F(CardDrawTest, ShellCardFromItsBase) {
    rounded_look();
    const int x1 = 100, y1 = 120, x2 = 260, y2 = 160;
    const SStyle with_rgb = style();
    SStyle without_rgb = style();
    without_rgb.has_rgb = false;
    struct Case {
        bool white_means_bg, has_rgb;
        Srgb base, used_base, border;
    } cases[] = {
        {true, true, kWhite, {10, 200, 30}, {200, 0, 200}},
        {false, true, kWhite, kWhite, {200, 0, 200}},
        {true, true, {250, 250, 250}, {250, 250, 250}, {200, 0, 200}},
        {true, false, kWhite, kWhite, {199, 199, 199}},
        {false, false, {40, 80, 120}, {40, 80, 120}, {31, 62, 94}},
    };
    const int font_px = with_rgb.font->ascent + with_rgb.font->descent;
    const int radius = xf::radius_for(x2 - x1, y2 - y1, font_px);
    ASSERT_NE(radius, xf::radius_for(x2 - x1, y2 - y1, 0)) << "the font must matter here";
    for (const Case& c : cases) {
        striped();
        xf::shell_rounded_flag() = false;
        EXPECT_TRUE(xf::draw_shell(display, canvas, gc, c.has_rgb ? with_rgb : without_rgb, c.base,
                                   true, 0.8, x1, y1, x2, y2, c.white_means_bg));
        EXPECT_TRUE(xf::shell_rounded_flag());
        const Pixels shell = grab(50, 70, 260, 150);
        striped();
        ASSERT_TRUE(xf::draw_card(display, canvas, gc, x1, y1, x2, y2, radius,
                                  xf::mix_rgb(c.used_base, kWhite, 0.07),
                                  xf::mix_rgb(c.used_base, kBlack, 0.05), c.border, 0.8, nullptr));
        EXPECT_EQ(mismatch(shell, grab(50, 70, 260, 150)), "")
            << "white_means_bg " << c.white_means_bg << " has_rgb " << c.has_rgb;
    }
}

// draw_polished is one card with a full shadow, fill_rounded_rect one with
// half a shadow, which it records for draw_rounded_outline.
TEST_F(CardDrawTest, PolishedAndFilledCards) {
    rounded_look();
    const int x1 = 300, y1 = 200, x2 = 700, y2 = 260;
    const SStyle s = style();
    const int radius = xf::radius_for(x2 - x1, y2 - y1, s.font->ascent + s.font->descent);
    const Srgb top = xf::mix_rgb(s.bg, kWhite, 0.07), bottom = xf::mix_rgb(s.bg, kBlack, 0.05);
    for (double shadow : {1.0, 0.5}) {
        striped();
        xf::rounded_fill_rect() = {};
        if (shadow == 1.0)
            xf::draw_polished(display, canvas, gc, s, x1, y1, x2, y2);
        else
            xf::fill_rounded_rect(display, canvas, gc, s, x1, y1, x2, y2);
        const Pixels face = grab(250, 150, 500, 160);
        const xf::RoundedFillRect last = xf::rounded_fill_rect();
        EXPECT_EQ(last.used_card, shadow == 0.5);
        if (shadow == 0.5) {
            EXPECT_EQ((std::vector<int>{last.x1, last.y1, last.x2, last.y2}),
                      (std::vector<int>{x1, y1, x2, y2}));
        }
        striped();
        ASSERT_TRUE(xf::draw_card(display, canvas, gc, x1, y1, x2, y2, radius, top, bottom,
                                  s.border, shadow, nullptr));
        EXPECT_EQ(mismatch(face, grab(250, 150, 500, 160)), "") << "shadow " << shadow;
    }
}

// After a card fill of the same rectangle the card's own one-pixel edge is
// the outline: draw_rounded_outline adds nothing for border_width 1 and its
// outline for border_width 2.
TEST_F(CardDrawTest, OutlineAfterACardFill) {
    rounded_look();
    const int x1 = 100, y1 = 100, x2 = 300, y2 = 150;
    for (int width : {1, 2}) {
        striped();
        const SStyle s = style(width);
        xf::fill_rounded_rect(display, canvas, gc, s, x1, y1, x2, y2);
        ASSERT_TRUE(xf::rounded_fill_rect().used_card);
        const Pixels card = grab(50, 50, 300, 150);
        xf::draw_rounded_outline(display, canvas, gc, s, x1, y1, x2, y2);
        EXPECT_FALSE(xf::rounded_fill_rect().used_card);
        const Pixels after = grab(50, 50, 300, 150);
        if (width == 1) {
            EXPECT_EQ(mismatch(after, card), "");
        } else {
            EXPECT_NE(mismatch(after, card), "");
            EXPECT_GT(after.count(kBorder, x1 + 10, y1 - 1, x2 - x1 - 20, 3), x2 - x1 - 20)
                << "the top edge in the border colour";
        }
    }
}

// Whenever draw_card fails, and whenever the card path is off (the built-in
// record, or PAVLUNE_ROUNDED "0" or "off" over the rounded record), the
// helpers draw exactly their plain faces.
struct Faces {
    bool shell_card = false;
    Pixels shell, polished, filled; // each face with the margin around it
};

TEST_F(CardDrawTest, PlainFacesWhenNoCardIsDrawn) {
    const auto faces = [&](const SStyle& st) {
        striped();
        XSetForeground(display, gc, pixel(kInk));
        XGCValues v;
        v.line_width = 0;
        XChangeGC(display, gc, GCLineWidth, &v);
        Faces f;
        f.shell_card =
            xf::draw_shell(display, canvas, gc, st, kWhite, true, 1.0, 100, 100, 300, 140, true);
        EXPECT_EQ(f.shell_card, xf::shell_rounded_flag());
        xf::draw_polished(display, canvas, gc, st, 100, 200, 300, 240);
        xf::fill_rounded_rect(display, canvas, gc, st, 100, 300, 300, 340);
        EXPECT_EQ(xf::rounded_fill_rect().used_card, f.shell_card && st.has_rgb);
        xf::draw_rounded_outline(display, canvas, gc, st, 100, 300, 300, 340);
        f.shell = grab(0, 70, 400, 100);
        f.polished = grab(0, 170, 400, 100);
        f.filled = grab(0, 270, 400, 100);
        return f;
    };
    const auto expect_same = [](const Faces& got, const Faces& want, const std::string& what) {
        EXPECT_EQ(mismatch(got.shell, want.shell), "") << what << ": draw_shell";
        EXPECT_EQ(mismatch(got.polished, want.polished), "") << what << ": draw_polished";
        EXPECT_EQ(mismatch(got.filled, want.filled), "") << what << ": fill and outline";
    };
    const SStyle s = style(2);
    SStyle no_rgb = s;
    no_rgb.has_rgb = false;
    const Faces plain = faces(s), plain_no_rgb = faces(no_rgb);
    ASSERT_FALSE(plain.shell_card);

    rounded_look();
    for (const char* off : {"off", "0"}) {
        test_setenv("PAVLUNE_ROUNDED", off);
        const Faces f = faces(s);
        EXPECT_FALSE(f.shell_card);
        expect_same(f, plain, std::string("PAVLUNE_ROUNDED=") + off);
    }
    test_unsetenv("PAVLUNE_ROUNDED");
    const Faces cards = faces(s);
    EXPECT_TRUE(cards.shell_card);
    EXPECT_NE(mismatch(cards.polished, plain.polished), "") << "the rounded look draws cards";
    EXPECT_NE(mismatch(cards.filled, plain.filled), "") << "the rounded look draws cards";

    xf::card_draw_test_switches().fail_create_image = true;
    const Faces failed = faces(s);
    EXPECT_FALSE(failed.shell_card);
    expect_same(failed, plain, "every draw_card failed");
    xf::card_draw_test_switches().fail_create_image = false;

    // Without the style's colours draw_polished and fill_rounded_rect stay
    // plain in the rounded look too; draw_shell still draws its card.
    const Faces f = faces(no_rgb);
    EXPECT_TRUE(f.shell_card);
    EXPECT_EQ(mismatch(f.polished, plain_no_rgb.polished), "");
    EXPECT_EQ(mismatch(f.filled, plain_no_rgb.filled), "");
}

// ---- The face filled, the edges read back ----

// The paper under a card, by how much of it a blend has to show: flat, thin
// stripes, and noise that changes from every pixel to the next.
enum class Paper { flat, stripes, noise };

class CardFastPathTest : public CardDrawTest {
  protected:
    void paper(Paper kind) {
        if (kind == Paper::flat) return clear(0x4080c0);
        if (kind == Paper::stripes) return striped();
        std::vector<uint32_t> words(size_t(kWidth) * kHeight);
        uint32_t v = 12345;
        for (uint32_t& w : words) w = (v = v * 1664525u + 1013904223u) >> 8;
        XImage* im = XCreateImage(display, PVXDefaultVisual(display, screen),
                                  unsigned(PVXDefaultDepth(display, screen)), ZPixmap, 0,
                                  reinterpret_cast<char*>(words.data()), kWidth, kHeight, 32, 0);
        ASSERT_NE(im, nullptr);
        im->byte_order = LSBFirst;
        XPutImage(display, canvas, paper_gc, im, 0, 0, 0, 0, kWidth, kHeight);
        im->data = nullptr;
        XDestroyImage(im);
    }
    // The canvas after the card is drawn onto `kind` of paper, by the fast
    // path or with the whole raster read back and put.
    Pixels drawn(const Card& c, Paper kind, bool whole, bool* result = nullptr) {
        paper(kind);
        xf::card_draw_test_switches().whole_raster = whole;
        const bool r = draw(c);
        xf::card_draw_test_switches().whole_raster = false;
        if (result) *result = r;
        return grab();
    }
};

// Over every kind of paper and a range of cards (tiny, thin, wide, tall,
// shadowed or not, clipped at each edge, larger than the canvas, a gradient
// that changes every row), the fast path gives exactly the pixels of the
// whole raster blended and put.
TEST_F(CardFastPathTest, SamePixelsAsTheWholeRaster) {
    const Srgb red{250, 10, 10}, blue{10, 10, 250};
    const Card cards[] = {
        {100, 100, 103, 103, 1},
        {50, 60, 90, 90, 8},
        {200, 150, 500, 350, 20},
        {20, 20, 580, 48, 14},
        {300, 300, 900, 620, 18, kTop, kBottom, kEdge, 0.5},
        {100, 100, 800, 108, 4, kTop, kBottom, kEdge, 0.0},
        {400, 100, 430, 600, 15},
        {30, 400, 630, 700, 30, red, blue, kEdge},
        {-100, -50, 300, 250, 30},
        {900, 600, 1400, 1000, 40},
        {1150, 300, 1450, 400, 10},
        {-500, -500, 1700, 1300, 50},
        {100, -300, 700, 10, 25},
    };
    for (Paper kind : {Paper::flat, Paper::stripes, Paper::noise})
        for (const Card& c : cards) {
            bool fast_drawn = false, whole_drawn = false;
            const Pixels want = drawn(c, kind, true, &whole_drawn);
            const Pixels got = drawn(c, kind, false, &fast_drawn);
            EXPECT_EQ(fast_drawn, whole_drawn);
            EXPECT_EQ(mismatch(got, want), "")
                << "paper " << int(kind) << ", card " << c.x1 << "," << c.y1 << " " << c.x2 << ","
                << c.y2 << " r " << c.radius;
        }
}

// What the fast path reads: a large card's edges in at most four images and
// its face filled; a small card in one image; a card whose visible part is
// its face alone, nothing.
TEST_F(CardFastPathTest, ReadsTheEdgesOnly) {
    struct Case {
        Card card;
        uint64_t max_images;
        bool face_filled;
    } cases[] = {
        {{100, 100, 700, 420, 18}, 4, true},                            // the grid's size
        {{100, 100, 112, 112, 6, kTop, kBottom, kEdge, 0.5}, 1, false}, // a toolbar icon
        {{-500, -500, 1700, 1300, 50}, 0, true},                        // only its face shows
    };
    for (const Case& c : cases) {
        striped();
        xf::card_draw_counters() = {};
        ASSERT_TRUE(draw(c.card));
        const xf::CardDrawCounters& n = xf::card_draw_counters();
        const uint64_t overlap = n.pixels_put;
        EXPECT_LE(n.images_fetched, c.max_images) << c.card.x1;
        EXPECT_EQ(n.pixels_fetched, n.pixels_imaged);
        EXPECT_EQ(n.pixels_filled > 0, c.face_filled) << c.card.x1;
        EXPECT_LE(n.pixels_fetched + n.pixels_filled, overlap);
        if (c.face_filled) {
            EXPECT_LT(n.pixels_fetched, overlap / 3) << c.card.x1;
        }
    }
}

// The failure rules hold when the card is read in pieces: an image that
// cannot be made leaves the drawable untouched, a drawable that cannot be
// read gets the opaque raster, exactly as with the whole raster.
TEST_F(CardFastPathTest, FailuresAsWithTheWholeRaster) {
    const Card big{100, 100, 700, 420, 18};
    xf::card_draw_test_switches().fail_create_image = true;
    striped();
    const Pixels before = grab();
    EXPECT_FALSE(draw(big));
    EXPECT_EQ(mismatch(grab(), before), "");
    xf::card_draw_test_switches().fail_create_image = false;

    xf::card_draw_test_switches().fail_get_image = true;
    bool fast = false, whole = false;
    const Pixels want = drawn(big, Paper::stripes, true, &whole);
    const Pixels got = drawn(big, Paper::stripes, false, &fast);
    EXPECT_TRUE(fast);
    EXPECT_TRUE(whole);
    EXPECT_EQ(mismatch(got, want), "");
}

// A remembered drawable is drawn on as any other, a remembered bitmap is
// still refused, and forgetting a display forgets its drawables only.
TEST_F(CardFastPathTest, RememberedDrawables) {
    const Card c{200, 150, 600, 400, 16};
    const Pixels asked = drawn(c, Paper::noise, false);
    ASSERT_TRUE(xf::remember_drawable(display, canvas));
    EXPECT_EQ(xf::remembered_drawables(), 1u);
    EXPECT_EQ(mismatch(drawn(c, Paper::noise, false), asked), "");

    const Pixmap bitmap = XCreatePixmap(display, canvas, 64, 64, 1);
    ASSERT_NE(bitmap, 0u);
    ASSERT_TRUE(xf::remember_drawable(display, bitmap));
    EXPECT_EQ(xf::remembered_drawables(), 2u);
    EXPECT_FALSE(
        xf::draw_card(display, bitmap, gc, 10, 10, 50, 40, 6, kTop, kBottom, kEdge, 1.0, nullptr));
    xf::forget_drawable(display, bitmap);
    XFreePixmap(display, bitmap);
    EXPECT_EQ(xf::remembered_drawables(), 1u);

    // The emulation has one display, which every XOpenDisplay returns.
    Display* other = open_display();
    ASSERT_NE(other, nullptr);
    if (other != display) {
        const int s = PVXDefaultScreen(other);
        const Pixmap theirs = XCreatePixmap(other, PVXRootWindow(other, s), 8, 8,
                                            unsigned(PVXDefaultDepth(other, s)));
        ASSERT_TRUE(xf::remember_drawable(other, theirs));
        EXPECT_EQ(xf::remembered_drawables(), 2u);
        XFreePixmap(other, theirs);
        xf::close_display(other);
        EXPECT_EQ(xf::remembered_drawables(), 1u) << "only this display's drawable is left";
    }
    xf::forget_drawables(display);
    EXPECT_EQ(xf::remembered_drawables(), 0u);
}

} // namespace

// The drawing helpers in the plain look, pixels read back, and the geometry
// helpers in both looks (the rounded one switched on through set_design).
#include "widget_fixture.h"

#include "support/test_env.h"
#include "toolkit/xf/draw.h"

namespace {

constexpr uint32_t kInk = 0xff8000; // the GC's foreground before a helper runs
// The colours of DrawHelpersTest::style.
constexpr uint32_t kBg = 0x0ac81e, kBorder = 0xc800c8, kFg = 0xfafa00;

class DrawHelpersTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        XSetForeground(display, gc, pixel(kInk));
        XGCValues v;
        v.line_width = 0;
        XChangeGC(display, gc, GCLineWidth, &v);
    }
    // A style of the given radius and border width in known colours.
    SStyle style(int radius, int border_width = 1) {
        SStyle s = manager->resolve("default");
        s.bg = {10, 200, 30};
        s.bg_pixel = pixel(0x0ac81e);
        s.border = {200, 0, 200};
        s.border_pixel = pixel(0xc800c8);
        s.fg = {250, 250, 0};
        s.fg_pixel = pixel(0xfafa00);
        s.radius = radius;
        s.border_width = border_width;
        return s;
    }
};

// Switches the rounded look on for the scope.
class RoundedScope {
  public:
    RoundedScope() {
        xf::Design d;
        d.rounded = true;
        xf::set_design(d);
    }
    ~RoundedScope() { xf::set_design(xf::Design()); }
};

TEST(GeometryTest, RadiusFor) {
    struct Case {
        int w, h, base, radius;
    } cases[] = {
        {299, 89, 100, 20},   // small: base clamped to 40, times 0.5
        {300, 20, 10, 10},    // large: 16 * 1.1 = 17.6 -> 18, limited by h / 2
        {300, 100, 16, 18},   // large
        {299, 90, 16, 18},    // h = 90 is not small
        {100, 40, 0, 8},      // base clamped up to 16, times 0.5
        {10, 10, 16, 5},      // half the shorter side
        {11, 7, 16, 3},       // 7 / 2 truncates
        {1000, 1000, 50, 44}, // 40 * 1.1
        {0, 50, 16, 0},       // not positive: 0
        {-4, 50, 16, 0},      {1, 1, 16, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xf::radius_for(c.w, c.h, c.base), c.radius)
            << c.w << "x" << c.h << " base " << c.base;
    RoundedScope rounded; // radius_for does not look at the look
    EXPECT_EQ(xf::radius_for(299, 89, 100), 20);
}

TEST(GeometryTest, RoundedContains) {
    struct Case {
        int px, py, r;
        bool plain, rounded;
    } cases[] = {
        // rectangle (10, 20)-(110, 60): 100 x 40
        {10, 20, 0, true, true},    // corner, no radius
        {110, 60, 0, true, true},   // x2 and y2 are inside
        {111, 40, 0, false, false}, // right of x2
        {50, 19, 0, false, false},  // above y1
        {10, 20, 8, true, false},   // the corner is cut off in the rounded look
        {12, 22, 8, true, false},   // (12-18)^2 + (22-28)^2 = 72 > 64
        {13, 23, 8, true, true},    // 25 + 25 <= 64
        {110, 60, 8, true, false},  // bottom-right corner
        {60, 20, 8, true, true},    // the straight top edge
        {10, 20, 500, true, false}, // r reduced to 20, half the short side
        {30, 21, 500, true, true},  // (30-30)^2 + (21-40)^2 = 361 <= 400
        {11, 21, 500, true, false}, // 19^2 + 19^2 > 400
        {30, 19, 500, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xf::rounded_contains(c.px, c.py, 10, 20, 110, 60, c.r), c.plain)
            << "plain (" << c.px << "," << c.py << ") r " << c.r;
    }
    RoundedScope rounded;
    for (const Case& c : cases)
        EXPECT_EQ(xf::rounded_contains(c.px, c.py, 10, 20, 110, 60, c.r), c.rounded)
            << "rounded (" << c.px << "," << c.py << ") r " << c.r;
    for (const char* off : {"0", "off"}) { // the variable switches the card path off
        test_setenv("PAVLUNE_ROUNDED", off);
        EXPECT_FALSE(xf::card_path_enabled());
        EXPECT_TRUE(xf::rounded_contains(10, 20, 10, 20, 110, 60, 8)) << off;
    }
    test_setenv("PAVLUNE_ROUNDED", "OFF"); // exact values only
    EXPECT_TRUE(xf::card_path_enabled());
    test_unsetenv("PAVLUNE_ROUNDED");
    EXPECT_TRUE(xf::card_path_enabled());
    // Far coordinates do not overflow the squared distances.
    EXPECT_FALSE(xf::rounded_contains(-2000000000, -2000000000, -2000000000, -2000000000,
                                      2000000000, 2000000000, 1000000000));
}

TEST(GeometryTest, BuiltInRecordIsPlain) {
    EXPECT_FALSE(xf::design_ref().rounded);
    EXPECT_FALSE(xf::card_path_enabled());
    test_setenv("PAVLUNE_ROUNDED", "1"); // can only switch the card path off
    EXPECT_FALSE(xf::card_path_enabled());
    test_unsetenv("PAVLUNE_ROUNDED");
}

TEST_F(DrawHelpersTest, ShellIsAPlainFillInTheCurrentForeground) {
    for (bool rounded_record : {false, true}) {
        clear(kPaper);
        xf::Design d;
        d.rounded = rounded_record; // switched off again by PAVLUNE_ROUNDED
        xf::set_design(d);
        if (rounded_record) test_setenv("PAVLUNE_ROUNDED", "off");
        xf::shell_rounded_flag() = true;
        EXPECT_FALSE(xf::draw_shell(display, canvas, gc, style(6), {255, 255, 255}, true, 1.0, 20,
                                    30, 120, 70, true));
        test_unsetenv("PAVLUNE_ROUNDED");
        xf::set_design(xf::Design());
        EXPECT_FALSE(xf::shell_rounded_flag());
        const Pixels p = grab(0, 0, 200, 100);
        EXPECT_EQ(p.differing(kPaper), (Box{20, 30, 119, 69}))
            << "rounded record " << rounded_record;
        EXPECT_EQ(p.count(kInk, 20, 30, 100, 40), 4000);
    }
}

TEST_F(DrawHelpersTest, SmallRadiusFillsAPlainRectangleInTheCurrentForeground) {
    xf::fill_rounded_rect(display, canvas, gc, style(5), 10, 10, 20, 40); // 2r = 10 is not < 10
    const Pixels p = grab(0, 0, 60, 60);
    EXPECT_EQ(p.differing(kPaper), (Box{10, 10, 19, 39}));
    EXPECT_EQ(p.count(kInk, 10, 10, 10, 30), 300);
    const xf::RoundedFillRect& last = xf::rounded_fill_rect();
    EXPECT_FALSE(last.used_card);
    EXPECT_EQ((std::vector<int>{last.x1, last.y1, last.x2, last.y2}),
              (std::vector<int>{10, 10, 20, 40}));
}

// Radius 6 on 100 x 40: two rectangles and four quarter discs in the
// style's bg; the very corners stay empty, every edge is filled.
TEST_F(DrawHelpersTest, RoundedFillInTheStyleBackground) {
    const int x1 = 50, y1 = 20, x2 = 150, y2 = 60;
    xf::fill_rounded_rect(display, canvas, gc, style(6), x1, y1, x2, y2);
    const Pixels p = grab(0, 0, 200, 100);
    // X fills an arc inside its box; the emulation's GDI pie includes the
    // box's far edges, one pixel more at the right and bottom corners.
    const Box filled = p.differing(kPaper);
    EXPECT_EQ(filled.left, x1);
    EXPECT_EQ(filled.top, y1);
    EXPECT_TRUE(filled.right == x2 - 1 || filled.right == x2) << filled;
    EXPECT_TRUE(filled.bottom == y2 - 1 || filled.bottom == y2) << filled;
    EXPECT_EQ(p.count(kBg, 0, 0, 200, 100), filled.count) << "the foreground is the style's bg";
    for (auto [x, y] :
         {std::pair{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1 + 1, y1 + 1}})
        EXPECT_EQ(p.at(x, y), kPaper) << "corner pixel " << x << "," << y;
    for (auto [x, y] : {std::pair{x1 + 6, y1},
                        {x2 - 7, y1},
                        {x1, y1 + 6},
                        {x2 - 1, y2 - 7},
                        {x1 + 50, y2 - 1},
                        {x1 + 50, y1 + 20},
                        {x1 + 3, y1 + 3}})
        EXPECT_EQ(p.at(x, y), kBg) << "edge or inside pixel " << x << "," << y;
    // Every corner is cut by its quarter disc, a few pixels: X servers (and
    // GDI) place the pixels of small arcs a little differently at each
    // corner, so the count is a range.
    for (auto [x, y] : {std::pair{x1, y1}, {x2 - 6, y1}, {x2 - 6, y2 - 6}, {x1, y2 - 6}}) {
        const int cut = p.count(kPaper, x, y, 6, 6);
        EXPECT_GE(cut, 2) << "corner box at " << x << "," << y;
        EXPECT_LE(cut, 16) << "corner box at " << x << "," << y << "\n"
                           << p.picture(x, y, 6, 6, kBg, kPaper);
    }
}

TEST_F(DrawHelpersTest, SquareOutlineCoversBothEdges) {
    xf::draw_rounded_outline(display, canvas, gc, style(0), 10, 10, 30, 20);
    const Pixels p = grab(0, 0, 60, 60);
    EXPECT_EQ(p.differing(kPaper), (Box{10, 10, 30, 20})); // XDrawRectangle: x2 and y2 included
    EXPECT_EQ(p.at(10, 15), kBorder);
    EXPECT_EQ(p.at(30, 15), kBorder);
    EXPECT_EQ(p.at(20, 15), kPaper);
}

TEST_F(DrawHelpersTest, RoundedOutlineSegmentsAndArcs) {
    const int x1 = 20, y1 = 20, x2 = 120, y2 = 60, r = 6;
    xf::draw_rounded_outline(display, canvas, gc, style(r), x1, y1, x2, y2);
    const Pixels p = grab(0, 0, 200, 100);
    EXPECT_EQ(p.differing(kPaper), (Box{x1, y1, x2, y2}));
    for (int x = x1 + r; x <= x2 - r; ++x) {
        EXPECT_EQ(p.at(x, y1), kBorder) << x;
        EXPECT_EQ(p.at(x, y2), kBorder) << x;
    }
    for (int y = y1 + r; y <= y2 - r; ++y) {
        EXPECT_EQ(p.at(x1, y), kBorder) << y;
        EXPECT_EQ(p.at(x2, y), kBorder) << y;
    }
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1 + 1, y1 + 1}})
        EXPECT_EQ(p.at(x, y), kPaper) << "corner " << x << "," << y;
    // Each arc leaves ink in its corner box, off the straight edges.
    EXPECT_GT(p.count(kBorder, x1 + 1, y1 + 1, r - 1, r - 1), 0);
    EXPECT_GT(p.count(kBorder, x2 - r + 1, y2 - r + 1, r - 1, r - 1), 0);
}

// The outline leaves its colour and line width on the GC: a line drawn
// next with the same GC is three pixels thick in the border colour.
TEST_F(DrawHelpersTest, OutlineWidthStaysOnTheGC) {
    xf::draw_rounded_outline(display, canvas, gc, style(0, 3), 10, 10, 40, 40);
    XDrawLine(display, canvas, gc, 10, 80, 60, 80);
    const Pixels p = grab(0, 60, 100, 40);
    EXPECT_EQ(p.differing(kPaper, 30, 60, 1, 40), (Box{30, 79, 30, 81}));
    EXPECT_EQ(p.count(kBorder, 30, 60, 1, 40), 3);
}

// After a card fill of the same rectangle the outline is the card's own,
// unless the border is wider than the card's one-pixel edge; the record is
// consumed either way.
TEST_F(DrawHelpersTest, OutlineAfterACardFill) {
    struct Case {
        bool used_card;
        int x2, border_width;
        bool drawn;
    } cases[] = {
        {true, 60, 1, false},
        {true, 60, 2, true},
        {true, 61, 1, true},
        {false, 60, 1, true},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        xf::rounded_fill_rect() = {c.used_card, 10, 10, 60, 40};
        xf::draw_rounded_outline(display, canvas, gc, style(0, c.border_width), 10, 10, c.x2, 40);
        EXPECT_FALSE(xf::rounded_fill_rect().used_card);
        EXPECT_EQ(grab(0, 0, 80, 60).differing(kPaper).count > 0, c.drawn)
            << c.used_card << " " << c.x2 << " " << c.border_width;
    }
}

TEST_F(DrawHelpersTest, PolishedIsFillThenOutline) {
    for (int r : {0, 6}) {
        const auto reset_gc = [&] {
            XSetForeground(display, gc, pixel(kInk));
            XGCValues v;
            v.line_width = 0;
            XChangeGC(display, gc, GCLineWidth, &v);
        };
        clear(kPaper);
        reset_gc();
        xf::draw_polished(display, canvas, gc, style(r, 2), 10, 10, 110, 50);
        const Pixels polished = grab(0, 0, 130, 70);
        clear(kPaper);
        reset_gc();
        xf::fill_rounded_rect(display, canvas, gc, style(r, 2), 10, 10, 110, 50);
        xf::draw_rounded_outline(display, canvas, gc, style(r, 2), 10, 10, 110, 50);
        EXPECT_EQ(grab(0, 0, 130, 70).rgb, polished.rgb) << "radius " << r;
        EXPECT_GT(polished.count(kBorder, 0, 0, 130, 70), 0);
    }
}

// A rectangle of zero or negative width or height draws nothing: X would
// read a negative size as a huge unsigned one.
TEST_F(DrawHelpersTest, EmptyRectanglesDrawNothing) {
    struct Rect {
        int x1, y1, x2, y2;
    } rects[] = {{10, 10, 10, 40}, {10, 10, 40, 10}, {40, 10, 10, 40}, {10, 40, 40, 10}};
    for (const Rect& r : rects) {
        for (int radius : {0, 6}) {
            const SStyle s = style(radius);
            EXPECT_FALSE(xf::draw_shell(display, canvas, gc, s, {}, false, 0, r.x1, r.y1, r.x2,
                                        r.y2, false));
            xf::fill_rounded_rect(display, canvas, gc, s, r.x1, r.y1, r.x2, r.y2);
            xf::draw_rounded_outline(display, canvas, gc, s, r.x1, r.y1, r.x2, r.y2);
            xf::draw_polished(display, canvas, gc, s, r.x1, r.y1, r.x2, r.y2);
        }
    }
    EXPECT_EQ(grab(0, 0, 100, 100).differing(kPaper).count, 0);
}

// Coordinates far outside the 16-bit range are pinned, not wrapped: a
// rectangle reaching far to the right still covers the canvas from its left
// edge, one far to the left ends where it should.
TEST_F(DrawHelpersTest, FarCoordinatesArePinned) {
    xf::draw_shell(display, canvas, gc, style(0), {}, false, 0, 100, 10, 70000, 20, false);
    xf::draw_shell(display, canvas, gc, style(0), {}, false, 0, -70000, 30, 50, 40, false);
    const Pixels p = grab(0, 0, kWidth, 50);
    EXPECT_EQ(p.count(kInk, 0, 10, kWidth, 10), (kWidth - 100) * 10);
    EXPECT_EQ(p.count(kInk, 0, 30, kWidth, 10), 50 * 10);
}

TEST_F(DrawHelpersTest, TextSitsOnItsBaseline) {
    const SStyle s = style(0);
    ASSERT_NE(s.font, nullptr);
    xf::draw_text_at(display, canvas, gc, s, 20, 40, "HH");
    const Pixels p = grab(0, 0, 100, 80);
    const Box ink = p.differing(kPaper);
    ASSERT_GT(ink.count, 0);
    // Fully covered pixels are the style's fg (GDI smooths the glyph edges).
    EXPECT_GT(p.count(kFg, 0, 0, 100, 80), ink.count / 3) << "text is in the style's fg";
    EXPECT_EQ(ink.bottom, 39) << "H has no descender: its last row is just above the baseline";
    EXPECT_GE(ink.top, 40 - s.font->ascent);
    EXPECT_GE(ink.left, 20);
    EXPECT_LT(ink.right, 20 + XTextWidth(s.font, "HH", 2));
}

TEST_F(DrawHelpersTest, NoTextWithoutAFontOrText) {
    SStyle no_font = style(0);
    no_font.font = nullptr;
    xf::draw_text_at(display, canvas, gc, no_font, 20, 40, "HH");
    xf::draw_text_at(display, canvas, gc, style(0), 20, 40, "");
    EXPECT_EQ(grab(0, 0, 100, 80).differing(kPaper).count, 0);
}

} // namespace

// The toolbar: button geometry without a font (8 pixels a character), press,
// release and hover, and its drawing read back: highlights, icon squares and
// the overflow arrow.
#include "widget_fixture.h"

#include "toolkit/widgets/toolbar.h"
#include "toolkit/xf/card_draw.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Builds toolbars at one fixed place on the canvas and checks them in two ways. The geometry and
// mouse tests use a manager without a font, so widths follow from the number of characters, and
// they feed coordinates straight to the handlers and compare the return values and state. The
// drawing tests use the real manager, draw onto the shared canvas, grab it back and compare single
// pixels or counts of a colour. Both rest on the same layout: buttons start 3 pixels inside the
// bar, and a button that does not fit is neither hit nor drawn. Positions below are written
// relative to these constants, in canvas coordinates.
constexpr int kX = 20, kY = 100, kH = 36;

// Adds to the widget fixture a way to build a bar at (kX, kY) and a record of the buttons it
// activates. Nothing is drawn here, so the tests in this class depend on geometry and state alone.
class ToolbarTest : public WidgetTest {
  protected:
    // The manager decides how labels are measured: `bare` gives 8 pixels a character, `manager`
    // the application's font. Tests that name exact label widths therefore pass `bare`.
    GtkToolbar bar(SStyle_Manager* m, int w, int h = kH) {
        return GtkToolbar(display, screen, canvas, gc, m, kX, kY, w, h);
    }
    // Indices passed to on_activate, in order. The callback appends to it, so a test that runs
    // several cases must clear it before each one.
    std::vector<int> calls;
};

// The bar takes its colours when it is constructed, so the two themes need two bars, and the
// second must be built after the ThemeScope begins. The inner block ends the first bar's life
// before the theme changes.
TEST_F(ToolbarTest, BuiltInContentAndColours) {
    {
        GtkToolbar t = bar(bare.get(), 1200);
        EXPECT_EQ(t.class_name, "GtkToolbar");
        EXPECT_EQ(t.text, "Toolbar");
        EXPECT_EQ(t.items, (std::vector<std::string>{"New", "Open", "Save", "Cut", "Copy", "Paste",
                                                     "Undo", "Redo", "Print", "Help"}));
        EXPECT_EQ(t.pressed, -1);
        EXPECT_EQ(t.hover, -1);
        EXPECT_TRUE(t.show_labels);
        // Zero asks for automatic sizes: the width then comes from the label and the height from
        // the bar.
        EXPECT_EQ(t.button_width, 0);
        EXPECT_EQ(t.button_height, 0);
        EXPECT_EQ(t.highlight, (Srgb{205, 218, 238}));
        EXPECT_EQ(t.accent, (Srgb{120, 160, 210}));
    }
    // Stays in force to the end of the test, so the bar built below sees these colours.
    ThemeScope nord("nord");
    GtkToolbar t = bar(bare.get(), 1200);
    EXPECT_EQ(t.highlight, (Srgb{0x43, 0x4c, 0x5e}));
    EXPECT_EQ(t.accent, (Srgb{0x88, 0xc0, 0xd0}));
}

TEST_F(ToolbarTest, BuiltInWidthsAt1200) {
    GtkToolbar t = bar(bare.get(), 1200);
    // A labelled button is 34 pixels plus 8 for each character: "New" is 34 + 24 = 58, "Open" 34 +
    // 32 = 66, "Paste" 34 + 40 = 74.
    const int widths[] = {58, 66, 66, 58, 66, 74, 66, 66, 74, 66};
    // The running sum restates the layout rule: the first button starts 3 pixels inside the bar
    // and the others follow without a gap.
    int left = kX + 3;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(t.item_width(i), widths[i]) << i;
        EXPECT_EQ(t.item_left(i), left) << i;
        left += widths[i];
    }
    EXPECT_EQ(left, kX + 3 + 660);
    // An index outside the items has width 0 on either side, so callers may pass -1 for "no
    // button".
    EXPECT_EQ(t.item_width(10), 0);
    EXPECT_EQ(t.item_width(-1), 0);
    // The left edge is the sum of the widths before it, and missing buttons count as 0, so index
    // 12 gives the same 683 as index 10 would.
    EXPECT_EQ(t.item_left(12), left) << "past the last button adds nothing";
    EXPECT_EQ(t.fitting_count(), 10);
}

TEST_F(ToolbarTest, FittingCount) {
    // Buttons may use the bar's width less 26 pixels. At 150 that leaves 124, which is exactly 58
    // + 66, so two fit; at 149 the second is one pixel too wide. At least one button counts as
    // fitting however narrow the bar, unless there are no items.
    struct Case {
        const char* what;
        int width;
        bool labels;
        int button_width;
        size_t items;
        int fitting;
    } cases[] = {
        {"all ten", 1200, true, 0, 10, 10},
        {"two in 200: 124 fits in 174, 190 does not", 200, true, 0, 10, 2},
        {"exactly two: 124 in 150", 150, true, 0, 10, 2},
        {"one pixel short of two", 149, true, 0, 10, 1},
        {"narrower than the first button", 30, true, 0, 10, 1},
        {"no width at all", 0, true, 0, 10, 1},
        {"no items", 1200, true, 0, 0, 0},
        {"no labels: 34 each, all ten", 1200, false, 0, 10, 10},
        {"no labels: five in 196", 196, false, 0, 10, 5},
        {"no labels: four in 195", 195, false, 0, 10, 4},
        {"fixed width 100: three in 326", 326, true, 100, 10, 3},
        {"huge fixed width: one", 1200, true, 2147483647, 10, 1},
    };
    for (const Case& c : cases) {
        GtkToolbar t = bar(bare.get(), c.width);
        t.show_labels = c.labels;
        // With 2147483647 here, adding a second button's width would overflow an int, so the count
        // has to stop at one without forming that sum.
        t.button_width = c.button_width;
        // Ten leaves the built-in labels as they are and zero empties the list, so the filler text
        // is not used by these cases.
        t.items.resize(c.items, "Item");
        EXPECT_EQ(t.fitting_count(), c.fitting) << c.what;
    }
}

TEST_F(ToolbarTest, ZoneAt) {
    GtkToolbar t = bar(bare.get(), 200); // two fit: 23..80 and 81..146
    // The table holds both sides of each boundary: 80 is the last pixel of button 0, 81 the first
    // of button 1, 146 its last and 147 hits nothing. The two extreme ints check that the
    // arithmetic on the position does not wrap round into a button.
    struct Case {
        int px, zone;
    } cases[] = {{kX + 2, -1},          {kX + 3, 0},     {kX + 60, 0},   {kX + 61, 1},
                 {kX + 126, 1},         {kX + 127, -1},  {kX + 150, -1}, {kX - 5, -1},
                 {-2147483647 - 1, -1}, {2147483647, -1}};
    for (const Case& c : cases) EXPECT_EQ(t.zone_at(c.px), c.zone) << "px " << c.px;
    EXPECT_EQ(t.zone_at(kX + 130), -1) << "button 2 does not fit, so it is not hit";
}

TEST_F(ToolbarTest, ContainsAndButtonBox) {
    GtkToolbar t = bar(bare.get(), 400);
    EXPECT_TRUE(t.contains(kX, kY));
    EXPECT_TRUE(t.contains(kX + 400, kY + kH)) << "edges included";
    EXPECT_FALSE(t.contains(kX - 1, kY + 5));
    EXPECT_FALSE(t.contains(kX + 5, kY + kH + 1));
    // By default the box is the bar's height less 3 pixels above and below.
    EXPECT_EQ(t.box_top(), kY + 3);
    EXPECT_EQ(t.box_height(), kH - 6);
    t.button_height = 20;
    // A fixed height is centred in the bar: (36 - 20) / 2 = 8 pixels down.
    EXPECT_EQ(t.box_top(), kY + 8);
    EXPECT_EQ(t.box_height(), 20);
    // Hiding the bar is enough to make a point inside its rectangle count as outside.
    t.visible = false;
    EXPECT_FALSE(t.contains(kX + 5, kY + 5));
}

TEST_F(ToolbarTest, PressAndRelease) {
    // One press followed by one release, on a bar where button 0 covers kX + 3 to kX + 60 and
    // button 1 kX + 61 to kX + 126. A click counts when both land on the same button. A release
    // elsewhere is still taken if a button was held, but calls nothing.
    struct Case {
        const char* what;
        bool enabled, visible;
        int press_x, press_y, press_button;
        bool press_taken;
        // The value of `pressed` between the two events; -1 when the press hit no button, even if
        // the bar itself took it.
        int held;
        int release_x, release_y, release_button;
        bool release_taken;
        std::vector<int> calls;
    } cases[] = {
        {"a click on button 1",
         true,
         true,
         kX + 70,
         kY + 5,
         1,
         true,
         1,
         kX + 80,
         kY + 30,
         1,
         true,
         {1}},
        {"released on another button",
         true,
         true,
         kX + 70,
         kY + 5,
         1,
         true,
         1,
         kX + 20,
         kY + 5,
         1,
         true,
         {}},
        {"released off the bar",
         true,
         true,
         kX + 70,
         kY + 5,
         1,
         true,
         1,
         kX + 70,
         kY + kH + 1,
         1,
         true,
         {}},
        {"released on the bar's edge",
         true,
         true,
         kX + 3,
         kY,
         1,
         true,
         0,
         kX + 3,
         kY + kH,
         1,
         true,
         {0}},
        {"pressed between buttons",
         true,
         true,
         kX + 1,
         kY + 5,
         1,
         true,
         -1,
         kX + 1,
         kY + 5,
         1,
         false,
         {}},
        {"pressed beside the fitting buttons",
         true,
         true,
         kX + 180,
         kY + 5,
         1,
         true,
         -1,
         kX + 180,
         kY + 5,
         1,
         false,
         {}},
        {"button 3", true, true, kX + 70, kY + 5, 3, false, -1, kX + 70, kY + 5, 3, false, {}},
        {"released with button 3",
         true,
         true,
         kX + 70,
         kY + 5,
         1,
         true,
         1,
         kX + 70,
         kY + 5,
         3,
         false,
         {}},
        {"disabled", false, true, kX + 70, kY + 5, 1, false, -1, kX + 70, kY + 5, 1, false, {}},
        {"hidden", true, false, kX + 70, kY + 5, 1, false, -1, kX + 70, kY + 5, 1, false, {}},
        {"outside", true, true, kX + 70, kY - 1, 1, false, -1, kX + 70, kY + 5, 1, false, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // A new bar for each case, since focus and the held button would otherwise carry over from
        // the one before.
        GtkToolbar t = bar(bare.get(), 200);
        t.enabled = c.enabled;
        t.visible = c.visible;
        t.on_activate = [this](int i) { calls.push_back(i); };
        EXPECT_EQ(t.on_button_press(c.press_x, c.press_y, c.press_button), c.press_taken) << c.what;
        // A press that is taken also gives the bar the focus, including one that lands between
        // buttons.
        EXPECT_EQ(t.focused, c.press_taken) << c.what;
        EXPECT_EQ(t.pressed, c.held) << c.what;
        EXPECT_EQ(t.on_button_release(c.release_x, c.release_y, c.release_button), c.release_taken)
            << c.what;
        // Releasing button 1 ends the hold wherever the pointer is. Releasing another button
        // leaves it alone, so the case with button 3 still holds button 1 here.
        EXPECT_EQ(t.pressed, c.release_button == 1 ? -1 : c.held) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

// on_activate is left unset: a complete click must still be taken and end the hold, without
// calling an empty std::function, which would throw.
TEST_F(ToolbarTest, ClickWithoutACallback) {
    GtkToolbar t = bar(bare.get(), 200);
    ASSERT_TRUE(t.on_button_press(kX + 10, kY + 5, 1));
    EXPECT_TRUE(t.on_button_release(kX + 10, kY + 5, 1));
    EXPECT_EQ(t.pressed, -1);
}

TEST_F(ToolbarTest, Hover) {
    // The steps run in order on one bar, and `changed` compares with the hover the step before
    // left behind, so moving or inserting a step changes what the following ones expect.
    struct Step {
        const char* what;
        int px, py;
        bool changed;
        int hover;
    } steps[] = {
        {"onto button 0", kX + 10, kY + 5, true, 0},
        {"along it", kX + 40, kY + 30, false, 0},
        {"onto button 1", kX + 61, kY + kH, true, 1},
        {"beside the fitting buttons", kX + 150, kY + 5, true, -1},
        {"back onto 1", kX + 100, kY + 5, true, 1},
        {"off the bar", kX + 100, kY + kH + 1, true, -1},
        {"still off", kX + 10, kY - 1, false, -1},
    };
    GtkToolbar t = bar(bare.get(), 200);
    for (const Step& s : steps) {
        EXPECT_EQ(t.on_motion(s.px, s.py), s.changed) << s.what;
        EXPECT_EQ(t.hover, s.hover) << s.what;
    }
    // Set by hand, as if the bar had been hidden under the pointer: the next motion must clear the
    // stale hover and report that as a change.
    t.hover = 1;
    t.visible = false;
    EXPECT_TRUE(t.on_motion(kX + 100, kY + 5)) << "a hidden bar is never hovered";
    EXPECT_EQ(t.hover, -1);
}

// ---- Drawing, in the application's font and the fallback colours ----

class ToolbarDrawTest : public ToolbarTest {
  protected:
    void SetUp() override {
        ToolbarTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with a fixture that may be half built.
        if (HasFatalFailure()) return;
        style = manager->resolve("");
        ASSERT_NE(style.font, nullptr);
    }
    // Fixed 80-pixel buttons, so that the geometry does not depend on the font.
    GtkToolbar fixed(int w, int h = kH) {
        GtkToolbar t = bar(manager.get(), w, h);
        t.button_width = 80;
        return t;
    }
    // The default style the bar is drawn with, kept so that the tests can compare pixels with its
    // text, face and border colours.
    SStyle style;
};

// The fill of pressed and hovered buttons in the fallback colours: the
// highlight (205, 218, 238) hardly shows on the face (225, 225, 225), so it
// is mixed 15 % towards the text (20, 20, 20).
constexpr uint32_t kLit = 0xb1bccd;

TEST_F(ToolbarDrawTest, OverflowArrow) {
    GtkToolbar t = fixed(200); // 80 + 80 fit in 174
    ASSERT_EQ(t.fitting_count(), 2);
    t.draw();
    const Pixels p = grab(0, kY, kX + 220, kH + 1);
    const uint32_t fg = rgb_of(style.fg);
    // The bar's right edge is at 220 and its middle row at 118; the arrow is placed from these
    // two, not from the last button.
    const int x2 = kX + 200, mid = kY + kH / 2;
    // Columns x2 - 14 to x2 - 10 hold 11, 9, 7, 5 and 3 pixels about mid.
    for (int k = 0; k < 5; ++k) {
        // The arrow narrows by one pixel above and below per column: at k = 0, half is 5 and the
        // column has 11 pixels, at k = 4 half is 1 and it has 3.
        const int x = x2 - 14 + k, half = 5 - k;
        // Both directions are checked: pixels within `half` of the middle have the text colour,
        // and the others in the column must not.
        for (int y = kY + 1; y < kY + kH; ++y)
            EXPECT_EQ(p.at(x, y) == fg, std::abs(y - mid) <= half)
                << "column x2 - " << 14 - k << ", y1 + " << y - kY << "\n"
                << p.picture(x2 - 16, kY, 9, kH, fg, rgb_of(style.bg));
    }
    EXPECT_EQ(p.count(fg, x2 - 9, kY + 1, 8, kH - 1), 0) << "nothing right of the tip";
    EXPECT_EQ(p.count(fg, x2 - 20, kY + 1, 6, kH - 1), 0) << "nothing left of the tallest line";
}

TEST_F(ToolbarDrawTest, NoArrowWhenAllFit) {
    GtkToolbar t = bar(manager.get(), 1100);
    // Without labels the ten buttons need 340 pixels of the 1074 available, and the text colour
    // has no other use on the bar than an arrow, so a plain count can prove there is none.
    t.show_labels = false;
    ASSERT_EQ(t.fitting_count(), 10);
    t.draw();
    const Pixels p = grab(0, kY, kX + 1101, kH + 1);
    const uint32_t fg = rgb_of(style.fg);
    EXPECT_EQ(p.count(fg, kX + 1100 - 20, kY, 15, kH), 0) << "no arrow";
    EXPECT_EQ(p.count(fg, kX, kY, 1100, kH), 0) << "no labels either";
    // Ten icon squares, 34 pixels apart, in the accent.
    const uint32_t accent = rgb_of(t.accent);
    // 11 pixels into a button and 18 below the bar's top is inside its icon, since the box starts
    // 3 down and is 30 high.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.at(kX + 3 + 34 * i + 11, kY + 18), accent) << i;
    EXPECT_EQ(p.count(accent, kX + 3 + 340, kY, 750, kH), 0);
}

TEST_F(ToolbarDrawTest, LabelsBesideTheIcons) {
    GtkToolbar t = bar(manager.get(), 1100);
    ASSERT_EQ(t.fitting_count(), 10);
    t.draw();
    const Pixels p = grab(0, kY, kX + 1101, kH + 1);
    const uint32_t fg = rgb_of(style.fg);
    for (int i = 0; i < 10; ++i) {
        const int c = t.item_left(i);
        // The icon ends before column 22 and the label starts no earlier, so splitting the button
        // there tells the two apart by the text colour.
        EXPECT_GT(p.count(fg, c + 22, kY, t.item_width(i) - 22, kH), 0) << t.items[i];
        EXPECT_EQ(p.count(fg, c, kY, 22, kH), 0) << t.items[i] << ": the icon's column";
    }
}

TEST_F(ToolbarDrawTest, IconSquare) {
    GtkToolbar t = fixed(400);
    t.draw();
    const Pixels p = grab(0, kY, kX + 401, kH + 1);
    const uint32_t accent = rgb_of(t.accent);
    // Button 1's icon: (c + 5, mid - 6) to (c + 17, mid + 6), mid = by + bh / 2.
    const int c = kX + 3 + 80, mid = kY + 3 + (kH - 6) / 2;
    EXPECT_EQ(p.at(c + 11, mid), accent);
    EXPECT_EQ(p.at(c + 11, mid - 6), accent);
    EXPECT_EQ(p.at(c + 11, mid + 5), accent);
    EXPECT_EQ(p.at(c + 5, mid), accent);
    EXPECT_EQ(p.at(c + 16, mid), accent);
    EXPECT_NE(p.at(c + 11, mid + 6), accent);
    EXPECT_NE(p.at(c + 4, mid), accent);
    EXPECT_NE(p.at(c + 17, mid), accent);
    EXPECT_NE(p.at(c + 5, mid - 6), accent) << "rounded corner";
    // Rounding may cost up to 4 pixels at each of the four corners, 16 of the 144.
    EXPECT_EQ(p.differing(accent, c + 5, mid - 6, 12, 12).count <= 4 * 4, true);
}

// Pressed and hovered buttons: a highlight fill with an outline one pixel
// further right and down, as an outlined rectangle's is.
TEST_F(ToolbarDrawTest, PressedAndHoverHighlights) {
    // `lit` lists the buttons expected to be highlighted. The same index for both lights one
    // button, and indices that are negative or do not fit light none.
    struct Case {
        int pressed, hover;
        std::vector<int> lit;
    } cases[] = {
        {-1, -1, {}},   {1, -1, {1}}, {-1, 2, {2}},
        {0, 3, {0, 3}}, {2, 2, {2}},  {7, 9, {}}, // beyond the four fitting buttons
        {-5, -2, {}},
    };
    for (const Case& c : cases) {
        // The cases share the canvas, so what the last one drew must be wiped first.
        clear(kPaper);
        GtkToolbar t = fixed(360); // four fit in 334
        ASSERT_EQ(t.fitting_count(), 4);
        t.pressed = c.pressed;
        t.hover = c.hover;
        t.draw();
        const Pixels p = grab(0, kY, kX + 361, kH + 1);
        const uint32_t hl = kLit, border = rgb_of(style.border);
        const int by = kY + 3, bh = kH - 6;
        int lit_pixels = 0;
        for (int i = 0; i < 4; ++i) {
            const int left = kX + 3 + 80 * i;
            const bool lit = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
            // This and the next check sample the fill's first and last pixel, just inside the
            // outline at opposite corners.
            EXPECT_EQ(p.at(left + 2, by + 1), lit ? hl : rgb_of(style.bg)) << i;
            EXPECT_EQ(p.at(left + 78, by + bh - 1), lit ? hl : rgb_of(style.bg)) << i;
            if (lit) {
                // The outline runs from left + 1 to left + 79 and from by to by + bh, because an X
                // rectangle outline covers one pixel more than its width and height. Column `left`
                // itself keeps the bar's face, which separates neighbouring buttons.
                EXPECT_EQ(p.at(left + 1, by + 5), border) << i;
                EXPECT_EQ(p.at(left + 79, by + 5), border) << i;
                EXPECT_EQ(p.at(left + 40, by), border) << i;
                EXPECT_EQ(p.at(left + 40, by + bh), border) << i;
                EXPECT_EQ(p.at(left + 40, by + bh + 1), rgb_of(style.bg)) << i;
                EXPECT_EQ(p.at(left, by + 5), rgb_of(style.bg)) << i;
                lit_pixels += p.count(hl, left + 1, by, 78, bh);
            }
        }
        // The colour found inside the lit buttons must be all there is on the grab, so a highlight
        // drawn for a button that does not fit, or spilling over its outline, makes the totals
        // differ.
        EXPECT_EQ(p.count(hl, 0, kY, kX + 361, kH + 1), lit_pixels)
            << "pressed " << c.pressed << " hover " << c.hover;
    }
}

// The pressed and hovered fill shows on the bar in every theme: a theme's
// selection colour that differs from its surface by 1.3:1 and carries the
// labels at 4.5:1 is drawn exactly; any other is moved until it shows.
TEST_F(ToolbarDrawTest, TheHighlightShowsInEveryTheme) {
    int moved = 0;
    in_every_theme([&](const char* name, SStyle_Manager& styles) {
        const SStyle face = styles.resolve("");
        GtkToolbar t = bar(&styles, 400);
        // Four buttons of 80 fit in 374, so the hovered 1 and the pressed 3 are both drawn, with 2
        // between them as the plain one to compare with.
        t.button_width = 80;
        t.hover = 1;
        t.pressed = 3;
        clear(kPaper);
        t.draw();
        const Pixels p = grab(0, kY, kX + 401, kH + 1);
        // One pixel inside the outline's top left corner, where neither icon nor label reaches.
        const uint32_t fill = p.at(kX + 3 + 80 + 2, kY + 4);
        EXPECT_EQ(p.at(kX + 3 + 80 * 3 + 2, kY + 4), fill) << "pressed as hovered";
        EXPECT_EQ(p.at(kX + 3 + 80 * 2 + 2, kY + 4), rgb_of(face.bg)) << "the bar's face";
        moved += check_highlight(fill, t.highlight, face.bg, face.fg);
        // A null name means the fallback colours, where the result can be worked out: red goes
        // from 205 towards 20 by 15 %, 205 - 27.75, which is 177 or 0xb1.
        if (!name) {
            EXPECT_EQ(fill, 0xb1bccdu) << "15 % towards the text";
        }
    });
    // Makes sure that at least one theme needed its colour moved; otherwise that branch would go
    // untested while the loop still passed.
    EXPECT_GT(moved, 0);
}

// A highlight that comes out empty is not drawn: X would take its negative
// width as a huge unsigned one.
TEST_F(ToolbarDrawTest, EmptyHighlightIsNotDrawn) {
    // The fill is 2 pixels narrower than its button and as high as the bar less 6. The cases give
    // heights of -1 and 0 and widths of 0 and -1, so both the empty and the negative size are met.
    struct Case {
        const char* what;
        int height, button_width, button_height;
    } cases[] = {
        {"a bar too low for the box", 5, 80, 0},
        {"a bar exactly 6 high", 6, 80, 0},
        {"buttons 2 wide", kH, 2, 0},
        {"buttons 1 wide", kH, 1, 0},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        GtkToolbar t = bar(manager.get(), 300, c.height);
        t.button_width = c.button_width;
        t.button_height = c.button_height;
        // Both buttons fit in all of the cases, so the pressed and the hovered highlight are each
        // left out for their size and not for want of room.
        t.pressed = 0;
        t.hover = 1;
        t.draw();
        const Pixels p = grab();
        EXPECT_EQ(p.count(kLit, 0, 0, kWidth, kHeight), 0) << c.what;
        // A size taken as unsigned would paint far down the canvas. The 8 rows of allowance are
        // for the icon, which keeps its 12 pixels when the bar is lower than that.
        EXPECT_EQ(
            p.differing(kPaper, 0, kY + c.height + 8, kWidth, kHeight - kY - c.height - 8).count, 0)
            << c.what << ": nothing below the bar but the icon's reach";
    }
}

// In the rounded look the icon is a card made from its style copy's RGB
// colours: that copy carries the accent, so the card is the same colour as
// the plain square. Every icon drawn is a card put on the drawable, or the
// plain square would pass for one.
TEST_F(ToolbarDrawTest, IconCardUsesTheAccent) {
    xf::Design rounded;
    rounded.rounded = true;
    xf::set_design(rounded);
    GtkToolbar t = fixed(400);
    // The counters are shared and keep adding up, so they are cleared just before the one draw
    // they are to measure.
    xf::card_draw_counters() = {};
    t.draw();
    // Copied by value, so that nothing drawn later can alter the numbers checked below.
    const xf::CardDrawCounters drawn = xf::card_draw_counters();
    // The design is global. It goes back to the default before the first check, so that the tests
    // that follow draw plain again whatever this one finds.
    xf::set_design(xf::Design());
    // The bar and the four buttons that fit in 400 pixels at 80 each; the
    // icons after the first are the first's card again.
    EXPECT_EQ(drawn.accel_fallback_draws, 5u);
    // One miss for the bar's card and one for the first icon's.
    EXPECT_EQ(drawn.cache_misses, 2u);
    const Pixels p = grab(0, kY, kX + 401, kH + 1);
    const int c = kX + 3, mid = kY + 3 + (kH - 6) / 2;
    const uint32_t got = p.at(c + 11, mid);
    const Srgb want = t.accent;
    // Compared channel by channel with a margin of 12, as the card's pixels need not equal the
    // accent exactly the way the plain square's do.
    EXPECT_NEAR(int(got >> 16 & 0xff), want.r, 12) << std::hex << got;
    EXPECT_NEAR(int(got >> 8 & 0xff), want.g, 12) << std::hex << got;
    EXPECT_NEAR(int(got & 0xff), want.b, 12) << std::hex << got;
}

TEST_F(ToolbarDrawTest, HiddenOrEmptyBar) {
    GtkToolbar t = bar(manager.get(), 300);
    t.visible = false;
    t.draw();
    // A hidden bar leaves the whole canvas as paper, its own face included.
    EXPECT_EQ(grab().differing(kPaper).count, 0);
    t.visible = true;
    // With no items the loop over buttons has nothing to do, but the face is still drawn.
    t.items.clear();
    t.draw();
    const Pixels p = grab(0, kY, kX + 301, kH + 1);
    EXPECT_EQ(p.count(rgb_of(t.accent), 0, kY, kX + 301, kH + 1), 0) << "only the bar";
    EXPECT_EQ(p.at(kX + 150, kY + 18), rgb_of(style.bg));
}

} // namespace

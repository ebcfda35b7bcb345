// The menu bar: geometry without a font (8 pixels a character), presses, keys and
// motion, and its drawing read back in the application's font.
#include "widget_fixture.h"

#include "toolkit/widgets/menu_bar.h"
#include "toolkit/xf/design.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The bar sits away from the canvas origin, with unequal x and y, so a result that forgets the
// bar's position or mixes the axes gives a wrong number in the tests below.
constexpr int kX = 10, kY = 5, kW = 600, kH = 28;
// The bar's lower edge, 33. The strip takes this row as its own (motion at kY2 still hovers a
// title) and an open list also starts on it, so points meant for a list's rows lie at kY2 + 1 or
// lower.
constexpr int kY2 = kY + kH;

class MenuBarTest : public WidgetTest {
  protected:
    // With `bare` the bar has no font and its geometry can be worked out by hand; with `manager`
    // widths depend on the font, so the drawing tests ask item_x and drop_width for their
    // coordinates. The bar is given a pointer, so the manager has to outlive it.
    GtkMenuBar bar(SStyle_Manager* m, int x = kX, int y = kY, int w = kW, int h = kH) {
        return GtkMenuBar(display, screen, canvas, gc, m, x, y, w, h);
    }
    // The bar without a font, with a callback that records its calls.
    GtkMenuBar recording() {
        // The callback captures the fixture, not `b`: a capture of this local would dangle once
        // the bar is returned to the test.
        GtkMenuBar b = bar(bare.get());
        b.on_activate = [this](int menu, int item) { calls.push_back({menu, item}); };
        return b;
    }
    // The (menu, item) pairs in the order they were reported. The vector belongs to the fixture
    // and not to a bar, so a loop that builds several bars clears it between cases.
    std::vector<std::pair<int, int>> calls;
};

// The geometry and press tests count on these defaults: four titles of four letters, lists of 4,
// 5, 3 and 1 items, and rows of 24 pixels. A change here moves the coordinates written out in
// them.
TEST_F(MenuBarTest, BuiltInContentAndState) {
    GtkMenuBar b = bar(bare.get());
    EXPECT_EQ(b.class_name, "GtkMenuBar");
    EXPECT_EQ(b.text, "MenuBar");
    EXPECT_EQ(b.titles, (std::vector<std::string>{"File", "Edit", "View", "Help"}));
    // A fatal check, since the lines after it index the vector up to 3.
    ASSERT_EQ(b.menus.size(), 4u);
    EXPECT_EQ(b.menus[0], (GtkMenuBar::Menu{"New", "Open...", "Save", "Quit"}));
    EXPECT_EQ(b.menus[1], (GtkMenuBar::Menu{"Undo", "Redo", "Cut", "Copy", "Paste"}));
    EXPECT_EQ(b.menus[2], (GtkMenuBar::Menu{"Zoom In", "Zoom Out", "Fullscreen"}));
    EXPECT_EQ(b.menus[3], (GtkMenuBar::Menu{"About"}));
    // In all three indexes -1 means none.
    EXPECT_EQ(b.open, -1);
    EXPECT_EQ(b.hover, -1);
    EXPECT_EQ(b.hot, -1);
    EXPECT_EQ(b.item_height, 24);
    EXPECT_TRUE(b.visible && b.enabled && !b.focused);
    EXPECT_EQ(b.x2, kX + kW);
    EXPECT_EQ(b.y2, kY2);
}

TEST_F(MenuBarTest, ColoursFollowTheTheme) {
    struct Case {
        const char* theme;
        Srgb highlight, text;
    } cases[] = {
        {nullptr, {70, 110, 180}, {255, 255, 255}},
        {"nord", {0x43, 0x4c, 0x5e}, {255, 255, 255}},            // dark selection: white text
        {"github-light", {0xdd, 0xf4, 0xff}, {0x1f, 0x23, 0x28}}, // light selection: theme fg
    };
    for (const Case& c : cases) {
        // The theme has to be active before the bar is built, as the colours are checked straight
        // after construction with nothing else called.
        ThemeScope theme(c.theme);
        GtkMenuBar b = bar(bare.get());
        EXPECT_EQ(b.highlight, c.highlight) << (c.theme ? c.theme : "no theme");
        EXPECT_EQ(b.highlight_text, c.text) << (c.theme ? c.theme : "no theme");
    }
}

TEST_F(MenuBarTest, TitleCellsWithoutAFont) {
    GtkMenuBar b = bar(bare.get());
    // "File" and "Edit" are 32 pixels of text, 52 with their padding.
    EXPECT_EQ(b.item_x(0), kX + 4);
    EXPECT_EQ(b.item_x(1), kX + 56);
    // The index one past the last title gives the right end of the last cell, so item_x(i + 1) is
    // the exclusive right edge of cell i for every title, the last included. Larger indexes stay
    // at that end and negative ones at the first cell.
    EXPECT_EQ(b.item_x(4), kX + 4 + 4 * 52) << "past the last title adds nothing";
    EXPECT_EQ(b.item_x(99), kX + 4 + 4 * 52);
    EXPECT_EQ(b.item_x(-1), kX + 4);
    // Cells are half open: kX + 55 is the last pixel of "File" and kX + 56 the first of "Edit".
    // The four cells cover kX + 4 up to kX + 211, as 4 + 4 * 52 = 212, and the 4 pixels before
    // them belong to no title.
    struct Case {
        int px, title;
    } cases[] = {{kX + 3, -1},  {kX + 4, 0},    {kX + 55, 0},  {kX + 56, 1},
                 {kX + 211, 3}, {kX + 212, -1}, {-100000, -1}, {kX + 100000, -1}};
    for (const Case& c : cases) EXPECT_EQ(b.top_at(c.px), c.title) << "px " << c.px;
}

// The width is the widest item plus 28, but at least 120. Eleven characters give 88 + 28 = 116 and
// are raised to 120; twelve give 96 + 28 = 124 and are the first to pass the minimum.
TEST_F(MenuBarTest, ListWidth) {
    GtkMenuBar b = bar(bare.get());
    EXPECT_EQ(b.drop_width(), 0) << "nothing open";
    struct Case {
        GtkMenuBar::Menu items;
        int width;
    } cases[] = {
        {{}, 120},
        {{"abcdef"}, 120},                        // 48 + 28
        {{std::string(11, 'x')}, 120},            // 88 + 28 = 116
        {{std::string(12, 'x')}, 124},            // 96 + 28
        {{"a", std::string(16, 'x'), "bc"}, 156}, // the widest item counts
        // Twelve characters of two bytes each, as wide as twelve of one.
        {{"\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc"
          "\xc3\xbc"},
         124},
    };
    // The same bar is changed in place, so drop_width has to work from the items as they are at
    // the call and not from a width kept from an earlier one.
    for (const Case& c : cases) {
        b.menus[1] = c.items;
        b.open = 1;
        EXPECT_EQ(b.drop_width(), c.width) << c.items.size() << " items";
    }
    b.open = 4;
    EXPECT_EQ(b.drop_width(), 0) << "no such menu";
    // Titles and lists are separate vectors and may differ in length. The width depends on the
    // lists alone: "About" gives 40 + 28 = 68, raised to 120, although only two titles remain.
    b.titles.resize(2);
    b.open = 3;
    EXPECT_EQ(b.drop_width(), 120) << "a list without its title still has a width";

    GtkMenuBar real = bar(manager.get());
    const SStyle s = manager->resolve("");
    // Fatal, because XTextWidth below needs a real font.
    ASSERT_NE(s.font, nullptr);
    real.menus[0] = {"Save As...", "A rather long menu item"};
    real.open = 0;
    // XTextWidth takes a byte count instead of stopping at a terminator; 23 is the length of the
    // longer item. The maximum keeps the expectation right for a narrow font as well.
    EXPECT_EQ(real.drop_width(),
              std::max(120, XTextWidth(s.font, "A rather long menu item", 23) + 28));
}

TEST_F(MenuBarTest, PointsInTheOpenList) {
    GtkMenuBar b = bar(bare.get());
    EXPECT_FALSE(b.in_dropdown(kX + 20, kY2 + 10)) << "nothing open";
    b.open = 0; // four items: the list is (14, 33) to (134, 133), exclusive
    // The height is the rows plus 4 pixels, 2 above them and 2 below: 33 + 4 + 96 = 133, the first
    // row of pixels under the list.
    const int left = kX + 4, right = left + 120, bottom = kY2 + 4 + 4 * 24;
    // The expected rows follow (py - y2 - 2) / 24. At kY2 + 25 that is 23 / 24 = 0, at kY2 + 26 it
    // is 24 / 24 = 1, and in the top padding it rounds to 0. The last pixel row gives 97 / 24 = 4,
    // one past the four items, so whoever uses item_at has to compare its result with the list's
    // size.
    struct Case {
        int px, py;
        bool in;
        int item;
    } cases[] = {
        {left, kY2, true, 0},
        {left, kY2 + 1, true, 0},
        {left, kY2 + 25, true, 0},
        {left, kY2 + 26, true, 1},
        {right - 1, kY2 + 97, true, 3},
        {left, bottom - 1, true, 4}, // the bottom padding is no item
        {left - 1, kY2 + 10, false, -1},
        {right, kY2 + 10, false, -1},
        {left, kY2 - 1, false, -1},
        {left, bottom, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.in_dropdown(c.px, c.py), c.in) << c.px << "," << c.py;
        EXPECT_EQ(b.item_at(c.px, c.py), c.item) << c.px << "," << c.py;
    }
    b.open = 1;
    // Five rows make the list 4 + 120 = 124 pixels high, so kY2 + 123 is its last row of pixels,
    // and kX + 56 is its first column.
    EXPECT_TRUE(b.in_dropdown(kX + 56, kY2 + 5 * 24 + 3)) << "the Edit list starts under Edit";
    EXPECT_FALSE(b.in_dropdown(kX + 55, kY2 + 10));
}

TEST_F(MenuBarTest, ItemHeightBelowOneCountsAsOne) {
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int and so cannot be written and negated as one. Negating it or multiplying it by a row
    // count would overflow, so the height has to be limited before it is used.
    for (int h : {0, -5, -2147483647 - 1}) {
        GtkMenuBar b = bar(bare.get());
        b.item_height = h;
        b.open = 0; // four items: 4 + 4 rows of 1 pixel
        EXPECT_TRUE(b.in_dropdown(kX + 4, kY2 + 7)) << h;
        EXPECT_FALSE(b.in_dropdown(kX + 4, kY2 + 8)) << h;
        // With rows of one pixel the row is simply py - y2 - 2: offset 2 is row 0, offset 5 is row
        // 3, and the press at offset 4 below chooses row 2.
        EXPECT_EQ(b.item_at(kX + 4, kY2 + 2), 0) << h;
        EXPECT_EQ(b.item_at(kX + 4, kY2 + 5), 3) << h;
        b.on_activate = [this](int menu, int item) { calls.push_back({menu, item}); };
        EXPECT_TRUE(b.on_button_press(kX + 4, kY2 + 4, 1));
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}})) << h;
        // Each height expects exactly one call, so the record is emptied before the next turn of
        // the loop.
        calls.clear();
        // The press above closed the list. It is opened again with a hot row so that drawing goes
        // through the code that places rows by their height.
        b.open = 0;
        b.hot = 2;
        b.draw(); // must not divide by zero or overflow
    }
}

// Presses from a given open menu, each on a fresh bar.
TEST_F(MenuBarTest, Presses) {
    // Two rows worked out: View starts at kX + 108, and kY2 + 50 gives (50 - 2) / 24 = 2, its
    // third item, so {2, 2} is reported. Help has a single item and a list 28 pixels high; kY2 +
    // 27 is still inside it, but (27 - 2) / 24 = 1 is past that item, so the list closes without a
    // call.
    struct Case {
        const char* what;
        int open_before, px, py, button;
        bool taken;
        int open_after;
        std::vector<std::pair<int, int>> calls;
    } cases[] = {
        {"a title opens its menu", -1, kX + 60, kY + 5, 1, true, 1, {}},
        {"the open title closes it", 1, kX + 60, kY + 5, 1, true, -1, {}},
        {"another title switches", 1, kX + 10, kY + 20, 1, true, 0, {}},
        {"the strip right of the titles closes", 1, kX + 300, kY + 5, 1, true, -1, {}},
        {"the strip's right edge is on it", 1, kX + kW, kY2, 1, true, -1, {}},
        {"the strip left of the titles closes", 2, kX, kY, 1, true, -1, {}},
        {"just below the strip y2 + 1: item 0", 0, kX + 20, kY2 + 1, 1, true, -1, {{0, 0}}},
        {"the third row of View", 2, kX + 110, kY2 + 2 + 2 * 24, 1, true, -1, {{2, 2}}},
        {"the bottom padding closes only", 3, kX + 170, kY2 + 4 + 24 - 1, 1, true, -1, {}},
        // A press anywhere else closes the list, and goes on to what lies
        // there.
        {"outside both: not taken, closes", 1, kX + 300, kY2 + 10, 1, false, -1, {}},
        {"outside with button 3: closes", 1, kX + 300, kY2 + 200, 3, false, -1, {}},
        {"beside the list: closes", 0, kX + 300, kY2 + 5, 1, false, -1, {}},
        {"left of the bar", -1, kX - 1, kY + 5, 1, false, -1, {}},
        {"button 3 on the strip is ignored", 1, kX + 10, kY + 5, 3, false, 1, {}},
        {"button 2 in the list is ignored", 0, kX + 20, kY2 + 5, 2, false, 0, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        GtkMenuBar b = recording();
        b.open = c.open_before;
        // A value that no press sets, so the check below can tell a hot row that was reset from
        // one left alone.
        b.hot = 1;
        EXPECT_EQ(b.on_button_press(c.px, c.py, c.button), c.taken) << c.what;
        EXPECT_EQ(b.open, c.open_after) << c.what;
        // A press outside can close the list and still return false, so the return value alone
        // does not tell whether the hot row was reset. Either being taken or closing resets it; a
        // press that does neither, such as button 3 on the strip, leaves the 1.
        const bool closed = c.open_before >= 0 && c.open_after < 0;
        EXPECT_EQ(b.hot, c.taken || closed ? -1 : 1) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        // The focus depends on the button here and not on the result: a press of button 1 beside
        // the list is not taken, yet it sets the focus.
        EXPECT_EQ(b.focused, c.button == 1) << c.what;
    }
}

// on_activate is left unset. The press lands on row 1, as (30 - 2) / 24 = 1, a real item, so the
// bar has to get past the missing callback and still close the list.
TEST_F(MenuBarTest, ChoosingWithoutACallbackOnlyCloses) {
    GtkMenuBar b = bar(bare.get());
    b.open = 0;
    EXPECT_TRUE(b.on_button_press(kX + 20, kY2 + 30, 1));
    EXPECT_EQ(b.open, -1);
}

TEST_F(MenuBarTest, DisabledOrHiddenBarTakesNoPress) {
    for (bool hidden : {false, true}) {
        GtkMenuBar b = recording();
        (hidden ? b.visible : b.enabled) = false;
        // Opened by hand, since this bar would not open a menu through a press. Both presses run
        // on the same bar, so the final checks also show that neither left a trace: the list stays
        // open and the focus is not taken.
        b.open = 0;
        EXPECT_FALSE(b.on_button_press(kX + 20, kY2 + 5, 1)) << "in the list, hidden " << hidden;
        EXPECT_FALSE(b.on_button_press(kX + 60, kY + 5, 1)) << "on a title, hidden " << hidden;
        EXPECT_EQ(b.open, 0);
        EXPECT_FALSE(b.focused);
        EXPECT_TRUE(calls.empty());
    }
}

// A callback that edits the bar sees it closed and the menu it chose from.
TEST_F(MenuBarTest, CallbackGetsTheMenuThatWasOpen) {
    GtkMenuBar b = bar(bare.get());
    // Neither start value is one the bar would pass or hold, so a callback that is never called
    // fails both checks.
    int seen_open = 99, menu = -9;
    b.on_activate = [&](int m, int) {
        menu = m;
        seen_open = b.open;
    };
    // The bar has to keep the chosen menu's index before it sets `open` to -1, and close before it
    // calls. In the other order the callback would find the list open, or receive -1 in place of
    // 3.
    b.open = 3;
    ASSERT_TRUE(b.on_button_press(kX + 160, kY2 + 10, 1));
    EXPECT_EQ(menu, 3);
    EXPECT_EQ(seen_open, -1);
}

TEST_F(MenuBarTest, Keys) {
    // The new index is taken modulo the number of titles: Right from 3 gives 4 % 4 = 0, and from 9
    // it gives 10 % 4 = 2. With no titles there is nothing to divide by, so the arrows are
    // refused, while Escape needs no titles and still closes. The hot row survives a move when the
    // new list has that row: File has a row 1, Help does not and resets it to -1.
    struct Case {
        const char* what;
        KeySym key;
        int open_before;
        bool focused, enabled;
        size_t titles;
        bool taken;
        int open_after, hot_after;
    } cases[] = {
        {"Escape closes", XK_Escape, 2, true, true, 4, true, -1, -1},
        {"Right moves on", XK_Right, 1, true, true, 4, true, 2, 1},
        {"Right wraps", XK_Right, 3, true, true, 4, true, 0, 1},
        {"Left moves back", XK_Left, 2, true, true, 4, true, 1, 1},
        {"Left wraps", XK_Left, 0, true, true, 4, true, 3, -1}, // Help has no second row
        {"an open index past the titles wraps into them", XK_Right, 9, true, true, 4, true, 2, 1},
        {"no titles: Right does nothing", XK_Right, 0, true, true, 0, false, 0, 1},
        {"no titles: Left does nothing", XK_Left, 0, true, true, 0, false, 0, 1},
        {"no titles: Escape still closes", XK_Escape, 0, true, true, 0, true, -1, -1},
        {"other keys pass", XK_a, 1, true, true, 4, false, 1, 1},
        {"Down passes", XK_Down, 1, true, true, 4, false, 1, 1},
        {"closed: Escape passes", XK_Escape, -1, true, true, 4, false, -1, 1},
        {"closed: Right passes", XK_Right, -1, true, true, 4, false, -1, 1},
        {"not focused", XK_Escape, 1, false, true, 4, false, 1, 1},
        {"disabled", XK_Right, 1, true, false, 4, false, 1, 1},
    };
    for (const Case& c : cases) {
        GtkMenuBar b = bar(bare.get());
        // Only the titles are cut; the four lists stay. The arrow keys therefore have to wrap by
        // the number of titles, not of lists.
        b.titles.resize(c.titles);
        b.open = c.open_before;
        b.hot = 1;
        // Set directly, because a press that gives the focus would also change the open menu and
        // the hot row prepared above.
        b.focused = c.focused;
        b.enabled = c.enabled;
        EXPECT_EQ(b.on_key(c.key), c.taken) << c.what;
        EXPECT_EQ(b.open, c.open_after) << c.what;
        EXPECT_EQ(b.hot, c.hot_after) << c.what;
    }
}

// One pointer path through the bar; each step starts where the last ended.
TEST_F(MenuBarTest, Motion) {
    // `changed` is the return value: true exactly when the step alters hover, open or hot from
    // what the step before left. Hovering a title while nothing is open never opens its menu, so
    // `open` stays -1 along the whole path.
    struct Step {
        const char* what;
        int px, py;
        bool changed;
        int hover, open, hot;
    } steps[] = {
        {"onto File", kX + 10, kY + 5, true, 0, -1, -1},
        {"along File", kX + 30, kY + 20, false, 0, -1, -1},
        {"onto Edit", kX + 60, kY2, true, 1, -1, -1},
        {"past the titles", kX + 400, kY, true, -1, -1, -1},
        {"back onto Edit", kX + 60, kY + 10, true, 1, -1, -1},
        {"down out of the strip", kX + 60, kY2 + 30, true, -1, -1, -1},
        {"below, still nothing", kX + 70, kY2 + 40, false, -1, -1, -1},
        {"above the strip", kX + 60, kY - 1, false, -1, -1, -1},
    };
    // One bar serves all the steps, so a wrong state at one of them can make later ones fail too;
    // the first failure is the one to look at.
    GtkMenuBar b = bar(bare.get());
    for (const Step& s : steps) {
        EXPECT_EQ(b.on_motion(s.px, s.py), s.changed) << s.what;
        EXPECT_EQ(b.hover, s.hover) << s.what;
        EXPECT_EQ(b.open, s.open) << s.what;
        EXPECT_EQ(b.hot, s.hot) << s.what;
    }
}

TEST_F(MenuBarTest, MotionWithAMenuOpen) {
    // Rows again follow (py - y2 - 2) / 24: offset 30 gives 1, offset 50 gives 2. Offset 99, the
    // bottom padding, gives 4, which on_motion turns into -1 as File has no fifth item. Once a
    // menu is open, moving onto another title switches to it without a press, and the old hot row
    // is dropped because it indexed the other list.
    struct Step {
        const char* what;
        int px, py;
        bool changed;
        int hover, open, hot;
    } steps[] = {
        {"on the open title", kX + 10, kY + 5, true, 0, 0, -1},
        {"into the list, row 1", kX + 10, kY2 + 30, true, -1, 0, 1},
        {"along row 1", kX + 40, kY2 + 40, false, -1, 0, 1},
        {"the bottom padding highlights no row", kX + 40, kY2 + 4 + 96 - 1, true, -1, 0, -1},
        {"the top padding is row 0", kX + 40, kY2 + 1, true, -1, 0, 0},
        {"out of the list", kX + 200, kY2 + 40, true, -1, 0, -1},
        {"along the strip onto View switches", kX + 110, kY + 5, true, 2, 2, -1},
        {"into View's list", kX + 110, kY2 + 50, true, -1, 2, 2},
        {"onto Help switches and resets hot", kX + 170, kY + 5, true, 3, 3, -1},
        {"the strip beside the titles keeps Help open", kX + 400, kY + 5, true, -1, 3, -1},
    };
    GtkMenuBar b = bar(bare.get());
    b.open = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(b.on_motion(s.px, s.py), s.changed) << s.what;
        EXPECT_EQ(b.hover, s.hover) << s.what;
        EXPECT_EQ(b.open, s.open) << s.what;
        EXPECT_EQ(b.hot, s.hot) << s.what;
    }
}

// On a visible bar the first point would switch the open menu to Edit, and the second would make
// row 1 of File hot, so unchanged indexes show that the hidden bar refused both.
TEST_F(MenuBarTest, HiddenBarTakesNoMotion) {
    GtkMenuBar b = bar(bare.get());
    b.visible = false;
    b.open = 0;
    EXPECT_FALSE(b.on_motion(kX + 60, kY + 5));
    EXPECT_FALSE(b.on_motion(kX + 10, kY2 + 30));
    EXPECT_EQ(b.hover, -1);
    EXPECT_EQ(b.open, 0);
    EXPECT_EQ(b.hot, -1);
}

// ---- Drawing, in the application's font and the fallback colours ----

class MenuBarDrawTest : public MenuBarTest {
  protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, so without this
        // check the code below would go on with a manager that may not exist.
        if (HasFatalFailure()) return;
        style = manager->resolve("");
        ASSERT_NE(style.font, nullptr);
    }
    // The colour the bar asks for. It is the one drawn in the fallback colours used by most tests
    // here; under a theme the drawn fill can differ, so the test over the themes reads it from the
    // canvas.
    uint32_t hl(const GtkMenuBar& b) const { return rgb_of(b.highlight); }
    SStyle style;
};

TEST_F(MenuBarDrawTest, StripAndHighlightedTitles) {
    GtkMenuBar b = bar(manager.get());
    b.hover = 2;
    b.draw();
    // The grab goes 10 pixels past the bar on the right and below, so that drawing outside it is
    // seen too.
    const Pixels p = grab(0, 0, kX + kW + 10, kY2 + 10);
    const int left = b.item_x(2), right = b.item_x(3); // View's cell, right exclusive
    // The fill leaves 2 pixels of the strip free above and below: it runs from kY + 2 to kY2 - 3,
    // and the rows just beyond both ends must not have its colour.
    EXPECT_EQ(p.at(left, kY + 2), hl(b));
    EXPECT_EQ(p.at(right - 1, kY2 - 3), hl(b));
    EXPECT_NE(p.at(left - 1, kY + 2), hl(b));
    EXPECT_NE(p.at(right, kY + 10), hl(b));
    EXPECT_NE(p.at(left + 3, kY + 1), hl(b));
    EXPECT_NE(p.at(left + 3, kY2 - 2), hl(b));
    // Only View is lit, its text in highlight_text on the fill, the others
    // in the style's fg on the strip.
    EXPECT_EQ(p.count(hl(b), kX, kY, kW, kH), p.count(hl(b), left, kY, right - left, kH));
    EXPECT_GT(p.count(rgb_of(b.highlight_text), left, kY, right - left, kH), 0);
    EXPECT_EQ(p.count(rgb_of(style.fg), left, kY, right - left, kH), 0);
    EXPECT_GT(p.count(rgb_of(style.fg), b.item_x(0), kY, left - b.item_x(0), kH), 0);
    EXPECT_EQ(p.at(kX + 300, kY + 10), rgb_of(style.bg)) << "the strip's face";
    EXPECT_EQ(p.count(hl(b), 0, kY2 + 1, kX + kW, 9), 0) << "no list";
}

// One title is lit: the open one, or while none is open the one under the
// pointer; Left and Right move the open one away from the pointer.
TEST_F(MenuBarDrawTest, OneTitleIsLit) {
    struct Case {
        const char* what;
        int open, hover, lit;
    } cases[] = {
        {"the pointer over another title", 1, 3, 1},
        {"the pointer over the open one", 1, 1, 1},
        {"the pointer off the strip", 1, -1, 1},
        {"nothing open", -1, 3, 3},
    };
    for (const Case& c : cases) {
        // All the cases share one canvas, so the title lit by the case before has to be wiped
        // first.
        clear(kPaper);
        GtkMenuBar b = bar(manager.get());
        b.open = c.open;
        b.hover = c.hover;
        b.draw();
        const Pixels p = grab(0, 0, kX + kW + 10, kY2);
        const int left = b.item_x(c.lit), width = b.item_x(c.lit + 1) - left;
        // The equality below would also hold if nothing were lit at all, 0 on both sides; this
        // check rules that out.
        EXPECT_GT(p.count(hl(b), left, kY, width, kH), 0) << c.what;
        EXPECT_EQ(p.count(hl(b), kX, kY, kW, kH), p.count(hl(b), left, kY, width, kH)) << c.what;
    }
}

TEST_F(MenuBarDrawTest, OpenListWithItsHotRow) {
    GtkMenuBar b = bar(manager.get());
    b.open = 1; // Edit: five items
    b.hot = 2;
    // `open` has to be set before this line, as drop_width is 0 with nothing open.
    const int left = b.item_x(1), width = b.drop_width();
    const int bottom = kY2 + 4 + 5 * 24;
    // Something under the list that it must cover.
    XSetForeground(display, gc, pixel(0xff0000));
    // Painted before the bar is drawn. Red that is left inside the list's rectangle shows a spot
    // it did not cover, and red just outside shows that it did not draw too far.
    XFillRectangle(display, canvas, gc, 0, kY2 + 1, 400, 200);
    b.draw();
    const Pixels p = grab(0, 0, 420, kY2 + 220);
    // The list covers its rectangle but for the rounded corners; its outline
    // lies on the right and bottom edges, as an outlined rectangle's does.
    const int r = style.radius;
    // An X rectangle outline of width w touches w + 1 columns, hence the + 1. This count takes the
    // full width without the corner rows, the next the full height without the corner columns;
    // together they leave out just the four corners.
    EXPECT_EQ(p.count(0xff0000, left, kY2 + r + 1, width + 1, bottom - kY2 - 2 * r - 1), 0);
    EXPECT_EQ(p.count(0xff0000, left + r + 1, kY2, width - 2 * r - 1, bottom - kY2 + 1), 0);
    EXPECT_EQ(p.at(left + 10, bottom), rgb_of(style.border)) << "the list's outline";
    EXPECT_EQ(p.at(left + width, kY2 + 10), rgb_of(style.border));
    EXPECT_EQ(p.at(left - 1, kY2 + 10), 0xff0000u);
    EXPECT_EQ(p.at(left + width + 1, kY2 + 10), 0xff0000u);
    EXPECT_EQ(p.at(left + 10, bottom + 1), 0xff0000u);
    EXPECT_EQ(p.at(left + 10, bottom - 1), rgb_of(style.bg));

    // Row 2 is filled from left + 2 to left + width - 3, y2 + 50 to y2 + 73.
    const int top = kY2 + 2 + 2 * 24;
    for (int y : {top, top + 23}) {
        EXPECT_EQ(p.at(left + 2, y), hl(b)) << y;
        EXPECT_EQ(p.at(left + width - 3, y), hl(b)) << y;
        EXPECT_NE(p.at(left + 1, y), hl(b)) << y;
        EXPECT_NE(p.at(left + width - 2, y), hl(b)) << y;
    }
    EXPECT_NE(p.at(left + 5, top - 1), hl(b));
    EXPECT_NE(p.at(left + 5, top + 24), hl(b));
    // The title of the open menu is lit as well; nothing else.
    const int lit = p.count(hl(b), 0, 0, 420, kY2 + 220);
    EXPECT_EQ(lit, p.count(hl(b), left + 2, top, width - 4, 24) +
                       p.count(hl(b), left, kY, b.item_x(2) - left, kH));
    // Each row's text: the hot one on the highlight, the others in fg.
    EXPECT_GT(p.count(rgb_of(b.highlight_text), left + 12, top, width - 14, 24), 0);
    EXPECT_EQ(p.count(rgb_of(style.fg), left + 2, top, width - 4, 24), 0);
    for (int row : {0, 1, 3, 4})
        EXPECT_GT(p.count(rgb_of(style.fg), left + 12, kY2 + 2 + row * 24, width - 14, 24), 0)
            << "row " << row;
}

// The hover and hot fills show on the strip and the list in every theme: a
// theme's selection colour that differs from its surface by 1.3:1 and
// carries the highlight's text at 4.5:1 is drawn exactly; any other is
// moved until it shows (its text is the legibility test's).
TEST_F(MenuBarDrawTest, TheHighlightShowsInEveryTheme) {
    // Counts the themes whose selection colour had to be changed. Without the final check the test
    // could pass with no theme ever taking that path.
    int moved = 0;
    in_every_theme([&](const char* name, SStyle_Manager& styles) {
        const SStyle face = styles.resolve("");
        GtkMenuBar b = bar(&styles);
        b.hover = 2; // View, lit on the strip while no list is open
        clear(kPaper);
        b.draw();
        // Sampled one pixel into the cell, left of the title's text. This drawn colour, not
        // b.highlight, is what the open title and the hot row are compared with, so all three have
        // to share one fill.
        const uint32_t fill = grab(0, 0, kX + kW + 10, kY2).at(b.item_x(2) + 1, kY + 3);
        b.open = 1; // Edit's list, with its third row hot
        b.hot = 2;
        clear(kPaper);
        b.draw();
        const Pixels p = grab(0, 0, kX + kW + 10, kY2 + 200);
        const int row = kY2 + 2 + 2 * 24;
        EXPECT_EQ(p.at(b.item_x(1) + 1, kY + 3), fill) << "the open title";
        EXPECT_EQ(p.at(b.item_x(1) + 3, row + 1), fill) << "the hot row";
        EXPECT_EQ(p.at(kX + kW - 20, kY + 10), rgb_of(face.bg)) << "the strip's face";
        EXPECT_EQ(p.at(b.item_x(1) + 3, kY2 + 2 + 24 + 1), rgb_of(face.bg)) << "the list's";
        const bool was_moved = check_highlight(fill, b.highlight, face.bg, b.highlight_text);
        moved += was_moved;
        // The name is null for the run without a theme, and building a std::string from a null
        // pointer is undefined, so the pointer is tested first.
        if (name && std::string(name) == "nord") {
            EXPECT_TRUE(was_moved) << "1.17:1 on its surface";
        }
    });
    EXPECT_GT(moved, 0);
}

TEST_F(MenuBarDrawTest, IndexesOutsideTheContentHighlightNothing) {
    struct Case {
        const char* what;
        int open, hover, hot;
        size_t menus;
    } cases[] = {
        {"all past the end", 9, 7, 99, 4},
        {"all negative", -5, -2, -3, 4},
        {"hot past the open menu's items", 3, -1, 1, 4},
        {"an open title without a list", 3, -1, 0, 2},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        GtkMenuBar b = bar(manager.get());
        // Cut to 2, the lists end before the titles do: Help can still be open and lit, but it has
        // no list to draw.
        b.menus.resize(c.menus);
        b.open = c.open;
        b.hover = c.hover;
        b.hot = c.hot;
        b.draw();
        const Pixels p = grab(0, 0, kX + kW + 10, 200);
        // Only an open index among the four titles lights one. In the cases with none open in
        // range, hover is out of range as well, so no title is lit through it either.
        const bool title_lit = c.open >= 0 && c.open < 4;
        const int lit = title_lit ? p.count(hl(b), b.item_x(c.open), kY,
                                            b.item_x(c.open + 1) - b.item_x(c.open), kH)
                                  : 0;
        EXPECT_EQ(p.count(hl(b), 0, 0, kX + kW + 10, 200), lit) << c.what;
        if (c.menus < 4) {
            EXPECT_EQ(p.differing(kPaper, 0, kY2 + 1, kX + kW + 10, 199 - kY2).count, 0)
                << c.what << ": no list drawn";
        }
    }
}

TEST_F(MenuBarDrawTest, HiddenBarDrawsNothing) {
    GtkMenuBar b = bar(manager.get());
    b.visible = false;
    // An open menu makes the check stronger: neither the strip nor the list may reach the canvas.
    b.open = 0;
    b.draw();
    EXPECT_EQ(grab().differing(kPaper).count, 0);
}

} // namespace

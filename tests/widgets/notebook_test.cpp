// The notebook: tab and page geometry without a font (8 pixels a character) in
// all four positions, presses with their inclusive edges, and its drawing
// read back: tab fills, page text, focus, the disabled colour and the label
// contrast in dark themes.
#include "widget_fixture.h"

#include "toolkit/widgets/notebook.h"
#include "toolkit/xf/design.h"

#include <memory>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so beside the type's namespace.
std::ostream& operator<<(std::ostream& os, const GtkNotebook::Rect& r) {
    // Lets a failed comparison of two rectangles print their edges instead of their raw bytes.
    return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

using Rect = GtkNotebook::Rect;

// The widget's right and lower edges are at 410 and 220. Both belong to it: a press on its far
// corner is taken, one a pixel lower is not.
constexpr int kX = 10, kY = 20, kW = 400, kH = 200;

class NotebookTest : public WidgetTest {
  protected:
    GtkNotebook book(SStyle_Manager* m, int x = kX, int y = kY, int w = kW, int h = kH) {
        GtkNotebook n(display, screen, canvas, gc, m, x, y, w, h);
        // Two labels of six characters, so that without a font each top tab is 48 + 24 = 72 pixels
        // wide. They replace the built-in tabs after construction, so tab_rect has to work from
        // the labels present when it is called.
        n.tabs = {"Sheet1", "Sheet2"};
        return n;
    }
    // The indexes passed to on_change, in order. The fixture owns the vector, so a loop over
    // several notebooks clears it wherever it expects an exact list.
    std::vector<int> calls;
};

TEST_F(NotebookTest, BuiltInContentAndColours) {
    {
        // Built directly and not through book(), which would replace the default tabs that are
        // checked here. The block ends this notebook before the theme below is set.
        GtkNotebook n(display, screen, canvas, gc, bare.get(), kX, kY, kW, kH);
        EXPECT_EQ(n.class_name, "GtkNotebook");
        EXPECT_EQ(n.text, "Notebook");
        EXPECT_EQ(n.tabs, (std::vector<std::string>{"General", "Advanced", "About"}));
        EXPECT_EQ(n.current, 0);
        EXPECT_EQ(n.tab_height, 26);
        EXPECT_EQ(n.tab_width, 0);
        EXPECT_EQ(n.tab_position, 0);
        EXPECT_EQ(n.disabled_fg, (Srgb{140, 140, 140}));
        EXPECT_EQ(n.current_bg, (Srgb{245, 245, 245}));
        EXPECT_EQ(n.tab_bg, (Srgb{195, 195, 195}));
        EXPECT_EQ(n.tab_fg, (Srgb{70, 70, 70}));
        EXPECT_EQ(n.x2, kX + kW);
        EXPECT_EQ(n.y2, kY + kH);
        EXPECT_TRUE(n.visible && n.enabled && !n.focused);
    }
    // A theme's tabs: the current one in its background, the others in its
    // surface 15 % towards its text (nord: #3b4252 towards #eceff4).
    ThemeScope nord("nord");
    GtkNotebook n(display, screen, canvas, gc, bare.get(), kX, kY, kW, kH);
    EXPECT_EQ(n.current_bg, (Srgb{0x2e, 0x34, 0x40}));
    // Red worked out: 59 + 0.15 * (236 - 59) = 85.55, rounded to 86. Green gives 91.95 and blue
    // 106.3, so the channels are rounded to the nearest value and not cut off.
    EXPECT_EQ(n.tab_bg, (Srgb{86, 92, 106}));
    EXPECT_EQ(n.tab_fg, (Srgb{0xd8, 0xde, 0xe9}));
}

TEST_F(NotebookTest, TabRects) {
    const int x2 = kX + kW, y2 = kY + kH;
    // Top and bottom tabs are placed by adding up widths from x1 + 4, so an index outside the list
    // has no width and lies at one end of the row. Side tabs are placed by multiplying: slot 5
    // starts at y1 + 4 + 5 * 26 = y1 + 134 although only two tabs exist. Neighbours share an edge,
    // as the right of tab 0 equals the left of tab 1, which is why presses need a rule for that
    // pixel.
    struct Case {
        int position, width, index;
        Rect r;
    } cases[] = {
        // Top: "Sheet1" is 48 + 24 wide.
        {0, 0, 0, {kX + 4, kY, kX + 76, kY + 26}},
        {0, 0, 1, {kX + 76, kY, kX + 148, kY + 26}},
        {0, 0, 2, {kX + 148, kY, kX + 148, kY + 26}}, // past the last: empty, at the end
        {0, 0, 9, {kX + 148, kY, kX + 148, kY + 26}},
        {0, 0, -1, {kX + 4, kY, kX + 4, kY + 26}},
        {0, 50, 1, {kX + 54, kY, kX + 104, kY + 26}},
        {0, -3, 1, {kX + 76, kY, kX + 148, kY + 26}}, // not positive: automatic
        {7, 0, 0, {kX + 4, kY, kX + 76, kY + 26}},    // an unknown position is the top
        // Bottom.
        {1, 0, 0, {kX + 4, y2 - 26, kX + 76, y2}},
        {1, 0, 1, {kX + 76, y2 - 26, kX + 148, y2}},
        // Left and right: slots of tab_height from y1 + 4.
        {2, 0, 0, {kX, kY + 4, kX + 96, kY + 30}},
        {2, 0, 1, {kX, kY + 30, kX + 96, kY + 56}},
        {2, 0, 5, {kX, kY + 134, kX + 96, kY + 160}}, // side slots do not stop at the last
        {2, 40, 1, {kX, kY + 30, kX + 40, kY + 56}},
        {3, 0, 1, {x2 - 96, kY + 30, x2, kY + 56}},
        {3, 40, 0, {x2 - 40, kY + 4, x2, kY + 30}},
    };
    for (const Case& c : cases) {
        GtkNotebook n = book(bare.get());
        n.tab_position = c.position;
        n.tab_width = c.width;
        EXPECT_EQ(n.tab_rect(c.index), c.r)
            << "position " << c.position << " width " << c.width << " tab " << c.index;
    }
}

TEST_F(NotebookTest, PageRect) {
    const int x2 = kX + kW, y2 = kY + kH;
    // The page is what the tabs leave: their height is taken off the top or bottom, their width
    // off the left or right. tab_width therefore moves the page only with side tabs, as in the
    // case of 60, and an unknown position counts as the top here too.
    struct Case {
        int position, width;
        Rect r;
    } cases[] = {
        {0, 0, {kX, kY + 26, x2, y2}},  {1, 0, {kX, kY, x2, y2 - 26}},
        {2, 0, {kX + 96, kY, x2, y2}},  {3, 0, {kX, kY, x2 - 96, y2}},
        {2, 60, {kX + 60, kY, x2, y2}}, {5, 0, {kX, kY + 26, x2, y2}},
    };
    for (const Case& c : cases) {
        GtkNotebook n = book(bare.get());
        n.tab_position = c.position;
        n.tab_width = c.width;
        EXPECT_EQ(n.page_rect(), c.r) << "position " << c.position;
    }
}

TEST_F(NotebookTest, Presses) {
    // A tab's four edges all count as part of it, and the lowest matching index wins, so kX + 76,
    // which tabs 0 and 1 share, chooses 0. A tab also comes before the page: kY + 26 is the page's
    // top edge, yet it chooses tab 0. Any press of button 1 on the widget is taken, even where it
    // changes nothing.
    struct Case {
        const char* what;
        int px, py, button;
        bool taken;
        int current;
        std::vector<int> calls;
    } cases[] = {
        {"inside tab 0", kX + 30, kY + 10, 1, true, 0, {0}},
        {"tab 0's right edge, shared with tab 1: the left wins", kX + 76, kY + 10, 1, true, 0, {0}},
        {"tab 0's left edge", kX + 4, kY + 10, 1, true, 0, {0}},
        {"tab 0's bottom edge", kX + 30, kY + 26, 1, true, 0, {0}},
        {"tab 0's top edge", kX + 30, kY, 1, true, 0, {0}},
        {"tab 2's right edge", kX + 220, kY + 10, 1, true, 2, {2}},
        {"the current tab", kX + 77, kY + 10, 1, true, 1, {}},
        {"left of the first tab", kX + 3, kY + 10, 1, true, 1, {}},
        {"right of the last tab", kX + 300, kY + 10, 1, true, 1, {}},
        {"the page area", kX + 100, kY + 100, 1, true, 1, {}},
        {"the widget's far corner", kX + kW, kY + kH, 1, true, 1, {}},
        {"outside", kX - 1, kY + 10, 1, false, 1, {}},
        {"below", kX + 30, kY + kH + 1, 1, false, 1, {}},
        {"button 3 on a tab", kX + 30, kY + 10, 3, false, 1, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        GtkNotebook n = book(bare.get());
        n.tabs.push_back("Sheet3");
        // Starting in the middle leaves a different tab on both sides to choose, and lets the
        // press at kX + 77 hit the current tab, which is taken without a call to on_change.
        n.current = 1;
        n.on_change = [this](int i) { calls.push_back(i); };
        EXPECT_EQ(n.on_button_press(c.px, c.py, c.button), c.taken) << c.what;
        // The focus follows the result: a press outside or with another button gives none.
        EXPECT_EQ(n.focused, c.taken) << c.what;
        EXPECT_EQ(n.current, c.current) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

TEST_F(NotebookTest, SideTabPresses) {
    GtkNotebook n = book(bare.get());
    n.tab_position = 2;
    n.on_change = [this](int i) { calls.push_back(i); };
    // The three presses run on one notebook. This one resolves to tab 0, which is current already,
    // so it reports nothing; the next, one pixel lower, belongs to tab 1 and makes the only call;
    // the last is one pixel right of the 96 wide tabs and changes nothing.
    EXPECT_TRUE(n.on_button_press(kX + 96, kY + 30, 1)) << "shared edge of tabs 0 and 1";
    EXPECT_TRUE(n.on_button_press(kX + 50, kY + 31, 1));
    EXPECT_TRUE(n.on_button_press(kX + 97, kY + 40, 1)) << "the page";
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_EQ(n.current, 1);
}

TEST_F(NotebookTest, DisabledHiddenOrEmpty) {
    for (int which = 0; which < 2; ++which) {
        GtkNotebook n = book(bare.get());
        (which == 0 ? n.enabled : n.visible) = false;
        n.on_change = [this](int i) { calls.push_back(i); };
        // The point is inside tab 1, which runs from kX + 76 to kX + 148, so a notebook that
        // accepted the press would change `current` and call back.
        EXPECT_FALSE(n.on_button_press(kX + 90, kY + 10, 1));
        EXPECT_FALSE(n.focused);
        EXPECT_EQ(n.current, 0);
    }
    GtkNotebook n = book(bare.get());
    // Without tabs the search finds nothing, but the point is still on the widget, so the press is
    // taken and gives the focus.
    n.tabs.clear();
    n.on_change = [this](int i) { calls.push_back(i); };
    EXPECT_TRUE(n.on_button_press(kX + 10, kY + 10, 1)) << "no tabs: still taken";
    EXPECT_TRUE(n.focused);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotebookTest, CurrentOutsideTheTabs) {
    // An index outside the tabs is left as it is until a tab is chosen: a press on the page does
    // not bring it into range. The press on tab 1 then differs from it and is reported as an
    // ordinary change.
    for (int current : {7, -3}) {
        calls.clear();
        GtkNotebook n = book(bare.get());
        n.current = current;
        n.on_change = [this](int i) { calls.push_back(i); };
        EXPECT_TRUE(n.on_button_press(kX + 100, kY + 100, 1));
        EXPECT_EQ(n.current, current) << "the page changes nothing";
        EXPECT_TRUE(n.on_button_press(kX + 100, kY + 10, 1));
        EXPECT_EQ(n.current, 1);
        EXPECT_EQ(calls, (std::vector<int>{1}));
    }
}

TEST_F(NotebookTest, TabsOfNoSizeAreNotHit) {
    // With height 0 a tab's top and bottom edges are both kY, so a test with inclusive edges alone
    // would accept this press. The size has to be checked as well. A height of -10 puts the bottom
    // above the top.
    for (int height : {0, -10}) {
        GtkNotebook n = book(bare.get());
        // The press lies in the columns of tab 0, so a wrong hit would show as a change from 1 to
        // 0.
        n.current = 1;
        n.tab_height = height;
        n.on_change = [this](int i) { calls.push_back(i); };
        EXPECT_TRUE(n.on_button_press(kX + 20, kY, 1)) << height;
        EXPECT_EQ(n.current, 1) << height;
    }
    EXPECT_TRUE(calls.empty());
}

// ---- Drawing, in the application's font ----

class NotebookDrawTest : public NotebookTest {
  protected:
    void SetUp() override {
        NotebookTest::SetUp();
        // The base's ASSERTs only leave the base's function; this stops before the manager is used
        // after a failed setup.
        if (HasFatalFailure()) return;
        style = manager->resolve("");
        ASSERT_NE(style.font, nullptr);
    }
    // A manager like the application's, for the theme active now.
    std::unique_ptr<SStyle_Manager> themed() {
        // Call this after the ThemeScope, so that the theme is active while the style is added.
        // The notebook gets only a pointer, so the caller has to keep the result alive for as long
        // as the notebook is used.
        auto m = std::make_unique<SStyle_Manager>(display, canvas, screen, gc);
        m->add_theme_style("default", 6, 1, kAppFont);
        m->set_default("default");
        return m;
    }
    // Pixels of a colour inside a tab, clear of its outline and its corners
    // (the theme styles outline in their text colour).
    static int inside(const Pixels& p, uint32_t colour, const Rect& r) {
        // The columns run from left + 7 to right - 7, the rows from top + 4 to bottom + 1. The
        // rows may pass the tab's nominal bottom because the drawn tab reaches 4 pixels further.
        return p.count(colour, r.left + 7, r.top + 4, r.right - r.left - 13, r.bottom - r.top - 2);
    }
    SStyle style;
};

TEST_F(NotebookDrawTest, TabsReachOverThePage) {
    GtkNotebook n = book(manager.get());
    n.draw();
    // One more pixel each way takes in the outline, which lies on x2 and y2 themselves.
    const Pixels p = grab(0, 0, kX + kW + 1, kY + kH + 1);
    const Rect t0 = n.tab_rect(0), t1 = n.tab_rect(1);
    EXPECT_EQ(p.at(t0.left + 10, t0.top + 5), rgb_of(n.current_bg));
    EXPECT_EQ(p.at(t1.left + 10, t1.top + 5), rgb_of(n.tab_bg));
    EXPECT_EQ(p.at(t0.left + 10, t0.top + 1), kPaper) << "tabs start 2 pixels down";
    EXPECT_EQ(p.at(t0.left + 10, t0.top + 2), rgb_of(style.border));
    // Four pixels over the page area's top edge, then the tab's outline.
    EXPECT_EQ(p.at(t0.left + 10, t0.bottom + 3), rgb_of(n.current_bg));
    EXPECT_EQ(p.at(t1.left + 10, t1.bottom + 3), rgb_of(n.tab_bg));
    // The tab's outline ends on this row and the page's face begins on the next. The tabs have to
    // be painted after the page, or the page's top edge, seen further right at t0.bottom, would
    // cut through them.
    EXPECT_EQ(p.at(t0.left + 10, t0.bottom + 4), rgb_of(style.border));
    EXPECT_EQ(p.at(t0.left + 10, t0.bottom + 5), rgb_of(style.bg));
    EXPECT_EQ(p.at(kX + 300, t0.bottom), rgb_of(style.border)) << "the page's own top edge";
    EXPECT_EQ(p.at(kX + 300, kY + 10), kPaper) << "nothing right of the tabs";
    EXPECT_EQ(p.at(kX + 300, kY + 100), rgb_of(style.bg));
    // Labels: the current tab's in the style's fg, the other's in tab_fg,
    // each centred in its tab.
    EXPECT_GT(inside(p, rgb_of(style.fg), t0), 0);
    EXPECT_GT(inside(p, rgb_of(n.tab_fg), t1), 0);
    for (int i = 0; i < 2; ++i) {
        const Rect t = i == 0 ? t0 : t1;
        // Everything unlike the tab's face counts as ink, so the box holds the label with any
        // smoothed edges.
        const Box ink = p.differing(rgb_of(i == 0 ? n.current_bg : n.tab_bg), t.left + 7, t.top + 4,
                                    t.right - t.left - 13, t.bottom - t.top - 2);
        // Fatal, as a box with no pixels has no centre to compare.
        ASSERT_GT(ink.count, 0) << i;
        // The tolerance allows for the blank space around glyphs and for halves lost when whole
        // pixels are divided.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, (t.left + t.right) / 2.0, 2.5) << i << ink;
    }
}

TEST_F(NotebookDrawTest, PageText) {
    // Having no tabs is decided before `current` is looked at: index 0 is outside an empty list
    // too, yet that case shows the placeholder, while an index outside a filled list shows
    // nothing.
    struct Case {
        const char* what;
        std::vector<std::string> tabs;
        int current;
        bool text;
    } cases[] = {
        {"no tabs: (no pages)", {}, 0, true},
        {"the current tab's label", {"Sheet1", "Sheet2"}, 1, true},
        {"a current past the tabs: none", {"Sheet1", "Sheet2"}, 2, false},
        {"a negative current: none", {"Sheet1", "Sheet2"}, -1, false},
        {"an empty label: none", {"Sheet1", ""}, 1, false},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        GtkNotebook n = book(manager.get(), 100, 200, 600, 300);
        n.tabs = c.tabs;
        n.current = c.current;
        n.draw();
        const Pixels p = grab(0, 0, 701, 501);
        const Rect page = n.page_rect();
        // The page's face below the tabs' reach, clear of its rounded corners.
        const Box text = p.differing(rgb_of(style.bg), page.left + 7, page.top + 6,
                                     page.right - page.left - 14, page.bottom - page.top - 13);
        if (!c.text) {
            EXPECT_EQ(text.count, 0) << c.what;
            continue;
        }
        ASSERT_GT(text.count, 0) << c.what;
        EXPECT_GT(p.count(rgb_of(style.fg), text.left, text.top, text.right - text.left + 1,
                          text.bottom - text.top + 1),
                  0)
            << c.what;
        EXPECT_NEAR((text.left + text.right) / 2.0, (page.left + page.right) / 2.0, 3) << c.what;
        EXPECT_NEAR((text.top + text.bottom) / 2.0, (page.top + page.bottom) / 2.0, 4) << c.what;
    }
}

TEST_F(NotebookDrawTest, FocusRectangle) {
    for (bool focused : {false, true}) {
        clear(kPaper);
        GtkNotebook n = book(manager.get());
        n.focused = focused;
        n.draw();
        const Pixels p = grab(0, 0, kX + kW + 1, kY + kH + 1);
        // The focus rectangle is one pixel thick and lies 2 pixels inside the widget. Without the
        // focus the same pixels show the plain face, so both turns of the loop check the same
        // places.
        const uint32_t edge = focused ? rgb_of(style.border) : rgb_of(style.bg);
        EXPECT_EQ(p.at(kX + 2, kY + 100), edge);
        EXPECT_EQ(p.at(kX + kW - 2, kY + 100), edge);
        EXPECT_EQ(p.at(kX + 100, kY + kH - 2), edge);
        EXPECT_EQ(p.at(kX + 3, kY + 100), rgb_of(style.bg));
        EXPECT_EQ(p.at(kX + kW - 3, kY + 100), rgb_of(style.bg));
    }
}

TEST_F(NotebookDrawTest, DisabledColour) {
    // The cast gives both entries one type; a bare nullptr beside a string literal would leave the
    // list's element type undeducible.
    for (const char* theme : {static_cast<const char*>(nullptr), "nord"}) {
        ThemeScope scope(theme);
        // Made inside the loop, after the scope, so that its style belongs to this turn's theme;
        // the fixture's own `style` was resolved before the theme was set and would give the wrong
        // colours below.
        auto m = themed();
        clear(kPaper);
        GtkNotebook n = book(m.get());
        n.enabled = false;
        n.draw();
        const SStyle s = m->resolve("");
        const Pixels p = grab(0, 0, kX + kW + 1, kY + kH + 1);
        const uint32_t grey = rgb_of(n.disabled_fg);
        const Rect t0 = n.tab_rect(0), t1 = n.tab_rect(1);
        const char* name = theme ? theme : "no theme";
        EXPECT_GT(inside(p, grey, t0), 0) << name;
        EXPECT_GT(inside(p, grey, t1), 0) << name;
        EXPECT_EQ(inside(p, rgb_of(s.fg), t0), 0) << name;
        EXPECT_EQ(inside(p, rgb_of(n.tab_fg), t1), 0) << name;
        EXPECT_EQ(inside(p, 0x000000, t0) + inside(p, 0x000000, t1), 0)
            << name << ": a disabled label stays dim in every theme";
        // The area starts under the tabs' reach, so grey found here comes from the page text and
        // not from a tab's label.
        EXPECT_GT(p.count(grey, kX + 1, t0.bottom + 5, kW - 1, kH - 40), 0)
            << name << ": the page text too";
    }
}

// A tab's label is drawn in its own colour where that reads at 4.5:1 on the
// tab (without a theme, and both of nord's), else in the nearest colour
// that does (the muted text of solarized-light's other tabs, 3.05:1, or
// dracula's, 1.6:1); the page text keeps the style's colours.
TEST_F(NotebookDrawTest, LabelContrast) {
    struct Case {
        const char* theme;
        bool current_kept, other_kept;
    } cases[] = {
        {nullptr, true, true},        {"nord", true, true},     {"solarized-light", true, false},
        {"github-dark", true, false}, {"dracula", true, false},
    };
    for (const Case& c : cases) {
        ThemeScope scope(c.theme);
        auto m = themed();
        clear(kPaper);
        GtkNotebook n = book(m.get());
        n.draw();
        const SStyle s = m->resolve("");
        const Pixels p = grab(0, 0, kX + kW + 1, kY + kH + 1);
        const Rect t0 = n.tab_rect(0), t1 = n.tab_rect(1);
        const char* name = c.theme ? c.theme : "no theme";
        // Checks the table's claim on the theme's own colours first. If a theme's colours change
        // so that a label falls on the other side of the floor, the test stops here and does not
        // go on with a wrong expectation.
        ASSERT_EQ(xf::contrast_ratio(s.fg, n.current_bg) >= xf::kTextContrast, c.current_kept)
            << name;
        ASSERT_EQ(xf::contrast_ratio(n.tab_fg, n.tab_bg) >= xf::kTextContrast, c.other_kept)
            << name;
        // Computed with the toolkit's own function, so the pixel counts below show that the
        // notebook draws what it returns; the separate contrast check then makes sure that the
        // other tab's colour does reach the floor.
        const Srgb current_fg = xf::legible_on(s.fg, {n.current_bg});
        const Srgb other_fg = xf::legible_on(n.tab_fg, {n.tab_bg});
        EXPECT_GT(inside(p, rgb_of(current_fg), t0), 0) << name;
        EXPECT_GT(inside(p, rgb_of(other_fg), t1), 0) << name;
        EXPECT_GE(xf::contrast_ratio(other_fg, n.tab_bg), xf::kTextContrast) << name;
        // Where the label's colour had to change, no pixel may keep the original one. The check is
        // limited to this case because a kept label is drawn in exactly that colour.
        if (!c.other_kept) {
            EXPECT_EQ(inside(p, rgb_of(n.tab_fg), t1), 0) << name;
        }
        EXPECT_GT(p.count(rgb_of(s.fg), kX + 1, t0.bottom + 5, kW - 1, kH - 40), 0)
            << name << ": the page text keeps the style's colours";
    }
}

// The application's sheet tabs: the tabs fill the whole height, so the page
// area has no size and neither its face nor its text is drawn.
TEST_F(NotebookDrawTest, PageOfNoSizeIsSkipped) {
    // The widget is 26 pixels high, so a tab height of 26 leaves a page of height 0, and 40 leaves
    // 26 - 40 = -14. A test for zero alone would let the second through.
    for (int tab_height : {26, 40}) {
        clear(kPaper);
        GtkNotebook n = book(manager.get(), 0, 100, 400, 26);
        n.tab_height = tab_height;
        n.draw();
        const Pixels p = grab(0, 0, 401, 200);
        EXPECT_EQ(p.differing(kPaper, 150, 90, 251, 110).count, 0)
            << tab_height << ": no face and no text right of the tabs";
        // The outline of the tabs lies 4 pixels under their rectangle, so the first row that must
        // be untouched is tab_height + 5 below the widget's top.
        EXPECT_EQ(p.differing(kPaper, 0, 100 + tab_height + 5, 401, 50).count, 0)
            << tab_height << ": nothing below the tabs' reach";
        EXPECT_EQ(p.at(n.tab_rect(0).left + 10, 110), rgb_of(n.current_bg)) << tab_height;
    }
}

TEST_F(NotebookDrawTest, TabsOfNoSizeAreNotDrawn) {
    GtkNotebook n = book(manager.get());
    // With no tab height the page starts at the widget's top, so the point checked last, where a
    // tab's face would otherwise be, shows the page's face.
    n.tab_height = 0;
    n.draw();
    const Pixels p = grab(0, 0, kX + kW + 1, kY + kH + 1);
    EXPECT_EQ(p.count(rgb_of(n.current_bg), 0, 0, kX + kW + 1, kY + kH + 1), 0);
    EXPECT_EQ(p.count(rgb_of(n.tab_bg), 0, 0, kX + kW + 1, kY + kH + 1), 0);
    EXPECT_EQ(p.at(kX + 20, kY + 10), rgb_of(style.bg)) << "the page fills the widget";
}

TEST_F(NotebookDrawTest, HiddenNotebookDrawsNothing) {
    GtkNotebook n = book(manager.get());
    n.visible = false;
    n.draw();
    // The whole canvas is compared with the paper, so drawing outside the widget would be noticed
    // as well.
    EXPECT_EQ(grab().differing(kPaper).count, 0);
}

} // namespace

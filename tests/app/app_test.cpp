// The application in process, on both platforms: the window's widgets, the
// workbook and the routing, driven with X events as the loop hands them
// over (keys as keysym and text, since a key's text comes from the display's
// own translation), checked through widget state and the workbook.
#include "app_fixture.h"
#include "toolkit/theme.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class AppTest : public AppWindowTest {
  protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        if (HasFatalFailure()) return;
        app->redraw();
    }

    bool press(int x, int y, unsigned button = 1) { return pointer(ButtonPress, x, y, button); }
    bool release(int x, int y, unsigned button = 1) { return pointer(ButtonRelease, x, y, button); }
    bool move(int x, int y) { return pointer(MotionNotify, x, y, 0); }
    bool click(int x, int y, unsigned button = 1) {
        const bool a = press(x, y, button);
        const bool b = release(x, y, button);
        return a || b;
    }
    bool key(KeySym keysym, const char* text = "", unsigned state = 0) {
        const bool changed = app->key(keysym, text, state);
        if (changed) app->redraw();
        return changed;
    }
    void type(const std::string& s) {
        for (char c : s) key(KeySym(static_cast<unsigned char>(c)), std::string(1, c).c_str());
    }
    // Selects a cell with a click and types over it.
    void enter(int col, int row, const std::string& s) {
        click(cell_x(col), cell_y(row));
        type(s);
        key(XK_Return, "\r");
    }

    std::string shown(int col, int row) const { return app->widgets.grid.display_text(col, row); }
    const std::string& sheet_text(int sheet, int col, int row) const {
        return app->book.sheets[size_t(sheet)].cells[size_t(col)][size_t(row)];
    }
    std::vector<std::string> series_names() const {
        std::vector<std::string> names;
        for (const XGraph::Series& s : app->widgets.chart.series) names.push_back(s.name);
        return names;
    }
    int tab_x(int index) const {
        const auto r = app->widgets.tabs.tab_rect(index);
        return (r.left + r.right) / 2;
    }
    void switch_tab(int index) { click(tab_x(index), 774 + 13); }

  private:
    bool pointer(int type, int x, int y, unsigned button) {
        XEvent e = {};
        e.type = type;
        if (type == MotionNotify) {
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.window = window;
        } else {
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = button;
            e.xbutton.window = window;
        }
        const bool changed = app->route(e);
        if (changed) app->redraw(); // as the loop does: every change is painted
        return changed;
    }
};

TEST_F(AppTest, StartState) {
    EXPECT_EQ(app->widgets.label.text, "A1");
    EXPECT_EQ(app->widgets.entry.text, "Product");
    EXPECT_EQ(app->widgets.entry.cursor, 7) << "the formula line is filled with set_text";
    EXPECT_EQ(app->widgets.entry.anchor, 7);
    EXPECT_EQ(app->widgets.entry.placeholder, "Cell contents or formula...");
    const char* totals[] = {"4100", "5000", "5900", "6900"};
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(shown(c, 5), totals[c - 1]);
    EXPECT_EQ(shown(0, 0), "Product");
    EXPECT_EQ(series_names(), (std::vector<std::string>{"Widget", "Gadget", "Doohickey"}));
    const std::vector<double> values[] = {
        {1200, 1500, 1800, 2100}, {900, 1100, 1300, 1600}, {2000, 2400, 2800, 3200}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(app->widgets.chart.series[i].values, values[i]);
        EXPECT_EQ(app->widgets.chart.series[i].color, (Srgb{50, 100, 200}));
        EXPECT_EQ(app->widgets.chart.series[i].kind, 0);
    }
    EXPECT_EQ(app->widgets.chart.x_labels, (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"}));
    EXPECT_EQ(app->widgets.chart.text, "Quarterly Sales");
    EXPECT_EQ(app->widgets.tabs.tabs, (std::vector<std::string>{"Sheet1", "Sheet2"}));
    EXPECT_EQ(app->widgets.tabs.current, 0);
    EXPECT_EQ(app->widgets.grid.grid_color, (Srgb{160, 160, 160}));
    EXPECT_EQ(app->widgets.menu.titles.size(), 8u);
    EXPECT_EQ(app->widgets.menu.menus.back(), (std::vector<std::string>{"About Tabrisk"}));
    EXPECT_EQ(app->manager.styles.size(), 2u);
    EXPECT_EQ(app->manager.resolve("").name, "default");
}

TEST_F(AppTest, WorkbookHelpers) {
    EXPECT_EQ(cell_name(3, 3), "D4");
    EXPECT_EQ(cell_name(26, 0), "AA1");
    const Workbook book = make_workbook();
    ASSERT_EQ(book.sheets.size(), 2u);
    for (const SheetData& s : book.sheets) {
        EXPECT_EQ(s.cols, 26);
        EXPECT_EQ(s.rows, 50);
        ASSERT_EQ(s.cells.size(), 26u);
        for (const auto& column : s.cells) EXPECT_EQ(column.size(), 50u);
    }
    EXPECT_EQ(book.sheets[0].cells[1][5], "=SUM(B2:B5)");
    EXPECT_TRUE(book.sheets[0].cells[0][4].empty());
}

// Edits as a person makes them, each checked through the grid, the sheet,
// the label, the formula line and the chart.
TEST_F(AppTest, EditsFollowThroughToTheChart) {
    enter(1, 1, "1000"); // B2
    EXPECT_EQ(sheet_text(0, 1, 1), "1000");
    EXPECT_EQ(shown(1, 5), "3900");
    EXPECT_EQ(app->widgets.chart.series[0].values[0], 1000);
    EXPECT_EQ(app->widgets.grid.cur_row, 2) << "Return moves down";

    enter(2, 1, "abc"); // C2: text reads 0 in the chart
    EXPECT_EQ(app->widgets.chart.series[0].values[1], 0);

    click(cell_x(0), cell_y(2)); // A3, then empty it
    key(XK_BackSpace, "\b");
    EXPECT_EQ(series_names(), (std::vector<std::string>{"Widget", "Doohickey"}));
    EXPECT_EQ(app->widgets.label.text, "A3");

    enter(3, 7, "=B6*2"); // a formula typed into D8
    EXPECT_EQ(shown(3, 7), "7800");
    EXPECT_EQ(sheet_text(0, 3, 7), "=B6*2");
}

// Edits after the view moved away from the current cell: the wheel, or a
// column header click (row 1 current, the view kept). The cell typed into
// comes into view, and the edit reaches the sheet, the label, the formula
// line and the chart as any edit does.
TEST_F(AppTest, AnEditAfterTheViewMovedIsMadeInView) {
    click(cell_x(3), cell_y(3)); // D4: 2800, Doohickey's Q3
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(click(cell_x(2), cell_y(10), 5));
    ASSERT_FALSE(app->widgets.grid.row_displayed(3)) << "wheeled out of view";
    type("42");
    EXPECT_TRUE(app->widgets.grid.editing);
    EXPECT_TRUE(app->widgets.grid.row_displayed(3)) << "the editor is on screen";
    key(XK_Return, "\r");
    EXPECT_TRUE(app->widgets.grid.row_displayed(3));
    EXPECT_EQ(shown(3, 3), "42");
    EXPECT_EQ(sheet_text(0, 3, 3), "42");
    EXPECT_EQ(app->widgets.chart.series[2].values[2], 42);
    EXPECT_EQ(app->widgets.label.text, "D5");

    // A header click while scrolled keeps the view; typing then brings the
    // first row back.
    for (int i = 0; i < 4; ++i) click(cell_x(2), cell_y(10), 5);
    const int scrolled = app->widgets.grid.scroll_row;
    ASSERT_GT(scrolled, 0);
    click(cell_x(1), kGridY + 10); // the B header
    EXPECT_EQ(app->widgets.grid.scroll_row, scrolled);
    EXPECT_EQ(app->widgets.label.text, "B1");
    key(XK_Delete, "\x7f");
    EXPECT_EQ(app->widgets.grid.scroll_row, 0);
    EXPECT_EQ(sheet_text(0, 1, 0), "");
    EXPECT_EQ(app->widgets.entry.text, "");
}

TEST_F(AppTest, SelectingACellShowsItWithoutTouchingTheChart) {
    const auto before = app->widgets.chart.series;
    click(cell_x(3), cell_y(3)); // D4
    EXPECT_EQ(app->widgets.label.text, "D4");
    EXPECT_EQ(app->widgets.entry.text, "2800");
    EXPECT_EQ(app->widgets.chart.series.size(), before.size());
    EXPECT_EQ(app->widgets.chart.series[2].values, before[2].values);
}

// Switching sheets shows the other sheet, and the label, the formula line
// and the chart follow it; edits stay with their sheet.
TEST_F(AppTest, SwitchingSheets) {
    enter(1, 2, "950");          // B3 on Sheet1
    click(cell_x(3), cell_y(3)); // D4 selected
    switch_tab(1);
    EXPECT_EQ(app->widgets.tabs.current, 1);
    EXPECT_EQ(app->book.current_sheet, 1);
    EXPECT_EQ(shown(1, 2), "");
    EXPECT_EQ(shown(0, 0), "");
    EXPECT_EQ(app->widgets.label.text, "D4") << "the grid keeps its position";
    EXPECT_EQ(app->widgets.entry.text, "") << "the formula line shows Sheet2's D4";
    EXPECT_TRUE(app->widgets.chart.series.empty()) << "the chart follows the sheet shown";
    EXPECT_EQ(app->widgets.chart.x_labels.size(), 4u);

    enter(0, 0, "x"); // an edit on Sheet2
    switch_tab(0);
    EXPECT_EQ(shown(1, 2), "950");
    EXPECT_EQ(shown(0, 0), "Product");
    EXPECT_EQ(series_names().size(), 3u);
    EXPECT_EQ(app->widgets.chart.series[1].values[0], 950);
    switch_tab(1);
    EXPECT_EQ(shown(0, 0), "x");
    EXPECT_EQ(sheet_text(1, 0, 0), "x");
    EXPECT_EQ(sheet_text(0, 0, 0), "Product");
}

// An in-cell edit still open when the tab is switched is committed into the
// sheet it was opened on, not into the one shown next.
TEST_F(AppTest, OpenEditLandsOnItsOwnSheet) {
    click(cell_x(1), cell_y(2)); // B3
    type("77");
    ASSERT_TRUE(app->widgets.grid.editing);
    switch_tab(1);
    EXPECT_FALSE(app->widgets.grid.editing);
    EXPECT_EQ(sheet_text(0, 1, 2), "77");
    EXPECT_EQ(sheet_text(1, 1, 2), "");
    EXPECT_EQ(shown(1, 2), "");
    switch_tab(0);
    EXPECT_EQ(shown(1, 2), "77");
}

// One click into the formula line gives it the keys; a click on the grid
// gives them back. What is typed in the line never reaches a cell.
TEST_F(AppTest, EntryFocusTakesKeysAndAGridClickGivesThemBack) {
    click(cell_x(1), cell_y(1)); // B2: the grid has the keys
    click(600, 64 + 14);         // into the formula line
    EXPECT_TRUE(app->widgets.entry.focused);
    const std::string before = app->widgets.entry.text;
    type("9");
    EXPECT_EQ(app->widgets.entry.text.size(), before.size() + 1);
    EXPECT_FALSE(app->widgets.grid.editing);
    key(XK_Return, "\r");
    EXPECT_EQ(sheet_text(0, 1, 1), "1200") << "Return in the line changes no cell";
    EXPECT_EQ(shown(1, 5), "4100");

    click(cell_x(2), cell_y(1)); // C2
    EXPECT_FALSE(app->widgets.entry.focused);
    type("5");
    EXPECT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.grid.edit_text, "5");
}

TEST_F(AppTest, CaretPlacementInTheFormulaLine) {
    click(cell_x(0), cell_y(0));               // "Product"
    click(app->widgets.entry.x1 + 1, 64 + 14); // left of the text: before it
    EXPECT_EQ(app->widgets.entry.cursor, 0);
    EXPECT_EQ(app->widgets.entry.anchor, 0);
    click(1190, 64 + 14); // far right: after it
    EXPECT_EQ(app->widgets.entry.cursor, 7);
    EXPECT_EQ(app->widgets.entry.anchor, 7);
}

TEST_F(AppTest, MenuKeys) {
    EXPECT_FALSE(key(XK_Escape)) << "nothing open, nothing to close";
    click(20, 14); // "File"
    ASSERT_EQ(app->widgets.menu.open, 0);
    EXPECT_TRUE(key(XK_Left));
    EXPECT_EQ(app->widgets.menu.open, 7) << "Left from the first wraps to the last";
    EXPECT_TRUE(key(XK_Right));
    EXPECT_EQ(app->widgets.menu.open, 0) << "Right from the last wraps to the first";
    for (int i = 0; i < 3; ++i) key(XK_Right);
    EXPECT_EQ(app->widgets.menu.open, 3);
    EXPECT_TRUE(key(XK_Escape));
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_EQ(app->widgets.menu.hot, -1);
}

// A press outside the menu bar and its list closes an open list, then does
// what it does anyway; the open title is the only one lit.
TEST_F(AppTest, APressOutsideClosesTheMenu) {
    click(20, 14); // "File"
    ASSERT_EQ(app->widgets.menu.open, 0);
    EXPECT_TRUE(click(cell_x(2), cell_y(20)));
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_EQ(app->widgets.label.text, "C21") << "the click selects the cell as well";
    type("5");
    EXPECT_TRUE(app->widgets.grid.editing);
    key(XK_Escape, "\x1b");

    click(20, 14);
    EXPECT_TRUE(click(700, 300, 3)) << "any button, anywhere outside, the chart included";
    EXPECT_EQ(app->widgets.menu.open, -1);
    click(20, 14);
    click(tab_x(1), 774 + 13);
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_EQ(app->widgets.tabs.current, 1);
}

// A key the open list does not take closes it and then does what it does
// anyway, so nothing is typed under a list left open; a modifier pressed
// alone (Shift before a capital, AltGr) leaves the list open.
TEST_F(AppTest, AKeyOutsideTheMenuClosesIt) {
    click(cell_x(1), cell_y(10));
    const struct {
        KeySym keysym;
        const char* text;
        bool closes;
    } cases[] = {
        {XK_Shift_L, "", false},
        {XK_Control_R, "", false},
        {XK_ISO_Level3_Shift, "", false},
        {XK_Num_Lock, "", false},
        {'7', "7", true},
        {XK_Down, "", true},
        {XK_Next, "", true},
        {XK_Return, "\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        click(20, 14); // "File"
        ASSERT_EQ(app->widgets.menu.open, 0);
        EXPECT_EQ(key(c.keysym, c.text), c.closes);
        EXPECT_EQ(app->widgets.menu.open, c.closes ? -1 : 0);
        if (!c.closes) key(XK_Escape, "\x1b");
        EXPECT_EQ(app->widgets.menu.open, -1);
        if (app->widgets.grid.editing) key(XK_Escape, "\x1b");
    }
    click(20, 14);
    type("7");
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_TRUE(app->widgets.grid.editing) << "the key still starts an edit";
    EXPECT_EQ(app->widgets.entry.text, "7") << "the edit shows in the formula line";
}

TEST_F(AppTest, ChoosingAMenuItemOnlyClosesTheMenu) {
    const int help_x = app->widgets.menu.item_x(7) + 5;
    click(help_x, 14);
    ASSERT_EQ(app->widgets.menu.open, 7);
    move(help_x, 28 + 12); // over "About Tabrisk"
    EXPECT_EQ(app->widgets.menu.hot, 0);
    click(help_x, 28 + 12);
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_EQ(shown(1, 5), "4100");
}

TEST_F(AppTest, MotionAlongTheStrip) {
    const int edit_x = app->widgets.menu.item_x(1) + 5;
    EXPECT_TRUE(move(edit_x, 10));
    EXPECT_EQ(app->widgets.menu.hover, 1);
    EXPECT_FALSE(move(edit_x + 1, 10)) << "the same title: nothing to repaint";
    EXPECT_TRUE(move(edit_x, 400));
    EXPECT_EQ(app->widgets.menu.hover, -1) << "leaving the strip clears the highlight";
    click(20, 14);
    move(edit_x, 10); // an open menu follows the pointer
    EXPECT_EQ(app->widgets.menu.open, 1);
}

// The pointer leaving the window (LeaveNotify) leaves no highlight behind
// on the menu bar or the toolbar.
TEST_F(AppTest, LeavingTheWindowClearsTheHover) {
    XEvent leave = {};
    leave.type = LeaveNotify;
    leave.xcrossing.window = window;
    move(app->widgets.menu.item_x(1) + 5, 10);
    ASSERT_EQ(app->widgets.menu.hover, 1);
    EXPECT_TRUE(app->route(leave));
    EXPECT_EQ(app->widgets.menu.hover, -1);
    move(20, 46); // the toolbar's first button
    ASSERT_EQ(app->widgets.toolbar.hover, 0);
    EXPECT_TRUE(app->route(leave));
    EXPECT_EQ(app->widgets.toolbar.hover, -1);
    EXPECT_FALSE(app->route(leave)) << "nothing highlighted: nothing to repaint";
}

TEST_F(AppTest, ColumnResizeStopsAt24) {
    const int border = kGridX + kRowHeader + kColWidth; // right edge of A
    EXPECT_TRUE(press(border, kGridY + 10));
    EXPECT_EQ(app->widgets.grid.resize_col, 0);
    EXPECT_TRUE(move(border + 40, kGridY + 10));
    EXPECT_EQ(app->widgets.grid.col_widths[0], kColWidth + 40);
    EXPECT_TRUE(move(0, kGridY + 10));
    EXPECT_EQ(app->widgets.grid.col_widths[0], 24);
    EXPECT_TRUE(release(0, kGridY + 10));
    EXPECT_EQ(app->widgets.grid.resize_col, -1);
    EXPECT_FALSE(move(300, kGridY + 10)) << "the resize ended with the release";
    EXPECT_EQ(app->widgets.grid.col_widths[0], 24);
}

TEST_F(AppTest, DragSelection) {
    press(cell_x(1), cell_y(2)); // B3
    EXPECT_TRUE(app->widgets.grid.dragging);
    EXPECT_TRUE(move(cell_x(3), cell_y(4))); // to D5
    EXPECT_EQ(app->widgets.grid.sel_col, 3);
    EXPECT_EQ(app->widgets.grid.sel_row, 4);
    release(cell_x(3), cell_y(4));
    EXPECT_FALSE(app->widgets.grid.dragging);
    EXPECT_EQ(app->widgets.grid.cur_col, 1);
    EXPECT_EQ(app->widgets.grid.cur_row, 2);
}

// The chart lies on top of the grid's right half: a click on it selects
// nothing beneath, and a second one opens no hidden editor. The wheel over
// it still scrolls the sheet.
TEST_F(AppTest, AClickOnTheChartLeavesTheCurrentCell) {
    click(cell_x(1), cell_y(2)); // B3
    for (int i = 0; i < 2; ++i) {
        click(700, cell_y(5)); // on the chart, over column H of the grid
        EXPECT_EQ(app->widgets.grid.cur_col, 1);
        EXPECT_EQ(app->widgets.grid.cur_row, 2);
        EXPECT_EQ(app->widgets.label.text, "B3");
        EXPECT_FALSE(app->widgets.grid.editing);
        EXPECT_FALSE(app->widgets.grid.dragging);
    }
    // Its presses end a drag from the grid as any press does, and select
    // nothing of their own.
    press(cell_x(1), cell_y(4));
    click(1100, 700, 3);
    EXPECT_EQ(app->widgets.grid.cur_row, 4);
    EXPECT_TRUE(click(700, cell_y(5), 5));
    EXPECT_EQ(app->widgets.grid.scroll_row, 3) << "the wheel over the chart scrolls the sheet";
    // Left of the chart the grid takes the click as ever.
    click(599, cell_y(5));
    EXPECT_EQ(app->widgets.label.text, "G9");
}

// The keys are the grid's from the start: typing at once edits A1, and the
// editor shows the only caret.
TEST_F(AppTest, TypingAtStartEditsA1) {
    EXPECT_TRUE(app->widgets.grid.focused);
    EXPECT_FALSE(app->widgets.entry.focused);
    type("12");
    EXPECT_TRUE(app->widgets.grid.editing);
    EXPECT_TRUE(app->widgets.grid.caret_on);
    key(XK_Return, "\r");
    EXPECT_EQ(sheet_text(0, 0, 0), "12");
    EXPECT_EQ(shown(0, 0), "12");
    EXPECT_EQ(app->widgets.label.text, "A2");
}

// While the in-cell editor is open the formula line shows its text after
// every key, without a caret of its own; then the stored text, or after
// Escape the old one. A cell under the chart is edited as plainly.
TEST_F(AppTest, TheFormulaLineFollowsAnEdit) {
    click(cell_x(1), cell_y(1)); // B2: 1200
    const char* steps[][2] = {{"4", "4"}, {"2", "42"}, {"+", "42+"}};
    for (const auto& step : steps) {
        type(step[0]);
        EXPECT_EQ(app->widgets.entry.text, step[1]);
        EXPECT_EQ(app->widgets.entry.cursor, int(std::string(step[1]).size()));
    }
    key(XK_Left);
    EXPECT_EQ(app->widgets.entry.text, "42+");
    EXPECT_EQ(app->widgets.entry.cursor, 2) << "its view follows the editor's caret";
    key(XK_BackSpace, "\b");
    EXPECT_EQ(app->widgets.entry.text, "4+");
    EXPECT_FALSE(app->widgets.entry.focused) << "the line does not take the keys";
    key(XK_Escape, "\x1b");
    EXPECT_EQ(app->widgets.entry.text, "1200") << "Escape: the old content";

    key(XK_F2);
    EXPECT_EQ(app->widgets.entry.text, "1200");
    type("5");
    EXPECT_EQ(app->widgets.entry.text, "12005");
    key(XK_Up); // not an edit key: the edit stays, and so does the line
    EXPECT_EQ(app->widgets.entry.text, "12005");
    key(XK_Tab, "\t");
    EXPECT_EQ(sheet_text(0, 1, 1), "12005");
    EXPECT_EQ(app->widgets.label.text, "C2");
    EXPECT_EQ(app->widgets.entry.text, "1500") << "after the commit: the current cell's content";

    // End on row 2 goes to L2, under the chart: what is typed shows above.
    key(XK_End);
    EXPECT_EQ(app->widgets.label.text, "L2");
    type("hidden");
    EXPECT_EQ(app->widgets.entry.text, "hidden");
    // A second click on the current cell opens its editor: the line shows
    // the cell's text even when something else was typed there before.
    key(XK_Return, "\r");
    click(cell_x(2), cell_y(3)); // C4
    click(600, 64 + 14);
    type("zz");
    click(cell_x(2), cell_y(3));
    EXPECT_EQ(app->widgets.entry.text, "2400");
    click(cell_x(2), cell_y(3));
    EXPECT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.entry.text, "2400");
}

// Only the widget that has the keys shows a caret: a click into the formula
// line during an edit takes them there (the edit stays open, its caret
// hidden, the line keeps what is typed into it), a click on the edited cell
// gives them back.
TEST_F(AppTest, OneCaret) {
    click(cell_x(1), cell_y(2)); // B3
    type("77");
    EXPECT_TRUE(app->widgets.grid.caret_on);
    click(600, 64 + 14);
    EXPECT_TRUE(app->widgets.entry.focused);
    EXPECT_FALSE(app->widgets.grid.caret_on);
    EXPECT_TRUE(app->widgets.grid.editing);
    type("x");
    EXPECT_EQ(app->widgets.grid.edit_text, "77");
    EXPECT_EQ(app->widgets.entry.text, "77x");
    click(cell_x(1), cell_y(2)); // the edited cell: the edit goes on
    EXPECT_FALSE(app->widgets.entry.focused);
    EXPECT_TRUE(app->widgets.grid.caret_on);
    type("8");
    EXPECT_EQ(app->widgets.grid.edit_text, "778");
    EXPECT_EQ(app->widgets.entry.text, "778");

    // F2, which the line declines, opens the editor and takes the keys to it.
    key(XK_Return, "\r");
    click(600, 64 + 14);
    ASSERT_TRUE(app->widgets.entry.focused);
    key(XK_F2);
    EXPECT_TRUE(app->widgets.grid.editing);
    EXPECT_FALSE(app->widgets.entry.focused);
    EXPECT_TRUE(app->widgets.grid.caret_on);
    type("1");
    EXPECT_EQ(app->widgets.grid.edit_text, "20001") << "B4, below the cell stored";
}

// The wheel may scroll an open edit away; the next key that edits brings it
// back, and a key that edits nothing does not.
TEST_F(AppTest, AKeyAfterTheWheelShowsTheEdit) {
    click(cell_x(3), cell_y(3)); // D4
    type("4");
    for (int i = 0; i < 4; ++i) click(cell_x(2), cell_y(10), 5);
    ASSERT_FALSE(app->widgets.grid.row_displayed(3));
    EXPECT_FALSE(key(XK_Up));
    EXPECT_FALSE(app->widgets.grid.row_displayed(3));
    type("2");
    EXPECT_TRUE(app->widgets.grid.row_displayed(3));
    for (int i = 0; i < 4; ++i) click(cell_x(2), cell_y(10), 5);
    key(XK_Home);
    EXPECT_TRUE(app->widgets.grid.row_displayed(3)) << "a move of the caret too";
    key(XK_Return, "\r");
    EXPECT_EQ(shown(3, 3), "42");
}

// A key with Ctrl or Alt held types nothing, in the grid, its editor or the
// formula line; Ctrl and Alt together, as Windows reports AltGr, type the
// character they make. Shift types as ever.
TEST_F(AppTest, KeysWithCtrlOrAltTypeNothing) {
    struct Case {
        const char* what;
        KeySym keysym;
        const char* text;
        unsigned state;
        bool types;
    } cases[] = {
        {"Alt+X", XK_x, "x", Mod1Mask, false},
        {"Alt+F", XK_f, "f", Mod1Mask, false},
        {"Ctrl+C", XK_c, "\x03", ControlMask, false},
        {"Ctrl+1 with text", XK_1, "1", ControlMask, false},
        {"Alt+Shift+X", XK_X, "X", Mod1Mask | ShiftMask, false},
        {"AltGr+Q", XK_at, "@", ControlMask | Mod1Mask, true},
        {"AltGr+8 on a German keyboard", XK_bracketleft, "[", ControlMask | Mod1Mask, true},
        {"Shift+X", XK_X, "X", ShiftMask, true},
        {"with Num Lock and Caps Lock", XK_x, "x", Mod2Mask | LockMask, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // On a cell: it opens no editor, or opens it with the character.
        click(cell_x(1), cell_y(1));
        key(c.keysym, c.text, c.state);
        EXPECT_EQ(app->widgets.grid.editing, c.types);
        if (c.types) {
            EXPECT_EQ(app->widgets.grid.edit_text.substr(0, 1), std::string(c.text, 1));
        }
        // In the editor: nothing is added, or the character.
        key(XK_Escape, "\x1b");
        type("9");
        key(c.keysym, c.text, c.state);
        EXPECT_EQ(app->widgets.grid.edit_text.size() > 1, c.types);
        // In the formula line.
        key(XK_Escape, "\x1b");
        click(600, 64 + 14);
        const std::string before = app->widgets.entry.text;
        key(c.keysym, c.text, c.state);
        EXPECT_EQ(app->widgets.entry.text != before, c.types);
        EXPECT_EQ(sheet_text(0, 1, 1), "1200");
    }
}

// Ctrl+Page Down and Ctrl+Page Up show the next and the previous sheet as a
// click on its tab does, an open edit stored first; past either end nothing
// happens, and the grid does not page instead.
TEST_F(AppTest, CtrlPageDownAndUpSwitchSheets) {
    click(cell_x(1), cell_y(2)); // B3
    type("77");
    EXPECT_TRUE(key(XK_Next, "", ControlMask));
    EXPECT_EQ(app->widgets.tabs.current, 1);
    EXPECT_EQ(app->book.current_sheet, 1);
    EXPECT_FALSE(app->widgets.grid.editing);
    EXPECT_EQ(sheet_text(0, 1, 2), "77") << "the edit is stored on its own sheet";
    EXPECT_EQ(shown(1, 2), "");
    EXPECT_EQ(app->widgets.label.text, "B3");
    EXPECT_EQ(app->widgets.entry.text, "");
    EXPECT_TRUE(app->widgets.chart.series.empty());
    EXPECT_FALSE(key(XK_Next, "", ControlMask)) << "no wrap past the last sheet";
    EXPECT_EQ(app->widgets.tabs.current, 1);
    EXPECT_EQ(app->widgets.grid.cur_row, 2) << "and no paging down instead";

    click(600, 64 + 14); // from the formula line too
    EXPECT_TRUE(key(XK_Prior, "", ControlMask));
    EXPECT_EQ(app->widgets.tabs.current, 0);
    EXPECT_EQ(shown(1, 2), "77");
    EXPECT_EQ(app->widgets.entry.text, "77");
    EXPECT_EQ(series_names().size(), 3u);
    EXPECT_EQ(app->widgets.chart.series[1].values[0], 77);
    EXPECT_FALSE(key(XK_Prior, "", ControlMask)) << "no wrap past the first";
    EXPECT_EQ(app->widgets.tabs.current, 0);
}

// The sheet tabs stay at the window's bottom and the grid and the chart take
// the height above them, down to the grid's header and one row; at 800
// pixels the layout is the fixed one.
TEST_F(AppTest, TheWidgetsFollowTheWindowsHeight) {
    using Box = std::array<int, 4>;
    auto box = [](const auto& w) { return Box{w.x1, w.y1, w.x2, w.y2}; };
    EXPECT_FALSE(app->fit_height(800)) << "the fixed layout from the start";
    EXPECT_EQ(box(app->widgets.tabs), (Box{0, 774, 1200, 800}));
    EXPECT_EQ(box(app->widgets.grid), (Box{0, 92, 1200, 774}));
    EXPECT_EQ(box(app->widgets.chart), (Box{600, 92, 1200, 774}));
    struct Case {
        int height, tabs_top;
    } cases[] = {{668, 642}, {620, 594}, {1078, 1052}, {160, 134}, {100, 134}, {0, 134}, {-5, 134}};
    int top = 774;
    for (const Case& c : cases) {
        EXPECT_EQ(app->fit_height(c.height), c.tabs_top != top) << c.height;
        top = c.tabs_top;
        EXPECT_EQ(box(app->widgets.tabs), (Box{0, c.tabs_top, 1200, c.tabs_top + 26})) << c.height;
        EXPECT_EQ(box(app->widgets.grid), (Box{0, 92, 1200, c.tabs_top})) << c.height;
        EXPECT_EQ(box(app->widgets.chart), (Box{600, 92, 1200, c.tabs_top})) << c.height;
        EXPECT_FALSE(app->fit_height(c.height)) << c.height << ": nothing moves again";
        EXPECT_FALSE(app->widgets.menu.y2 != 28 || app->widgets.entry.y1 != 64 ||
                     app->widgets.entry.x2 != 1200);
    }
    // On a short window Sheet2's tab is where the window ends, and a click
    // on it shows the sheet.
    app->fit_height(668);
    app->redraw();
    click(tab_x(1), 668 - 13);
    EXPECT_EQ(app->widgets.tabs.current, 1);
    EXPECT_EQ(app->widgets.grid.last_displayed_row(), 26) << "rows 1 to 27 on the grid";
    click(tab_x(0), 668 - 13);
    EXPECT_EQ(app->widgets.tabs.current, 0);
    app->fit_height(800);
    EXPECT_EQ(box(app->widgets.grid), (Box{0, 92, 1200, 774}));
}

TEST_F(AppTest, RightButtonReachesOnlyTheGrid) {
    EXPECT_FALSE(click(20, 14, 3));
    EXPECT_EQ(app->widgets.menu.open, -1);
    EXPECT_FALSE(app->widgets.menu.focused);
    click(600, 64 + 14, 3);
    EXPECT_FALSE(app->widgets.entry.focused);
    click(cell_x(2), cell_y(2), 3);
    EXPECT_TRUE(app->widgets.grid.focused) << "a press inside the grid takes the focus";
    EXPECT_EQ(app->widgets.grid.cur_col, 0) << "but selects nothing";
}

TEST_F(AppTest, ToolbarButtonsChangeOnlyTheToolbar) {
    const int y = 28 + 18;
    EXPECT_TRUE(press(20, y));
    EXPECT_EQ(app->widgets.toolbar.pressed, 0) << "the first button, \"New\", spans x = 20";
    EXPECT_TRUE(release(20, y));
    EXPECT_EQ(app->widgets.toolbar.pressed, -1);
    EXPECT_EQ(shown(1, 5), "4100");
}

// The chart plots what the grid shows: a formula its result, a failed one
// 0, a text its leading number; the legend's latest value with it. The
// points, drawn on a pixmap of their own, lie at those values.
TEST_F(AppTest, TheChartPlotsWhatTheGridShows) {
    enter(0, 2, "South"); // replaces Gadget in row 3
    enter(1, 2, "=10*2");
    enter(2, 2, "=B3*2");
    enter(3, 2, "=1/0");
    enter(4, 2, "12 boxes");
    EXPECT_EQ(shown(1, 2), "20");
    EXPECT_EQ(shown(2, 2), "40");
    EXPECT_EQ(shown(3, 2), "#ERR");
    ASSERT_EQ(series_names(), (std::vector<std::string>{"Widget", "South", "Doohickey"}));
    const std::vector<double> south{20, 40, 0, 12};
    EXPECT_EQ(app->widgets.chart.series[1].values, south);
    EXPECT_EQ(XGraph::value_text(app->widgets.chart.series[1].values.back()), "12")
        << "the legend's";
    enter(1, 1, "=B4/4"); // Widget's Q1 from Doohickey's
    EXPECT_EQ(app->widgets.chart.series[0].values[0], 500);

    const int screen = PVXDefaultScreen(display);
    const Pixmap canvas = XCreatePixmap(display, PVXRootWindow(display, screen), 1200, 800,
                                        unsigned(PVXDefaultDepth(display, screen)));
    XGraph chart = app->widgets.chart;
    chart.window = canvas;
    chart.draw();
    XSync(display, False);
    XImage* im = XGetImage(display, canvas, 0, 0, 1200, 800, AllPlanes, ZPixmap);
    ASSERT_NE(im, nullptr);
    double lo, hi;
    chart.y_range(lo, hi);
    const int px = chart.x1 + chart.axis_width, py = chart.y1 + 6;
    const int pw = chart.x2 - chart.x1 - chart.axis_width - 8;
    const int ph = chart.y2 - chart.y1 - chart.x_label_height - 12;
    for (size_t i = 0; i < south.size(); ++i) {
        const int x = px + int((double(i) + 0.5) * pw / 4);
        const int y = py + int(ph * (hi - south[i]) / (hi - lo));
        // A wide line's ends and joins fall a pixel either way on X and GDI.
        int near = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                near += (XGetPixel(im, x + dx, y + dy) & 0xffffff) == 0x3264c8u;
        EXPECT_GE(near, 2) << "South's point " << i << " at " << x << "," << y;
    }
    XDestroyImage(im);
    XFreePixmap(display, canvas);
}

// A sheet text that converts to a non-finite number reaches the chart,
// which must still draw.
TEST_F(AppTest, NonFiniteTextsReachTheChartSafely) {
    enter(1, 1, "1e999");
    enter(2, 1, "inf");
    enter(3, 1, "-inf");
    enter(4, 1, "nan");
    ASSERT_EQ(app->widgets.chart.series.size(), 3u);
    EXPECT_TRUE(std::isinf(app->widgets.chart.series[0].values[0]));
    EXPECT_TRUE(std::isnan(app->widgets.chart.series[0].values[3]));
    app->redraw();
    enter(1, 2, "1e308");
    enter(2, 2, "-1e308");
    app->redraw();
}

// ---- Sequences the application fuzzer found, each cut down to what shows
// the fault ----

// hot names an item of the open list or none: not the list's bottom padding,
// and not a row that the list opened by Left or Right does not have.
TEST_F(AppTest, HotNamesAnItemOfTheOpenList) {
    const int data_x = app->widgets.menu.item_x(5) + 5;
    click(data_x, 14); // "Data", five items
    ASSERT_EQ(app->widgets.menu.open, 5);
    move(data_x, 28 + 4 + 5 * 24 - 1); // the bottom padding
    EXPECT_EQ(app->widgets.menu.hot, -1);
    move(data_x, 28 + 2 + 4 * 24 + 5); // "Average"
    EXPECT_EQ(app->widgets.menu.hot, 4);
    key(XK_Left); // "Format", six items: the row is there
    EXPECT_EQ(app->widgets.menu.hot, 4);
    key(XK_Right);
    key(XK_Right); // "Tools", two items
    EXPECT_EQ(app->widgets.menu.open, 6);
    EXPECT_EQ(app->widgets.menu.hot, -1);
}

// A press of button 1 whose release never came (let go outside the window)
// is over when the next press comes, whichever widget each one lands on: its
// gesture must not go on into the next click.
TEST_F(AppTest, APressEndsTheGestureOfThePressBefore) {
    const int button_x = 20, button_y = 28 + 18; // the first toolbar button
    // A toolbar button held, then a drag from B3: the drag's release goes
    // to the toolbar no longer.
    press(button_x, button_y);
    press(cell_x(1), cell_y(2));
    EXPECT_EQ(app->widgets.toolbar.pressed, -1) << "the button is let go";
    release(cell_x(1), cell_y(2));
    EXPECT_FALSE(app->widgets.grid.dragging);
    move(cell_x(3), cell_y(4));
    EXPECT_EQ(app->widgets.grid.sel_col, 1) << "no drag after its release";
    EXPECT_EQ(app->widgets.grid.sel_row, 2);

    // A drag from B3, then a click on the toolbar: the pointer coming back
    // over the grid selects nothing.
    press(cell_x(1), cell_y(4)); // B5
    press(button_x, button_y);
    release(button_x, button_y);
    EXPECT_FALSE(app->widgets.grid.dragging);
    move(cell_x(3), cell_y(6));
    move(cell_x(3), cell_y(7));
    EXPECT_EQ(app->widgets.grid.sel_col, 1);
    EXPECT_EQ(app->widgets.grid.sel_row, 4);
}

// With the user's decimal comma a number typed with it is a number, the
// total row sums it and shows its sum with the comma, and the chart reads
// it too; the cell keeps what was typed. A separator that cannot serve
// leaves the full stop.
TEST_F(AppTest, NumbersAreReadAndShownWithTheUsersSeparator) {
    app = std::make_unique<App>(display, screen, window, PVXDefaultGC(display, screen), ",");
    enter(1, 4, "1,5"); // B5, inside the totals' range
    EXPECT_TRUE(app->widgets.grid.cells[1][4].is_number);
    EXPECT_EQ(shown(1, 4), "1,5");
    EXPECT_EQ(shown(1, 5), "4101,5");
    EXPECT_EQ(sheet_text(0, 1, 4), "1,5");
    enter(1, 1, "2,5"); // B2, Widget's Q1
    EXPECT_EQ(app->widgets.chart.series[0].values[0], 2.5);
    enter(2, 1, "=B2*1,5");
    EXPECT_EQ(shown(2, 1), "3,75");
    EXPECT_EQ(app->widgets.chart.decimal_separator, ",");

    app = std::make_unique<App>(display, screen, window, PVXDefaultGC(display, screen), "-");
    EXPECT_EQ(app->widgets.grid.decimal_separator, ".");
    enter(1, 4, "1,5");
    EXPECT_FALSE(app->widgets.grid.cells[1][4].is_number);
}

} // namespace

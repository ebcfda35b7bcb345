// The grid's keys and pointer presses, without a font (text measures 8
// pixels a character): both key tables case by case, the press steps (wheel,
// resize zone, header selections, cell clicks, editing), the exclusive
// edges, and the drag helpers the application's loop calls.
#include "spreadsheet_fixture.h"

#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

struct KeyCase {
    const char* what;
    int col, row;      // the current cell before
    unsigned long key; // keysym
    const char* text;  // the key's characters, or null
    bool handled;
    int want_col, want_row;
    Events events;
};

class SpreadsheetInputTest : public SpreadsheetTest {};

// ---- Navigation keys ------------------------------------------------------

TEST_F(SpreadsheetInputTest, NavigationKeys) {
    const std::vector<KeyCase> cases = {
        {"Left", 3, 5, XK_Left, nullptr, true, 2, 5, {"select C6"}},
        {"Right", 3, 5, XK_Right, nullptr, true, 4, 5, {"select E6"}},
        {"Up", 3, 5, XK_Up, nullptr, true, 3, 4, {"select D5"}},
        {"Down", 3, 5, XK_Down, nullptr, true, 3, 6, {"select D7"}},
        {"Prior", 3, 15, XK_Prior, nullptr, true, 3, 5, {"select D6"}},
        {"Next", 3, 15, XK_Next, nullptr, true, 3, 25, {"select D26"}},
        {"Left on column A stays", 0, 5, XK_Left, nullptr, true, 0, 5, {"select A6"}},
        {"Up on row 1 stays", 3, 0, XK_Up, nullptr, true, 3, 0, {"select D1"}},
        {"Right on the last column stays", 11, 5, XK_Right, nullptr, true, 11, 5, {"select L6"}},
        {"Down on the last row stays", 3, 39, XK_Down, nullptr, true, 3, 39, {"select D40"}},
        {"Prior near the top stops at row 1", 3, 4, XK_Prior, nullptr, true, 3, 0, {"select D1"}},
        {"Next near the end stops at row 40", 3, 35, XK_Next, nullptr, true, 3, 39, {"select D40"}},
        {"Home moves within the row", 7, 12, XK_Home, nullptr, true, 0, 12, {"select A13"}},
        {"End moves within the row", 2, 12, XK_End, nullptr, true, 11, 12, {"select L13"}},
        {"BackSpace empties the cell", 1, 1, XK_BackSpace, "\b", true, 1, 1, {"change B2"}},
        {"Delete empties the cell", 1, 1, XK_Delete, "\x7f", true, 1, 1, {"change B2"}},
        {"Tab is not taken", 1, 1, XK_Tab, "\t", false, 1, 1, {}},
        {"Escape is not taken", 1, 1, XK_Escape, "\x1b", false, 1, 1, {}},
        {"an unknown key without text", 1, 1, XK_F5, nullptr, false, 1, 1, {}},
        {"a control character", 1, 1, XK_c, "\x03", false, 1, 1, {}},
        {"a C1 control character", 1, 1, 0, "\xc2\x85", false, 1, 1, {}},
        {"a cut sequence", 1, 1, 0xe9 /* eacute */, "\xc3", false, 1, 1, {}},
    };
    for (const KeyCase& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = c.col;
        g->cur_row = c.row;
        g->sel_col = 6; // a selection that every move collapses
        g->sel_row = 9;
        events.clear();
        EXPECT_EQ(g->on_key(c.key, c.text), c.handled) << c.what;
        EXPECT_EQ(g->cur_col, c.want_col) << c.what;
        EXPECT_EQ(g->cur_row, c.want_row) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_FALSE(g->editing) << c.what;
        if (!c.events.empty() && c.events[0].rfind("select", 0) == 0) {
            EXPECT_EQ(g->sel_col, g->cur_col) << c.what;
            EXPECT_EQ(g->sel_row, g->cur_row) << c.what;
            EXPECT_TRUE(g->col_displayed(g->cur_col) && g->row_displayed(g->cur_row)) << c.what;
        }
    }
}

// The movement keys with modifiers. Shift keeps the selection's other corner
// where it was (the current cell moves, as the moving end of a drag does);
// Ctrl+Home goes to A1, Ctrl+End to the last row and column holding a text
// (the sample fills A1:D8); Ctrl leaves the other movement keys as they
// are, and Num Lock and Caps Lock change nothing.
TEST_F(SpreadsheetInputTest, ModifiedNavigationKeys) {
    struct Case {
        const char* what;
        int col, row; // the current cell before, the selection's corner at G10
        unsigned long key;
        unsigned state;
        int want_col, want_row, want_sel_col, want_sel_row;
    } cases[] = {
        {"Shift+Left", 3, 5, XK_Left, ShiftMask, 2, 5, 6, 9},
        {"Shift+Right", 3, 5, XK_Right, ShiftMask, 4, 5, 6, 9},
        {"Shift+Up", 3, 5, XK_Up, ShiftMask, 3, 4, 6, 9},
        {"Shift+Down", 3, 5, XK_Down, ShiftMask, 3, 6, 6, 9},
        {"Shift+Prior", 3, 15, XK_Prior, ShiftMask, 3, 5, 6, 9},
        {"Shift+Next", 3, 15, XK_Next, ShiftMask, 3, 25, 6, 9},
        {"Shift+Home", 3, 5, XK_Home, ShiftMask, 0, 5, 6, 9},
        {"Shift+End", 3, 5, XK_End, ShiftMask, 11, 5, 6, 9},
        {"Shift+Left on column A stays", 0, 5, XK_Left, ShiftMask, 0, 5, 6, 9},
        {"Shift+Next near the end", 3, 35, XK_Next, ShiftMask, 3, 39, 6, 9},
        {"Ctrl+Home", 7, 12, XK_Home, ControlMask, 0, 0, 0, 0},
        {"Ctrl+End", 1, 2, XK_End, ControlMask, 3, 7, 3, 7},
        {"Shift+Ctrl+Home extends to A1", 7, 12, XK_Home, ShiftMask | ControlMask, 0, 0, 6, 9},
        {"Shift+Ctrl+End", 0, 0, XK_End, ShiftMask | ControlMask, 3, 7, 6, 9},
        {"Ctrl+Left as Left", 3, 5, XK_Left, ControlMask, 2, 5, 2, 5},
        {"Ctrl+Down as Down", 3, 5, XK_Down, ControlMask, 3, 6, 3, 6},
        {"Ctrl+Next as Next", 3, 5, XK_Next, ControlMask, 3, 15, 3, 15},
        {"Alt+Home as Home", 3, 5, XK_Home, Mod1Mask, 0, 5, 0, 5},
        {"Num Lock", 3, 5, XK_Right, Mod2Mask, 4, 5, 4, 5},
        {"Caps Lock", 3, 5, XK_Home, LockMask, 0, 5, 0, 5},
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = c.col;
        g->cur_row = c.row;
        g->sel_col = 6;
        g->sel_row = 9;
        events.clear();
        EXPECT_TRUE(g->on_key(c.key, nullptr, c.state)) << c.what;
        EXPECT_EQ(g->cur_col, c.want_col) << c.what;
        EXPECT_EQ(g->cur_row, c.want_row) << c.what;
        EXPECT_EQ(g->sel_col, c.want_sel_col) << c.what;
        EXPECT_EQ(g->sel_row, c.want_sel_row) << c.what;
        EXPECT_EQ(events, Events{"select " + name(c.want_col, c.want_row)}) << c.what;
        EXPECT_TRUE(g->col_displayed(g->cur_col) && g->row_displayed(g->cur_row)) << c.what;
        EXPECT_FALSE(g->editing) << c.what;
    }

    // Ctrl+End goes as far as the last text, wherever it lies, and to A1
    // on an empty grid.
    auto g = make(bare.get());
    g->focused = true;
    g->set_cell_text(9, 2, "x");
    g->set_cell_text(1, 33, "=1");
    EXPECT_TRUE(g->on_key(XK_End, nullptr, ControlMask));
    EXPECT_EQ(g->cur_col, 9);
    EXPECT_EQ(g->cur_row, 33);
    EXPECT_TRUE(g->row_displayed(33));
    for (auto& column : g->cells)
        for (auto& cell : column) cell.text.clear();
    EXPECT_TRUE(g->on_key(XK_End, nullptr, ControlMask));
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_EQ(g->cur_row, 0);

    // The other keys keep what they do without modifiers: Shift+Tab is not
    // taken in navigation mode, Shift+Return opens the editor.
    g = make(bare.get());
    g->focused = true;
    EXPECT_FALSE(g->on_key(XK_ISO_Left_Tab, nullptr, ShiftMask));
    EXPECT_FALSE(g->on_key(XK_Tab, "\t", ShiftMask));
    EXPECT_TRUE(g->on_key(XK_Return, "\r", ShiftMask));
    EXPECT_TRUE(g->editing);
}

TEST_F(SpreadsheetInputTest, BackSpaceInNavigationEmptiesTheCellAndRecalculates) {
    auto g = make(bare.get());
    g->focused = true;
    g->cur_col = 1; // B2 holds 12; D2 is =B2*C2
    g->cur_row = 1;
    ASSERT_EQ(g->display_text(3, 1), "114");
    EXPECT_TRUE(g->on_key(XK_BackSpace, "\b"));
    EXPECT_EQ(g->cells[1][1].text, "");
    EXPECT_EQ(g->display_text(3, 1), "0");
    EXPECT_EQ(events, Events{"change B2"});
    // An empty cell is emptied again, and still reported.
    EXPECT_TRUE(g->on_key(XK_Delete, nullptr));
    EXPECT_EQ(events, (Events{"change B2", "change B2"}));
}

TEST_F(SpreadsheetInputTest, KeysOpeningTheEditor) {
    struct Case {
        unsigned long key;
        const char* text;
        const char* edit_text;
    } cases[] = {
        {XK_Return, "\r", "Widget"}, // the existing text, caret at its end
        {XK_KP_Enter, "\r", "Widget"},
        {XK_F2, nullptr, "Widget"},
        {XK_x, "x", "x"}, // a printable key replaces the content
        {XK_space, " ", " "},
        {XK_equal, "=", "="},
        {XK_asciitilde, "~", "~"},
        {XK_KP_Add, "+", "+"},
        {XK_a, "ab", "ab"},                          // the key's whole text
        {0xe9 /* eacute */, "\xc3\xa9", "\xc3\xa9"}, // beyond ASCII
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_row = 1; // A2: "Widget"
        events.clear();
        EXPECT_TRUE(g->on_key(c.key, c.text)) << c.edit_text;
        EXPECT_TRUE(g->editing);
        EXPECT_EQ(g->edit_text, c.edit_text);
        EXPECT_EQ(g->edit_cursor, int(std::string(c.edit_text).size()));
        EXPECT_EQ(g->cells[0][1].text, "Widget") << "nothing is stored before the commit";
        EXPECT_TRUE(events.empty());
    }
}

// A key that edits the current cell first brings it into view, wherever
// the wheel, a header click or wide columns left it; then it does what it
// always did. Keys that edit nothing leave the view alone.
TEST_F(SpreadsheetInputTest, EditingKeysBringTheCurrentCellIntoView) {
    struct Hidden {
        const char* how;
        void (*hide)(XSpreadsheet& g);
        int col, row; // the current cell once hidden
    };
    const Hidden ways[] = {
        {"wheeled down",
         [](XSpreadsheet& g) {
             g.cur_col = g.sel_col = 3; // D4
             g.cur_row = g.sel_row = 3;
             for (int i = 0; i < 3; ++i) g.on_button_press(600, 400, 5);
         },
         3, 3},
        {"a column header clicked while scrolled",
         [](XSpreadsheet& g) {
             g.scroll_row = 12;
             g.on_button_press(mid_x(g, 2), kY + 10, 1); // C: row 1 current, view unchanged
         },
         2, 0},
        {"scrolled to the right",
         [](XSpreadsheet& g) {
             for (int& w : g.col_widths) w = 300;
             g.cur_col = g.sel_col = 2;
             g.cur_row = g.sel_row = 5;
             g.scroll_col = 5;
         },
         2, 5},
    };
    struct Key {
        unsigned long keysym;
        const char* text;
        bool edits; // opens the editor (else it empties the cell)
    };
    const Key keys[] = {
        {XK_4, "4", true},      {XK_Return, "\r", true},     {XK_KP_Enter, "\r", true},
        {XK_F2, nullptr, true}, {XK_BackSpace, "\b", false}, {XK_Delete, "\x7f", false},
    };
    for (const Hidden& way : ways) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(way.how) + ", key " + std::to_string(k.keysym));
            auto g = make(bare.get());
            g->focused = true;
            way.hide(*g);
            ASSERT_EQ(g->cur_col, way.col);
            ASSERT_EQ(g->cur_row, way.row);
            ASSERT_FALSE(g->col_displayed(way.col) && g->row_displayed(way.row));
            g->set_cell_text(way.col, way.row, "old");
            events.clear();
            EXPECT_TRUE(g->on_key(k.keysym, k.text));
            EXPECT_TRUE(g->col_displayed(way.col));
            EXPECT_TRUE(g->row_displayed(way.row));
            EXPECT_EQ(g->cur_col, way.col) << "the current cell stays";
            EXPECT_EQ(g->cur_row, way.row);
            EXPECT_EQ(g->editing, k.edits);
            if (!k.edits) {
                EXPECT_EQ(g->cells[size_t(way.col)][size_t(way.row)].text, "");
                EXPECT_EQ(events, Events{"change " + name(way.col, way.row)});
            }
        }
    }

    // Keys that edit nothing scroll nothing.
    for (const Key& k : {Key{XK_Tab, "\t", false}, Key{XK_Escape, "\x1b", false},
                         Key{XK_F5, nullptr, false}, Key{XK_c, "\x03", false}}) {
        auto g = make(bare.get());
        g->focused = true;
        g->scroll_row = 12;
        EXPECT_FALSE(g->on_key(k.keysym, k.text)) << k.keysym;
        EXPECT_EQ(g->scroll_row, 12) << k.keysym;
    }
}

// Typed blind before: wheel down, type, Return. The cell typed into is on
// screen while it is edited and after, and holds what was typed.
TEST_F(SpreadsheetInputTest, TypingAfterTheWheelEditsACellInView) {
    auto g = make(bare.get());
    g->focused = true;
    g->cur_col = g->sel_col = 3; // D4: =B4*C4, 150
    g->cur_row = g->sel_row = 3;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(g->on_button_press(600, 400, 5));
    ASSERT_EQ(g->scroll_row, 12);
    EXPECT_TRUE(g->on_key(XK_4, "4"));
    EXPECT_TRUE(g->on_key(XK_2, "2"));
    EXPECT_TRUE(g->row_displayed(3)) << "the editor is seen";
    EXPECT_EQ(g->scroll_row, 3);
    EXPECT_TRUE(g->on_key(XK_Return, "\r"));
    EXPECT_EQ(g->display_text(3, 3), "42");
    EXPECT_TRUE(g->row_displayed(3));
    EXPECT_TRUE(g->row_displayed(g->cur_row));
    EXPECT_EQ(events, (Events{"change D4", "select D5"}));
}

TEST_F(SpreadsheetInputTest, KeysNeedFocusAndEnabled) {
    auto g = make(bare.get());
    EXPECT_FALSE(g->on_key(XK_Down, nullptr));
    EXPECT_FALSE(g->on_key(XK_x, "x"));
    g->focused = true;
    g->enabled = false;
    EXPECT_FALSE(g->on_key(XK_Down, nullptr));
    EXPECT_EQ(g->cur_row, 0);
    EXPECT_FALSE(g->editing);
    EXPECT_TRUE(events.empty());
}

// ---- Edit-mode keys ---------------------------------------------------------

TEST_F(SpreadsheetInputTest, EditKeys) {
    struct Case {
        const char* what;
        const char* before; // edit_text
        int cursor;
        unsigned long key;
        const char* text;
        bool handled;
        const char* after;
        int want_cursor;
    } cases[] = {
        {"Left", "abc", 2, XK_Left, nullptr, true, "abc", 1},
        {"Left at the start", "abc", 0, XK_Left, nullptr, true, "abc", 0},
        {"Right", "abc", 1, XK_Right, nullptr, true, "abc", 2},
        {"Right at the end", "abc", 3, XK_Right, nullptr, true, "abc", 3},
        {"Home", "abc", 2, XK_Home, nullptr, true, "abc", 0},
        {"End", "abc", 1, XK_End, nullptr, true, "abc", 3},
        {"BackSpace", "abc", 2, XK_BackSpace, "\b", true, "ac", 1},
        {"BackSpace at the start", "abc", 0, XK_BackSpace, "\b", true, "abc", 0},
        {"Delete", "abc", 1, XK_Delete, nullptr, true, "ac", 1},
        {"Delete at the end", "abc", 3, XK_Delete, nullptr, true, "abc", 3},
        {"a printable key inserts at the caret", "abc", 1, XK_x, "x", true, "axbc", 2},
        {"at the end", "abc", 3, XK_plus, "+", true, "abc+", 4},
        {"into an empty text", "", 0, XK_1, "1", true, "1", 1},
        {"space", "ab", 1, XK_space, " ", true, "a b", 2},
        {"an unknown key", "abc", 1, XK_F5, nullptr, false, "abc", 1},
        {"a control character", "abc", 1, XK_c, "\x03", false, "abc", 1},
        {"Up is not an edit key", "abc", 1, XK_Up, nullptr, false, "abc", 1},
        // The caret steps over whole UTF-8 characters: "a", e-acute, "b".
        {"Left over a two-byte character",
         "a\xc3\xa9"
         "b",
         3, XK_Left, nullptr, true,
         "a\xc3\xa9"
         "b",
         1},
        {"Right over it",
         "a\xc3\xa9"
         "b",
         1, XK_Right, nullptr, true,
         "a\xc3\xa9"
         "b",
         3},
        {"BackSpace removes it whole",
         "a\xc3\xa9"
         "b",
         3, XK_BackSpace, nullptr, true, "ab", 1},
        {"Delete removes it whole",
         "a\xc3\xa9"
         "b",
         1, XK_Delete, nullptr, true, "ab", 1},
        // A caret the application left beyond the text is taken as its end.
        {"a caret beyond the text", "abc", 99, XK_BackSpace, nullptr, true, "ab", 2},
        {"a negative caret", "abc", -5, XK_x, "x", true, "xabc", 1},
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = 5;
        g->cur_row = 5;
        g->begin_edit(true);
        g->edit_text = c.before;
        g->edit_cursor = c.cursor;
        events.clear();
        EXPECT_EQ(g->on_key(c.key, c.text), c.handled) << c.what;
        EXPECT_EQ(g->edit_text, c.after) << c.what;
        EXPECT_EQ(g->edit_cursor, c.want_cursor) << c.what;
        EXPECT_TRUE(g->editing) << c.what;
        EXPECT_EQ(g->cur_col, 5) << c.what;
        EXPECT_EQ(g->cur_row, 5) << c.what;
        EXPECT_EQ(g->cells[5][5].text, "") << c.what;
        EXPECT_TRUE(events.empty()) << c.what;
    }
}

// Return and Tab store the text, then move; the label and formula line
// follow through on_select, after on_change for the cell just stored.
TEST_F(SpreadsheetInputTest, ReturnAndTabCommitThenMove) {
    const std::vector<KeyCase> cases = {
        {"Return", 1, 1, XK_Return, "\r", true, 1, 2, {"change B2", "select B3"}},
        {"KP_Enter", 1, 1, XK_KP_Enter, "\r", true, 1, 2, {"change B2", "select B3"}},
        {"Tab", 1, 1, XK_Tab, "\t", true, 2, 1, {"change B2", "select C2"}},
        {"Return on the last row",
         4,
         39,
         XK_Return,
         "\r",
         true,
         4,
         39,
         {"change E40", "select E40"}},
        {"Tab on the last column", 11, 7, XK_Tab, "\t", true, 11, 7, {"change L8", "select L8"}},
    };
    for (const KeyCase& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = g->sel_col = c.col;
        g->cur_row = g->sel_row = c.row;
        EXPECT_TRUE(g->on_key(XK_F2, nullptr)) << c.what;
        g->edit_text = "=2*21";
        events.clear();
        EXPECT_EQ(g->on_key(c.key, c.text), c.handled) << c.what;
        EXPECT_FALSE(g->editing) << c.what;
        EXPECT_EQ(g->cells[size_t(c.col)][size_t(c.row)].text, "=2*21") << c.what;
        EXPECT_EQ(g->display_text(c.col, c.row), "42") << c.what << ": recalculated";
        EXPECT_EQ(g->cur_col, c.want_col) << c.what;
        EXPECT_EQ(g->cur_row, c.want_row) << c.what;
        EXPECT_EQ(g->sel_col, c.want_col) << c.what;
        EXPECT_EQ(g->sel_row, c.want_row) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_TRUE(g->row_displayed(g->cur_row)) << c.what;
    }
}

// With Shift, Return and Tab store the text and move the other way: up and
// left, staying on the first row and column. X reports Shift+Tab as
// ISO_Left_Tab.
TEST_F(SpreadsheetInputTest, ShiftReturnAndShiftTabCommitThenMoveBack) {
    struct Case {
        const char* what;
        int col, row;
        unsigned long key;
        unsigned state;
        int want_col, want_row;
    } cases[] = {
        {"Shift+Return", 3, 5, XK_Return, ShiftMask, 3, 4},
        {"Shift+KP_Enter", 3, 5, XK_KP_Enter, ShiftMask, 3, 4},
        {"Shift+Tab", 3, 5, XK_Tab, ShiftMask, 2, 5},
        {"ISO_Left_Tab", 3, 5, XK_ISO_Left_Tab, ShiftMask, 2, 5},
        {"ISO_Left_Tab without the state", 3, 5, XK_ISO_Left_Tab, 0, 2, 5},
        {"Shift+Return on row 1", 3, 0, XK_Return, ShiftMask, 3, 0},
        {"Shift+Tab on column A", 0, 5, XK_Tab, ShiftMask, 0, 5},
        {"Ctrl+Return as Return", 3, 5, XK_Return, ControlMask, 3, 6},
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = g->sel_col = c.col;
        g->cur_row = g->sel_row = c.row;
        g->scroll_row = 20; // the move scrolls to the new current cell
        g->begin_edit(true);
        g->edit_text = "=2*21";
        events.clear();
        EXPECT_TRUE(g->on_key(c.key, nullptr, c.state)) << c.what;
        EXPECT_FALSE(g->editing) << c.what;
        EXPECT_EQ(g->display_text(c.col, c.row), "42") << c.what;
        EXPECT_EQ(g->cur_col, c.want_col) << c.what;
        EXPECT_EQ(g->cur_row, c.want_row) << c.what;
        EXPECT_EQ(g->sel_col, c.want_col) << c.what;
        EXPECT_EQ(g->sel_row, c.want_row) << c.what;
        EXPECT_EQ(events, (Events{"change " + name(c.col, c.row),
                                  "select " + name(c.want_col, c.want_row)}))
            << c.what;
        EXPECT_TRUE(g->row_displayed(g->cur_row)) << c.what;
    }
}

// In edit mode every key that edits the text or moves the caret first
// brings the edited cell back into view; keys the editor does not take
// leave the view where the wheel put it.
TEST_F(SpreadsheetInputTest, EditKeysBringTheEditedCellIntoView) {
    struct Key {
        unsigned long keysym;
        const char* text;
        bool shows;
    } keys[] = {
        {XK_x, "x", true},          {XK_Left, nullptr, true}, {XK_Right, nullptr, true},
        {XK_Home, nullptr, true},   {XK_End, nullptr, true},  {XK_BackSpace, "\b", true},
        {XK_Delete, nullptr, true}, {XK_Up, nullptr, false},  {XK_F5, nullptr, false},
        {XK_c, "\x03", false},
    };
    for (const Key& k : keys) {
        auto g = make(bare.get());
        g->focused = true;
        g->cur_col = g->sel_col = 3; // D4
        g->cur_row = g->sel_row = 3;
        g->begin_edit(false);
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(g->on_button_press(600, 400, 5));
        ASSERT_FALSE(g->row_displayed(3));
        g->on_key(k.keysym, k.text);
        EXPECT_TRUE(g->editing) << k.keysym;
        EXPECT_EQ(g->row_displayed(3), k.shows) << k.keysym;
        EXPECT_EQ(g->scroll_row, k.shows ? 3 : 12) << k.keysym;
    }
}

// The editor's room ends at the grid's right edge, or at covered_x for a
// cell left of it (the chart); a text wider than the room scrolls sideways
// by the least that keeps the caret 4 pixels inside it, as the entry's
// text does, and Home brings its start back. Without a font a character is 8
// pixels.
TEST_F(SpreadsheetInputTest, TheEditorScrollsToKeepItsCaretInSight) {
    auto g = make(bare.get());
    g->focused = true;
    g->covered_x = 600;
    g->cur_col = g->sel_col = 5; // F12: 466 .. 550, room to 600
    g->cur_row = g->sel_row = 11;
    const int room = 600 - 466 - 8; // 126 pixels: 15 bytes and a bit
    for (int i = 0; i < 15; ++i) g->on_key(XK_a, "a");
    EXPECT_EQ(g->edit_scroll, 0) << "15 bytes fit";
    for (int i = 0; i < 15; ++i) g->on_key(XK_b, "b");
    EXPECT_EQ(g->edit_scroll, 30 * 8 - room) << "the caret at the room's end";
    g->on_key(XK_Left, nullptr);
    EXPECT_EQ(g->edit_scroll, 30 * 8 - room) << "the caret moves, the text stays";
    for (int i = 0; i < 16; ++i) g->on_key(XK_Left, nullptr);
    EXPECT_EQ(g->edit_cursor, 13);
    EXPECT_EQ(g->edit_scroll, 13 * 8) << "back to the caret, as the entry scrolls";
    g->on_key(XK_End, nullptr);
    EXPECT_EQ(g->edit_scroll, 30 * 8 - room);
    g->on_key(XK_Home, nullptr);
    EXPECT_EQ(g->edit_scroll, 0) << "Home brings the start back";
    g->on_key(XK_End, nullptr);
    for (int i = 0; i < 30; ++i) g->on_key(XK_BackSpace, "\b");
    EXPECT_EQ(g->edit_scroll, 0);
    EXPECT_EQ(g->edit_text, "");

    // Right of covered_x, and without it, the room is the grid's.
    struct Case {
        int covered, col;
    } cases[] = {{600, 7}, {-1, 5}};
    for (const Case& c : cases) {
        auto h = make(bare.get());
        h->focused = true;
        h->covered_x = c.covered;
        h->cur_col = h->sel_col = c.col;
        h->begin_edit(true);
        for (int i = 0; i < 200; ++i) h->on_key(XK_a, "a");
        const int left = h->col_left(c.col);
        EXPECT_EQ(h->edit_scroll, 200 * 8 - (1200 - left - 8)) << c.col;
    }

    // Opening the editor on a long text puts its end, and the caret, in
    // sight; the editor opened afresh starts unscrolled.
    g->set_cell_text(5, 11, std::string(40, 'w'));
    g->editing = false;
    g->begin_edit(false);
    EXPECT_EQ(g->edit_scroll, 40 * 8 - room);
    g->on_key(XK_Escape, "\x1b");
    g->on_key(XK_z, "z");
    EXPECT_EQ(g->edit_scroll, 0);
}

TEST_F(SpreadsheetInputTest, ReturnOnTheLastDisplayedRowScrolls) {
    auto g = make(bare.get());
    g->focused = true;
    g->cur_row = g->sel_row = 32; // the last whole row on screen
    g->begin_edit(true);
    EXPECT_TRUE(g->on_key(XK_Return, "\r"));
    EXPECT_EQ(g->cur_row, 33);
    EXPECT_EQ(g->scroll_row, 1);
}

TEST_F(SpreadsheetInputTest, EscapeKeepsTheOldText) {
    auto g = make(bare.get());
    g->focused = true;
    g->cur_row = 1; // A2: "Widget"
    EXPECT_TRUE(g->on_key(XK_Return, "\r"));
    EXPECT_EQ(g->edit_text, "Widget");
    EXPECT_EQ(g->edit_cursor, 6);
    EXPECT_TRUE(g->on_key(XK_BackSpace, "\b"));
    EXPECT_TRUE(g->on_key(XK_x, "x"));
    EXPECT_EQ(g->edit_text, "Widgex");
    EXPECT_TRUE(g->on_key(XK_Escape, "\x1b"));
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(g->cells[0][1].text, "Widget");
    EXPECT_EQ(g->cur_row, 1);
    EXPECT_TRUE(events.empty());
    // Escape again, in navigation mode, is not taken.
    EXPECT_FALSE(g->on_key(XK_Escape, "\x1b"));
}

TEST_F(SpreadsheetInputTest, TypingReplacesTheContentAndCommits) {
    auto g = make(bare.get());
    g->focused = true;
    g->cur_col = 1; // B2: 12; D2 = B2*C2
    g->cur_row = 1;
    for (const char* k : {"2", "0"}) EXPECT_TRUE(g->on_key(XK_0, k));
    EXPECT_EQ(g->edit_text, "20");
    EXPECT_TRUE(g->on_key(XK_Return, "\r"));
    EXPECT_EQ(g->cells[1][1].text, "20");
    EXPECT_EQ(g->display_text(3, 1), "190");
    EXPECT_EQ(events, (Events{"change B2", "select B3"}));
}

TEST_F(SpreadsheetInputTest, CommitFiresEvenWhenNothingChanged) {
    auto g = make(bare.get());
    g->commit_edit(); // not editing: nothing
    EXPECT_TRUE(events.empty());
    g->begin_edit(false);
    EXPECT_TRUE(g->focused);
    g->commit_edit();
    EXPECT_EQ(events, Events{"change A1"});
    EXPECT_EQ(g->cells[0][0].text, "Part");
}

// ---- Pointer -------------------------------------------------------------------

TEST_F(SpreadsheetInputTest, WheelScrollsByThreeRowsWithinLimits) {
    struct Case {
        int from;
        unsigned button;
        int to;
    } cases[] = {
        {0, 5, 3}, {36, 5, 39}, {37, 5, 39}, {38, 5, 39}, {39, 5, 39},
        {5, 4, 2}, {3, 4, 0},   {2, 4, 0},   {0, 4, 0},
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->scroll_row = c.from;
        EXPECT_TRUE(g->on_button_press(600, 400, c.button));
        EXPECT_EQ(g->scroll_row, c.to) << c.from << " button " << c.button;
        EXPECT_TRUE(g->focused);
        EXPECT_EQ(g->cur_row, 0);
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(SpreadsheetInputTest, OtherButtonsTakeTheFocusOnly) {
    auto g = make(bare.get());
    EXPECT_FALSE(g->on_button_press(mid_x(*g, 3), mid_y(*g, 3), 3));
    EXPECT_TRUE(g->focused);
    EXPECT_FALSE(g->on_button_press(mid_x(*g, 3), mid_y(*g, 3), 2));
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(SpreadsheetInputTest, PressesOutsideOrOnADisabledGridAreNotTaken) {
    auto g = make(bare.get());
    // The right and bottom edges are exclusive: y = 774 is the notebook's
    // top row, not the hidden row 34 under it.
    for (auto p : {std::pair<int, int>{600, kY + kH},
                   {600, kY + kH + 5},
                   {kX + kW, 300},
                   {600, kY - 1},
                   {-1, 300}}) {
        EXPECT_FALSE(g->on_button_press(p.first, p.second, 1)) << p.first << "," << p.second;
        EXPECT_FALSE(g->on_button_press(p.first, p.second, 5));
    }
    EXPECT_FALSE(g->focused);
    EXPECT_EQ(g->cur_row, 0);
    EXPECT_EQ(g->scroll_row, 0);
    // One pixel inside is the last displayed row, 33.
    EXPECT_TRUE(g->on_button_press(600, kY + kH - 1, 1));
    EXPECT_EQ(g->cur_row, 32);
    EXPECT_EQ(events, Events{"select " + name(g->cur_col, 32)});

    g = make(bare.get());
    g->enabled = false;
    EXPECT_FALSE(g->on_button_press(600, 300, 1));
    EXPECT_FALSE(g->focused);
    g->enabled = true;
    g->visible = false;
    EXPECT_FALSE(g->on_button_press(600, 300, 1));
    EXPECT_FALSE(g->focused);
}

TEST_F(SpreadsheetInputTest, ResizeZoneIsThreePixelsEitherSideOfABorder) {
    for (int scroll : {0, 3}) {
        for (int dx = -5; dx <= 5; ++dx) {
            auto g = make(bare.get());
            g->scroll_col = scroll;
            const int col = scroll + 1; // the first scrollable column displayed
            const int border = g->col_left(col) + g->col_width(col);
            g->col_widths[size_t(col)] = 90;
            const int edge = g->col_left(col) + 90;
            ASSERT_NE(border, edge);
            // Where the pointer shows the resize arrow: where a press resizes.
            EXPECT_EQ(g->resize_border_at(edge + dx, kY + 5), dx >= -3 && dx <= 3 ? col : -1)
                << "scroll " << scroll << " dx " << dx;
            EXPECT_EQ(g->resize_border_at(edge + dx, kY + 30), -1) << "among the cells";
            EXPECT_TRUE(g->on_button_press(edge + dx, kY + 5, 1));
            if (dx >= -3 && dx <= 3) {
                EXPECT_EQ(g->resize_col, col) << "scroll " << scroll << " dx " << dx;
                EXPECT_EQ(g->resize_start_x, edge + dx);
                EXPECT_EQ(g->resize_start_width, 90);
                EXPECT_EQ(g->cur_row, 0);
                EXPECT_EQ(g->sel_row, 0) << "nothing selected";
            } else {
                EXPECT_EQ(g->resize_col, -1) << "scroll " << scroll << " dx " << dx;
                EXPECT_EQ(g->cur_col, dx < 0 ? col : col + 1);
                EXPECT_EQ(g->sel_row, g->rows - 1);
            }
            EXPECT_FALSE(g->dragging);
        }
    }
    // The frozen column's border is a resize zone too, and wins over the
    // first scrolled column's left edge.
    auto g = make(bare.get());
    EXPECT_EQ(g->resize_border_at(kCellsLeft + 84 + 1, kY + 5), 0);
    EXPECT_TRUE(g->on_button_press(kCellsLeft + 84 + 1, kY + 5, 1));
    EXPECT_EQ(g->resize_col, 0);
    // A hidden or disabled grid has no border to drag.
    g->enabled = false;
    EXPECT_EQ(g->resize_border_at(kCellsLeft + 84, kY + 5), -1);
    g->enabled = true;
    g->visible = false;
    EXPECT_EQ(g->resize_border_at(kCellsLeft + 84, kY + 5), -1);
}

TEST_F(SpreadsheetInputTest, HeaderClicksSelectWholeColumnsAndRows) {
    auto g = make(bare.get());
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 2), kY + 10, 1)); // the C header
    EXPECT_EQ(g->cur_col, 2);
    EXPECT_EQ(g->sel_col, 2);
    EXPECT_EQ(g->cur_row, 0);
    EXPECT_EQ(g->sel_row, 39);
    EXPECT_FALSE(g->dragging);
    EXPECT_EQ(events, Events{"select C1"}); // the label follows the new current cell

    events.clear();
    EXPECT_TRUE(g->on_button_press(kX + 20, mid_y(*g, 5), 1)); // the row-6 header
    EXPECT_EQ(g->cur_row, 5);
    EXPECT_EQ(g->sel_row, 5);
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_EQ(g->sel_col, 11);
    EXPECT_FALSE(g->dragging);
    EXPECT_EQ(events, Events{"select A6"});

    // Scrolled: the header and the rows are the displayed ones.
    g->scroll_col = 3;
    g->scroll_row = 4;
    events.clear();
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 4), kY + 10, 1));
    EXPECT_EQ(g->cur_col, 4); // E, right of A
    EXPECT_TRUE(g->on_button_press(kX + 20, kCellsTop + 5, 1));
    EXPECT_EQ(g->cur_row, 4);
    EXPECT_EQ(events, (Events{"select E1", "select A5"}));

    // The corner takes the press and changes nothing.
    const int col = g->cur_col, row = g->cur_row;
    events.clear();
    EXPECT_TRUE(g->on_button_press(kX + 10, kY + 10, 1));
    EXPECT_EQ(g->cur_col, col);
    EXPECT_EQ(g->cur_row, row);
    EXPECT_TRUE(events.empty());

    // Right of the last column the header takes the press and selects
    // nothing.
    EXPECT_TRUE(g->on_button_press(kX + kW - 10, kY + 10, 1));
    EXPECT_EQ(g->cur_col, col);
    EXPECT_TRUE(events.empty());
}

TEST_F(SpreadsheetInputTest, HeaderClickCommitsAnEditFirst) {
    auto g = make(bare.get());
    g->cur_col = 5;
    g->cur_row = 2;
    g->begin_edit(true);
    g->edit_text = "7";
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 1), kY + 10, 1));
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(g->cells[5][2].text, "7");
    EXPECT_EQ(events, (Events{"change F3", "select B1"}));

    events.clear();
    g->begin_edit(true);
    g->edit_text = "8";
    EXPECT_TRUE(g->on_button_press(kX + 20, mid_y(*g, 9), 1));
    EXPECT_EQ(g->cells[1][0].text, "8");
    EXPECT_EQ(events, (Events{"change B1", "select A10"}));
}

TEST_F(SpreadsheetInputTest, CellClicksSelectDragAndEdit) {
    auto g = make(bare.get());
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 3), mid_y(*g, 4), 1));
    EXPECT_EQ(g->cur_col, 3);
    EXPECT_EQ(g->cur_row, 4);
    EXPECT_EQ(g->sel_col, 3);
    EXPECT_EQ(g->sel_row, 4);
    EXPECT_TRUE(g->dragging);
    EXPECT_TRUE(g->focused);
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(events, Events{"select D5"});

    // A second click on the current cell edits it.
    g->dragging = false;
    events.clear();
    g->set_cell_text(3, 4, "abc");
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 3) + 5, mid_y(*g, 4), 1));
    EXPECT_TRUE(g->editing);
    EXPECT_EQ(g->edit_text, "abc");
    EXPECT_EQ(g->edit_cursor, 3);
    EXPECT_FALSE(g->dragging);
    EXPECT_TRUE(events.empty());

    // Clicked again while editing: the edit stays open, a drag starts.
    g->edit_text = "abcd";
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 3), mid_y(*g, 4), 1));
    EXPECT_TRUE(g->editing);
    EXPECT_EQ(g->edit_text, "abcd");
    EXPECT_TRUE(g->dragging);
    EXPECT_EQ(events, Events{"select D5"});

    // A click elsewhere stores the edit in the old cell first.
    events.clear();
    g->edit_text = "=6*7";
    EXPECT_TRUE(g->on_button_press(mid_x(*g, 6), mid_y(*g, 10), 1));
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(g->display_text(3, 4), "42");
    EXPECT_EQ(events, (Events{"change D5", "select G11"}));
    EXPECT_EQ(g->cur_col, 6);
    EXPECT_EQ(g->cur_row, 10);
}

TEST_F(SpreadsheetInputTest, ClicksBeyondTheLastColumnChangeNothing) {
    auto g = make(bare.get());
    // The twelve columns end at x = 46 + 12 * 84 = 1054.
    EXPECT_TRUE(g->on_button_press(1100, 300, 1));
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_FALSE(g->dragging);
    EXPECT_TRUE(g->focused);
    EXPECT_TRUE(events.empty());
    // Scrolled to the end, the last row is the only one and the cells below
    // it are nothing.
    g->scroll_row = 39;
    EXPECT_TRUE(g->on_button_press(300, kCellsTop + 30, 1));
    EXPECT_EQ(g->cur_row, 0);
}

// A release of button 1 outside the window never reaches the application:
// the next press ends whatever drag or resize was left running.
TEST_F(SpreadsheetInputTest, APressEndsADragWhoseReleaseWasLost) {
    struct Case {
        const char* what;
        int x, y;
        bool handled;
        bool drags; // the press starts a drag of its own
    } cases[] = {
        {"on the corner", kX + 10, kY + 10, true, false},
        {"on a header", 340, kY + 10, true, false},
        {"on a cell", 300, 300, true, true},
        {"on the notebook", 300, kY + kH + 4, false, false},
    };
    for (const Case& c : cases) {
        auto g = make(bare.get());
        g->dragging = true;
        g->resize_col = 2;
        EXPECT_EQ(g->on_button_press(c.x, c.y, 1), c.handled) << c.what;
        EXPECT_EQ(g->resize_col, -1) << c.what;
        EXPECT_EQ(g->dragging, c.drags) << c.what;
        EXPECT_EQ(g->on_motion(900, 300), c.drags) << c.what; // only a new drag goes on
        EXPECT_EQ(g->col_widths[2], 84) << c.what;
    }
    // The wheel leaves a drag alone.
    auto g = make(bare.get());
    g->dragging = true;
    EXPECT_TRUE(g->on_button_press(300, 300, 5));
    EXPECT_TRUE(g->dragging);
}

TEST_F(SpreadsheetInputTest, MotionResizesAndDragsUntilTheRelease) {
    auto g = make(bare.get());
    const int border = kCellsLeft + 2 * 84; // right edge of B
    ASSERT_TRUE(g->on_button_press(border + 2, kY + 5, 1));
    ASSERT_EQ(g->resize_col, 1);
    EXPECT_TRUE(g->on_motion(border + 42, 300));
    EXPECT_EQ(g->col_widths[1], 124);
    EXPECT_TRUE(g->on_motion(border - 500, 300));
    EXPECT_EQ(g->col_widths[1], 24) << "never narrower than 24";
    EXPECT_FALSE(g->on_button_release(3));
    EXPECT_TRUE(g->on_button_release(1));
    EXPECT_EQ(g->resize_col, -1);
    EXPECT_FALSE(g->on_button_release(1));
    EXPECT_FALSE(g->on_motion(border, 300));

    g = make(bare.get());
    ASSERT_TRUE(g->on_button_press(mid_x(*g, 2), mid_y(*g, 3), 1));
    events.clear();
    EXPECT_TRUE(g->on_motion(mid_x(*g, 4), mid_y(*g, 6)));
    EXPECT_EQ(g->cur_col, 2);
    EXPECT_EQ(g->cur_row, 3);
    EXPECT_EQ(g->sel_col, 4);
    EXPECT_EQ(g->sel_row, 6);
    // Below the grid the drag reaches the hidden rows and scrolls to them.
    EXPECT_TRUE(g->on_motion(mid_x(*g, 4), kY + kH + 30));
    EXPECT_EQ(g->sel_row, 34);
    EXPECT_EQ(g->scroll_row, 2);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(g->on_motion(kX + 5, 300)); // over the row numbers: no cell
    EXPECT_TRUE(g->on_button_release(1));
    EXPECT_FALSE(g->dragging);
    EXPECT_FALSE(g->on_motion(mid_x(*g, 5), mid_y(*g, 8)));
    EXPECT_EQ(g->sel_col, 4);
}

} // namespace

// The text entry: the key table case by case, set_text's filters, scrolling
// and alignment, caret placement on a click, and the pixels of background,
// outline, selection, caret, text, password and placeholder. Geometry and
// keys are tested without a font (8 pixels a byte), where the numbers are
// exact; glyphs in the application's font, by colour and position.
//
// The mends: positions written past the text are clamped before use, a
// rejected key over a selection deletes nothing, a selection of scrolled
// text stays inside the field, and a field too small for its insets draws
// no selection or caret.
#include "widget_fixture.h"

#include "support/test_env.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/xf/design.h"

#include <climits>
#include <sstream>

namespace {

class EntryTest : public WidgetTest {
  protected:
    GtkEntry make(SStyle_Manager* m, int x = 100, int y = 100, int w = 200, int h = 28) {
        return GtkEntry(display, screen, canvas, gc, m, x, y, w, h);
    }
    int advance() {
        XFontStruct* f = manager->resolve("").font;
        return f ? XTextWidth(f, "M", 1) : 0;
    }
};

TEST_F(EntryTest, MembersStartAsDocumented) {
    for (const char* theme : {static_cast<const char*>(nullptr), "nord"}) {
        ThemeScope scope(theme);
        GtkEntry e = make(manager.get(), 60, 64, 1140, 28);
        EXPECT_EQ(e.display, display);
        EXPECT_EQ(e.screen, screen);
        EXPECT_EQ(e.window, canvas);
        EXPECT_EQ(e.gc, gc);
        EXPECT_EQ(e.manager, manager.get());
        EXPECT_EQ((std::vector<int>{e.x1, e.y1, e.x2, e.y2}), (std::vector<int>{60, 64, 1200, 92}));
        EXPECT_EQ(e.class_name, "GtkEntry");
        EXPECT_EQ(e.text, "Sample text");
        EXPECT_TRUE(e.style_name.empty());
        EXPECT_TRUE(e.visible && e.enabled && !e.focused);
        EXPECT_EQ(e.placeholder, "Type here...");
        EXPECT_EQ(e.cursor, 11);
        EXPECT_EQ(e.anchor, 11);
        EXPECT_EQ(e.scroll_x, 0);
        EXPECT_EQ(e.max_length, 0);
        EXPECT_TRUE(e.editable && !e.password && !e.reveal);
        EXPECT_EQ(e.align, 0);
        EXPECT_EQ(e.case_mode, 0);
        EXPECT_TRUE(!e.digits_only && !e.hide_selection_unfocused && !e.select_all_on_click);
        EXPECT_TRUE(e.caret_on);
        EXPECT_FALSE(e.on_change);
        EXPECT_FALSE(e.on_activate);
        const PvTheme* t = pv_theme_active_ref();
        const auto slot = [t](PvRgb8 PvTheme::*s, Srgb fallback) {
            return t ? Srgb{(t->*s).r, (t->*s).g, (t->*s).b} : fallback;
        };
        const std::string why = theme ? theme : "no theme";
        EXPECT_EQ(e.bg_color, slot(&PvTheme::bg, {255, 255, 255})) << why;
        EXPECT_EQ(e.disabled_bg, slot(&PvTheme::surface, {235, 235, 235})) << why;
        EXPECT_EQ(e.focus_color, slot(&PvTheme::accent, {60, 120, 200})) << why;
        EXPECT_EQ(e.selection_color, slot(&PvTheme::selection, {180, 205, 245})) << why;
        EXPECT_EQ(e.placeholder_color, slot(&PvTheme::muted, {150, 150, 150})) << why;
        EXPECT_EQ(e.disabled_text_color, slot(&PvTheme::muted, {140, 140, 140})) << why;
        EXPECT_EQ(e.caret_color, slot(&PvTheme::fg, {20, 20, 20})) << why;
    }
}

// ---- Keys ----

// One key press. `flags` are words: ro (not editable), digits, upper, lower,
// max=N, unfocused, disabled.
struct KeyCase {
    const char* name;
    const char* before;
    int cursor, anchor;
    const char* flags;
    unsigned long keysym;
    const char* key_text;
    bool handled;
    const char* after;
    int after_cursor, after_anchor;
    int changes, activations;
};

const KeyCase kKeyCases[] = {
    // Navigation, which collapses any selection.
    {"left", "abc", 2, 2, "", XK_Left, nullptr, true, "abc", 1, 1, 0, 0},
    {"left at 0", "abc", 0, 0, "", XK_Left, nullptr, true, "abc", 0, 0, 0, 0},
    {"left, selection", "abcd", 3, 1, "", XK_Left, nullptr, true, "abcd", 1, 1, 0, 0},
    {"left, caret at lower end", "abcd", 1, 3, "", XK_Left, nullptr, true, "abcd", 1, 1, 0, 0},
    {"right", "abc", 1, 1, "", XK_Right, nullptr, true, "abc", 2, 2, 0, 0},
    {"right at end", "abc", 3, 3, "", XK_Right, nullptr, true, "abc", 3, 3, 0, 0},
    {"right, selection", "abcd", 1, 3, "", XK_Right, nullptr, true, "abcd", 3, 3, 0, 0},
    {"right, caret at upper end", "abcd", 3, 1, "", XK_Right, nullptr, true, "abcd", 3, 3, 0, 0},
    {"home", "abc", 2, 1, "", XK_Home, nullptr, true, "abc", 0, 0, 0, 0},
    {"end", "abc", 0, 2, "", XK_End, nullptr, true, "abc", 3, 3, 0, 0},
    {"left, read-only", "abc", 2, 2, "ro", XK_Left, nullptr, true, "abc", 1, 1, 0, 0},
    {"end, read-only", "abc", 0, 0, "ro", XK_End, nullptr, true, "abc", 3, 3, 0, 0},
    {"home, unfocused", "abc", 2, 2, "unfocused", XK_Home, nullptr, false, "abc", 2, 2, 0, 0},
    {"left, disabled", "abc", 2, 2, "disabled", XK_Left, nullptr, false, "abc", 2, 2, 0, 0},
    // Return and KP_Enter activate and change nothing.
    {"return", "abc", 1, 1, "", XK_Return, "\r", true, "abc", 1, 1, 0, 1},
    {"kp enter", "abc", 1, 2, "", XK_KP_Enter, "\r", true, "abc", 1, 2, 0, 1},
    {"return, read-only", "abc", 1, 1, "ro", XK_Return, "\r", true, "abc", 1, 1, 0, 1},
    {"return, unfocused", "abc", 1, 1, "unfocused", XK_Return, "\r", false, "abc", 1, 1, 0, 0},
    // BackSpace.
    {"backspace", "abc", 3, 3, "", XK_BackSpace, "\b", true, "ab", 2, 2, 1, 0},
    {"backspace inside", "abc", 1, 1, "", XK_BackSpace, "\b", true, "bc", 0, 0, 1, 0},
    {"backspace at 0", "abc", 0, 0, "", XK_BackSpace, "\b", true, "abc", 0, 0, 0, 0},
    {"backspace, selection", "abcd", 2, 0, "", XK_BackSpace, "\b", true, "cd", 0, 0, 1, 0},
    {"backspace, selection at 0", "abcd", 0, 2, "", XK_BackSpace, "\b", true, "cd", 0, 0, 1, 0},
    {"backspace, read-only", "abc", 3, 3, "ro", XK_BackSpace, "\b", false, "abc", 3, 3, 0, 0},
    // Delete.
    {"delete", "abc", 0, 0, "", XK_Delete, nullptr, true, "bc", 0, 0, 1, 0},
    {"delete inside", "abc", 1, 1, "", XK_Delete, nullptr, true, "ac", 1, 1, 1, 0},
    {"delete at end", "abc", 3, 3, "", XK_Delete, nullptr, true, "abc", 3, 3, 0, 0},
    {"delete, selection", "abcd", 1, 3, "", XK_Delete, nullptr, true, "ad", 1, 1, 1, 0},
    {"delete, selection at end", "abcd", 4, 2, "", XK_Delete, nullptr, true, "ab", 2, 2, 1, 0},
    {"delete, read-only", "abc", 0, 0, "ro", XK_Delete, nullptr, false, "abc", 0, 0, 0, 0},
    // Typing.
    {"type", "ab", 1, 1, "", 'x', "x", true, "axb", 2, 2, 1, 0},
    {"type at end", "ab", 2, 2, "", 'x', "x", true, "abx", 3, 3, 1, 0},
    {"type into empty", "", 0, 0, "", ' ', " ", true, " ", 1, 1, 1, 0},
    {"type over selection", "abcd", 3, 1, "", 'x', "x", true, "axd", 2, 2, 1, 0},
    {"type several bytes", "ab", 1, 1, "", 'x', "xyz", true, "axyzb", 4, 4, 1, 0},
    {"type, a control character refuses the whole text", "", 0, 0, "", 'a', "a\001b\177c", false,
     "", 0, 0, 0, 0},
    {"type, tilde", "", 0, 0, "", '~', "~", true, "~", 1, 1, 1, 0},
    {"no text", "ab", 1, 1, "", XK_Tab, nullptr, false, "ab", 1, 1, 0, 0},
    {"tab", "ab", 1, 1, "", XK_Tab, "\t", false, "ab", 1, 1, 0, 0},
    {"escape", "ab", 1, 1, "", XK_Escape, "\033", false, "ab", 1, 1, 0, 0},
    {"empty text", "ab", 1, 1, "", 0xffe1, "", false, "ab", 1, 1, 0, 0},
    {"byte 127 first", "ab", 1, 1, "", 0x7f, "\177", false, "ab", 1, 1, 0, 0},
    {"utf-8 first", "ab", 1, 1, "", 0xe9, "\xc3\xa9", true,
     "a\xc3\xa9"
     "b",
     3, 3, 1, 0},
    {"type, read-only", "ab", 1, 1, "ro", 'x', "x", false, "ab", 1, 1, 0, 0},
    {"type, unfocused", "ab", 1, 1, "unfocused", 'x', "x", false, "ab", 1, 1, 0, 0},
    {"type, disabled", "ab", 1, 1, "disabled", 'x', "x", false, "ab", 1, 1, 0, 0},
    // Filters and the length limit.
    {"digits: digit", "12", 2, 2, "digits", '7', "7", true, "127", 3, 3, 1, 0},
    {"digits: letter", "12", 1, 1, "digits", 'a', "a", true, "12", 1, 1, 1, 0},
    {"digits: mixed", "", 0, 0, "digits", 'a', "a1b2", true, "12", 2, 2, 1, 0},
    {"upper", "", 0, 0, "upper", 'a', "aB1z", true, "AB1Z", 4, 4, 1, 0},
    {"lower", "", 0, 0, "lower", 'A', "aBZ[", true, "abz[", 4, 4, 1, 0},
    {"max: only the first fits", "abcd", 4, 4, "max=5", 'x', "xyz", true, "abcdx", 5, 5, 1, 0},
    {"max: full", "abcde", 2, 2, "max=5", 'x', "x", true, "abcde", 2, 2, 1, 0},
    {"max: selection makes room", "abcde", 5, 0, "max=5", 'x', "xy", true, "xy", 2, 2, 1, 0},
    {"max: one selected", "abcde", 2, 1, "max=5", 'x', "xyz", true, "axcde", 2, 2, 1, 0},
    {"max: negative", "abc", 3, 3, "max=-1", 'x', "x", true, "abcx", 4, 4, 1, 0},
    // A rejected key over a selection keeps the selection and its text.
    {"digits: letter over selection", "1234", 3, 1, "digits", 'a', "a", true, "1234", 3, 1, 1, 0},
    {"max: full, nothing selected past", "abcdef", 6, 6, "max=5", 'x', "x", true, "abcdef", 6, 6, 1,
     0},
    {"control bytes over selection", "abcd", 3, 1, "digits", 'a', "a\001", false, "abcd", 3, 1, 0,
     0},
    // Positions past the text, as a caller assigning text leaves them.
    {"backspace, stale cursor", "ab", 11, 11, "", XK_BackSpace, "\b", true, "a", 1, 1, 1, 0},
    {"delete, stale cursor", "ab", 11, 11, "", XK_Delete, nullptr, true, "ab", 2, 2, 0, 0},
    {"type, stale positions", "abc", -5, 99, "", 'x', "x", true, "x", 1, 1, 1, 0},
    {"backspace, stale anchor", "abc", 1, 40, "", XK_BackSpace, "\b", true, "a", 1, 1, 1, 0},
    {"left, stale cursor", "abc", 40, 40, "", XK_Left, nullptr, true, "abc", 2, 2, 0, 0},
};

void apply_flags(GtkEntry& e, const std::string& flags) {
    std::istringstream words(flags);
    std::string w;
    while (words >> w) {
        if (w == "ro") e.editable = false;
        if (w == "digits") e.digits_only = true;
        if (w == "upper") e.case_mode = 1;
        if (w == "lower") e.case_mode = 2;
        if (w.rfind("max=", 0) == 0) e.max_length = std::stoi(w.substr(4));
        if (w == "unfocused") e.focused = false;
        if (w == "disabled") e.enabled = false;
    }
}

TEST_F(EntryTest, KeyTable) {
    for (const KeyCase& c : kKeyCases) {
        GtkEntry e = make(bare.get());
        int changes = 0, activations = 0;
        e.on_change = [&] { ++changes; };
        e.on_activate = [&] { ++activations; };
        e.focused = true;
        e.caret_on = false;
        e.text = c.before;
        e.cursor = c.cursor;
        e.anchor = c.anchor;
        apply_flags(e, c.flags);
        EXPECT_EQ(e.on_key(c.keysym, c.key_text), c.handled) << c.name;
        EXPECT_EQ(e.text, c.after) << c.name;
        if (c.handled) {
            EXPECT_EQ(e.cursor, c.after_cursor) << c.name;
            EXPECT_EQ(e.anchor, c.after_anchor) << c.name;
        }
        EXPECT_EQ(changes, c.changes) << c.name;
        EXPECT_EQ(activations, c.activations) << c.name;
        EXPECT_EQ(e.caret_on, e.focused && e.enabled) << c.name << ": every key sets caret_on";
    }
}

TEST_F(EntryTest, KeysWithoutCallbacks) {
    GtkEntry e = make(bare.get());
    e.focused = true;
    EXPECT_TRUE(e.on_key(XK_Return, "\r"));
    EXPECT_TRUE(e.on_key('x', "x"));
    EXPECT_TRUE(e.on_key(XK_BackSpace, "\b"));
    EXPECT_EQ(e.text, "Sample text");
}

TEST_F(EntryTest, DeleteSelection) {
    struct Case {
        const char* before;
        int cursor, anchor;
        const char* after;
        int at;
    } cases[] = {
        {"abcdef", 4, 1, "aef", 1}, {"abcdef", 1, 4, "aef", 1}, {"abc", 2, 2, "abc", 2},
        {"abc", 0, 3, "", 0},       {"abc", 50, 1, "a", 1}, // a stale end is cut to the text
        {"abc", -3, 2, "c", 0},     {"", 11, 11, "", 0},
    };
    for (const Case& c : cases) {
        GtkEntry e = make(bare.get());
        e.text = c.before;
        e.cursor = c.cursor;
        e.anchor = c.anchor;
        e.delete_selection();
        EXPECT_EQ(e.text, c.after) << c.before << " " << c.cursor << "/" << c.anchor;
        EXPECT_EQ(e.cursor, c.at);
        EXPECT_EQ(e.anchor, c.at);
    }
}

TEST_F(EntryTest, SetTextFiltersAndCuts) {
    struct Case {
        const char* value;
        const char* flags;
        const char* stored;
    } cases[] = {
        {"=SUM(B2:B5)", "", "=SUM(B2:B5)"},
        {"a1\tb2", "digits", "12"},
        {"ab\tC", "upper", "AB\tC"}, // control bytes pass
        {"Ab\001Z", "lower", "ab\001z"},
        {"abcdef", "max=3", "abc"},
        {"ab", "max=3", "ab"},
        {"abcdef", "max=0", "abcdef"},
        {"abcdef", "max=-2", "abcdef"},
        {"x1y2z3w4", "digits max=3", "123"}, // filtered first, then cut
        {"", "", ""},
    };
    for (const Case& c : cases) {
        GtkEntry e = make(bare.get());
        int changes = 0;
        e.on_change = [&] { ++changes; };
        apply_flags(e, c.flags);
        e.anchor = 0;
        e.scroll_x = 40;
        e.set_text(c.value);
        EXPECT_EQ(e.text, std::string(c.stored)) << c.value << " " << c.flags;
        EXPECT_EQ(e.cursor, int(e.text.size()));
        EXPECT_EQ(e.anchor, e.cursor);
        EXPECT_EQ(e.scroll_x, 0) << "short texts are not scrolled";
        EXPECT_EQ(changes, 0);
    }
}

// ---- Geometry, at 8 pixels a byte ----

TEST_F(EntryTest, CharXAndTextX) {
    GtkEntry e = make(bare.get(), 10, 0, 200, 28);
    e.text = "abcd";
    EXPECT_EQ(e.char_x(-1), 0);
    EXPECT_EQ(e.char_x(0), 0);
    EXPECT_EQ(e.char_x(3), 24);
    EXPECT_EQ(e.char_x(99), 32);
    struct Case {
        int align;
        std::string text;
        int x;
    } cases[] = {
        {0, "abcd", 18},
        {-3, "abcd", 18},
        {1, "abcd", 94}, // free space 200 - 16 - 32 = 152, half of it
        {1, "abc", 98},  // (200 - 16 - 24) / 2 = 80
        {2, "abcd", 170},
        {7, "abcd", 170},
        {1, "", 18},
        {2, "", 18},
        {1, std::string(23, 'w'), 18}, // exactly full: no free space
        {2, std::string(30, 'w'), 18}, // wider than the field
    };
    for (const Case& c : cases) {
        e.align = c.align;
        e.text = c.text;
        EXPECT_EQ(e.text_x(), c.x) << "align " << c.align << " \"" << c.text << "\"";
    }
}

// The rounded look takes its inset from the design record, read on every
// use: round(min(max(base_px, 0), 40) * pad_scale), unless PAVLUNE_ROUNDED
// switches that look off.
TEST_F(EntryTest, InsetInTheRoundedLook) {
    GtkEntry e = make(bare.get(), 10, 0, 200, 28);
    e.text = "abcd";
    xf::Design d;
    d.rounded = true;
    struct Case {
        int base_px;
        double pad_scale;
        const char* env; // PAVLUNE_ROUNDED, null: unset
        int inset;
    } cases[] = {
        {16, 0.9, nullptr, 14}, // 14.4
        {16, 0.9, "1", 14},     {16, 0.9, "0", 8},
        {16, 0.9, "off", 8},    {50, 1.0, nullptr, 40}, // base clamped to 40
        {-5, 1.0, nullptr, 0},                          // and to 0
        {15, 0.5, nullptr, 8},                          // 7.5 rounds up
    };
    for (const Case& c : cases) {
        d.base_px = c.base_px;
        d.pad_scale = c.pad_scale;
        xf::set_design(d);
        if (c.env) {
            test_setenv("PAVLUNE_ROUNDED", c.env);
        } else {
            test_unsetenv("PAVLUNE_ROUNDED");
        }
        e.align = 0;
        EXPECT_EQ(e.text_x(), 10 + c.inset) << c.base_px << " " << c.pad_scale;
        e.align = 2;
        EXPECT_EQ(e.text_x(), 10 + 200 - c.inset - 32);
        e.cursor = 4;
        e.scroll_x = 0;
        e.x2 = 10 + 2 * c.inset + 24; // inner width 24: the caret at 32 scrolls by 8
        e.ensure_cursor_visible();
        EXPECT_EQ(e.scroll_x, 8);
        e.x2 = 210;
    }
    test_unsetenv("PAVLUNE_ROUNDED");
    xf::set_design(xf::Design());
}

TEST_F(EntryTest, ScrollingKeepsTheCaretInsideTheInnerWidth) {
    GtkEntry e = make(bare.get(), 100, 100, 100, 28); // inner width 84
    e.focused = true;
    e.set_text(std::string(20, 'w')); // 160 pixels
    EXPECT_EQ(e.scroll_x, 160 - 84);
    EXPECT_EQ(e.text_x() + e.char_x(e.cursor) - e.scroll_x, e.x2 - 8) << "caret at the inner edge";

    // Moving left inside the visible part does not scroll; past its left
    // end the scroll follows the caret exactly.
    for (int expected_cursor = 19; expected_cursor >= 0; --expected_cursor) {
        ASSERT_TRUE(e.on_key(XK_Left, nullptr));
        ASSERT_EQ(e.cursor, expected_cursor);
        const int c = 8 * expected_cursor;
        EXPECT_EQ(e.scroll_x, std::min(76, c)) << "cursor " << e.cursor;
    }
    // End scrolls the caret back to the right edge; typing keeps it there.
    e.on_key(XK_End, nullptr);
    EXPECT_EQ(e.scroll_x, 76);
    e.on_key('x', "x");
    EXPECT_EQ(e.scroll_x, 84);
    e.on_key(XK_Home, nullptr);
    EXPECT_EQ(e.scroll_x, 0);
}

TEST_F(EntryTest, EnsureCursorVisible) {
    struct Case {
        int width, cursor, scroll, expected;
    } cases[] = {
        {100, 20, 0, 76},       // caret right of the inner width
        {100, 5, 76, 40},       // caret left of the scroll
        {100, 15, 50, 50},      // already visible
        {100, 0, -30, 0},       // negative scroll
        {100, 10, 1 << 30, 80}, // a scroll past the text is brought back
        {10, 3, 0, 24},         // inner width negative: the scroll stops at the caret
    };
    for (const Case& c : cases) {
        GtkEntry e = make(bare.get(), 0, 0, c.width, 28);
        e.text = std::string(20, 'w');
        e.cursor = c.cursor;
        e.scroll_x = c.scroll;
        e.ensure_cursor_visible();
        EXPECT_EQ(e.scroll_x, c.expected) << c.width << " " << c.cursor << " " << c.scroll;
    }
}

TEST_F(EntryTest, ClickPlacesTheCaretOnTheNearestBoundary) {
    struct Case {
        const char* name;
        int width, align;
        int text_length, scroll;
        bool select_all;
        int x;
        int cursor, anchor, scroll_after;
    } cases[] = {
        // "wwww" at x 108 (x1 100 + inset 8), boundaries every 8 pixels.
        {"on a boundary", 200, 0, 4, 0, false, 116, 1, 1, 0},
        {"nearer the left", 200, 0, 4, 0, false, 111, 0, 0, 0},
        {"tie: lower index", 200, 0, 4, 0, false, 112, 0, 0, 0},
        {"just past the tie", 200, 0, 4, 0, false, 113, 1, 1, 0},
        {"tie between 1 and 2", 200, 0, 4, 0, false, 120, 1, 1, 0},
        {"beyond the end", 200, 0, 4, 0, false, 290, 4, 4, 0},
        {"left of the text", 200, 0, 4, 0, false, 101, 0, 0, 0},
        {"far left", 200, 0, 4, 0, false, INT_MIN, 0, 0, 0},
        {"far right", 200, 0, 4, 0, false, INT_MAX, 4, 4, 0},
        {"empty text", 200, 0, 0, 0, false, 150, 0, 0, 0},
        // Centred: the text starts at 108 + (184 - 32) / 2 = 184.
        {"centred", 200, 1, 4, 0, false, 200, 2, 2, 0},
        {"right-aligned", 200, 2, 4, 0, false, 260, 0, 0, 0},
        // 30 characters in a field of inner width 84, scrolled by 156: a
        // click at the text's left edge lands on 156 / 8 = 19.5, the tie
        // goes to 19, and the scroll moves back to that caret.
        {"scrolled, tie", 100, 0, 30, 156, false, 108, 19, 19, 152},
        {"scrolled", 100, 0, 30, 156, false, 150, 25, 25, 156},
        {"scrolled, right end", 100, 0, 30, 156, false, 192, 30, 30, 156},
        {"select all", 100, 0, 30, 0, true, 110, 30, 0, 156},
        {"select all, empty", 100, 0, 0, 0, true, 110, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GtkEntry e = make(bare.get(), 100, 100, c.width, 28);
        e.text = std::string(size_t(c.text_length), 'w');
        e.align = c.align;
        e.scroll_x = c.scroll;
        e.select_all_on_click = c.select_all;
        e.place_cursor(c.x);
        EXPECT_EQ(e.cursor, c.cursor) << c.name;
        EXPECT_EQ(e.anchor, c.anchor) << c.name;
        EXPECT_EQ(e.scroll_x, c.scroll_after) << c.name;
    }
}

// The click table's rule in the application's font: the boundary chosen is
// the nearest of all of them.
TEST_F(EntryTest, ClickInTheApplicationFont) {
    GtkEntry e = make(manager.get(), 60, 64, 1140, 28);
    e.set_text("=SUM(B2:B5) + 12");
    for (int x = 40; x < 300; ++x) {
        e.place_cursor(x);
        const int k = x - e.text_x() + e.scroll_x;
        for (int i = 0; i <= int(e.text.size()); ++i)
            ASSERT_LE(std::abs(e.char_x(e.cursor) - k), std::abs(e.char_x(i) - k)) << x;
    }
}

// ---- Pixels ----

// Without a font the entry is all rectangles: background in bg_color (the
// empty style has no radius), a 1-pixel black outline, or 2 pixels in the
// focus colour, the selection and the caret.
class EntryPixelsTest : public EntryTest {
  protected:
    // The smallest box holding every pixel of one colour.
    static Box of_colour(const Pixels& p, uint32_t colour) {
        return box_where(p.x0, p.y0, p.width, p.height,
                         [&](int x, int y) { return p.at(x, y) == colour; });
    }
};

TEST_F(EntryPixelsTest, BackgroundAndOutline) {
    struct Case {
        bool enabled, focused;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        clear(kPaper);
        GtkEntry e = make(bare.get());
        e.enabled = c.enabled;
        e.focused = c.focused;
        e.caret_on = false;
        e.draw();
        const uint32_t fill = rgb_of(c.enabled ? e.bg_color : e.disabled_bg);
        const Pixels p = grab(0, 0, 400, 200);
        EXPECT_EQ(p.at(150, 110), fill) << c.enabled << c.focused;
        EXPECT_EQ(p.at(103, 103), fill);
        const uint32_t edge = c.focused ? rgb_of(e.focus_color) : 0x000000;
        EXPECT_EQ(p.at(100, 114), edge);
        EXPECT_EQ(p.at(300, 114), edge) << "x2 is on the outline";
        EXPECT_EQ(p.at(150, 128), edge);
        if (c.focused) {
            EXPECT_EQ(p.count(edge, 98, 114, 5, 1), 2) << "two pixels wide";
        }
        EXPECT_EQ(p.at(99, 90), kPaper);
    }
}

TEST_F(EntryPixelsTest, CaretInItsColour) {
    GtkEntry e = make(bare.get()); // x 100..300, y 100..128
    e.text = "abc";
    e.cursor = e.anchor = 1;
    e.focused = true;
    e.draw();
    const uint32_t caret = rgb_of(e.caret_color);
    const Pixels p = grab(0, 0, 400, 200);
    // x = 108 + char_x(1) = 116, rows y1 + 5 .. y2 - 5.
    const Box got = of_colour(p, caret);
    EXPECT_EQ(got, (Box{116, 105, 116, 123}))
        << p.picture(110, 100, 12, 30, caret, rgb_of(e.bg_color));
    EXPECT_EQ(got.count, 19);

    // No caret unfocused, disabled or with caret_on cleared.
    for (int variant = 0; variant < 3; ++variant) {
        clear(kPaper);
        GtkEntry f = make(bare.get());
        f.text = "abc";
        f.focused = variant != 0;
        f.enabled = variant != 1;
        f.caret_on = variant != 2;
        f.draw();
        EXPECT_EQ(grab(0, 0, 400, 200).count(caret, 0, 0, 400, 200), 0) << "variant " << variant;
    }
}

TEST_F(EntryPixelsTest, SelectionInItsColour) {
    struct Case {
        bool focused, hide_unfocused, shown;
    } cases[] = {
        {true, false, true}, {false, false, true}, {true, true, true}, {false, true, false}};
    for (const Case& c : cases) {
        clear(kPaper);
        GtkEntry e = make(bare.get());
        e.text = "abcdef";
        e.cursor = 4;
        e.anchor = 1;
        e.focused = c.focused;
        e.hide_selection_unfocused = c.hide_unfocused;
        e.draw();
        const uint32_t sel = rgb_of(e.selection_color);
        const Pixels p = grab(0, 0, 400, 200);
        // From 108 + 8 to 108 + 32, rows y1 + 4 .. y2 - 4; the caret at 140
        // is outside it.
        EXPECT_EQ(p.count(sel, 0, 0, 400, 200), c.shown ? 24 * 20 : 0)
            << c.focused << c.hide_unfocused;
        if (c.shown) {
            EXPECT_EQ(p.count(sel, 116, 104, 24, 20), 24 * 20);
        }
    }
}

// A selection of a scrolled text covers only the strip where characters are
// drawn (x1 + 3 .. x2 - 3), never the neighbours on either side.
TEST_F(EntryPixelsTest, SelectionOfScrolledTextStaysInsideTheField) {
    GtkEntry e = make(bare.get(), 100, 100, 100, 28);
    e.text = std::string(30, 'w'); // 240 pixels in an inner width of 84
    e.focused = true;
    e.caret_on = false;
    e.anchor = 0;
    e.cursor = 30;
    e.ensure_cursor_visible();
    ASSERT_EQ(e.scroll_x, 156);
    for (int scroll : {156, 0, 70}) {
        clear(kPaper);
        e.scroll_x = scroll;
        e.draw();
        const uint32_t sel = rgb_of(e.selection_color);
        const Pixels p = grab(0, 0, 400, 200);
        const int left = std::max(108 - scroll, 103), right = std::min(108 + 240 - scroll, 197);
        EXPECT_EQ(p.count(sel, 0, 0, 400, 200), (right - left) * 20) << "scroll " << scroll;
        EXPECT_EQ(p.count(sel, left, 104, right - left, 20), (right - left) * 20);
        EXPECT_EQ(p.count(kPaper, 0, 98, 98, 33), 98 * 33) << "nothing left of the field";
        EXPECT_EQ(p.count(kPaper, 202, 98, 198, 33), 198 * 33) << "nothing right of the field";
    }
}

// Fields smaller than their insets: the outline and fill as usual, but no
// selection or caret of negative size, and nothing outside the rectangle.
TEST_F(EntryPixelsTest, TinyFieldsDrawNoNegativeSizes) {
    struct Case {
        int w, h;
    } cases[] = {{200, 6}, {200, 9}, {4, 28}, {0, 28}, {200, 0}, {-20, 28}, {200, -10}};
    for (const Case& c : cases) {
        clear(kPaper);
        GtkEntry e = make(bare.get(), 100, 100, c.w, c.h);
        e.text = "abcdef";
        e.cursor = 4;
        e.anchor = 1;
        e.focused = true;
        e.caret_on = c.w >= 16; // a field narrower than its insets has its caret outside
        e.draw();
        const Pixels p = grab(0, 0, 500, 300);
        const Box b = p.differing(kPaper);
        if (c.w > 0 && c.h > 0) {
            // The fill covers the whole rectangle, however small, and the
            // focus outline one pixel around it.
            EXPECT_EQ(b, (Box{99, 99, 100 + c.w, 100 + c.h})) << c.w << "x" << c.h;
        }
        if (b.count == 0) continue;
        EXPECT_GE(b.left, 99) << c.w << "x" << c.h;
        EXPECT_GE(b.top, 99);
        EXPECT_LE(b.right, std::max(100, 100 + c.w) + 1);
        EXPECT_LE(b.bottom, std::max(100, 100 + c.h) + 1);
        if (c.h < 9) {
            EXPECT_EQ(p.count(rgb_of(e.selection_color), 0, 0, 500, 300), 0);
        }
        if (c.h < 10) {
            EXPECT_EQ(p.count(rgb_of(e.caret_color), 0, 0, 500, 300), 0);
        }
    }
}

// Positions written past the text are drawn clamped, and draw leaves the
// members as they were.
TEST_F(EntryPixelsTest, DrawWithStalePositions) {
    struct Case {
        int scroll, drawn_scroll; // a scroll past the text's 16 pixels is drawn as 16
    } cases[] = {{-100, 0}, {INT_MAX, 16}};
    for (const Case& c : cases) {
        clear(kPaper);
        GtkEntry e = make(bare.get());
        e.text = "ab";
        e.cursor = 11;
        e.anchor = -4;
        e.scroll_x = c.scroll;
        e.focused = true;
        e.draw();
        EXPECT_EQ(e.cursor, 11);
        EXPECT_EQ(e.anchor, -4);
        EXPECT_EQ(e.scroll_x, c.scroll);
        const Pixels p = grab(0, 0, 400, 200);
        // The selection is the whole text, 108 .. 124 less the scroll, and
        // cut at x1 + 3; the caret at its end.
        const int left = std::max(108 - c.drawn_scroll, 103), right = 124 - c.drawn_scroll;
        EXPECT_EQ(of_colour(p, rgb_of(e.selection_color)), (Box{left, 104, right - 1, 123}))
            << c.scroll;
        EXPECT_EQ(of_colour(p, rgb_of(e.caret_color)), (Box{right, 105, right, 123}));
    }
}

TEST_F(EntryPixelsTest, InvisibleDrawsNothing) {
    GtkEntry e = make(manager.get());
    e.visible = false;
    e.focused = true;
    e.draw();
    EXPECT_EQ(grab(0, 0, 400, 200).differing(kPaper).count, 0);
}

// ---- Text in the application's font ----

class EntryTextTest : public EntryTest {
  protected:
    // Draws an entry (unfocused: no caret) and returns the pixels of its
    // rectangle's neighbourhood.
    Pixels shot(GtkEntry& e) {
        clear(kPaper);
        e.draw();
        return grab(0, 0, 600, 200);
    }
    // The ink inside the field: what is not the field's colour, between the
    // outline's inner edges.
    // (The rows skip the rounded corners.)
    Box ink(const Pixels& p, const GtkEntry& e) {
        return p.differing(rgb_of(e.enabled ? e.bg_color : e.disabled_bg), e.x1 + 3, e.y1 + 4,
                           e.x2 - e.x1 - 5, e.y2 - e.y1 - 7);
    }
};

TEST_F(EntryTextTest, TextColourAndBaseline) {
    const SStyle s = manager->resolve("");
    ASSERT_NE(s.font, nullptr);
    for (bool enabled : {true, false}) {
        GtkEntry e = make(manager.get());
        e.text = "HHHH";
        e.enabled = enabled;
        const Pixels p = shot(e);
        const Box b = ink(p, e);
        ASSERT_GT(b.count, 0);
        const uint32_t want = rgb_of(enabled ? s.fg : e.disabled_text_color);
        EXPECT_GT(p.count(want, b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1),
                  b.count / 3)
            << "enabled " << enabled;
        const int baseline = 100 + (28 + s.font->ascent - s.font->descent) / 2;
        EXPECT_EQ(b.bottom, baseline - 1) << "H ends just above the baseline";
        EXPECT_GE(b.left, 108);
        EXPECT_LT(b.left, 108 + advance());
        EXPECT_LT(b.right, 108 + XTextWidth(s.font, "HHHH", 4));
    }
}

// Password characters are "*" where the real characters would be: the same
// pixels as a text of asterisks in this monospace font, and each asterisk's
// ink inside its real character's cell.
TEST_F(EntryTextTest, PasswordMasksAtTheRealPositions) {
    GtkEntry masked = make(manager.get());
    masked.text = "abc";
    masked.password = true;
    GtkEntry stars = make(manager.get());
    stars.text = "***";
    GtkEntry plain = make(manager.get());
    plain.text = "abc";
    const Pixels pm = shot(masked), ps = shot(stars), pp = shot(plain);
    EXPECT_EQ(pm.rgb, ps.rgb);
    EXPECT_NE(pm.rgb, pp.rgb);
    const uint32_t bg = rgb_of(masked.bg_color);
    for (int i = 0; i < 3; ++i) {
        const int from = masked.text_x() + masked.char_x(i),
                  to = masked.text_x() + masked.char_x(i + 1);
        EXPECT_GT(pm.differing(bg, from, 104, to - from, 20).count, 0) << "asterisk " << i;
    }
    masked.reveal = true;
    EXPECT_EQ(shot(masked).rgb, pp.rgb) << "reveal shows the real characters";
}

// Characters are drawn whole or not at all: one that reaches past x1 + 3
// or starts left of x2 - 3 is drawn, the others are not, so no ink lies a
// character's width beyond those lines.
TEST_F(EntryTextTest, CharactersAreClippedToTheField) {
    const int cw = advance();
    ASSERT_GT(cw, 0);
    GtkEntry e = make(manager.get(), 100, 100, 200, 28);
    e.text = std::string(200, 'H');
    for (int scroll : {0, 50 * cw + 3, 200 * cw - 184}) {
        e.scroll_x = scroll;
        const Pixels p = shot(e);
        // The first character drawn starts after x1 + 3 - cw, the last
        // before x2 - 3.
        const int first = 100 + 4 - cw, last = 300 - 5 + cw;
        EXPECT_EQ(p.differing(kPaper, 0, 100, first, 29).count, 0) << "scroll " << scroll;
        EXPECT_EQ(p.differing(kPaper, last + 1, 100, 599 - last, 29).count, 0)
            << "scroll " << scroll;
        const Box b = ink(p, e);
        ASSERT_GT(b.count, 0);
        EXPECT_LT(b.left, 100 + 8 + cw) << "the strip starts filled";
        EXPECT_GT(b.right, 300 - 3 - 2 * cw) << "and ends filled";
    }
}

TEST_F(EntryTextTest, AlignedTextStartsWhereTextXSays) {
    const int cw = advance();
    for (int align : {0, 1, 2}) {
        GtkEntry e = make(manager.get());
        e.text = "HH";
        e.align = align;
        const Pixels p = shot(e);
        const int t = e.text_x();
        const int tw = e.char_x(2);
        EXPECT_EQ(t, align == 0 ? 108 : align == 1 ? 108 + (184 - tw) / 2 : 108 + 184 - tw);
        const Box b = ink(p, e);
        EXPECT_GE(b.left, t) << "align " << align;
        EXPECT_LT(b.left, t + cw);
    }
}

TEST_F(EntryTextTest, PlaceholderWhileEmpty) {
    GtkEntry e = make(manager.get());
    e.text = "";
    e.placeholder = "Cell contents or formula...";
    Pixels p = shot(e);
    Box b = ink(p, e);
    ASSERT_GT(b.count, 0);
    // Glyph edges blend the colour with the field (white), so no pixel is
    // darker than the placeholder colour, and the covered ones are it.
    const uint32_t grey = rgb_of(e.placeholder_color);
    EXPECT_GT(p.count(grey, b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1), 0);
    int darker = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            for (int shift : {0, 8, 16})
                darker += (p.at(x, y) >> shift & 0xff) < (grey >> shift & 0xff);
    EXPECT_EQ(darker, 0);
    EXPECT_GE(b.left, 108);
    e.placeholder = "";
    EXPECT_EQ(ink(shot(e), e).count, 0);
    e.text = "x";
    const Pixels without = shot(e);
    e.placeholder = "Cell contents or formula...";
    EXPECT_EQ(shot(e).rgb, without.rgb) << "no placeholder over a text";
}

TEST_F(EntryTextTest, FocusedCaretFollowsTheText) {
    GtkEntry e = make(manager.get());
    e.set_text("12345");
    e.focused = true;
    const Pixels p = shot(e);
    const int x = e.text_x() + e.char_x(5) - e.scroll_x;
    EXPECT_EQ(p.count(rgb_of(e.caret_color), x, 105, 1, 19), 19);
}

} // namespace

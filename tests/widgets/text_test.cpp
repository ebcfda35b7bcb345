// Text beyond ASCII in the entry and the grid's editor, and how every
// widget's text is measured and drawn (toolkit/xtext.h): a key's text goes
// in whole or not at all, the caret and deletions step over whole
// characters, and a character is drawn and measured whole, ASCII exactly
// as XDrawString and XTextWidth draw and measure it.
#include "spreadsheet_fixture.h"

#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/xtext.h"

#include <string>
#include <vector>

namespace {

class TextTest : public SpreadsheetTest {
  protected:
    GtkEntry entry(SStyle_Manager* m, const std::string& text, int cursor) {
        GtkEntry e(display, screen, canvas, gc, m, 100, 100, 300, 28);
        e.focused = true;
        e.text = text;
        e.cursor = e.anchor = cursor;
        return e;
    }
};

// 1, 2, 3 and 4-byte characters, and texts with a control character or a
// broken sequence, which are refused whole.
struct Typed {
    const char* what;
    const char* text;
    bool typed;
};
const Typed kTyped[] = {
    {"ASCII", "x", true},
    {"a Latin letter", "\xc3\xa9", true},
    {"Cyrillic", "\xd0\x96", true},
    {"the euro sign", "\xe2\x82\xac", true},
    {"beyond the first plane", "\xf0\x9f\x98\x80", true},
    {"an input method's word", "\xe4\xb8\xad\xe6\x96\x87", true},
    {"full-width digits", "\xef\xbc\x91\xef\xbc\x92", true},
    {"an accent and a letter", "\xc2\xb4x", true},
    {"a control character", "\x01", false},
    {"a control character after a letter", "a\x7f", false},
    {"a C1 control character", "\xc2\x85", false},
    {"a sequence cut short", "\xe2\x82", false},
    {"a letter and a cut sequence", "a\xc3", false},
    {"an overlong form", "\xc0\xaf", false},
    {"a surrogate", "\xed\xa0\x80", false},
    {"a byte that begins nothing", "\xff", false},
};

TEST_F(TextTest, AKeysTextGoesInWholeOrNotAtAll) {
    for (const Typed& c : kTyped) {
        SCOPED_TRACE(c.what);
        const std::string want = c.typed ? "a" + std::string(c.text) + "b" : "ab";
        const int caret = c.typed ? int(want.size()) - 1 : 1;

        GtkEntry e = entry(bare.get(), "ab", 1);
        int changes = 0;
        e.on_change = [&] { ++changes; };
        EXPECT_EQ(e.on_key(0, c.text), c.typed);
        EXPECT_EQ(e.text, want);
        EXPECT_EQ(e.cursor, caret);
        EXPECT_EQ(changes, c.typed ? 1 : 0);

        auto g = make(bare.get());
        g->focused = true;
        g->cur_row = 1; // A2 holds "Widget"
        EXPECT_EQ(g->on_key(0, c.text), c.typed) << "navigation";
        EXPECT_EQ(g->editing, c.typed);
        if (c.typed) {
            EXPECT_EQ(g->edit_text, c.text);
            EXPECT_EQ(g->edit_cursor, int(std::string(c.text).size()));
        }
        g->begin_edit(true);
        g->edit_text = "ab";
        g->edit_cursor = 1;
        EXPECT_EQ(g->on_key(0, c.text), c.typed) << "editing";
        EXPECT_EQ(g->edit_text, want);
        EXPECT_EQ(g->edit_cursor, caret);
        g->commit_edit();
        EXPECT_EQ(g->cells[0][1].text, want) << "the cell keeps exactly what was typed";
    }
}

// The caret at each position in turn, Left and Right, BackSpace and Delete,
// in the entry and in the editor, over a, e acute, the euro sign, an emoji
// and b.
const std::string kMixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
                           "b";
const std::vector<int> kStops = {0, 1, 3, 6, 10, 11};

TEST_F(TextTest, TheCaretAndDeletionsStepOverWholeCharacters) {
    for (size_t k = 0; k < kStops.size(); ++k) {
        SCOPED_TRACE("caret at " + std::to_string(kStops[k]));
        const int at = kStops[k];
        const int before = kStops[k > 0 ? k - 1 : 0];
        const int after = kStops[k + 1 < kStops.size() ? k + 1 : k];
        const std::string backspaced = kMixed.substr(0, size_t(before)) + kMixed.substr(size_t(at));
        const std::string deleted = kMixed.substr(0, size_t(at)) + kMixed.substr(size_t(after));

        for (unsigned long key : {XK_Left, XK_Right, XK_BackSpace, XK_Delete}) {
            const bool left = key == XK_Left || key == XK_BackSpace;
            const std::string text = key == XK_BackSpace ? backspaced
                                     : key == XK_Delete  ? deleted
                                                         : kMixed;
            const int caret = left ? before : key == XK_Right ? after : at;

            GtkEntry e = entry(bare.get(), kMixed, at);
            EXPECT_TRUE(e.on_key(key, nullptr));
            EXPECT_EQ(e.text, text) << "entry, key " << key;
            EXPECT_EQ(e.cursor, caret) << "entry, key " << key;

            auto g = make(bare.get());
            g->focused = true;
            g->begin_edit(true);
            g->edit_text = kMixed;
            g->edit_cursor = at;
            EXPECT_TRUE(g->on_key(key, nullptr));
            EXPECT_EQ(g->edit_text, text) << "editor, key " << key;
            EXPECT_EQ(g->edit_cursor, caret) << "editor, key " << key;
        }
    }
}

// A caller may put a position inside a character; it counts as the start
// of that character.
TEST_F(TextTest, APositionInsideACharacterCountsAsItsStart) {
    GtkEntry e = entry(bare.get(), kMixed, 8); // inside the emoji
    e.anchor = 2;                              // inside the e acute
    EXPECT_TRUE(e.on_key('x', "x"));
    EXPECT_EQ(e.text, "ax" + kMixed.substr(6));
    e = entry(bare.get(), kMixed, 4);
    EXPECT_TRUE(e.on_key(XK_Right, nullptr));
    EXPECT_EQ(e.cursor, 6);

    auto g = make(bare.get());
    g->focused = true;
    g->begin_edit(true);
    g->edit_text = kMixed;
    g->edit_cursor = 5; // inside the euro sign
    EXPECT_TRUE(g->on_key(XK_BackSpace, "\b"));
    EXPECT_EQ(g->edit_text, "a" + kMixed.substr(3));
}

TEST_F(TextTest, EntryLimitsAndFiltersCountCharacters) {
    const std::string mull = "M\xc3\xbcll"; // four characters, five bytes
    GtkEntry e = entry(bare.get(), mull, 5);
    e.max_length = 5;
    EXPECT_TRUE(e.on_key('e', "er"));
    EXPECT_EQ(e.text, mull + "e") << "as many characters as fit";
    e.text = mull;
    e.cursor = e.anchor = 5;
    EXPECT_TRUE(e.on_key(0, "\xc3\xa9\xc3\xa9"));
    EXPECT_EQ(e.text, mull + "\xc3\xa9") << "never part of one";
    e.set_text("M\xc3\xbcller");
    EXPECT_EQ(e.text, "M\xc3\xbclle");
    e.max_length = 2;
    e.set_text("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");
    EXPECT_EQ(e.text, "\xe2\x82\xac\xe2\x82\xac");

    e = entry(bare.get(), "1", 1);
    e.digits_only = true;
    EXPECT_TRUE(e.on_key(0, "\xd9\xa3"
                            "2\xef\xbc\x93")); // Arabic-Indic 3, 2, full-width 3
    EXPECT_EQ(e.text, "12") << "only the ASCII digits";
    e.set_text("4\xc3\xa9"
               "5");
    EXPECT_EQ(e.text, "45");

    e = entry(bare.get(), "", 0);
    e.case_mode = 1;
    EXPECT_TRUE(e.on_key(0, "a\xc3\xa9z"));
    EXPECT_EQ(e.text, "A\xc3\xa9Z") << "ASCII letters change case, others stay";
}

// Without a font a character is 8 pixels, whatever its bytes: a click
// lands on a character boundary.
TEST_F(TextTest, AClickLandsBetweenCharacters) {
    GtkEntry e = entry(bare.get(), kMixed, 0);
    EXPECT_EQ(e.char_x(int(kMixed.size())), 5 * 8);
    EXPECT_EQ(e.char_x(6), 3 * 8);
    for (size_t k = 0; k < kStops.size(); ++k) {
        e.place_cursor(e.text_x() + int(k) * 8 + 2);
        EXPECT_EQ(e.cursor, kStops[k]) << "character " << k;
    }
}

// ---- Measuring and drawing ------------------------------------------------

class TextPixelsTest : public TextTest {
  protected:
    static constexpr uint32_t kInk = 0xffffff;
    XFontStruct* font() { return manager->resolve("").font; }

    // The pixels of a text drawn alone at (20, 40) in white.
    Pixels drawn(const std::string& text) {
        clear(0);
        XSetFont(display, gc, font()->fid);
        XSetForeground(display, gc, pixel(kInk));
        pv_draw_text(display, canvas, gc, font(), 20, 40, text);
        return grab(0, 20, 200, 30);
    }
};

TEST_F(TextPixelsTest, CharactersAreMeasuredAndDrawnWhole) {
    ASSERT_NE(font(), nullptr);
    const int m = pv_text_width(font(), "M", 1);
    ASSERT_GT(m, 0);
    // The application's font is monospace: every character is one advance.
    EXPECT_EQ(pv_text_width(font(), "M\xc3\xbcller"), 6 * m);
    EXPECT_EQ(pv_text_width(font(), "\xd0\x96\xe2\x82\xac"), 2 * m);
    EXPECT_EQ(pv_text_width(font(), "M", 1), XTextWidth(font(), "M", 1)) << "ASCII as XTextWidth";

    // ASCII draws as XDrawString draws it, beside other characters too.
    clear(0);
    XSetFont(display, gc, font()->fid);
    XSetForeground(display, gc, pixel(kInk));
    XDrawString(display, canvas, gc, 20, 40, "Mller", 5);
    const Pixels plain = grab(0, 20, 200, 30);
    EXPECT_EQ(drawn("Mller").rgb, plain.rgb);
    const Pixels mixed = drawn("M\xc3\xbcller");
    EXPECT_EQ(mixed.differing(0, 20, 20, m, 30).count, plain.differing(0, 20, 20, m, 30).count);
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 20 + m; ++x) ASSERT_EQ(mixed.at(x, y), plain.at(x, y));
    // The u with its two dots: ink in its cell, more of it than in a u.
    const Box u_umlaut = mixed.differing(0, 20 + m, 20, m, 30);
    const Box u = drawn("Mu").differing(0, 20 + m, 20, m, 30);
    EXPECT_GT(u_umlaut.count, u.count);
    EXPECT_LT(u_umlaut.top, u.top) << "the dots stand above the u";
}

// Every ASCII code, controls included, draws with the pixels and advances
// that XDrawString gives it in the font as XLoadQueryFont loads it, alone
// and beside other characters: the native build may draw with the font's
// face in ISO 10646, but never an ASCII pixel differently.
TEST_F(TextPixelsTest, EveryAsciiCodeDrawsAsTheFontAsLoadedDrawsIt) {
    ASSERT_NE(font(), nullptr);
    XFontStruct* loaded = XLoadQueryFont(display, kAppFont);
    ASSERT_NE(loaded, nullptr);
    std::string codes;
    for (int c = 1; c < 128; ++c) codes += char(c);
    for (const std::string& text : {codes.substr(0, 40), codes.substr(40, 40), codes.substr(80)}) {
        clear(0);
        XSetFont(display, gc, loaded->fid);
        XSetForeground(display, gc, pixel(kInk));
        XDrawString(display, canvas, gc, 20, 40, text.data(), int(text.size()));
        const Pixels as_loaded = grab(0, 20, 1000, 30);
        EXPECT_EQ(pv_text_width(font(), text), XTextWidth(loaded, text.data(), int(text.size())));
        clear(0);
        XSetFont(display, gc, font()->fid);
        pv_draw_text(display, canvas, gc, font(), 20, 40, text);
        EXPECT_EQ(grab(0, 20, 1000, 30).rgb, as_loaded.rgb);
        // With a character beyond ASCII after them, the codes stay where
        // and as they were.
        clear(0);
        pv_draw_text(display, canvas, gc, font(), 20, 40, text + "\xc3\xa9");
        const Pixels mixed = grab(0, 20, 1000, 30);
        const int end = 20 + XTextWidth(loaded, text.data(), int(text.size()));
        for (int y = 20; y < 50; ++y)
            for (int x = 0; x < end; ++x) ASSERT_EQ(mixed.at(x, y), as_loaded.at(x, y)) << x;
    }
    XFreeFont(display, loaded);
}

TEST_F(TextPixelsTest, BrokenBytesShowAsTheReplacementCharacter) {
    ASSERT_NE(font(), nullptr);
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_EQ(pv_text_width(font(), "a\xff"
                                    "b"),
              pv_text_width(font(), "a" + replacement + "b"));
    EXPECT_EQ(drawn("a\xff"
                    "b")
                  .rgb,
              drawn("a" + replacement + "b").rgb);
}

// A character the face lacks is measured and drawn as something, and the
// text after it where its measure says.
TEST_F(TextPixelsTest, ACharacterTheFaceLacksStillTakesItsPlace) {
    ASSERT_NE(font(), nullptr);
    const std::string han = "\xe4\xb8\xad";
    const int w = pv_text_width(font(), han);
    EXPECT_GT(w, 0);
    const Pixels p = drawn(han + "H");
    EXPECT_GT(p.differing(0, 20, 20, w, 30).count, 0);
    const Pixels h = drawn("H");
    int ink_after = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 0; x < 200 - w; ++x) ink_after += h.at(x, y) != 0 && p.at(x + w, y) != 0;
    EXPECT_EQ(ink_after, h.differing(0).count) << "the H follows at the measured width";
}

// Drawing beyond ASCII leaves the GC's font as it found it.
TEST_F(TextPixelsTest, TheGcKeepsItsFont) {
    ASSERT_NE(font(), nullptr);
    const Pixels alone = drawn("A");
    clear(0);
    pv_draw_text(display, canvas, gc, font(), 100, 40, "\xc3\xa9\xd0\x96");
    XFillRectangle(display, canvas, paper_gc, 100, 0, 100, 60);
    XDrawString(display, canvas, gc, 20, 40, "A", 1);
    EXPECT_EQ(grab(0, 20, 200, 30).rgb, alone.rgb);
}

// The formula line and the grid show the text beyond ASCII that the cell
// holds, where the ASCII of the same cell would be.
TEST_F(TextPixelsTest, TheEntryAndTheGridShowTheWholeText) {
    ASSERT_NE(font(), nullptr);
    GtkEntry e = entry(manager.get(), "M\xc3\xbcller", 0);
    GtkEntry ascii = entry(manager.get(), "Muller", 0);
    e.focused = ascii.focused = false;
    clear(kPaper);
    e.draw();
    const Pixels with = grab(100, 100, 300, 28);
    clear(kPaper);
    ascii.draw();
    const Pixels without = grab(100, 100, 300, 28);
    const int m = pv_text_width(font(), "M", 1);
    const int t = e.text_x();
    EXPECT_NE(with.rgb, without.rgb);
    for (int y = 100; y < 128; ++y) {
        for (int x = 100; x < 400; ++x) {
            if (x >= t + m && x < t + 2 * m) continue; // the u's cell
            ASSERT_EQ(with.at(x, y), without.at(x, y)) << x << "," << y;
        }
    }

    auto g = make(manager.get());
    g->set_cell_text(0, 10, "M\xc3\xbcller");
    g->set_cell_text(1, 10, "Muller");
    clear(kPaper);
    g->draw();
    const Pixels grid = grab();
    const int a = g->col_left(0) + 4, b = g->col_left(1) + 4, top = g->row_top(10);
    int differ = 0;
    for (int y = top; y < top + g->row_height; ++y) {
        for (int x = 0; x < 6 * m; ++x) {
            const bool in_u = x >= m && x < 2 * m;
            differ += grid.at(a + x, y) != grid.at(b + x, y);
            if (!in_u) {
                ASSERT_EQ(grid.at(a + x, y), grid.at(b + x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(differ, 0) << "the u's dots";
}

// The chart shows its tick labels, legend and readout with the user's
// separator; fmt itself keeps the full stop.
TEST_F(TextTest, TheChartShowsNumbersWithTheUsersSeparator) {
    XGraph chart(display, screen, canvas, gc, manager.get(), 0, 0, 600, 400);
    chart.decimal_separator = ",";
    EXPECT_EQ(chart.shown(2.5), "2,5");
    EXPECT_EQ(chart.shown(-0.25), "-0,25");
    EXPECT_EQ(chart.shown(3), "3");
    EXPECT_EQ(XGraph::fmt(2.5), "2.5");
    chart.decimal_separator = ".";
    EXPECT_EQ(chart.shown(2.5), "2.5");
}

// The keypad's keys with NumLock off are the keys they stand for, in the
// entry, the grid and the open menu.
TEST_F(TextTest, TheKeypadsArrowsAreTheArrows) {
    GtkEntry e = entry(bare.get(), kMixed, 3);
    EXPECT_TRUE(e.on_key(XK_KP_Left, nullptr));
    EXPECT_EQ(e.cursor, 1);
    EXPECT_TRUE(e.on_key(XK_KP_End, nullptr));
    EXPECT_EQ(e.cursor, int(kMixed.size()));
    EXPECT_TRUE(e.on_key(XK_KP_Home, nullptr));
    EXPECT_TRUE(e.on_key(XK_KP_Delete, "\x7f"));
    EXPECT_EQ(e.text, kMixed.substr(1));

    auto g = make(bare.get());
    g->focused = true;
    g->cur_col = g->cur_row = 5;
    const struct {
        unsigned long key;
        int col, row;
    } moves[] = {{XK_KP_Down, 5, 6},  {XK_KP_Right, 6, 6}, {XK_KP_Up, 6, 5},   {XK_KP_Left, 5, 5},
                 {XK_KP_Next, 5, 15}, {XK_KP_Prior, 5, 5}, {XK_KP_End, 11, 5}, {XK_KP_Home, 0, 5}};
    for (const auto& m : moves) {
        EXPECT_TRUE(g->on_key(m.key, nullptr)) << m.key;
        EXPECT_EQ(g->cur_col, m.col) << m.key;
        EXPECT_EQ(g->cur_row, m.row) << m.key;
    }
    EXPECT_FALSE(g->on_key(XK_KP_Begin, nullptr)) << "keypad 5 has no move";
    EXPECT_FALSE(g->on_key(XK_KP_2, "")) << "a digit of an Alt code";

    GtkMenuBar menu(display, screen, canvas, gc, bare.get(), 0, 0, 1200, 28);
    menu.titles = {"File", "Edit", "View"};
    menu.focused = true;
    menu.open = 0;
    EXPECT_TRUE(menu.on_key(XK_KP_Right));
    EXPECT_EQ(menu.open, 1);
    EXPECT_TRUE(menu.on_key(XK_KP_Left));
    EXPECT_EQ(menu.open, 0);
}

} // namespace

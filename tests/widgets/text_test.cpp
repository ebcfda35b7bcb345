// Text beyond ASCII in the entry and the grid's editor, and how every
// widget's text is measured and drawn (toolkit/xtext.h): a key's text goes
// in whole or not at all, the caret and deletions step over whole
// characters, and a character is drawn and measured whole, ASCII exactly
// as XDrawString and XTextWidth draw and measure it.
#include "spreadsheet_fixture.h"

#include "toolkit/utf8.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/xtext.h"

#include <random>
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

// ---- The widths of every prefix ----------------------------------------------

// Texts of every kind a cell may hold: what the platforms measure as the
// sum of its characters, and what Windows measures whole (marks, scripts it
// shapes, characters beyond the first plane, broken bytes, controls, NUL).
const std::vector<std::string> kWidthTexts = {
    "",
    "Quarterly sales",
    "M\xc3\xbcller Stra\xc3\x9f"
    "e \xd0\x96\xd1\x83\xd0\xba",
    "\xe4\xb8\xad\xe6\x96\x87 \xe2\x82\xac 12",
    kMixed,
    "a\xff"
    "b\xe2\x82"
    "c\xc0\xaf",
    "a\tb\x01z",
    std::string("ab\0cd", 5),
    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12",
    "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
    "e\xcc\x81"
    "a",
    std::string(5000, 'm') + "\xc3\xa9",
};

// Random texts made of the pieces above and of single characters.
std::vector<std::string> random_width_texts(int n) {
    std::mt19937 rng(40);
    const std::vector<std::string> pieces = {"a",
                                             "W",
                                             " ",
                                             "1",
                                             "\xc3\xa9",
                                             "\xd0\x96",
                                             "\xe2\x82\xac",
                                             "\xe4\xb8\xad",
                                             "\xf0\x9f\x98\x80",
                                             "\xff",
                                             "\xe2\x82",
                                             "\xd7\xa9",
                                             "\xcc\x81",
                                             "\t"};
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string t;
        const int length = int(rng() % 30);
        for (int k = 0; k < length; ++k) t += pieces[rng() % (k % 3 ? 4 : pieces.size())];
        out.push_back(t);
    }
    return out;
}

// Every prefix of every text measures from the one pass as pv_text_width
// measures it, and every character alone as it measures alone, in the
// application's font, in the font as XLoadQueryFont loads it (which the
// native build has not readied for text beyond ASCII), and without a font;
// where the platform says the widths add up, the pass's own widths are the
// prefixes' widths.
TEST_F(TextPixelsTest, EveryPrefixMeasuresInOnePassAsOnItsOwn) {
    ASSERT_NE(font(), nullptr);
    XFontStruct* loaded = XLoadQueryFont(display, kAppFont);
    ASSERT_NE(loaded, nullptr);
    std::vector<std::string> texts = kWidthTexts;
    for (const std::string& t : random_width_texts(300)) texts.push_back(t);
    for (XFontStruct* f : {font(), loaded, static_cast<XFontStruct*>(nullptr)}) {
        SCOPED_TRACE(f == font() ? "the application's font" : f ? "as loaded" : "no font");
        for (const std::string& text : texts) {
            SCOPED_TRACE(text.substr(0, 40));
            const PvTextWidths w(f, text);
            for (size_t i = 0; i <= text.size() + 1; ++i)
                ASSERT_EQ(w.at(i), PvTextWidths::measure(f, text, i)) << "prefix " << i;
            for (size_t i = 0; i < text.size();) {
                const size_t next = pv_utf8_next(text, i);
                const int alone = f ? pv_text_width(f, text.data() + i, int(next - i)) : 8;
                ASSERT_EQ(w.of(i, next), alone) << "character at " << i;
                i = next;
            }
            std::vector<int> prefix;
            if (f && pv_text_prefix_widths(f, text.data(), int(text.size()), prefix)) {
                ASSERT_EQ(prefix.size(), text.size() + 1);
                for (size_t i = 0; i <= text.size(); ++i)
                    ASSERT_EQ(prefix[i], pv_text_width(f, text.data(), int(pv_utf8_floor(text, i))))
                        << "prefix " << i;
            }
            if (!w.adds_up_and_grows()) continue;
            for (int64_t at : {int64_t(-1), int64_t(0), int64_t(5), w.at(text.size()) / 2,
                               w.at(text.size()), w.at(text.size()) + 1}) {
                const size_t b = w.last_within(at);
                EXPECT_EQ(b, pv_utf8_floor(text, b)) << "a boundary";
                if (at < 0) {
                    EXPECT_EQ(b, 0u);
                    continue;
                }
                EXPECT_LE(w.at(b), at);
                if (b < text.size()) {
                    EXPECT_GT(w.at(pv_utf8_next(text, b)), at);
                }
            }
        }
    }
    // The sums are not an accident of a fallback: text that both platforms
    // measure character by character comes from the pass.
    std::vector<int> prefix;
    for (size_t k = 1; k < 4; ++k) {
        const std::string& text = kWidthTexts[k];
        EXPECT_TRUE(pv_text_prefix_widths(font(), text.data(), int(text.size()), prefix)) << k;
        EXPECT_TRUE(PvTextWidths(font(), text).adds_up_and_grows()) << k;
    }
    XFreeFont(display, loaded);
}

// A long text in the grid's editor shows exactly as the whole text drawn
// at its scrolled place and cut to the editor would: at its end, in its
// middle and near its start, in ASCII, in accented and Cyrillic letters and
// in Hebrew (which Windows lays out whole), in the application's font and
// in an italic one, whose glyphs reach past their cells. And the end of a
// text wider than X's 16-bit coordinates reach shows as the end of a short
// text with the same characters does.
TEST_F(TextPixelsTest, TheEditorShowsALongTextAsTheWholeTextWould) {
    ASSERT_EQ(manager->add_style_ex("italic", {255, 255, 255}, {235, 235, 235}, {20, 20, 20},
                                    {20, 20, 20}, 6, 1,
                                    "-adobe-times-medium-i-normal--16-*-*-*-*-*-iso8859-1"),
              0);
    const auto repeat = [](const std::string& piece, size_t n) {
        std::string t;
        while (t.size() < n) t += piece;
        return t;
    };
    const std::vector<std::string> texts = {
        repeat("Sales 2024: 1,234.50; fjord ", 2000),
        repeat("M\xc3\xbcller \xd0\x96\xd1\x83\xd0\xba ", 2500),
        repeat("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12 ", 900),
    };
    for (const char* style : {"", "italic"}) {
        SCOPED_TRACE(*style ? style : "the application's font");
        const SStyle s = manager->resolve(style);
        if (!s.font) continue; // a machine without the face
        auto g = make(manager.get(), 0, 92, 600, 300);
        g->style_name = style;
        g->cur_col = g->sel_col = 1;
        g->cur_row = g->sel_row = 11;
        g->begin_edit(false);
        g->caret_on = false;
        const int x = g->col_left(1), y = g->row_top(11);
        // The editor's inside, short of the grid's outline at its right.
        const int left = x + 1, top = y + 1, width = 599 - left, height = g->row_height - 2;
        const int inner = 600 - x - 8;
        // The editor with the caret at `caret` and the text scrolled by
        // `scroll`, or as far as the caret needs.
        const auto editor = [&](const std::string& text, int caret, int scroll = -1) {
            g->edit_text = text;
            g->edit_cursor = caret;
            g->edit_scroll = std::max(scroll, 0);
            if (scroll < 0) g->ensure_edit_caret_visible();
            clear(kPaper);
            g->draw();
            return grab(left, top, width, height);
        };
        for (const std::string& text : texts) {
            const int middle = int(pv_utf8_floor(text, text.size() / 2));
            const int c = pv_text_width(s.font, text.data(), middle);
            // The caret at the end and near the start, and in the middle
            // with the text scrolled a pixel further each time, so that the
            // editor's left edge meets every part of a glyph.
            std::vector<std::pair<int, int>> views = {{int(text.size()), -1}, {10, -1}};
            for (int d = 0; d < 16; ++d) views.push_back({middle, c - inner + d});
            for (const auto& [caret, scroll] : views) {
                SCOPED_TRACE(text.substr(0, 12) + " caret " + std::to_string(caret) + " scroll " +
                             std::to_string(scroll));
                const Pixels shown = editor(text, caret, scroll);
                ASSERT_GT(shown.differing(shown.at(left, top)).count, 0) << "text shows";
                XRectangle r = {short(left), short(top), (unsigned short)width,
                                (unsigned short)height};
                XSetClipRectangles(display, gc, 0, 0, &r, 1, Unsorted);
                XSetForeground(display, gc, pixel(rgb_of(g->cell_bg)));
                XFillRectangle(display, canvas, gc, left, top, unsigned(width), unsigned(height));
                XSetFont(display, gc, s.font->fid);
                XSetForeground(display, gc, s.fg_pixel);
                pv_draw_text(display, canvas, gc, s.font, x + 4 - g->edit_scroll,
                             y + g->row_height - 5, text);
                XSetClipMask(display, gc, None);
                ASSERT_EQ(shown.rgb, grab(left, top, width, height).rgb);
            }
        }
        const std::string tail = repeat("Sales 2024: 1,234.50; ", 300);
        const std::string wide = repeat(tail, 6000);
        ASSERT_GT(pv_text_width(s.font, wide), 40000);
        EXPECT_EQ(editor(wide, int(wide.size())).rgb, editor(tail, int(tail.size())).rgb);
    }
}

// The formula line shows the end of a long text as it shows the end of a
// short one with the same characters.
TEST_F(TextPixelsTest, TheEntryShowsTheEndOfALongTextAsOfAShortOne) {
    ASSERT_NE(font(), nullptr);
    std::string tail;
    while (tail.size() < 400) tail += "=SUM(B2:B5)+\xd0\x96*2-";
    std::string wide;
    while (wide.size() < 30000) wide += tail;
    wide += tail;
    const auto shown = [this](const std::string& text) {
        GtkEntry e(display, screen, canvas, gc, manager.get(), 60, 64, 1140, 28);
        e.focused = true;
        e.set_text(text);
        clear(kPaper);
        e.draw();
        return grab(0, 64, 1200, 28);
    };
    EXPECT_EQ(shown(wide).rgb, shown(tail).rgb);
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

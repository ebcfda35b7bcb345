// The label: mnemonics and wrapping as a table (at 8 pixels a character
// without a font, and in the application's monospace font), the alignment
// of the first glyph column and row, the one-line highlight, the disabled
// colour, and the mends: a highlight past the text, non-finite alignments,
// a highlight thinner than one pixel.
#include "widget_fixture.h"

#include "support/test_env.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/xf/design.h"

#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kWhite = 0xffffff;

class LabelTest : public WidgetTest {
  protected:
    GtkLabel make(SStyle_Manager* m, int x, int y, int w, int h) {
        return GtkLabel(display, screen, canvas, gc, m, x, y, w, h);
    }
    // The advance of one character of the application's font, which is
    // monospace on both platforms.
    int advance() {
        XFontStruct* f = manager->resolve("").font;
        return f ? XTextWidth(f, "M", 1) : 0;
    }
};

TEST_F(LabelTest, MembersStartAsDocumented) {
    for (const char* theme : {static_cast<const char*>(nullptr), "nord"}) {
        ThemeScope scope(theme);
        GtkLabel l = make(manager.get(), 10, 20, 60, 28);
        EXPECT_EQ(l.display, display);
        EXPECT_EQ(l.screen, screen);
        EXPECT_EQ(l.window, canvas);
        EXPECT_EQ(l.gc, gc);
        EXPECT_EQ(l.manager, manager.get());
        EXPECT_EQ((std::vector<int>{l.x1, l.y1, l.x2, l.y2}), (std::vector<int>{10, 20, 70, 48}));
        EXPECT_EQ(l.class_name, "GtkLabel");
        EXPECT_EQ(l.text, "Label");
        EXPECT_TRUE(l.style_name.empty());
        EXPECT_TRUE(l.visible && l.enabled && !l.focused);
        EXPECT_EQ(l.h_align, 0.0);
        EXPECT_EQ(l.v_align, 0.5);
        EXPECT_TRUE(!l.wrap && !l.show_selection && l.mnemonics);
        EXPECT_EQ(l.sel_start, -1);
        EXPECT_EQ(l.sel_end, -1);
        const PvTheme* t = pv_theme_active_ref();
        const Srgb muted = t ? Srgb{t->muted.r, t->muted.g, t->muted.b} : Srgb{140, 140, 140};
        EXPECT_EQ(l.disabled_text_color, muted) << (theme ? theme : "no theme");
        EXPECT_EQ(l.selection_color, (Srgb{160, 190, 230})) << "the same in every theme";
    }
}

TEST_F(LabelTest, SetTextClearsTheSelection) {
    GtkLabel l = make(bare.get(), 0, 0, 60, 28);
    l.sel_start = 1;
    l.sel_end = 3;
    l.set_text("B7");
    EXPECT_EQ(l.text, "B7");
    EXPECT_EQ(l.sel_start, -1);
    EXPECT_EQ(l.sel_end, -1);
}

// The available width is `chars` characters: 8 pixels each without a font,
// the font's advance with it, plus the inset of 2 on each side.
TEST_F(LabelTest, MnemonicsAndWrapping) {
    struct Case {
        const char* text;
        bool mnemonics, wrap;
        int chars;
        std::vector<std::string> lines;
    } cases[] = {
        {"&File", true, false, 20, {"File"}},
        {"&&", true, false, 20, {"&"}},
        {"a&&b&c", true, false, 20, {"a&bc"}},
        {"&", true, false, 20, {""}},
        {"end&", true, false, 20, {"end"}},
        {"&&&x", true, false, 20, {"&x"}},
        {"&File", false, false, 20, {"&File"}},
        {"hello world foo", true, false, 5, {"hello world foo"}},    // no wrap: one line, overflows
        {"a\nb", true, false, 20, {"a\nb"}},                         // line feeds are not special
        {"hello world foo", true, true, 11, {"hello world", "foo"}}, // exactly 11 fits
        {"hello world foo", true, true, 8, {"hello", "world", "foo"}},
        {"abcdefghijkl", true, true, 4, {"abcdefghijkl"}}, // a word is never split
        {"", true, true, 10, {""}},
        {"a  b", true, true, 10, {"a  b"}},   // the empty word keeps both spaces
        {"a  b", true, true, 2, {"a ", "b"}}, // "a" + " " + "" still fits in 2
        {"ab cd", true, true, 3, {"ab", "cd"}},
        {" a", true, true, 10, {"a"}}, // an empty line takes the next word as it is
        {"a ", true, true, 10, {"a "}},
        {"&Save a&s", true, true, 4, {"Save", "as"}}, // markers go before measuring
        {"&& &&", true, true, 3, {"& &"}},
    };
    const int cw = advance();
    ASSERT_GT(cw, 0);
    XFontStruct* font = manager->resolve("").font;
    ASSERT_EQ(XTextWidth(font, "iWi", 3), 3 * cw) << "the application's font is monospace";
    for (bool with_font : {false, true}) {
        SStyle_Manager* m = with_font ? manager.get() : bare.get();
        const SStyle s = m->resolve("");
        for (const Case& c : cases) {
            GtkLabel l = make(m, 10, 10, 4 + c.chars * (with_font ? cw : 8), 28);
            l.text = c.text;
            l.mnemonics = c.mnemonics;
            l.wrap = c.wrap;
            EXPECT_EQ(l.wrap_lines(s), c.lines)
                << '"' << c.text << "\" in " << c.chars << (with_font ? " (font)" : " (no font)");
        }
    }
}

// The ink of a one-line label drawn at each alignment, against the ink at
// (0, 0): the first glyph column moves by the integer part of the spare
// width times h_align, the first row by the spare height times v_align.
TEST_F(LabelTest, AlignmentMovesTheFirstGlyphColumnAndRow) {
    XFontStruct* font = manager->resolve("").font;
    ASSERT_NE(font, nullptr);
    const int x = 100, y = 100, w = 200, h = 60;
    const int lh = font->ascent + font->descent + 2;
    const auto ink = [&](const char* text, double ha, double va) {
        clear(kWhite);
        GtkLabel l = make(manager.get(), x, y, w, h);
        l.text = text;
        l.h_align = ha;
        l.v_align = va;
        l.draw();
        return grab(0, 0, 400, 300).differing(kWhite);
    };
    const Box origin = ink("Hi", 0, 0);
    ASSERT_GT(origin.count, 0);
    EXPECT_GE(origin.left, x + 2) << "the inset is 2 pixels";
    EXPECT_LT(origin.left, x + 2 + advance());
    EXPECT_GE(origin.top, y) << "the first line's cell starts at y1";
    EXPECT_LT(origin.bottom, y + lh);

    const int tw = XTextWidth(font, "Hi", 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double h_align, v_align;
        int dx, dy;
    } cases[] = {
        {0.5, 0, (w - 4 - tw) / 2, 0},
        {1, 0, w - 4 - tw, 0},
        {0.25, 0, int((w - 4 - tw) * 0.25), 0},
        {0, 0.5, 0, int((h - lh) * 0.5)},
        {0, 1, 0, h - lh},
        {1, 1, w - 4 - tw, h - lh},
        {nan, nan, 0, 0}, // non-finite fractions count as 0
        {inf, -inf, 0, 0},
        {-1, 0, 0, 0}, // never left of the inset
    };
    for (const Case& c : cases) {
        const Box b = ink("Hi", c.h_align, c.v_align);
        EXPECT_EQ(b.left - origin.left, c.dx) << "h_align " << c.h_align;
        EXPECT_EQ(b.top - origin.top, c.dy) << "v_align " << c.v_align;
    }
    // A line wider than the available width starts at the left inset.
    const std::string wide(size_t(w / advance() + 4), 'H');
    EXPECT_EQ(ink(wide.c_str(), 1, 0).left, ink("H", 0, 0).left);
}

TEST_F(LabelTest, LongLineOverflowsToTheRightWithoutWrapping) {
    clear(kWhite);
    GtkLabel l = make(manager.get(), 100, 100, 40, 28);
    l.text = "a long cell name that does not fit";
    l.draw();
    EXPECT_GT(grab(0, 0, 600, 200).differing(kWhite).right, 140 + 3 * advance());
}

TEST_F(LabelTest, BlockTallerThanTheLabelStartsAboveAndStopsAtTheBottom) {
    const XFontStruct* font = manager->resolve("").font;
    ASSERT_NE(font, nullptr);
    const int lh = font->ascent + font->descent + 2;
    const int x = 100, y = 300, w = 4 + 2 * advance(), h = 2 * lh; // five lines, two fit
    clear(kWhite);
    GtkLabel l = make(manager.get(), x, y, w, h);
    l.wrap = true;
    l.text = "HH HH HH HH HH";
    ASSERT_EQ(l.wrap_lines(manager->resolve("")).size(), 5u);
    l.draw();
    const int y0 = y + int((h - 5.0 * lh) * 0.5); // above y1
    const Pixels p = grab(0, 0, 400, 600);
    const Box b = p.differing(kWhite);
    ASSERT_GT(b.count, 0);
    // Lines start at y0, y0 + lh, ...; the first whose bottom passes y2 ends.
    int drawn = 0;
    while (y0 + (drawn + 1) * lh <= y + h) ++drawn;
    EXPECT_LT(b.top, y) << "the block starts above y1";
    EXPECT_GE(b.top, y0);
    EXPECT_LT(b.bottom, y0 + drawn * lh) << "no line passes y2";
    EXPECT_GT(p.differing(kWhite, 0, y0 + (drawn - 1) * lh, 400, lh).count, 0);
}

TEST_F(LabelTest, EmptyTextAndInvisibleLabelDrawNothing) {
    GtkLabel l = make(manager.get(), 100, 100, 200, 28);
    l.wrap = true;
    l.text = "";
    l.draw();
    l.text = "hidden";
    l.visible = false;
    l.draw();
    EXPECT_EQ(grab(0, 0, 400, 200).differing(kPaper).count, 0);
}

// Without a font the highlight is all that is drawn, at 8 pixels a
// character as the entry measures text, lines 14 high: its rectangle is
// exact.
TEST_F(LabelTest, HighlightOnOneLine) {
    const int x = 50, y = 40, w = 200, h = 30;
    const int top = y + (h - 14) / 2; // v_align 0.5
    const uint32_t sel = rgb_of(Srgb{160, 190, 230});
    struct Case {
        const char* text;
        int start, end;
        double h_align;
        bool wrap;
        Box box; // of the highlight colour; {-1...} for none
    } cases[] = {
        {"Hello", 1, 3, 0, false, {x + 2 + 8, top + 1, x + 2 + 24 - 1, top + 12, 16 * 12}},
        {"Hello", 0, 5, 0, true, {x + 2, top + 1, x + 2 + 40 - 1, top + 12, 40 * 12}},
        // Right-aligned: the offset is added to the line's x.
        {"Hello", 4, 5, 1, false, {x + w - 2 - 8, top + 1, x + w - 2 - 1, top + 12, 8 * 12}},
        // Measured on the raw text: "&F" is two characters wide.
        {"&File", 0, 2, 0, false, {x + 2, top + 1, x + 2 + 16 - 1, top + 12, 16 * 12}},
        // An end past the text is cut to it; a start past it leaves nothing.
        {"Hello", 3, 100, 0, false, {x + 2 + 24, top + 1, x + 2 + 40 - 1, top + 12, 16 * 12}},
        {"Hello", 10, 20, 0, false, {}},
        {"Hello", -1, 3, 0, false, {}},
        {"Hello", 3, 3, 0, false, {}},
        {"Hello", 3, 1, 0, false, {}},
        // Two lines: no highlight.
        {"Hello world and more", 0, 3, 0, true, {}},
        // "\xc3\xbc" is one character in two bytes.
        {"Z\xc3\xbcrich", 0, 7, 0, false, {x + 2, top + 1, x + 2 + 48 - 1, top + 12, 48 * 12}},
        {"Z\xc3\xbcrich", 3, 7, 0, false, {x + 2 + 16, top + 1, x + 2 + 48 - 1, top + 12, 32 * 12}},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        GtkLabel l = make(bare.get(), x, y, w, h);
        l.text = c.text;
        l.sel_start = c.start;
        l.sel_end = c.end;
        l.h_align = c.h_align;
        l.wrap = c.wrap;
        l.show_selection = true;
        if (c.wrap && c.box.count == 0) l.x2 = x + 60; // narrow enough for two lines
        l.draw();
        const Pixels p = grab(0, 0, 400, 120);
        EXPECT_EQ(p.differing(kPaper), c.box) << c.text << " " << c.start << ".." << c.end;
        EXPECT_EQ(p.count(sel, 0, 0, 400, 120), c.box.count);
        if (c.box.count > 0) { // the entry puts the same text's characters where the label does
            GtkEntry e(display, screen, canvas, gc, bare.get(), 0, 0, w, h);
            e.text = c.text;
            if (c.h_align == 0) {
                EXPECT_EQ(e.char_x(c.start) - e.char_x(0), c.box.left - (x + 2));
            }
            EXPECT_EQ(e.char_x(std::min<int>(c.end, int(e.text.size()))) - e.char_x(c.start),
                      c.box.right + 1 - c.box.left)
                << c.text;
        }
    }
    // show_selection off: nothing.
    clear(kPaper);
    GtkLabel l = make(bare.get(), x, y, w, h);
    l.text = "Hello";
    l.sel_start = 0;
    l.sel_end = 5;
    l.draw();
    EXPECT_EQ(grab(0, 0, 400, 120).differing(kPaper).count, 0);
}

// The rounded look's inset: max(2, round(min(max(h, base_px), 40) *
// pad_scale)) with h the font's height, 0 without a font. It moves the
// highlight (no font needed) and narrows the wrapping width.
TEST_F(LabelTest, InsetInTheRoundedLook) {
    xf::Design d;
    d.rounded = true;
    struct Case {
        int base_px;
        double pad_scale;
        const char* env;
        int inset;
    } cases[] = {
        {16, 0.9, nullptr, 14},
        {16, 0.9, "off", 2},
        {50, 0.5, nullptr, 20},
        {0, 0.1, nullptr, 2}, // never below 2
    };
    const int top = 40 + (30 - 14) / 2;
    for (const Case& c : cases) {
        d.base_px = c.base_px;
        d.pad_scale = c.pad_scale;
        xf::set_design(d);
        if (c.env) {
            test_setenv("PAVLUNE_ROUNDED", c.env);
        } else {
            test_unsetenv("PAVLUNE_ROUNDED");
        }
        clear(kPaper);
        GtkLabel l = make(bare.get(), 50, 40, 200, 30);
        l.text = "Hello";
        l.sel_start = 0;
        l.sel_end = 1;
        l.show_selection = true;
        l.draw();
        EXPECT_EQ(grab(0, 0, 400, 120).differing(kPaper),
                  (Box{50 + c.inset, top + 1, 50 + c.inset + 7, top + 12}))
            << c.base_px << " " << c.pad_scale;
        l.wrap = true;
        l.text = "ab cd";
        l.x2 = 50 + 2 * c.inset + 40; // "ab cd" is exactly 40 pixels
        EXPECT_EQ(l.wrap_lines(bare->resolve("")).size(), 1u);
        l.x2 -= 1;
        EXPECT_EQ(l.wrap_lines(bare->resolve("")).size(), 2u);
    }
    test_unsetenv("PAVLUNE_ROUNDED");
    xf::set_design(xf::Design());
}

// A font with no height gives lines 1 pixel high and a highlight of -1
// pixels, which draws nothing rather than a huge rectangle.
TEST_F(LabelTest, HighlightThinnerThanOnePixelDrawsNothing) {
    ASSERT_FALSE(manager->styles.empty());
    XFontStruct flat = *manager->styles[0].font;
    flat.ascent = 0;
    flat.descent = -1;
    manager->styles[0].font = &flat;
    GtkLabel l = make(manager.get(), 50, 40, 200, 30);
    l.text = "Hello";
    l.sel_start = 0;
    l.sel_end = 5;
    l.show_selection = true;
    l.draw();
    EXPECT_EQ(grab().count(rgb_of(l.selection_color), 0, 0, kWidth, kHeight), 0);
}

TEST_F(LabelTest, DisabledTextIsDimmed) {
    const SStyle s = manager->resolve("");
    ASSERT_NE(s.font, nullptr);
    for (bool enabled : {true, false}) {
        clear(kWhite);
        GtkLabel l = make(manager.get(), 100, 100, 200, 28);
        l.text = "HHHH";
        l.enabled = enabled;
        l.draw();
        const Pixels p = grab(0, 0, 400, 200);
        const Box ink = p.differing(kWhite);
        ASSERT_GT(ink.count, 0);
        const uint32_t want = enabled ? rgb_of(s.fg) : rgb_of(l.disabled_text_color);
        const uint32_t other = rgb_of(s.fg);
        // Fully covered pixels are the colour (GDI smooths the glyph edges).
        EXPECT_GT(p.count(want, 0, 0, 400, 200), ink.count / 3) << "enabled " << enabled;
        if (!enabled) {
            EXPECT_EQ(p.count(other, 0, 0, 400, 200), 0) << "no pixel as dark as fg";
        }
    }
}

} // namespace

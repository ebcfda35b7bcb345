// Fonts from X names, their metrics, measuring and drawing text under Wine.
#include "canvas_fixture.h"

#include <climits>

namespace {

using Fonts = CanvasTest;
using Text = CanvasTest;

// Finds the GDI font behind f through its identifier in g_fonts and asks GDI to describe it. An
// identifier that is not loaded gives a zeroed LOGFONTW, with an empty face name and height 0, so
// a caller's comparison fails instead of reading a missing entry. f must not be null.
LOGFONTW logfont_of(const XFontStruct* f) {
    LOGFONTW lf = {};
    auto it = x11w::g_fonts.find(f->fid);
    if (it != x11w::g_fonts.end()) GetObjectW(it->second.hfont, sizeof lf, &lf);
    return lf;
}

// ---------------------------------------------------------------------------
// Names to faces

TEST_F(Fonts, NamesChooseFaceSizeWeightAndSlant) {
    // Pairs a font name with the traits its GDI font should have. size is written positive and
    // negated for the comparison, so 14 expects an lfHeight of -14.
    struct Case {
        const char* name;
        const wchar_t* face;
        int size;
        bool bold, italic;
    };
    // The lucida row has r as its slant and still expects italic, from the word oblique in the
    // next field. Names that give no usable size expect 13.
    const Case cases[] = {
        {"-misc-fixed-medium-r-normal--13-*", L"Consolas", 13, false, false},
        {"fixed", L"Consolas", 13, false, false},
        {"helvetica", L"Tahoma", 13, false, false},
        {"-*-helvetica-bold-o-normal--14-*", L"Tahoma", 14, true, false}, // slant o is not read
        {"-*-courier-medium-i-normal--12-*", L"Consolas", 12, false, true},
        {"-misc-Fixed-Bold-R-normal--20-*", L"Consolas", 20, true, false}, // case-insensitive
        {"-*-*-*-*-*--*-*", L"Tahoma", 13, false, false},                  // field 7 "*"
        {"-*-*-*-*-*--0-*", L"Tahoma", 13, false, false},                  // field 7 "0"
        {"-*-*-*-*-*--", L"Tahoma", 13, false, false},                     // only 7 fields
        {"DejaVu Sans Mono", L"Consolas", 13, false, false},
        {"-*-times-medium-r-normal--18-*-*-*-p-*-iso8859-1", L"Tahoma", 18, false, false},
        {"Sans Italic", L"Tahoma", 13, false, true},
        {"-*-lucida-medium-r-oblique--11-*", L"Tahoma", 11, false, true},
        {"", L"Tahoma", 13, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XFontStruct* f = XLoadQueryFont(display, c.name);
        // Fatal, because logfont_of reads f->fid.
        ASSERT_NE(f, nullptr);
        const LOGFONTW lf = logfont_of(f);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfHeight, -c.size); // character height without internal leading
        EXPECT_EQ(lf.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(lf.lfItalic != 0, c.italic);
        // The expected pitch and family follow from the expected face, so the table needs no
        // column for them.
        const bool mono = std::wstring(c.face) == L"Consolas";
        EXPECT_EQ(lf.lfPitchAndFamily,
                  mono ? (FF_MODERN | FIXED_PITCH) : (FF_SWISS | VARIABLE_PITCH));
        EXPECT_EQ(lf.lfQuality, x11w::font_quality()); // the user's font smoothing
    }
}

// ---------------------------------------------------------------------------
// The user's font smoothing

TEST(FontQuality, ClearTypeOnlyWhereTheUserSmoothsWithIt) {
    // ClearType needs both conditions. The second case matters because the type can still say
    // ClearType while smoothing is switched off.
    EXPECT_EQ(x11w::font_quality_for(false, 0), DEFAULT_QUALITY);
    EXPECT_EQ(x11w::font_quality_for(false, FE_FONTSMOOTHINGCLEARTYPE), DEFAULT_QUALITY);
    EXPECT_EQ(x11w::font_quality_for(true, FE_FONTSMOOTHINGSTANDARD), DEFAULT_QUALITY);
    EXPECT_EQ(x11w::font_quality_for(true, FE_FONTSMOOTHINGCLEARTYPE), CLEARTYPE_QUALITY);
}

TEST_F(Fonts, FontsAreMadeInTheQualityTheUsersSettingGives) {
    BOOL smoothing = FALSE;
    UINT type = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0));
    // Works out the expected quality from the system settings themselves, so that font_quality()
    // and the font that was made are both checked against a separately obtained value.
    const BYTE want = x11w::font_quality_for(smoothing != FALSE, type);
    EXPECT_EQ(x11w::font_quality(), want);
    XFontStruct* f = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(logfont_of(f).lfQuality, want);
}

// When the user changes the smoothing (Windows tells every top-level
// window), the loaded fonts are made again in the new quality: the same
// identifiers and metrics, a new GDI font, drawn as GDI draws that font.
TEST_F(Fonts, AChangeOfSmoothingMakesTheLoadedFontsAgainInTheNewQuality) {
    // A destructor puts the global back even when an ASSERT leaves the test early; otherwise the
    // forced quality would carry over into later tests.
    struct Restore {
        ~Restore() { x11w::g_font_quality = -1; }
    } restore;
    // Gives the settings message a window to be sent to.
    Window w = XCreateSimpleWindow(display, PVXRootWindow(display, 0), 0, 0, 40, 30, 0, 0, 0);
    ASSERT_NE(w, 0u);
    // Must come before the load, since the font takes its quality when it is made.
    x11w::g_font_quality = NONANTIALIASED_QUALITY;
    XFontStruct* f = XLoadQueryFont(display, "helvetica");
    ASSERT_NE(f, nullptr);
    const Font fid = f->fid;
    const int ascent = f->ascent, width = XTextWidth(f, "Wy", 2);
    XSetFont(display, gc, fid);
    XDrawString(display, canvas, gc, 2, 20, "Wy", 2); // the DC holds the old font
    const HFONT old = x11w::g_fonts.at(fid).hfont;
    EXPECT_EQ(logfont_of(f).lfQuality, NONANTIALIASED_QUALITY);

    x11w::g_font_quality = ANTIALIASED_QUALITY;
    // SendMessageW returns after the window procedure has handled the message, so the checks can
    // follow at once.
    SendMessageW(x11w::drawable(w)->hwnd, WM_SETTINGCHANGE, SPI_SETFONTSMOOTHINGTYPE, 0);
    EXPECT_EQ(logfont_of(f).lfQuality, ANTIALIASED_QUALITY);
    EXPECT_NE(x11w::g_fonts.at(fid).hfont, old);
    EXPECT_EQ(GetObjectType(old), 0u); // deleted, and no DC holds it
    EXPECT_EQ(f->fid, fid);
    EXPECT_EQ(f->ascent, ascent);
    EXPECT_EQ(XTextWidth(f, "Wy", 2), width);

    // What it draws now is what GDI draws with the new font.
    fill(0xffffff);
    XSetForeground(display, gc, 0x202020);
    XDrawString(display, canvas, gc, 2, 20, "Wy", 2);
    const std::vector<uint32_t> drawn = pixels();
    fill(0xffffff);
    HDC dc = buffer()->hdc;
    // Looks the handle up again by fid, because the font behind the identifier has been replaced.
    HGDIOBJ before = SelectObject(dc, x11w::g_fonts.at(fid).hfont);
    // A grey has three equal bytes, so COLORREF's reversed channel order makes no difference to
    // the comparison.
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    SetBkMode(dc, TRANSPARENT);
    // Makes y = 20 the baseline, as it is for XDrawString; by default GDI would take it as the top
    // of the cell.
    SetTextAlign(dc, TA_BASELINE);
    TextOutW(dc, 2, 20, L"Wy", 2);
    SelectObject(dc, before);
    // GDI may batch its drawing, so it is flushed before the bitmap's bits are read.
    GdiFlush();
    EXPECT_EQ(pixels(), drawn);
}

TEST_F(Fonts, ANullNameIsFixedAndEveryLoadIsANewFont) {
    XFontStruct* a = XLoadQueryFont(display, nullptr);
    XFontStruct* b = XLoadQueryFont(display, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(logfont_of(a).lfFaceName, L"Consolas");
    EXPECT_EQ(logfont_of(a).lfHeight, -13);
    // Holds because nothing else loads a font between the two calls.
    EXPECT_EQ(b->fid, a->fid + 1);
    EXPECT_NE(x11w::g_fonts.at(a->fid).hfont, x11w::g_fonts.at(b->fid).hfont);

    // Identifiers go on counting across a reopened display.
    const Font last = b->fid;
    // Closing the display empties g_fonts, so the identifier was copied out of b first and neither
    // record is read after this.
    XCloseDisplay(display);
    EXPECT_TRUE(x11w::g_fonts.empty());
    display = XOpenDisplay(nullptr);
    XFontStruct* c = XLoadQueryFont(display, "fixed");
    EXPECT_EQ(c->fid, last + 1);
}

TEST_F(Fonts, TheRecordCarriesTheGdiMetrics) {
    for (const char* name : {"fixed", "helvetica", "-*-helvetica-bold-r-normal--18-*"}) {
        SCOPED_TRACE(name);
        XFontStruct* f = XLoadQueryFont(display, name);
        ASSERT_NE(f, nullptr);
        // Measures the same HFONT in a separate memory DC, so the expected numbers come from GDI
        // and not from the record under test.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, x11w::g_fonts.at(f->fid).hfont);
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        SIZE m;
        GetTextExtentPoint32W(dc, L"M", 1, &m);
        // The font is deselected before the DC goes, as g_fonts still owns it.
        SelectObject(dc, old);
        DeleteDC(dc);

        EXPECT_EQ(f->ascent, tm.tmAscent);
        EXPECT_EQ(f->descent, tm.tmDescent);
        // Guards against both sides agreeing on zero.
        EXPECT_GT(f->ascent + f->descent, 10);
        EXPECT_EQ(f->max_bounds.ascent, tm.tmAscent);
        EXPECT_EQ(f->min_bounds.descent, tm.tmDescent);
        EXPECT_EQ(f->min_char_or_byte2, 32u);
        EXPECT_EQ(f->max_char_or_byte2, 255u);
        // With no table of single characters, the widths of a proportional font have to come from
        // XTextWidth.
        EXPECT_EQ(f->per_char, nullptr);
        if (std::string(name) == "fixed") {
            // In a monospace font the advance of M is that of the other characters too, so both
            // bounds equal it; the proportional fonts report GDI's average and maximum instead.
            EXPECT_EQ(f->min_bounds.width, m.cx);
            EXPECT_EQ(f->max_bounds.width, m.cx);
        } else {
            EXPECT_EQ(f->min_bounds.width, tm.tmAveCharWidth);
            EXPECT_EQ(f->max_bounds.width, tm.tmMaxCharWidth);
        }
    }
}

TEST_F(Fonts, FreeReleasesTheFontOnceAndAGcNamingItFallsBackToTheDcFont) {
    XFontStruct* f = XLoadQueryFont(display, "fixed");
    const Font fid = f->fid;
    // Saved now, because the entry in g_fonts disappears with the free.
    HFONT hfont = x11w::g_fonts.at(fid).hfont;
    XSetFont(display, gc, fid);
    EXPECT_EQ(XFreeFont(display, f), 1);
    EXPECT_EQ(x11w::g_fonts.count(fid), 0u);
    EXPECT_EQ(GetObjectType(hfont), 0u); // deleted
    EXPECT_EQ(XFreeFont(display, nullptr), 0);
    // Imitates a second free of the same identifier without touching f, which has already been
    // released.
    XFontStruct stale = {};
    stale.fid = fid;
    EXPECT_EQ(XFreeFont(display, &stale), 1); // no longer loaded: nothing to do
    // The GC still names the freed font; the text must nevertheless be drawn, in whatever font the
    // DC holds.
    EXPECT_EQ(XDrawString(display, canvas, gc, 2, 20, "Wg", 2), 1);
    EXPECT_GT(touched().count, 0);
}

// ---------------------------------------------------------------------------
// Measuring

TEST_F(Text, WidthsOfTheMonospaceFontAreCountTimesTheAdvance) {
    XFontStruct* f = XLoadQueryFont(display, "fixed");
    const std::string text = "The quick brown fox jumps over 13 lazy dogs!";
    // Measures each prefix, from 1 to 44 characters, so that a rounding error growing with length
    // would show. With an advance of 7, the first three characters must give 21.
    for (int n = 1; n <= static_cast<int>(text.size()); ++n)
        EXPECT_EQ(XTextWidth(f, text.c_str(), n), n * f->max_bounds.width) << n;
    // Two bytes of UTF-8, one character.
    EXPECT_EQ(XTextWidth(f, "\xc3\xa9", 2), f->max_bounds.width);
    // Conversion stops at an embedded NUL.
    EXPECT_EQ(XTextWidth(f, "ab\0cd", 5), 2 * f->max_bounds.width);
}

TEST_F(Text, WidthsOfNothingAndOfFreedFontsAreStillAnswered) {
    XFontStruct* f = XLoadQueryFont(display, "helvetica");
    EXPECT_EQ(XTextWidth(f, "abc", 0), 0);
    EXPECT_EQ(XTextWidth(f, "abc", -4), 0);
    EXPECT_EQ(XTextWidth(f, nullptr, 3), 0);
    EXPECT_EQ(XTextWidth(nullptr, "abc", 3), 0);
    EXPECT_GT(XTextWidth(f, "abc", 3), XTextWidth(f, "ab", 2));
    EXPECT_GT(XTextWidth(f, "WWW", 3), XTextWidth(f, "iii", 3)); // proportional
    // Invalid UTF-8 still measures: each byte that starts no sequence is a
    // replacement character, U+FFFD.
    const int replacement = XTextWidth(f, "\xef\xbf\xbd", 3);
    EXPECT_GT(replacement, 0);
    EXPECT_EQ(XTextWidth(f, "\xff\xfe", 2), 2 * replacement);
    // The bad byte must not swallow the z after it. The letter also matters to the compiler: a hex
    // digit there would become part of the \xff escape.
    EXPECT_EQ(XTextWidth(f, "a\xffz", 3), XTextWidth(f, "az", 2) + replacement);

    // Keeps the identifier and bounds usable after the free. With the font gone, the width is
    // estimated as the count times max_bounds.width.
    XFontStruct copy = *f;
    XFreeFont(display, f);
    EXPECT_EQ(XTextWidth(&copy, "abcd", 4), 4 * copy.max_bounds.width);
    copy.max_bounds.width = 1000;
    // The estimate uses the count passed in and not the text: one character would give 1000,
    // whereas INT_MAX times 1000 exceeds an int and is held at INT_MAX.
    EXPECT_EQ(XTextWidth(&copy, "x", INT_MAX), INT_MAX); // pinned, not wrapped
}

// ---------------------------------------------------------------------------
// Drawing

// What GDI draws for the text with its cell top at (x, top), on a fresh
// canvas of the same size.
std::vector<uint32_t> reference_text(HFONT font, int x, int top, const wchar_t* text, uint32_t ink,
                                     uint32_t bg, int w, int h) {
    x11w::DrawableImpl d;
    x11w::make_dib(d, w, h);
    x11w::fill_dib(d, bg);
    HGDIOBJ old = SelectObject(d.hdc, font);
    SetBkMode(d.hdc, TRANSPARENT);
    SetTextColor(d.hdc, x11w::to_colorref(ink));
    SetTextAlign(d.hdc, TA_TOP | TA_LEFT);
    TextOutW(d.hdc, x, top, text, static_cast<int>(wcslen(text)));
    // The font belongs to the caller, so it is taken out of the DC before the DC is freed.
    SelectObject(d.hdc, old);
    // Copied before free_dib, which releases the bitmap that the bits belong to.
    std::vector<uint32_t> out(d.bits, d.bits + w * h);
    x11w::free_dib(d);
    return out;
}

TEST_F(Text, DrawStringPutsTheBaselineAtYSoTheCellTopIsAscentAbove) {
    for (const char* name : {"fixed", "helvetica"}) {
        SCOPED_TRACE(name);
        fill(kBackground);
        XFontStruct* f = XLoadQueryFont(display, name);
        XSetFont(display, gc, f->fid);
        // With the baseline at y = ascent the cell top falls on row 0, hence the reference drawn
        // with top 0.
        EXPECT_EQ(XDrawString(display, canvas, gc, 1, f->ascent, "Hg|", 3), 1);
        const Box box = touched();
        EXPECT_GT(box.count, 0);
        EXPECT_EQ(pixels(), reference_text(x11w::g_fonts.at(f->fid).hfont, 1, 0, L"Hg|", kInk,
                                           kBackground, kWidth, kHeight));
        // And lower down by the same offset.
        fill(kBackground);
        XDrawString(display, canvas, gc, 1, f->ascent + 7, "Hg|", 3);
        EXPECT_EQ(touched().top, box.top + 7);
    }
}

TEST_F(Text, ImageStringLeavesThePixelsBetweenGlyphsAlone) {
    XFontStruct* f = XLoadQueryFont(display, "fixed");
    XSetFont(display, gc, f->fid);
    // A green unlike the canvas, so that a painted cell would be noticed.
    XSetBackground(display, gc, 0x00ff00);
    EXPECT_EQ(XDrawImageString(display, canvas, gc, 0, f->ascent, "i  i", 4), 1);
    const std::vector<uint32_t> image = pixels();
    // The spaces' cells keep the canvas background: no cell is painted.
    const int adv = f->max_bounds.width;
    // The two spaces fill the columns from adv to 3 * adv - 1. One pixel is left out at each end
    // for glyph edges that spill over: with an advance of 7, columns 8 to 19 are checked.
    for (int y = 0; y < f->ascent + f->descent; ++y)
        for (int x = adv + 1; x < 3 * adv - 1; ++x)
            EXPECT_EQ(at(x, y), kBackground) << x << "," << y;
    fill(kBackground);
    XDrawString(display, canvas, gc, 0, f->ascent, "i  i", 4);
    // Image text must match plain text pixel for pixel.
    EXPECT_EQ(pixels(), image);
}

TEST_F(Text, EmptyOrMissingTextDrawsNothing) {
    XFontStruct* f = XLoadQueryFont(display, "fixed");
    XSetFont(display, gc, f->fid);
    // Null text is answered with 0, whereas a count of zero or less, or text starting with a NUL,
    // is answered with 1 and draws nothing.
    EXPECT_EQ(XDrawString(display, canvas, gc, 0, 10, nullptr, 3), 0);
    EXPECT_EQ(XDrawImageString(display, canvas, gc, 0, 10, nullptr, 3), 0);
    EXPECT_EQ(XDrawString(display, canvas, gc, 0, 10, "abc", 0), 1);
    EXPECT_EQ(XDrawString(display, canvas, gc, 0, 10, "abc", -1), 1);
    EXPECT_EQ(XDrawString(display, canvas, gc, 0, 10, "\0abc", 4), 1);
    EXPECT_EQ(touched().count, 0);
    XRectangle none[1] = {};
    // A list of zero rectangles clips everything away, unlike a clip mask of None, which removes
    // the clipping.
    XSetClipRectangles(display, gc, 0, 0, none, 0, Unsorted);
    EXPECT_EQ(XDrawString(display, canvas, gc, 0, 10, "abc", 3), 1);
    EXPECT_EQ(touched().count, 0);
}

} // namespace

// The fast paths against plain GDI. The emulation writes fills, straight
// thin lines and thin outlines into the back buffer itself, measures text
// from per-font advance tables, draws text as glyph runs and copies strings
// it has rendered before from its cache of runs, and lets each DC keep the
// objects and colours it was last given; the switch plain_gdi of
// x11w::g_fast_paths sends the same calls through plain GDI instead (and
// no_run_cache and no_stamps keep the other fast paths but not the cache of
// runs or the stamps). Here the same calls go both ways, onto two canvases
// of one display, and every pixel and every answer must agree; text widths
// must also agree with GetTextExtentPoint32W itself.
#include "canvas_fixture.h"
#include "utf8_text.h"

#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kW = 96;
constexpr int kH = 64;
constexpr uint32_t kPaper = 0x203040;

// The fonts the toolkit asks for, and a few more sizes and styles.
const char* const kFontNames[] = {
    "-misc-fixed-medium-r-normal--13-*",
    "fixed",
    "helvetica",
    "-*-helvetica-bold-r-normal--13-*",
    "-*-helvetica-medium-i-normal--11-*",
    "-*-courier-bold-r-normal--16-*",
    "-*-helvetica-medium-r-normal--20-*",
};

// What GDI measures for UTF-8 text in a loaded font, on a DC of its own.
int gdi_width(const XFontStruct* f, const std::string& text) {
    const std::wstring w = x11w::widen(text.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, x11w::g_fonts.at(f->fid).hfont);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

int width_of(XFontStruct* f, const std::string& text) {
    return XTextWidth(f, text.data(), static_cast<int>(text.size()));
}

// How often a cache was emptied to make room: its budget's clear, counted.
int g_clears = 0;
template <void (*Clear)()> void counted_clear() {
    ++g_clears;
    Clear();
}

// The shape the cache of runs keeps for the bytes of `text` in `font`, or
// null.
x11w::TextRuns::Shape* kept_shape(const XFontStruct* font, const std::string& text) {
    const x11w::FontImpl& f = x11w::g_fonts.at(font->fid);
    if (!f.runs) return nullptr;
    return f.runs->shapes.find(
        x11w::RunKey{text.data(), text.size(), x11w::string_hash(text.data(), text.size())});
}

// Random text: mostly ASCII, with Latin, Greek, Cyrillic, CJK and Hangul,
// and now and then what only the DC measures right (combining marks,
// Hebrew and Arabic, joiners, controls, characters beyond the BMP), invalid
// UTF-8 and an embedded NUL.
std::string random_text(std::mt19937& rng, int max_chars) {
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::string out;
    const int n = 1 + static_cast<int>(pick(static_cast<uint32_t>(max_chars)));
    for (int i = 0; i < n; ++i) {
        const uint32_t k = pick(100);
        struct Range {
            uint32_t below;         // k < below picks this range
            char32_t first, second; // first + pick(span), or second + pick(span)
            uint32_t span;
        };
        static const Range ranges[] = {
            {60, 0x20, 0x20, 95},         {70, 0xa0, 0xa0, 0x1b0},     {76, 0x370, 0x370, 0x190},
            {80, 0x4e00, 0xac00, 0x100},  {83, 0x2000, 0x2000, 0x300}, {85, 0x300, 0x300, 0x70},
            {87, 0x5d0, 0x627, 27},       {88, 0x200d, 0x200f, 1},     {89, 0x09, 0x7f, 1},
            {90, 0x1f600, 0x10348, 0x40}, {100, 0x20, 0x20, 95},
        };
        const Range* r = ranges;
        while (k >= r->below) ++r;
        const char32_t c = (pick(2) ? r->first : r->second) + pick(r->span);
        if (k == 90) {
            out += pick(2) ? "\xff" : "\xe2\x82"; // invalid, truncated
            continue;
        }
        if (k == 91 && i > 0) {
            out += '\0';
            continue;
        }
        out += utf8(c);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Widths from the tables against GDI's own measurement

class Widths : public CanvasTest {};

TEST_F(Widths, EveryCharacterOfASpreadMeasuresAsGdiMeasuresIt) {
    for (const char* name : kFontNames) {
        SCOPED_TRACE(name);
        XFontStruct* f = XLoadQueryFont(display, name);
        ASSERT_NE(f, nullptr);
        // Every code unit of the first blocks, then a stride over the BMP
        // outside the surrogates.
        std::vector<char32_t> units;
        for (char32_t c = 1; c < 0x800; ++c) units.push_back(c);
        for (char32_t c = 0x800; c < 0x10000; c += 37)
            if (c < 0xd800 || c > 0xdfff) units.push_back(c);
        for (char32_t c : units) {
            const std::string text = utf8(c);
            ASSERT_EQ(width_of(f, text), gdi_width(f, text)) << std::hex << "U+" << uint32_t(c);
        }
        EXPECT_NE(x11w::g_fonts.at(f->fid).advances, nullptr); // the table answered
    }
}

TEST_F(Widths, PairsAndRandomStringsAddUpAsGdiMeasuresThem) {
    std::mt19937 rng(20240601);
    for (const char* name : kFontNames) {
        SCOPED_TRACE(name);
        XFontStruct* f = XLoadQueryFont(display, name);
        char pair[3] = {0, 0, 0};
        for (int a = 0x20; a < 0x7f; ++a)
            for (int b = 0x20; b < 0x7f; ++b) {
                pair[0] = static_cast<char>(a);
                pair[1] = static_cast<char>(b);
                ASSERT_EQ(XTextWidth(f, pair, 2), gdi_width(f, pair)) << pair;
            }
        for (int i = 0; i < 2000; ++i) {
            const std::string text = random_text(rng, 24);
            ASSERT_EQ(width_of(f, text), gdi_width(f, text.c_str())) << text;
        }
    }
}

TEST_F(Widths, KerningPairsMeasureAsGdiMeasuresThem) {
    // GDI does not kern what it measures, so a font with kerning pairs is
    // served from the table like any other: each pair, measured in a string,
    // gives what GDI gives.
    int fonts_with_pairs = 0;
    for (const char* name : kFontNames) {
        SCOPED_TRACE(name);
        XFontStruct* f = XLoadQueryFont(display, name);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, x11w::g_fonts.at(f->fid).hfont);
        std::vector<KERNINGPAIR> pairs(GetKerningPairsW(dc, 0, nullptr));
        if (!pairs.empty())
            pairs.resize(GetKerningPairsW(dc, static_cast<DWORD>(pairs.size()), pairs.data()));
        SelectObject(dc, old);
        DeleteDC(dc);
        fonts_with_pairs += !pairs.empty();
        for (const KERNINGPAIR& p : pairs) {
            const std::string text = "a" + utf8(std::u32string{p.wFirst, p.wSecond}) + "Wa";
            ASSERT_EQ(width_of(f, text), gdi_width(f, text)) << p.wFirst << " " << p.wSecond;
        }
    }
    EXPECT_GT(fonts_with_pairs, 0); // the faces here do have pairs
}

TEST_F(Widths, WhatTheTableCannotAnswerIsMeasuredWhole) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"surrogate pair", utf8(U"ab\U0001F600cd")},
        {"lone surrogates as invalid UTF-8", "a\xed\xa0\x80z"},
        {"combining marks", utf8(U"e\u0301a\u0308\u0323")},
        {"Hebrew", utf8(U"\u05e9\u05dc\u05d5\u05dd 12")},
        {"Arabic", utf8(U"\u0645\u0631\u062d\u0628\u0627")},
        {"joiners and marks", utf8(U"a\u200db\u200fc\u202ed")},
        {"tab and controls", "a\tb\x01"},
        {"invalid bytes", "ab\xff\xfe\xc0"},
        {"truncated sequence", "abc\xe2\x82"},
        {"a NUL ends the text", std::string("abc\0def", 7)},
        {"Devanagari", utf8(U"\u0928\u092e\u0938\u094d\u0924\u0947")},
        {"variation selector", utf8(U"\u2764\ufe0f")},
        {"longer than the stack buffer", std::string(300, 'x') + utf8(U"\u00e9")},
        {"long ASCII", std::string(5000, 'm')},
    };
    for (const char* name : kFontNames) {
        XFontStruct* f = XLoadQueryFont(display, name);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            EXPECT_EQ(width_of(f, c.text), gdi_width(f, c.text.c_str()));
        }
    }
}

TEST_F(Widths, ThePlainPathAnswersTheSame) {
    std::mt19937 rng(7);
    XFontStruct* f = XLoadQueryFont(display, "helvetica");
    for (int i = 0; i < 500; ++i) {
        const std::string text = random_text(rng, 16);
        const int n = static_cast<int>(text.size());
        const int table = XTextWidth(f, text.data(), n);
        x11w::g_fast_paths.plain_gdi = true;
        const int plain = XTextWidth(f, text.data(), n);
        x11w::g_fast_paths.plain_gdi = false;
        ASSERT_EQ(table, plain) << text;
    }
}

// The widths of every prefix from one pass over the table: at each
// character boundary what XTextWidth and GDI measure for that prefix, inside
// a character the width at its start; and no answer at all where the table
// does not answer for every character, nor on the plain path or for a freed
// font.
TEST_F(Widths, EveryPrefixFromOnePassMeasuresAsGdiMeasuresIt) {
    std::mt19937 rng(40);
    const auto check = [](XFontStruct* f, const std::string& text, bool gdi) {
        const int n = static_cast<int>(text.size());
        std::vector<int> widths(text.size() + 1, -7);
        if (!pv_win32_prefix_widths(f, text.data(), n, widths.data())) return false;
        int start = 0;
        for (int i = 0; i <= n; ++i) {
            const bool inside = i < n && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;
            if (!inside) start = i;
            EXPECT_EQ(widths[i], widths[start]) << text << " at " << i;
            if (inside) continue;
            EXPECT_EQ(widths[i], XTextWidth(f, text.data(), i)) << text << " at " << i;
            if (gdi) {
                EXPECT_EQ(widths[i], gdi_width(f, text.substr(0, i))) << text << " at " << i;
            }
        }
        return true;
    };
    for (const char* name : kFontNames) {
        SCOPED_TRACE(name);
        XFontStruct* f = XLoadQueryFont(display, name);
        int answered = 0;
        for (int i = 0; i < 1000; ++i) answered += check(f, random_text(rng, 24), i < 100);
        EXPECT_GT(answered, 100);
        for (const std::string& text :
             {std::string(), std::string("Quarterly sales"), std::string(5000, 'm'),
              utf8(U"M\u00fcller \u0416\u0443\u043a \u20ac \u4e2d\u6587 \uac00")})
            EXPECT_TRUE(check(f, text, text.size() < 100)) << text;
        const std::string whole[] = {
            utf8(U"ab\U0001F600cd"),
            utf8(U"e\u0301a"),
            utf8(U"\u05e9\u05dc\u05d5\u05dd"),
            utf8(U"\u0645\u0631\u062d\u0628"),
            utf8(U"a\u200db"),
            "a\tb",
            "ab\xff",
            "abc\xe2\x82",
            "a\xc0\xaf",
            "a\xed\xa0\x80z",
            std::string("ab\0c", 4),
        };
        for (const std::string& text : whole) EXPECT_FALSE(check(f, text, false)) << text;
        x11w::g_fast_paths.plain_gdi = true;
        EXPECT_FALSE(check(f, "plain", false));
        x11w::g_fast_paths.plain_gdi = false;
    }
    XFontStruct* f = XLoadQueryFont(display, "fixed");
    XFontStruct copy = *f;
    XFreeFont(display, f);
    EXPECT_FALSE(check(&copy, "freed", false));
    int width = 0;
    EXPECT_FALSE(pv_win32_prefix_widths(nullptr, "x", 1, &width));
}

// ---------------------------------------------------------------------------
// The row loops under the direct paths

// Every length a row may have, from none to a few vectors and a tail: a fill
// and a copy write exactly their n pixels, and the test of one colour sees
// a different pixel wherever it is, first, last or in the tail.
TEST(RowLoops, FillCopyAndTestOfOneColourHoldForEveryLengthAndEveryPixel) {
    constexpr uint32_t kGuard = 0xdeadbeef, kInk = 0x00123456;
    for (size_t n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        // Guards on both sides of the row, at an odd offset so that no
        // vector is aligned.
        std::vector<uint32_t> row(n + 10, kGuard), from(n + 10);
        for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint32_t>(i * 2654435761u);
        x11w::fill_pixels(row.data() + 5, n, kInk);
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], i >= 5 && i < 5 + n ? kInk : kGuard) << i;
        EXPECT_TRUE(x11w::all_pixels(row.data() + 5, n, kInk));
        for (size_t k = 0; k < n; ++k) {
            row[5 + k] = kInk ^ 0x000100;
            ASSERT_FALSE(x11w::all_pixels(row.data() + 5, n, kInk)) << "pixel " << k;
            row[5 + k] = kInk;
        }
        x11w::copy_pixels(row.data() + 5, from.data() + 3, n);
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], i >= 5 && i < 5 + n ? from[i - 2] : kGuard) << i;
    }
}

// ---------------------------------------------------------------------------
// Drawing both ways

class FastPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        fast = XCreatePixmap(display, 1, kW, kH, 32);
        plain = XCreatePixmap(display, 1, kW, kH, 32);
        ASSERT_TRUE(fast && plain);
        gc = XCreateGC(display, fast, 0, nullptr);
        x11w::fill_dib(*x11w::drawable(fast), kPaper);
        x11w::fill_dib(*x11w::drawable(plain), kPaper);
        const unsigned char checker[] = {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa,
                                         0xff, 0x00, 0xff, 0x00, 0x0f, 0xf0, 0x0f, 0xf0};
        mask = XCreateBitmapFromData(display, fast, reinterpret_cast<const char*>(checker), 16, 8);
        for (const char* name : kFontNames) fonts.push_back(XLoadQueryFont(display, name));
    }
    void TearDown() override {
        x11w::g_fast_paths.plain_gdi = false;
        x11w::g_fast_paths.no_run_cache = false;
        x11w::g_run_budget.limit = x11w::kRunCacheBytes;
        x11w::g_fast_paths.no_stamps = false;
        x11w::g_stamp_budget.limit = x11w::kStampCacheBytes;
        x11w::g_run_budget.clear = x11w::clear_runs;
        x11w::g_stamp_budget.clear = x11w::clear_stamps;
        XCloseDisplay(display);
    }

    // Runs `draw(drawable)` on the fast canvas through the fast paths and on
    // the plain canvas through plain GDI; their answers must agree.
    template <class Draw> void both(Draw&& draw) {
        x11w::g_fast_paths.plain_gdi = false;
        const int a = draw(fast);
        x11w::g_fast_paths.plain_gdi = true;
        const int b = draw(plain);
        x11w::g_fast_paths.plain_gdi = false;
        EXPECT_EQ(a, b) << last;
    }

    // The first differing pixel, or -1.
    int first_difference() const {
        const x11w::DrawableImpl* a = x11w::drawable(fast);
        const x11w::DrawableImpl* b = x11w::drawable(plain);
        GdiFlush();
        for (int i = 0; i < kW * kH; ++i)
            if (a->bits[i] != b->bits[i]) return i;
        return -1;
    }
    std::string where(int i) const {
        const x11w::DrawableImpl* a = x11w::drawable(fast);
        const x11w::DrawableImpl* b = x11w::drawable(plain);
        char s[96];
        std::snprintf(s, sizeof s, "(%d, %d): fast %06x, plain %06x", i % kW, i / kW, a->bits[i],
                      b->bits[i]);
        return s;
    }

    // What the fast canvas's DC holds is what its record says it holds.
    void expect_dc_matches_its_record() const {
        const x11w::DrawableImpl* d = x11w::drawable(fast);
        const x11w::DcState& s = d->dc;
        // Fields not set yet (null, CLR_INVALID, 0) claim nothing.
        const HGDIOBJ font = s.font ? s.font : s.own_font;
        EXPECT_TRUE(!s.pen || GetCurrentObject(d->hdc, OBJ_PEN) == s.pen);
        EXPECT_TRUE(!s.brush || GetCurrentObject(d->hdc, OBJ_BRUSH) == s.brush);
        EXPECT_TRUE(!font || GetCurrentObject(d->hdc, OBJ_FONT) == font);
        EXPECT_TRUE(s.text_color == CLR_INVALID || GetTextColor(d->hdc) == s.text_color);
        EXPECT_TRUE(s.bk_color == CLR_INVALID || GetBkColor(d->hdc) == s.bk_color);
        EXPECT_TRUE(!s.rop || GetROP2(d->hdc) == s.rop);
        EXPECT_TRUE(s.align == GDI_ERROR || GetTextAlign(d->hdc) == s.align);
        HRGN probe = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(d->hdc, probe), 0); // no clip region between requests
        DeleteObject(probe);
    }

    // A palette as an interface's, and colours with bits 24-31 set, which GDI
    // drops.
    static uint32_t random_colour(std::mt19937& rng) {
        static const uint32_t palette[] = {0xffffff,   0x000000,   0x3b6ea8, 0xd0d7de,
                                           0xff000000, 0x80ff8000, 0x010203, 0xe8eef7};
        return rng() % 3 ? palette[rng() % 8] : static_cast<uint32_t>(rng());
    }

    static int coord(std::mt19937& rng) {
        const uint32_t k = rng() % 50;
        if (k == 0)
            return static_cast<int>(rng() % 2 ? 1u << 28 : -(1 << 28)); // beyond GDI's range
        if (k == 1) return rng() % 2 ? INT_MAX : INT_MIN;
        return static_cast<int>(rng() % 140) - 20;
    }

    static unsigned extent(std::mt19937& rng) {
        const uint32_t k = rng() % 40;
        if (k == 0) return UINT_MAX;
        if (k == 1) return 0;
        return rng() % 70;
    }

    // Says what is being compared, for failure messages.
    template <class... Args> void note(const char* format, Args... args) {
        char s[160];
        std::snprintf(s, sizeof s, format, args...);
        last = s;
    }

    // One random request or GC change; `n` numbers it in `last`.
    void random_step(std::mt19937& rng, int n) {
        Display* dpy = display;
        const uint32_t k = rng() % 100;
        const int x = coord(rng), y = coord(rng);
        if (k < 8) {
            const uint32_t c = random_colour(rng);
            note("#%d foreground %08x", n, c);
            XSetForeground(dpy, gc, c);
        } else if (k < 10) {
            const int f = rng() % 4 ? GXcopy : static_cast<int>(rng() % 17);
            note("#%d function %d", n, f);
            XSetFunction(dpy, gc, f);
        } else if (k < 13) {
            const bool plain_line = rng() % 3;
            const unsigned w = plain_line ? rng() % 2 : rng() % 4;
            const int style = plain_line ? LineSolid : static_cast<int>(rng() % 3);
            const int cap = plain_line ? CapButt : static_cast<int>(rng() % 4);
            const int join = plain_line ? JoinMiter : static_cast<int>(rng() % 3);
            note("#%d line attributes %u %d %d %d", n, w, style, cap, join);
            XSetLineAttributes(dpy, gc, w, style, cap, join);
            dashed = style != LineSolid;
        } else if (k < 17) {
            const uint32_t c = rng() % 4;
            note("#%d clip %u", n, c);
            if (c == 0) {
                XSetClipMask(dpy, gc, None);
            } else if (c == 1) {
                XSetClipMask(dpy, gc, mask);
                XSetClipOrigin(dpy, gc, static_cast<int>(rng() % 40) - 10,
                               static_cast<int>(rng() % 40) - 10);
            } else {
                XRectangle r[3];
                const int count = static_cast<int>(rng() % 4);
                for (XRectangle& e : r)
                    e = XRectangle{static_cast<short>(rng() % 120 - 20),
                                   static_cast<short>(rng() % 90 - 20),
                                   static_cast<unsigned short>(rng() % 60),
                                   static_cast<unsigned short>(rng() % 50)};
                XSetClipRectangles(dpy, gc, static_cast<int>(rng() % 11) - 5,
                                   static_cast<int>(rng() % 11) - 5, r, count, Unsorted);
            }
        } else if (k < 20) {
            // A loaded font, none, or one freed meanwhile.
            const uint32_t c = rng() % 10;
            Font fid = c == 0 ? 0 : fonts[rng() % fonts.size()]->fid;
            if (c == 1) {
                const size_t i = rng() % fonts.size();
                fid = fonts[i]->fid;
                XFreeFont(dpy, fonts[i]);
                fonts[i] = XLoadQueryFont(
                    dpy, kFontNames[rng() % (sizeof kFontNames / sizeof *kFontNames)]);
            }
            note("#%d font %lu (%u)", n, static_cast<unsigned long>(fid), c);
            XSetFont(dpy, gc, fid);
        } else if (k < 40) {
            const unsigned w = extent(rng), h = extent(rng);
            note("#%d fill %d %d %u %u", n, x, y, w, h);
            both([&](Drawable d) { return XFillRectangle(dpy, d, gc, x, y, w, h); });
        } else if (k < 56) {
            // Mostly straight, sometimes a point or a slope. Dashed lines
            // stay short: Wine steps a dash pattern pixel by pixel over the
            // whole line, visible or not (a line of 100,000 pixels takes
            // seconds).
            const uint32_t shape = rng() % 8;
            const auto end = [&] {
                return dashed ? static_cast<int>(rng() % 140) - 20 : coord(rng);
            };
            const int x1 = dashed ? static_cast<int>(rng() % 140) - 20 : x;
            const int y1 = dashed ? static_cast<int>(rng() % 100) - 20 : y;
            int x2 = shape < 3 ? end() : x1, y2 = shape >= 3 && shape < 6 ? end() : y1;
            if (shape == 7) y2 = end(), x2 = end();
            note("#%d line %d %d %d %d", n, x1, y1, x2, y2);
            both([&](Drawable d) { return XDrawLine(dpy, d, gc, x1, y1, x2, y2); });
        } else if (k < 76) {
            const std::string text = random_text(rng, 14);
            const int len = static_cast<int>(text.size());
            const int ty = static_cast<int>(rng() % 90) - 10;
            note("#%d string at %d %d (%d bytes) %.40s", n, x, ty, len, text.c_str());
            both([&](Drawable d) { return XDrawString(dpy, d, gc, x, ty, text.data(), len); });
            XFontStruct* f = fonts[rng() % fonts.size()];
            both([&](Drawable) { return XTextWidth(f, text.data(), len); });
        } else if (k < 82) {
            XRectangle r[4];
            XSegment s[4];
            for (int i = 0; i < 4; ++i) {
                r[i] = XRectangle{static_cast<short>(coord(rng) % 200),
                                  static_cast<short>(coord(rng) % 200),
                                  static_cast<unsigned short>(rng() % 40),
                                  static_cast<unsigned short>(rng() % 30)};
                const short sx = static_cast<short>(rng() % 120 - 10),
                            sy = static_cast<short>(rng() % 90 - 10);
                s[i] = i % 2 ? XSegment{sx, sy, static_cast<short>(sx + rng() % 50 - 25), sy}
                             : XSegment{sx, sy, sx, static_cast<short>(sy + rng() % 50 - 25)};
            }
            note("#%d batches", n);
            both([&](Drawable d) { return XFillRectangles(dpy, d, gc, r, 4); });
            both([&](Drawable d) { return XDrawSegments(dpy, d, gc, s, 4); });
        } else if (k < 94) {
            // GDI between the direct writes: outlines, points, arcs, copies.
            const uint32_t c = rng() % 5;
            const unsigned w = rng() % 50, h = rng() % 40;
            note("#%d gdi %u at %d %d %u %u", n, c, x, y, w, h);
            both([&](Drawable d) {
                switch (c) {
                case 0: return XDrawRectangle(dpy, d, gc, x, y, w, h);
                case 1: return XDrawPoint(dpy, d, gc, x, y);
                case 2: return XFillArc(dpy, d, gc, x, y, w, h, 0, 270 * 64);
                case 3: return XCopyArea(dpy, d, d, gc, x, y, w, h, y, x);
                default: return XDrawLine(dpy, d, gc, x, y, x + 7, y + 3);
                }
            });
        } else {
            // Direct writes without a GC: a cleared area, an image put.
            const unsigned w = rng() % 50, h = rng() % 40;
            const bool clear = rng() % 2;
            note("#%d %s at %d %d %u %u", n, clear ? "clear" : "put image", x, y, w, h);
            if (clear) {
                both([&](Drawable d) { return XClearArea(dpy, d, x, y, w, h, False); });
            } else {
                XImage* im = XGetImage(dpy, mask, 0, 0, 16, 8, AllPlanes, ZPixmap);
                both([&](Drawable d) { return XPutImage(dpy, d, gc, im, 0, 0, x, y, 16, 8); });
                XDestroyImage(im);
            }
        }
    }

    Display* display = nullptr;
    Pixmap fast = 0, plain = 0, mask = 0;
    GC gc = nullptr;
    std::vector<XFontStruct*> fonts;
    bool dashed = false; // the GC's lines are dashed
    std::string last;    // the request being compared, for failure messages
};

TEST_F(FastPaths, ARandomMixOfRequestsDrawsTheSamePixelsBothWays) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        for (int n = 0; n < 1500; ++n) {
            random_step(rng, n);
            const int diff = first_difference();
            ASSERT_EQ(diff, -1) << "seed " << seed << ", after " << last << ": " << where(diff);
        }
        expect_dc_matches_its_record();
    }
}

TEST_F(FastPaths, EdgeCasesOfFillsAndLinesDrawTheSamePixelsBothWays) {
    XRectangle overlapping[] = {{0, 0, 30, 20}, {10, 10, 30, 20}, {-5, 40, 200, 3}};
    struct Case {
        const char* what;
        int clip;           // 0 none, 1 overlapping rectangles at (3, -2), 2 an empty list
        int x1, y1, x2, y2; // a line, or a fill of x2 by y2 when x1 == INT_MIN is not used
        bool fill;
    };
    const Case cases[] = {
        {"fill inside", 0, 5, 6, 20, 10, true},
        {"fill over every edge", 0, -10, -10, 200, 200, true},
        {"fill of UINT_MAX", 0, -3, -3, -1, -1, true},
        {"fill of nothing", 0, 5, 5, 0, 9, true},
        {"fill far outside", 0, 500, 5, 10, 10, true},
        {"fill under overlapping clips", 1, 0, 0, 96, 64, true},
        {"fill under an empty clip list", 2, 0, 0, 96, 64, true},
        {"line left to right", 0, 3, 4, 50, 4, false},
        {"line right to left", 0, 50, 7, 3, 7, false},
        {"line top to bottom", 0, 9, 2, 9, 40, false},
        {"line bottom to top", 0, 11, 40, 11, 2, false},
        {"a point", 0, 20, 20, 20, 20, false},
        {"line through the edges", 0, -50, 30, 500, 30, false},
        {"line beyond GDI's range", 0, -(1 << 28), 31, 1 << 28, 31, false},
        {"line at INT_MIN", 0, INT_MIN, 33, 40, 33, false},
        {"line under overlapping clips", 1, 0, 12, 95, 12, false},
        {"column under overlapping clips", 1, 15, 0, 15, 63, false},
        {"line under an empty clip list", 2, 0, 12, 95, 12, false},
        {"slope", 0, 2, 2, 40, 30, false},
    };
    for (const Case& c : cases) {
        last = c.what;
        if (c.clip == 1)
            XSetClipRectangles(display, gc, 3, -2, overlapping, 3, Unsorted);
        else if (c.clip == 2)
            XSetClipRectangles(display, gc, 0, 0, overlapping, 0, Unsorted);
        else
            XSetClipMask(display, gc, None);
        for (uint32_t colour : {0xffffffu, 0xff3b6ea8u}) {
            XSetForeground(display, gc, colour);
            both([&](Drawable d) {
                return c.fill
                           ? XFillRectangle(display, d, gc, c.x1, c.y1, static_cast<unsigned>(c.x2),
                                            static_cast<unsigned>(c.y2))
                           : XDrawLine(display, d, gc, c.x1, c.y1, c.x2, c.y2);
            });
            const int diff = first_difference();
            ASSERT_EQ(diff, -1) << c.what << ": " << where(diff);
        }
    }
}

// ---------------------------------------------------------------------------
// The direct paths are taken, and the DC keeps what it was given

TEST_F(FastPaths, FillsAndStraightThinLinesWriteTheBitsAndLeaveTheDcAlone) {
    const x11w::DrawableImpl* d = x11w::drawable(fast);
    XSetForeground(display, gc, 0x3b6ea8);
    XFillRectangle(display, fast, gc, 2, 2, 10, 10);
    XDrawLine(display, fast, gc, 0, 20, 40, 20);
    XSetClipRectangles(display, gc, 0, 0, nullptr, 0, Unsorted);
    XFillRectangle(display, fast, gc, 2, 2, 10, 10);
    EXPECT_EQ(d->dc.brush, nullptr); // no brush was ever selected
    EXPECT_EQ(d->dc.pen, nullptr);
    EXPECT_EQ(d->bits[3 * kW + 3], 0x3b6ea8u);
    EXPECT_EQ(d->bits[20 * kW + 40], 0x3b6ea8u);
    // A clip mask, or a slope, goes through GDI, whose objects then stay.
    XSetClipMask(display, gc, mask);
    XFillRectangle(display, fast, gc, 0, 0, 8, 8);
    EXPECT_NE(d->dc.brush, nullptr);
    XSetClipMask(display, gc, None);
    XDrawLine(display, fast, gc, 0, 30, 10, 35);
    EXPECT_NE(d->dc.pen, nullptr);
    const HGDIOBJ pen = d->dc.pen;
    XDrawLine(display, fast, gc, 0, 40, 10, 45);
    EXPECT_EQ(d->dc.pen, pen);
    EXPECT_EQ(GetCurrentObject(d->hdc, OBJ_PEN), pen);
}

TEST_F(FastPaths, TextKeepsItsFontSelectedAndAGcWithoutOneGetsTheDcsOwnBack) {
    const x11w::DrawableImpl* d = x11w::drawable(fast);
    HGDIOBJ own = GetCurrentObject(d->hdc, OBJ_FONT);
    XSetFont(display, gc, fonts[0]->fid);
    both([&](Drawable dr) { return XDrawString(display, dr, gc, 2, 20, "abc", 3); });
    const HGDIOBJ held = x11w::g_fonts.at(fonts[0]->fid).hfont;
    EXPECT_EQ(GetCurrentObject(d->hdc, OBJ_FONT), held);
    both([&](Drawable dr) { return XDrawString(display, dr, gc, 2, 40, "def", 3); });
    EXPECT_EQ(d->dc.font, held);
    // A GC without a font draws with the DC's own font, as on the plain path.
    XSetFont(display, gc, 0);
    both([&](Drawable dr) { return XDrawString(display, dr, gc, 30, 30, "Wg", 2); });
    EXPECT_EQ(GetCurrentObject(d->hdc, OBJ_FONT), own);
    EXPECT_EQ(first_difference(), -1);
}

// Live GDI objects of one type, by scanning the handle table as the GDI
// leak test does (GetGuiResources answers 0 under Wine).
int live(DWORD type) {
    int n = 0;
    for (uintptr_t h = 1; h <= 0xffff; ++h) {
        const DWORD t = GetObjectType(reinterpret_cast<HGDIOBJ>(h));
        if (t == type || (type == OBJ_DC && t == OBJ_MEMDC)) ++n;
    }
    return n;
}

TEST_F(FastPaths, AFontHeldByADcIsDeselectedBeforeItIsFreed) {
    XFontStruct* f = XLoadQueryFont(display, "helvetica");
    HFONT hfont = x11w::g_fonts.at(f->fid).hfont;
    XSetFont(display, gc, f->fid);
    both([&](Drawable d) { return XDrawString(display, d, gc, 2, 20, "held", 4); });
    XTextWidth(f, "held", 4); // and the measuring DC holds it too
    ASSERT_EQ(x11w::drawable(fast)->dc.font, hfont);
    XFreeFont(display, f);
    EXPECT_EQ(GetObjectType(hfont), 0u); // really deleted: nothing held it
    EXPECT_EQ(x11w::drawable(fast)->dc.font, nullptr);
    // The GC still names the freed font: the DC's own font, both ways.
    both([&](Drawable d) { return XDrawString(display, d, gc, 2, 50, "after", 5); });
    EXPECT_EQ(first_difference(), -1);
}

TEST_F(FastPaths, ClosingTheDisplayWithFontsHeldLeavesNoFontOrDcBehind) {
    XCloseDisplay(display);
    const int fonts_before = live(OBJ_FONT), dcs_before = live(OBJ_DC);
    display = XOpenDisplay(nullptr);
    Pixmap p = XCreatePixmap(display, 1, 40, 30, 32);
    Pixmap q = XCreatePixmap(display, 1, 40, 30, 32);
    GC g = XCreateGC(display, p, 0, nullptr);
    for (const char* name : kFontNames) {
        XFontStruct* f = XLoadQueryFont(display, name);
        XSetFont(display, g, f->fid);
        XDrawString(display, p, g, 1, 20, "x", 1);
        XDrawString(display, q, g, 1, 20, "y", 1);
        XTextWidth(f, "xyz", 3);
    }
    XFreePixmap(display, q); // its DC goes with the font still selected
    XCloseDisplay(display);
    EXPECT_EQ(live(OBJ_FONT), fonts_before);
    EXPECT_EQ(live(OBJ_DC), dcs_before);
    display = XOpenDisplay(nullptr); // for TearDown
}

// ---------------------------------------------------------------------------
// Cached text runs and direct outlines against plain GDI, pixel for pixel
// and damage for damage

// Two canvases of one kind (pixmaps, or windows that keep damage), one drawn
// through the fast paths (with the cache of runs on or off), the other
// through plain GDI.
class Runs : public FastPaths {
  protected:
    // A clip rectangle about the canvas, a little past its top-left corner,
    // less than w by h.
    static XRectangle random_rect(std::mt19937& rng, unsigned w, unsigned h) {
        // In a braced list the four draws are made in order.
        return XRectangle{static_cast<short>(rng() % 100 - 10), static_cast<short>(rng() % 70 - 10),
                          static_cast<unsigned short>(rng() % w),
                          static_cast<unsigned short>(rng() % h)};
    }

    void use_windows() {
        fast = XCreateSimpleWindow(display, 1, 0, 0, kW, kH, 0, 0, kPaper);
        plain = XCreateSimpleWindow(display, 1, 0, 0, kW, kH, 0, 0, kPaper);
        ASSERT_TRUE(fast && plain);
    }

    x11w::DrawableImpl& fast_buffer() const { return *x11w::drawable(fast); }

    // The GC's clip, changed at random: none, the mask, or up to three
    // rectangles about the canvas at a small origin. `n` numbers the step.
    void random_clip(std::mt19937& rng, int n) {
        XRectangle r[3];
        for (XRectangle& e : r) e = random_rect(rng, 70, 50);
        const uint32_t c = rng() % 4;
        note("#%d clip %u", n, c);
        if (c == 0)
            XSetClipMask(display, gc, None);
        else if (c == 1)
            XSetClipMask(display, gc, mask);
        else
            XSetClipRectangles(display, gc, static_cast<int>(rng() % 5),
                               static_cast<int>(rng() % 5), r, static_cast<int>(rng() % 4),
                               Unsorted);
    }

    // `draw` both ways, as `both` does; on a window, every pixel the fast
    // side changed must lie in the damage it marked.
    template <class Draw> void compared(Draw&& draw) {
        x11w::DrawableImpl& d = fast_buffer();
        GdiFlush();
        const std::vector<uint32_t> before(d.bits, d.bits + kW * kH);
        d.damage.count = 0;
        both(draw);
        GdiFlush();
        if (!d.is_window) return;
        for (int i = 0; i < kW * kH; ++i) {
            if (d.bits[i] == before[i]) continue;
            const int x = i % kW, y = i / kW;
            bool marked = false;
            for (int k = 0; k < d.damage.count; ++k) {
                const x11w::Box& b = d.damage.boxes[k];
                marked = marked || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
            }
            ASSERT_TRUE(marked) << "(" << x << ", " << y << ") changed outside the damage after "
                                << last;
        }
    }

    void expect_same(const char* when) {
        const int diff = first_difference();
        ASSERT_EQ(diff, -1) << when << ", after " << last << ": " << where(diff);
    }

    // Paints both canvases alike with the GC `paper`.
    void paint(int x, int y, unsigned w, unsigned h, uint32_t colour) {
        XSetForeground(display, paper, colour);
        both([&](Drawable d) { return XFillRectangle(display, d, paper, x, y, w, h); });
    }

    // The ink box the cache keeps for `text` in `font` (relative to the
    // origin), or the font's cell over the text's advance when it keeps
    // none.
    x11w::Box ink_of(const XFontStruct* font, const std::string& text) const {
        const x11w::TextRuns::Shape* kept =
            kept_shape(font, text.substr(0, std::strlen(text.c_str())));
        if (kept && kept->layout.cacheable) return kept->layout.ink;
        const int w =
            XTextWidth(const_cast<XFontStruct*>(font), text.data(), static_cast<int>(text.size()));
        return x11w::Box{0, -font->ascent, std::max(w, 1), font->descent};
    }

    // Random strings from a small pool, so that most come again; random
    // colours from a small palette, so that most renderings come again; on
    // backgrounds made uniform under the string, with one pixel changed
    // under its ink box, with the ring just outside the ink box changed, or
    // left as earlier requests left them; now and then clip rectangles, a
    // font freed and loaded again, and a line or outline between.
    // With `meeting`, every string is one whose glyphs meet, in the last,
    // large face.
    void random_runs(std::mt19937& rng, int steps, bool meeting = false) {
        std::vector<std::string> pool = {"ffff",        "//ff", "12345.6789", "Total",
                                         "=SUM(B2:K2)", "A1",   "-0.5",       "Wy"};
        for (int i = 0; i < 24; ++i) pool.push_back(random_text(rng, 10));
        static const uint32_t inks[] = {0x202020, 0xffffff, 0x3b6ea8, 0xff000000, 0xc0392b};
        static const uint32_t papers[] = {0xffffff, 0xcce0ff, 0x203040, 0xff000000, 0xe8eef7};
        for (int n = 0; n < steps; ++n) {
            const uint32_t k = rng() % 100;
            if (k < 4) {
                const size_t i = rng() % (sizeof kFontNames / sizeof *kFontNames);
                note("#%d font %zu freed and loaded again", n, i);
                XFreeFont(display, fonts[i]);
                fonts[i] = XLoadQueryFont(display, kFontNames[i]);
                continue;
            }
            if (k < 10) {
                XRectangle r[2];
                for (XRectangle& e : r) e = random_rect(rng, 60, 40);
                const int count = static_cast<int>(rng() % 3);
                note("#%d %d clip rectangles", n, count);
                if (rng() % 3 == 0)
                    XSetClipMask(display, gc, None);
                else
                    XSetClipRectangles(display, gc, 0, 0, r, count, Unsorted);
                continue;
            }
            if (k < 16) {
                const int x = static_cast<int>(rng() % 110) - 10,
                          y = static_cast<int>(rng() % 80) - 10;
                const unsigned w = rng() % 6 ? rng() % 40 : rng() % 3, h = rng() % 30;
                XSetForeground(display, gc, inks[rng() % 5]);
                XSetLineAttributes(display, gc, rng() % 2, LineSolid, CapButt, JoinMiter);
                note("#%d outline %d %d %u %u", n, x, y, w, h);
                compared([&](Drawable d) { return XDrawRectangle(display, d, gc, x, y, w, h); });
                expect_same("an outline");
                if (HasFatalFailure()) return;
                continue;
            }
            // Half the time a number not drawn before, of glyphs drawn before
            // in a few fonts and colours, as a spreadsheet's; in the last,
            // large face a few strings in a few colours, so that their blocks
            // come again.
            const bool number = !meeting && rng() % 2;
            XFontStruct* font = meeting ? fonts.back() : fonts[rng() % (number ? 3 : fonts.size())];
            const bool few = number || font == fonts.back();
            char digits[24];
            std::snprintf(digits, sizeof digits, "%u.%02u", static_cast<unsigned>(rng() % 100000),
                          static_cast<unsigned>(rng() % 100));
            const std::string text = number ? std::string(digits)
                                            : pool[rng() % (meeting ? 2
                                                            : few   ? 8
                                                                    : pool.size())];
            const int x = static_cast<int>(rng() % 100) - 15, y = static_cast<int>(rng() % 70);
            const uint32_t ink = inks[rng() % (few ? 2 : 5)];
            const uint32_t under = papers[rng() % (few ? 2 : 5)];
            const uint32_t ground = rng() % 4;
            const x11w::Box b = ink_of(font, text);
            if (ground < 3)
                paint(x + b.x0 - 3, y + b.y0 - 3, b.x1 - b.x0 + 6, b.y1 - b.y0 + 6, under);
            if (ground == 1) {
                // One pixel under the ink box, its corner or anywhere.
                const int px = x + b.x0 + (rng() % 2 ? 0 : static_cast<int>(rng() % (b.x1 - b.x0)));
                const int py = y + b.y0 + (rng() % 2 ? 0 : static_cast<int>(rng() % (b.y1 - b.y0)));
                paint(px, py, 1, 1, under ^ 0x000001);
            } else if (ground == 2) {
                // The ring of pixels just outside it.
                const uint32_t ring = under ^ 0x010000;
                paint(x + b.x0 - 1, y + b.y0 - 1, b.x1 - b.x0 + 2, 1, ring);
                paint(x + b.x0 - 1, y + b.y1, b.x1 - b.x0 + 2, 1, ring);
                paint(x + b.x0 - 1, y + b.y0, 1, b.y1 - b.y0, ring);
                paint(x + b.x1, y + b.y0, 1, b.y1 - b.y0, ring);
            }
            XSetForeground(display, gc, ink);
            XSetFont(display, gc, font->fid);
            XSetFunction(display, gc, rng() % 20 ? GXcopy : GXxor);
            note("#%d string at %d %d over %u: %.30s", n, x, y, ground, text.c_str());
            compared([&](Drawable d) {
                return XDrawString(display, d, gc, x, y, text.data(),
                                   static_cast<int>(text.size()));
            });
            expect_same("a string");
            if (HasFatalFailure()) return;
        }
    }

    GC paper = nullptr;
};

TEST_F(Runs, RepeatedStringsAndOutlinesDrawTheSamePixelsAndDamageWithTheCacheOnAndOff) {
    struct Case {
        const char* what;
        bool windows, cache;
        size_t limit; // bytes the cache may hold
        bool meeting; // only strings whose glyphs meet
    };
    const Case cases[] = {
        {"pixmaps, cache on", false, true, x11w::kRunCacheBytes, false},
        {"windows, cache on", true, true, x11w::kRunCacheBytes, false},
        {"windows, cache on, glyphs that meet", true, true, x11w::kRunCacheBytes, true},
        {"windows, cache on, evicted every few strings", true, true, 6000, false},
        {"pixmaps, cache off", false, false, x11w::kRunCacheBytes, false},
        {"windows, cache off", true, false, x11w::kRunCacheBytes, false},
    };
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.windows) use_windows();
        paper = XCreateGC(display, fast, 0, nullptr);
        x11w::fill_dib(*x11w::drawable(fast), kPaper);
        x11w::fill_dib(*x11w::drawable(plain), kPaper);
        x11w::clear_runs(); // what earlier cases kept
        x11w::release_dropped_runs();
        x11w::g_fast_paths.no_run_cache = !c.cache;
        x11w::g_run_budget.limit = c.limit;
        x11w::g_run_budget.clear = counted_clear<x11w::clear_runs>;
        g_clears = 0;
        // And a face large enough for glyphs to meet, whose strings keep
        // their blocks whole.
        fonts.push_back(XLoadQueryFont(display, "-*-helvetica-bold-i-normal--40-*"));
        std::mt19937 rng(seed++);
        random_runs(rng, 1500, c.meeting);
        if (HasFatalFailure()) return;
        EXPECT_LE(x11w::g_run_budget.used, c.limit);
        // A lowered bound empties the cache as the strings come.
        if (c.limit < x11w::kRunCacheBytes) {
            EXPECT_GT(g_clears, 5);
        }
        if (!c.cache) {
            EXPECT_EQ(x11w::g_run_budget.used, 0u);
        }
        expect_dc_matches_its_record();
    }
}

// Fonts come in the quality the user's font smoothing gives (DEFAULT_QUALITY
// or ClearType; grey or no smoothing through DEFAULT_QUALITY): in each, the
// tables, the glyph runs and the cache of runs give what plain GDI gives.
// (Without smoothing Wine draws the second f of "ff" in Tahoma a pixel left
// of where the extents put it, which the glyph runs did not follow.)
TEST_F(Runs, EveryFontQualityDrawsTheSamePixelsBothWays) {
    struct Restore {
        ~Restore() { x11w::g_font_quality = -1; }
    } restore;
    uint32_t seed = 41;
    for (const BYTE quality :
         {BYTE{DEFAULT_QUALITY}, BYTE{NONANTIALIASED_QUALITY}, BYTE{ANTIALIASED_QUALITY},
          BYTE{CLEARTYPE_QUALITY}, BYTE{CLEARTYPE_NATURAL_QUALITY}}) {
        SCOPED_TRACE(static_cast<int>(quality));
        x11w::g_font_quality = quality;
        for (XFontStruct*& f : fonts) {
            XFreeFont(display, f);
            f = nullptr;
        }
        fonts.clear();
        for (const char* name : kFontNames) fonts.push_back(XLoadQueryFont(display, name));
        fonts.push_back(XLoadQueryFont(display, "-*-helvetica-bold-i-normal--40-*"));
        for (XFontStruct* f : fonts) {
            LOGFONTW lf = {};
            GetObjectW(x11w::g_fonts.at(f->fid).hfont, sizeof lf, &lf);
            ASSERT_EQ(lf.lfQuality, quality);
        }
        x11w::clear_runs();
        x11w::release_dropped_runs();
        use_windows();
        paper = XCreateGC(display, fast, 0, nullptr);
        x11w::fill_dib(*x11w::drawable(fast), kPaper);
        x11w::fill_dib(*x11w::drawable(plain), kPaper);
        std::mt19937 rng(seed++);
        random_runs(rng, 700);
        if (HasFatalFailure()) return;
        random_runs(rng, 300, true);
        if (HasFatalFailure()) return;
        // Glyphs drawn without smoothing do not stand where their extents
        // put them: nothing is kept of them, and TextOutW draws them.
        if (x11w::renders_aliased(quality))
            EXPECT_EQ(x11w::g_run_budget.used, 0u);
        else
            EXPECT_GT(x11w::g_run_budget.used, 0u);
        for (int n = 0; n < 400; ++n) {
            random_step(rng, n);
            ASSERT_EQ(first_difference(), -1) << "after " << last;
        }
        for (int i = 0; i < 300; ++i) {
            const std::string text = random_text(rng, 12);
            XFontStruct* f = fonts[rng() % fonts.size()];
            ASSERT_EQ(width_of(f, text), gdi_width(f, text)) << text;
        }
    }
}

TEST_F(Runs, AStringComesFromTheCacheOnlyOverTheColourItWasRenderedOver) {
    paper = XCreateGC(display, fast, 0, nullptr);
    XSetForeground(display, gc, 0x202020);
    // Consolas' digits share no pixel; a large bold italic face's f's do.
    struct Case {
        XFontStruct* font;
        const char* text;
        bool composable;
        int x, y; // where the string lies well inside the canvas
    };
    const Case cases[] = {
        {fonts[0], "12345.6789", true, 6, 30},
        {XLoadQueryFont(display, "-*-helvetica-bold-i-normal--40-*"), "ffff", false, 4, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int n = static_cast<int>(std::strlen(c.text));
        const char* t = c.text;
        const int x = c.x, y = c.y;
        XSetFont(display, gc, c.font->fid);
        paint(0, 0, kW, kH, 0xffffff);
        // GDI draws it, and what it drew is kept: the glyphs of a string
        // whose glyphs share no pixel, else (from the second time, when the
        // string's shape is kept) the whole block. The second time, a string
        // of glyphs that share no pixel is put together from them, and the
        // block they made is kept.
        compared([&](Drawable d) { return XDrawString(display, d, gc, x, y, t, n); });
        expect_same("first");
        EXPECT_EQ(kept_shape(c.font, c.text), nullptr);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) { return XDrawString(display, d, gc, x, y, t, n); });
        expect_same("second");
        const x11w::TextRuns& runs = *x11w::g_fonts.at(c.font->fid).runs;
        ASSERT_NE(kept_shape(c.font, c.text), nullptr);
        const x11w::TextRuns::Shape& shape = *kept_shape(c.font, c.text);
        const x11w::Box& ink = shape.layout.ink;
        ASSERT_TRUE(shape.layout.cacheable);
        ASSERT_EQ(shape.layout.composable, c.composable);
        EXPECT_EQ(shape.renderings.size(), 1u);
        EXPECT_EQ(runs.glyph_pixels.size(), c.composable ? 1u : 0u);
        EXPECT_GT(x11w::g_run_budget.used, 0u);

        // Again, on a canvas that GDI never drew on: copied, the DC never
        // given the font; and clipped to a rectangle.
        Pixmap fresh = XCreatePixmap(display, 1, kW, kH, 32);
        const x11w::DrawableImpl& f = *x11w::drawable(fresh);
        x11w::fill_dib(*x11w::drawable(fresh), 0xffffff);
        XDrawString(display, fresh, gc, x, y, t, n);
        EXPECT_EQ(f.dc.font, nullptr);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) { return XDrawString(display, d, gc, x + 1, y - 2, t, n); });
        expect_same("again");
        XRectangle clip = {static_cast<short>(x + 6), static_cast<short>(y - 4), 20, 6};
        XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
        x11w::fill_dib(*x11w::drawable(fresh), 0xffffff);
        XDrawString(display, fresh, gc, x, y, t, n);
        EXPECT_EQ(f.dc.font, nullptr);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) { return XDrawString(display, d, gc, x, y, t, n); });
        expect_same("clipped");
        XSetClipMask(display, gc, None);

        // Over another colour: GDI.
        XSetForeground(display, paper, 0xcce0ff);
        XFillRectangle(display, fresh, paper, 0, 0, kW, kH);
        XDrawString(display, fresh, gc, x, y, t, n);
        EXPECT_NE(f.dc.font, nullptr);
        XFreePixmap(display, fresh);
        // One pixel of the ink box, or the ring around it, not the colour.
        paint(0, 0, kW, kH, 0xffffff);
        paint(x + ink.x1 - 1, y + ink.y1 - 1, 1, 1, 0xfffffe);
        compared([&](Drawable d) { return XDrawString(display, d, gc, x, y, t, n); });
        expect_same("one pixel off");
        paint(0, 0, kW, kH, 0xfffffe);
        paint(x + ink.x0, y + ink.y0, ink.x1 - ink.x0, ink.y1 - ink.y0, 0xffffff);
        compared([&](Drawable d) { return XDrawString(display, d, gc, x, y, t, n); });
        expect_same("the ring off");
    }

    // A new string of the same glyphs, in the same colours over the same
    // colour: put together from the glyphs GDI drew, without GDI.
    XSetFont(display, gc, fonts[0]->fid);
    Pixmap fresh = XCreatePixmap(display, 1, kW, kH, 32);
    x11w::fill_dib(*x11w::drawable(fresh), 0xffffff);
    XDrawString(display, fresh, gc, 9, 15, "9876543.21", 10);
    EXPECT_EQ(x11w::drawable(fresh)->dc.font, nullptr);
    paint(0, 0, kW, kH, 0xffffff);
    compared([&](Drawable d) { return XDrawString(display, d, gc, 2, 60, "6.1234", 6); });
    expect_same("put together");
}

// A shape keeps its latest few renderings, and looks first at the one its
// last hit or keep used; in more colours than it keeps, round and round and
// back again, every string still comes out as GDI draws it, and the one
// looked at first is always one the shape still holds.
TEST_F(Runs, AStringInMoreColoursThanItKeepsComesOutAsGdiDrawsItInEach) {
    paper = XCreateGC(display, fast, 0, nullptr);
    struct Case {
        XFontStruct* font;
        const char* text;
        int x, y;
    };
    const Case cases[] = {
        {fonts[0], "12345.6789", 6, 30}, // put together from its glyphs
        {XLoadQueryFont(display, "-*-helvetica-bold-i-normal--40-*"), "ffff", 4, 45}, // whole
    };
    const uint32_t inks[] = {0x202020, 0x3b6ea8, 0xc0392b, 0x27ae60, 0x000000};
    const uint32_t papers[] = {0xffffff, 0xcce0ff};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t ink : inks)
        for (uint32_t under : papers) pairs.emplace_back(ink, under);
    std::vector<size_t> order;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < pairs.size(); ++i) order.push_back(i);
    for (size_t i = pairs.size(); i-- > 0;) order.push_back(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int n = static_cast<int>(std::strlen(c.text));
        XSetFont(display, gc, c.font->fid);
        for (size_t step = 0; step < order.size(); ++step) {
            const auto [ink, under] = pairs[order[step]];
            paint(0, 0, kW, kH, under);
            XSetForeground(display, gc, ink);
            note("step %zu: %06x over %06x", step, ink, under);
            compared([&](Drawable d) { return XDrawString(display, d, gc, c.x, c.y, c.text, n); });
            expect_same("in turn");
            if (HasFatalFailure()) return;
            const x11w::TextRuns::Shape* kept = kept_shape(c.font, c.text);
            if (!kept) continue;
            const x11w::TextRuns::Shape& shape = *kept;
            EXPECT_LE(shape.renderings.size(), 8u);
            if (!shape.front.pixels) continue;
            bool held = false;
            for (const x11w::TextRuns::Rendering& r : shape.renderings)
                held = held || (r.pixels.data() == shape.front.pixels && r.fg == shape.front.fg &&
                                r.bg == shape.front.bg);
            EXPECT_TRUE(held) << "step " << step;
        }
        ASSERT_NE(kept_shape(c.font, c.text), nullptr);
        const x11w::TextRuns::Shape& shape = *kept_shape(c.font, c.text);
        EXPECT_EQ(shape.renderings.size(), 8u);
        EXPECT_NE(shape.front.pixels, nullptr);
    }
}

TEST_F(Runs, FreedFontsAClosedDisplayAndAFontChangeDropTheirRuns) {
    use_windows();
    paper = XCreateGC(display, fast, 0, nullptr);
    paint(0, 0, kW, kH, 0xffffff);
    XSetForeground(display, gc, 0x202020);
    for (XFontStruct* f : fonts) {
        XSetFont(display, gc, f->fid);
        XDrawString(display, fast, gc, 2, 20, "kept", 4);
        XDrawString(display, fast, gc, 2, 40, "kept", 4);
    }
    const size_t all = x11w::g_run_budget.used;
    ASSERT_GT(all, 0u);
    const size_t share = x11w::g_fonts.at(fonts[0]->fid).runs->bytes;
    XFreeFont(display, fonts[0]);
    fonts.erase(fonts.begin());
    EXPECT_EQ(x11w::g_run_budget.used, all - share);

    // The system's fonts changed: every font forgets what it measured and
    // rendered, and draws as GDI does again.
    SendMessageW(x11w::drawable(fast)->hwnd, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(x11w::g_run_budget.used, 0u);
    for (XFontStruct* f : fonts) {
        EXPECT_EQ(x11w::g_fonts.at(f->fid).runs, nullptr);
        EXPECT_EQ(x11w::g_fonts.at(f->fid).advances, nullptr);
        XSetFont(display, gc, f->fid);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) { return XDrawString(display, d, gc, 2, 20, "kept", 4); });
        expect_same("after the font change");
    }
    EXPECT_GT(x11w::g_run_budget.used, 0u);
    XCloseDisplay(display);
    EXPECT_EQ(x11w::g_run_budget.used, 0u);
    display = XOpenDisplay(nullptr); // for TearDown
}

// Thousands of kept strings in one font: the index of shapes grows many
// times over, every string is found again as the one kept for it and no
// string that was never kept is found, an emptied cache finds nothing it
// held and keeps strings anew, and what it serves draws as GDI does.
TEST_F(Runs, ThousandsOfKeptStringsAreFoundAgainThroughGrowthAndAnEmptiedCache) {
    paper = XCreateGC(display, fast, 0, nullptr);
    XSetForeground(display, gc, 0x202020);
    XSetFont(display, gc, fonts[0]->fid);
    const auto text_of = [](int i) {
        char t[24];
        std::snprintf(t, sizeof t, "%d.%02d", i * 7919 % 1000003, i % 100);
        return std::string(t);
    };
    const auto keep = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::string t = text_of(i);
            for (int k = 0; k < 2; ++k) // kept the second time
                XDrawString(display, fast, gc, 4, 20, t.data(), static_cast<int>(t.size()));
        }
    };
    const auto expect_found = [&](int from, int to, bool found) {
        for (int i = from; i < to; ++i) {
            const std::string t = text_of(i);
            const x11w::TextRuns::Shape* shape = kept_shape(fonts[0], t);
            if (!found) {
                ASSERT_EQ(shape, nullptr) << t;
                continue;
            }
            ASSERT_NE(shape, nullptr) << t;
            ASSERT_EQ(shape->key, t);
        }
    };
    keep(0, 3000);
    expect_found(0, 3000, true);
    expect_found(3000, 4000, false);
    const x11w::TextRuns::Shapes& shapes = x11w::g_fonts.at(fonts[0]->fid).runs->shapes;
    EXPECT_EQ(shapes.size(), 3000u); // each kept once
    // A prefix or an extension of a kept string is another string.
    const std::string t = text_of(5);
    EXPECT_EQ(kept_shape(fonts[0], t.substr(0, t.size() - 1)), nullptr);
    EXPECT_EQ(kept_shape(fonts[0], t + "0"), nullptr);

    x11w::clear_runs();
    x11w::release_dropped_runs();
    expect_found(0, 3000, false);
    EXPECT_EQ(shapes.size(), 0u);
    keep(2000, 2600);
    expect_found(2000, 2600, true);
    expect_found(0, 2000, false);

    // Served from the cache, over a cleared cell each, against GDI.
    for (int i = 2000; i < 2600; i += 37) {
        const std::string s = text_of(i);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) {
            return XDrawString(display, d, gc, 4, 20, s.data(), static_cast<int>(s.size()));
        });
        expect_same("a string kept after the cache was emptied");
        if (HasFatalFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Stamps of arcs and wide lines against plain GDI

// A pen or brush request of a small pool, drawn anywhere: its coordinates
// are relative to (x, y). A stamp serves the same request at the same place;
// polygons, which GDI draws every time, come between.
struct ShapeRequest {
    int kind; // 0 arc, 1 filled arc, 2 polyline, 3 line, 4 polygon
    unsigned w, h;
    int angle1, angle2;
    int line_width, cap, join, arc_mode;
    XPoint points[5];
    int npoints;
};

int draw_shape(Display* dpy, Drawable d, GC gc, const ShapeRequest& r, int x, int y) {
    XSetLineAttributes(dpy, gc, static_cast<unsigned>(r.line_width), LineSolid, r.cap, r.join);
    XGCValues v = {};
    v.arc_mode = r.arc_mode;
    XChangeGC(dpy, gc, GCArcMode, &v);
    XPoint p[5];
    for (int i = 0; i < r.npoints; ++i)
        p[i] = XPoint{static_cast<short>(x + r.points[i].x), static_cast<short>(y + r.points[i].y)};
    switch (r.kind) {
    case 0: return XDrawArc(dpy, d, gc, x, y, r.w, r.h, r.angle1, r.angle2);
    case 1: {
        XArc a = {static_cast<short>(x),
                  static_cast<short>(y),
                  static_cast<unsigned short>(r.w),
                  static_cast<unsigned short>(r.h),
                  static_cast<short>(r.angle1),
                  static_cast<short>(r.angle2)};
        return XFillArcs(dpy, d, gc, &a, 1);
    }
    case 2: return XDrawLines(dpy, d, gc, p, r.npoints, CoordModeOrigin);
    case 3: return XDrawLine(dpy, d, gc, p[0].x, p[0].y, p[1].x, p[1].y);
    default: return XFillPolygon(dpy, d, gc, p, r.npoints, Complex, CoordModeOrigin);
    }
}

class Stamps : public Runs {
  protected:
    // A pool of requests as an interface makes them (the rounded corners
    // of a face, the dots of an icon, a chart's line) and odd ones: arcs of
    // no size, full and more than full turns, wide pens with every cap and
    // join, polygons that cross themselves.
    std::vector<ShapeRequest> pool(std::mt19937& rng) {
        std::vector<ShapeRequest> out = {
            {1, 12, 12, 90 * 64, 90 * 64, 1, CapButt, JoinMiter, ArcPieSlice, {}, 0},
            {1, 6, 6, 0, 360 * 64, 1, CapButt, JoinMiter, ArcPieSlice, {}, 0},
            {0, 12, 12, 180 * 64, 90 * 64, 1, CapButt, JoinMiter, ArcPieSlice, {}, 0},
            {2, 0, 0, 0, 0, 2, CapButt, JoinMiter, 0, {{0, 10}, {14, 4}, {28, 20}, {40, 2}}, 4},
            {3, 0, 0, 0, 0, 3, CapRound, JoinRound, 0, {{0, 0}, {25, 17}}, 2},
            {4, 0, 0, 0, 0, 0, CapButt, JoinMiter, 0, {{0, 0}, {20, 3}, {8, 18}, {24, 22}}, 4},
            {1, 0, 0, 0, 90 * 64, 1, CapButt, JoinMiter, ArcPieSlice, {}, 0},
            {0, 30, 9, -45 * 64, 400 * 64, 4, CapProjecting, JoinBevel, 0, {}, 0},
        };
        for (int i = 0; i < 16; ++i) {
            ShapeRequest r = {};
            r.kind = static_cast<int>(rng() % 5);
            r.w = rng() % 40;
            r.h = rng() % 40;
            r.angle1 = static_cast<int>(rng() % 46080) - 23040;
            r.angle2 = static_cast<int>(rng() % 46080) - 23040;
            r.line_width = static_cast<int>(rng() % 5);
            r.cap = static_cast<int>(rng() % 4);
            r.join = static_cast<int>(rng() % 3);
            r.arc_mode = rng() % 2 ? ArcChord : ArcPieSlice;
            r.npoints = r.kind == 3 ? 2 : 2 + static_cast<int>(rng() % 4);
            for (XPoint& q : r.points)
                q = XPoint{static_cast<short>(rng() % 40), static_cast<short>(rng() % 40)};
            out.push_back(r);
        }
        return out;
    }

    // Requests of the pool at a few places (so that they come again where
    // they were), now and then anywhere (across the canvas's edges, at
    // negative coordinates), in a few colours, over what earlier requests
    // left; now and then clip rectangles, a clip mask, GXxor or a dashed
    // line.
    void random_shapes(std::mt19937& rng, int steps) {
        const std::vector<ShapeRequest> shapes = pool(rng);
        static const uint32_t inks[] = {0x3264c8, 0x202020, 0xffffff, 0xff000000};
        for (int n = 0; n < steps; ++n) {
            const uint32_t k = rng() % 100;
            if (k < 8) {
                random_clip(rng, n);
                continue;
            }
            if (k < 11) {
                const int f = rng() % 2 ? GXcopy : GXxor;
                note("#%d function %d", n, f);
                XSetFunction(display, gc, f);
                continue;
            }
            const size_t i = rng() % shapes.size();
            static const int spots[][2] = {{4, 3},   {30, 12}, {52, 20},
                                           {-9, 30}, {70, -6}, {20, 40}};
            const bool anywhere = rng() % 5 == 0;
            const int* spot = spots[rng() % 6];
            const int x = anywhere ? static_cast<int>(rng() % (kW + 40)) - 40 : spot[0];
            const int y = anywhere ? static_cast<int>(rng() % (kH + 40)) - 40 : spot[1];
            XSetForeground(display, gc, inks[rng() % 4]);
            note("#%d shape %zu (kind %d, width %d) at %d %d", n, i, shapes[i].kind,
                 shapes[i].line_width, x, y);
            // Now and then a dashed arc after it: GDI's, whatever the request.
            const bool dashed_after = rng() % 16 == 0;
            compared([&](Drawable d) {
                const int result = draw_shape(display, d, gc, shapes[i], x, y);
                if (dashed_after) {
                    XSetLineAttributes(display, gc, 1, LineOnOffDash, CapButt, JoinMiter);
                    XDrawArc(display, d, gc, x, y, 20, 20, 0, 270 * 64);
                }
                return result;
            });
            expect_same("a shape");
            if (HasFatalFailure()) return;
        }
    }
};

TEST_F(Stamps, RepeatedShapesDrawTheSamePixelsAndDamageWithStampsOnAndOff) {
    struct Case {
        const char* what;
        bool windows, stamps;
        size_t limit; // bytes the stamps may hold
    };
    const Case cases[] = {
        {"pixmaps, stamps off", false, false, x11w::kStampCacheBytes},
        {"pixmaps, stamps on", false, true, x11w::kStampCacheBytes},
        {"windows, stamps on", true, true, x11w::kStampCacheBytes},
        {"windows, stamps on, dropped when full", true, true, 1000},
        {"windows, stamps off", true, false, x11w::kStampCacheBytes},
    };
    uint32_t seed = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.windows) use_windows();
        x11w::fill_dib(*x11w::drawable(fast), kPaper);
        x11w::fill_dib(*x11w::drawable(plain), kPaper);
        x11w::clear_stamps();
        x11w::g_fast_paths.no_stamps = !c.stamps;
        x11w::g_stamp_budget.limit = c.limit;
        x11w::g_stamp_budget.clear = counted_clear<x11w::clear_stamps>;
        g_clears = 0;
        XSetFunction(display, gc, GXcopy);
        XSetClipMask(display, gc, None);
        std::mt19937 rng(seed++);
        // The random draws keep the stamps the rounds are about; the dashed
        // arcs drawn between are GDI's.
        random_shapes(rng, 1500);
        if (HasFatalFailure()) return;
        EXPECT_LE(x11w::g_stamp_budget.used, c.limit);
        if (c.limit < x11w::kStampCacheBytes) {
            EXPECT_GT(g_clears, 0);
        }
        if (c.stamps)
            EXPECT_GT(x11w::g_stamp_budget.used, 0u);
        else
            EXPECT_EQ(x11w::g_stamp_budget.used, 0u);
        expect_dc_matches_its_record();
    }
}

TEST_F(Stamps, AShapeComesFromItsStampWhereItWasDrawnWithTheSameGcOnly) {
    struct Case {
        const char* what;
        ShapeRequest shape;
        bool clipped; // drawn with a clip rectangle across it
    };
    // Arcs that GDI draws: a slice off the quadrants, an ellipse's outline
    // (arcs of whole quadrants are drawn by X's rule, without GDI).
    const ShapeRequest corner = {1,       12,        12,          45 * 64, 90 * 64, 1,
                                 CapButt, JoinMiter, ArcPieSlice, {},      0};
    const ShapeRequest outline = {0,       16,        12,          180 * 64, 90 * 64, 1,
                                  CapButt, JoinMiter, ArcPieSlice, {},       0};
    const ShapeRequest chart = {
        2, 0, 0, 0, 0, 2, CapButt, JoinMiter, 0, {{0, 10}, {14, 4}, {28, 20}, {40, 2}}, 4};
    const Case cases[] = {
        {"a slice", corner, false},
        {"a slice, clipped", corner, true},
        {"an ellipse's outline", outline, false},
        {"a chart's line", chart, false},
        {"a chart's line, clipped", chart, true},
    };
    // Whether GDI drew on a fresh canvas (its DC then holds a pen).
    const auto gdi_drew = [&](const ShapeRequest& s, int x, int y, uint32_t ink) {
        Pixmap fresh = XCreatePixmap(display, 1, kW, kH, 32);
        x11w::fill_dib(*x11w::drawable(fresh), kPaper);
        XSetForeground(display, gc, ink);
        draw_shape(display, fresh, gc, s, x, y);
        const bool drew = x11w::drawable(fresh)->dc.pen != nullptr;
        XFreePixmap(display, fresh);
        return drew;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x11w::clear_stamps();
        XRectangle clip = {20, 15, 18, 12};
        if (c.clipped)
            XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
        else
            XSetClipMask(display, gc, None);
        // GDI draws it the first time and the second, when its stamp is
        // kept, over what the canvas held there (and a third time where GDI
        // said it drew past the box looked at, which a wide pen's bounds do).
        XSetForeground(display, gc, 0xd0d7de);
        both([&](Drawable d) { return XFillRectangle(display, d, gc, 0, 0, 40, 30); });
        XSetForeground(display, gc, 0x3264c8);
        for (int i = 0; i < 3; ++i) {
            both([&](Drawable d) { return draw_shape(display, d, gc, c.shape, 10, 10); });
            expect_same("drawn by GDI");
        }
        EXPECT_FALSE(gdi_drew(c.shape, 10, 10, 0x3264c8)) << "the same request";
        EXPECT_TRUE(gdi_drew(c.shape, 11, 10, 0x3264c8)) << "a pixel to the right";
        EXPECT_TRUE(gdi_drew(c.shape, 10, 10, 0x3264c9)) << "in another colour";
        XSetForeground(display, gc, 0xffffff);
        both([&](Drawable d) { return XFillRectangle(display, d, gc, 5, 5, 30, 30); });
        XSetForeground(display, gc, 0x3264c8);
        both([&](Drawable d) { return draw_shape(display, d, gc, c.shape, 10, 10); });
        expect_same("from its stamp over other pixels");
        // Other clip rectangles make another request.
        XRectangle other = {0, 0, 30, 30};
        XSetClipRectangles(display, gc, 0, 0, &other, 1, Unsorted);
        EXPECT_TRUE(gdi_drew(c.shape, 10, 10, 0x3264c8)) << "other clip rectangles";
    }
    XSetClipMask(display, gc, None);
}

// Text runs and stamps share one bound's rule: an entry of more than a
// quarter of the bound is drawn by GDI every time and kept nowhere, so that
// it pushes out none of what the cache holds; the rest stays.
TEST_F(Stamps, AnEntryOverAQuarterOfTheBoundIsNotKeptAndPushesOutNothing) {
    paper = XCreateGC(display, fast, 0, nullptr);
    XFontStruct* large = XLoadQueryFont(display, "-*-helvetica-bold-i-normal--40-*");
    ASSERT_NE(large, nullptr);
    fonts.push_back(large);
    XSetForeground(display, gc, 0x202020);
    // What one string of `font` drawn twice (kept the second time) holds.
    const auto draw_string = [&](XFontStruct* font, const char* text) {
        XSetFont(display, gc, font->fid);
        paint(0, 0, kW, kH, 0xffffff);
        compared([&](Drawable d) {
            return XDrawString(display, d, gc, 4, 45, text, static_cast<int>(std::strlen(text)));
        });
        expect_same(text);
    };
    const auto runs_of = [&](XFontStruct* font, const char* text) {
        x11w::clear_runs();
        x11w::release_dropped_runs();
        for (int i = 0; i < 2; ++i) draw_string(font, text);
        return x11w::g_run_budget.used;
    };
    const ShapeRequest small = {1,       12,        12,          45 * 64, 90 * 64, 1,
                                CapButt, JoinMiter, ArcPieSlice, {},      0};
    const ShapeRequest big = {1,       90,        60,          45 * 64, 250 * 64, 1,
                              CapButt, JoinMiter, ArcPieSlice, {},      0};
    XSetClipMask(display, gc, None);
    const auto draw_shape_at = [&](const ShapeRequest& r) {
        XSetForeground(display, gc, 0x3264c8);
        compared([&](Drawable d) { return draw_shape(display, d, gc, r, 2, 2); });
        expect_same("a shape");
    };
    const auto stamps_of = [&](const ShapeRequest& r) {
        x11w::clear_stamps();
        for (int i = 0; i < 2; ++i) draw_shape_at(r);
        return x11w::g_stamp_budget.used;
    };
    // Whether GDI drew the shape on a fresh canvas (its DC then holds a pen).
    const auto gdi_drew = [&](const ShapeRequest& r) {
        Pixmap fresh = XCreatePixmap(display, 1, kW, kH, 32);
        x11w::fill_dib(*x11w::drawable(fresh), kPaper);
        draw_shape(display, fresh, gc, r, 2, 2);
        const bool drew = x11w::drawable(fresh)->dc.pen != nullptr;
        XFreePixmap(display, fresh);
        return drew;
    };
    x11w::g_run_budget.clear = counted_clear<x11w::clear_runs>;
    x11w::g_stamp_budget.clear = counted_clear<x11w::clear_stamps>;

    {
        SCOPED_TRACE("text runs");
        // The large face's f's meet: the string is kept as one block.
        const size_t long_bytes = runs_of(large, "ffff");
        const x11w::TextRuns::Shape* block = kept_shape(large, "ffff");
        ASSERT_NE(block, nullptr);
        ASSERT_FALSE(block->layout.composable);
        ASSERT_EQ(block->renderings.size(), 1u);
        const size_t short_bytes = runs_of(fonts[0], "Wy");
        ASSERT_GT(long_bytes, 4 * short_bytes);
        x11w::g_run_budget.limit = 4 * long_bytes - 4;
        g_clears = 0;
        for (int i = 0; i < 3; ++i) draw_string(large, "ffff");
        EXPECT_EQ(g_clears, 0);
        EXPECT_NE(kept_shape(fonts[0], "Wy"), nullptr);
        const x11w::TextRuns::Shape* passed = kept_shape(large, "ffff");
        EXPECT_TRUE(!passed || passed->renderings.empty());
        EXPECT_GE(x11w::g_run_budget.used, short_bytes);
        EXPECT_LT(x11w::g_run_budget.used, short_bytes + long_bytes);
        x11w::g_run_budget.limit = x11w::kRunCacheBytes;
    }
    {
        SCOPED_TRACE("stamps");
        const size_t big_bytes = stamps_of(big);
        const size_t small_bytes = stamps_of(small);
        ASSERT_GT(big_bytes, 2 * small_bytes);
        ASSERT_FALSE(gdi_drew(small)) << "kept";
        x11w::g_stamp_budget.limit = 4 * big_bytes - 4;
        g_clears = 0;
        for (int i = 0; i < 3; ++i) draw_shape_at(big);
        EXPECT_EQ(g_clears, 0);
        EXPECT_EQ(x11w::g_stamp_budget.used, small_bytes);
        EXPECT_FALSE(gdi_drew(small)) << "still kept";
        EXPECT_TRUE(gdi_drew(big)) << "not kept";
    }
}

// Wine outlines some shapes of no width in a wide pen with pixels far past
// the pen, across the whole canvas: such a request must not come from a
// stamp that holds only what lay near it.
TEST_F(Stamps, ShapesThatGdiDrawsFarPastTheirPenComeOutAsGdiDrawsThem) {
    const ShapeRequest cases[] = {
        {1, 0, 0, 30 * 64, 200 * 64, 3, CapButt, JoinMiter, ArcPieSlice, {}, 0},
        {1, 0, 0, 0, 90 * 64, 3, CapButt, JoinMiter, ArcPieSlice, {}, 0},
        {1, 1, 0, 0, 90 * 64, 3, CapButt, JoinMiter, ArcChord, {}, 0},
        {1, 0, 1, 0, 90 * 64, 5, CapRound, JoinMiter, ArcPieSlice, {}, 0},
        {0, 0, 0, 0, 90 * 64, 3, CapButt, JoinMiter, ArcPieSlice, {}, 0},
        {1, 0, 14, 30 * 64, 200 * 64, 3, CapRound, JoinRound, ArcPieSlice, {}, 0},
        {1, 0, 14, 30 * 64, 200 * 64, 3, CapButt, JoinMiter, ArcChord, {}, 0},
        {0, 0, 14, 30 * 64, 200 * 64, 3, CapButt, JoinMiter, ArcPieSlice, {}, 0},
        {1, 14, 0, 90 * 64, 90 * 64, 4, CapProjecting, JoinBevel, ArcPieSlice, {}, 0},
        {4, 0, 0, 0, 0, 3, CapButt, JoinMiter, 0, {{0, 0}, {0, 0}, {0, 0}}, 3},
        {2, 0, 0, 0, 0, 3, CapButt, JoinMiter, 0, {{0, 0}, {0, 0}}, 2},
    };
    for (const bool windows : {false, true}) {
        if (windows) use_windows();
        for (const ShapeRequest& s : cases) {
            SCOPED_TRACE(windows ? "window" : "pixmap");
            x11w::clear_stamps();
            x11w::fill_dib(*x11w::drawable(fast), kPaper);
            x11w::fill_dib(*x11w::drawable(plain), kPaper);
            for (int i = 0; i < 4; ++i) {
                XSetForeground(display, gc, 0x3264c8);
                compared([&](Drawable d) { return draw_shape(display, d, gc, s, 40, 30); });
                expect_same("a shape of no width");
                if (HasFatalFailure()) return;
                // Other pixels under it, so that a stamp missing some shows.
                XSetForeground(display, gc, 0xd0d7de);
                compared([&](Drawable d) { return XFillRectangle(display, d, gc, 0, 0, kW, kH); });
            }
        }
    }
}

TEST_F(Runs, OutlinesOfEverySizeDrawTheSamePixelsAsGdi) {
    use_windows();
    x11w::fill_dib(*x11w::drawable(fast), kPaper);
    x11w::fill_dib(*x11w::drawable(plain), kPaper);
    XRectangle overlapping[] = {{0, 0, 30, 20}, {10, 10, 30, 20}, {-5, 40, 200, 3}};
    const unsigned sizes[] = {0, 1, 2, 3, 4, 7, 30, 95, 200, 1u << 27, UINT_MAX};
    const int places[][2] = {{5, 6},
                             {0, 0},
                             {-1, -1},
                             {-3, 20},
                             {90, 60},
                             {95, 63},
                             {120, 10},
                             {-200, -200},
                             {1 << 27, 5},
                             {INT_MIN, 3},
                             {-(1 << 27), -(1 << 26)}};
    for (int clip = 0; clip < 3; ++clip) {
        if (clip == 1)
            XSetClipRectangles(display, gc, 3, -2, overlapping, 3, Unsorted);
        else if (clip == 2)
            XSetClipRectangles(display, gc, 0, 0, overlapping, 0, Unsorted);
        else
            XSetClipMask(display, gc, None);
        for (unsigned lw : {0u, 1u})
            for (unsigned w : sizes)
                for (unsigned h : sizes)
                    for (const auto& p : places) {
                        XSetLineAttributes(display, gc, lw, LineSolid, CapButt, JoinMiter);
                        XSetForeground(display, gc,
                                       (w * 7 + h * 3 + p[0]) % 2 ? 0xffffff : 0xff3b6ea8);
                        note("outline %d %d %u %u, width %u, clip %d", p[0], p[1], w, h, lw, clip);
                        compared([&](Drawable d) {
                            return XDrawRectangle(display, d, gc, p[0], p[1], w, h);
                        });
                        expect_same("an outline");
                        if (HasFatalFailure()) return;
                    }
    }
}

// Arcs of whole quadrants are drawn by X's rule (arcs.cpp): their rows are
// written directly where the direct writes serve the GC, and go through
// GDI's PatBlt otherwise (the plain path, a clip mask, other functions).
// Both ways give the same pixels and damage, over what earlier requests
// left, in every style, cut by the canvas's edges and by clip rectangles,
// with GXxor; and neither asks GDI to draw an arc.
TEST_F(Runs, ArcsOfWholeQuadrantsDrawTheSamePixelsAndDamageDirectlyAndThroughGdi) {
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "windows" : "pixmaps");
        if (windows) use_windows();
        x11w::fill_dib(*x11w::drawable(fast), kPaper);
        x11w::fill_dib(*x11w::drawable(plain), kPaper);
        std::mt19937 rng(windows ? 77 : 78);
        static const uint32_t inks[] = {0x3264c8, 0xffffff, 0xff102030, 0xd0d7de};
        for (int n = 0; n < 3000; ++n) {
            const uint32_t k = rng() % 100;
            if (k < 6) {
                random_clip(rng, n);
                continue;
            }
            if (k < 10) {
                const int f = rng() % 3 ? GXcopy : rng() % 2 ? GXxor : GXinvert;
                note("#%d function %d", n, f);
                XSetFunction(display, gc, f);
                continue;
            }
            const unsigned w = rng() % 65, h = rng() % 3 ? w : rng() % 65;
            const int x = static_cast<int>(rng() % (kW + 40)) - 40;
            const int y = static_cast<int>(rng() % (kH + 40)) - 40;
            const int a1 = (static_cast<int>(rng() % 9) - 4) * 90 * 64;
            const int a2 = (static_cast<int>(rng() % 11) - 5) * 90 * 64;
            const bool filled = rng() % 2;
            const unsigned lw = rng() % 3;
            XSetLineAttributes(display, gc, lw, LineSolid, rng() % 4 ? CapButt : CapNotLast,
                               JoinMiter);
            XGCValues v = {};
            v.arc_mode = rng() % 2 ? ArcChord : ArcPieSlice;
            XChangeGC(display, gc, GCArcMode, &v);
            XSetForeground(display, gc, inks[rng() % 4]);
            note("#%d %s %d %d %u %u from %d over %d, width %u", n, filled ? "fill" : "arc", x, y,
                 w, h, a1 / 64, a2 / 64, lw);
            compared([&](Drawable d) {
                return filled ? XFillArc(display, d, gc, x, y, w, h, a1, a2)
                              : XDrawArc(display, d, gc, x, y, w, h, a1, a2);
            });
            expect_same("an arc");
            if (HasFatalFailure()) return;
        }
        XSetFunction(display, gc, GXcopy);
        XSetClipMask(display, gc, None);
        // A circle's corner as the toolkit draws it, on a canvas whose DC
        // has drawn nothing yet: no pen was ever selected, so GDI drew no arc.
        Pixmap fresh = XCreatePixmap(display, 1, kW, kH, 32);
        XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
        XFillArc(display, fresh, gc, 10, 10, 12, 12, 90 * 64, 90 * 64);
        XDrawArc(display, fresh, gc, 10, 10, 12, 12, 90 * 64, 90 * 64);
        EXPECT_EQ(x11w::drawable(fresh)->dc.pen, nullptr);
        XFreePixmap(display, fresh);
    }
}

} // namespace

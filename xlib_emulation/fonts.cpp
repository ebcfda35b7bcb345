// Fonts and text. An X font name is reduced to four properties (pixel size,
// monospace, bold, italic) that choose one of two Windows faces: Consolas for
// the fixed and courier families, Tahoma for everything else. Every load is
// a new GDI font with a new identifier; sharing is the caller's business.
// Metrics come from GetTextMetricsW. Text goes through UTF-16: XTextWidth
// sums advances from per-font tables (measured with GetTextExtentPoint32W,
// a block at a time) and measures on a DC what the tables cannot answer;
// XDrawString hands GDI glyph runs where the tables know every glyph, and
// the characters to TextOutW otherwise; a string whose glyphs' ink the
// tables know is kept as GDI rendered it over a one-colour background, and
// copied from there the next time (text_runs.cpp).
#include "x11_win32.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace x11w {

std::map<Font, FontImpl> g_fonts;

// Advances of one font per UTF-16 code unit, as GetTextExtentPoint32W gives
// them for the code unit alone, in blocks of 128 measured the first time one
// of their characters is. The width of a string is their sum wherever GDI's
// measurement adds up: it does not kern (Windows and Wine leave kerning to
// the callers of GetCharacterPlacement), it measures a character the same
// wherever it stands, and it has no extra spacing on our DCs. Where it may not
// add up, the table holds -1 and the string is measured whole on a DC:
// controls, combining marks, joiners and bidirectional marks, surrogates,
// variation selectors, and the scripts that Windows shapes (Hebrew, Arabic,
// the Indic and South-East Asian scripts, Hangul jamo, Mongolian, Tibetan...).
// A font whose kerning pairs do not measure as the sum of their characters
// is measured on the DC throughout.
//
// The table also holds each unit's glyph in the font itself (GetGlyphIndicesW;
// kNoGlyph where the font has none and GDI would take it from a linked
// font), so that XDrawString can hand GDI the glyphs and their advances:
// ExtTextOutW with ETO_GLYPH_INDEX and those advances puts the same glyphs at
// the same places as TextOutW, without measuring the string again, which
// under Wine is a large part of drawing a short string. And, found the first time
// a string holding it is drawn, where each glyph may leave ink around its
// origin, for the cache of rendered runs.
struct AdvanceTable {
    static constexpr int kBlockBits = 7;
    static constexpr int kBlockSize = 1 << kBlockBits;
    static constexpr WORD kNoGlyph = 0xffff;
    enum Ink : uint8_t { kInkUnmeasured, kInkKnown, kInkUnknown };
    struct Block {
        int32_t advance[kBlockSize]; // -1: measured with its string
        WORD glyph[kBlockSize];
        uint8_t ink_state[kBlockSize] = {}; // Ink
        Box ink[kBlockSize];                // relative to the origin, when known
        // The pixels of the ink box that the glyph covers, a row a word
        // (bit i for column ink.x0 + i); none for boxes wider than a word.
        std::vector<uint64_t> covered[kBlockSize];
    };
    bool additive = true;
    std::unique_ptr<Block> blocks[0x10000 >> kBlockBits];
};

namespace {

// The DC that XTextWidth measures on, and the font it holds (null: its own).
HDC g_measure_dc = nullptr;
HGDIOBJ g_measure_own_font = nullptr;
HFONT g_measure_font = nullptr;

HDC measuring_dc(HFONT font) {
    if (!g_measure_dc) g_measure_dc = CreateCompatibleDC(nullptr);
    if (!g_measure_dc) return nullptr;
    if (g_measure_font != font) {
        HGDIOBJ previous = SelectObject(g_measure_dc, font);
        if (!previous) return nullptr;
        if (!g_measure_font) g_measure_own_font = previous;
        g_measure_font = font;
    }
    return g_measure_dc;
}

// Width of UTF-16 text in `font` on the measuring DC.
int measure(HFONT font, const wchar_t* text, int n) {
    HDC dc = measuring_dc(font);
    SIZE size = {0, 0};
    if (dc && n > 0) GetTextExtentPoint32W(dc, text, n, &size);
    return size.cx;
}

// Width of UTF-16 text in `font`, measured on a scratch DC: the plain path.
int text_extent(HFONT font, const wchar_t* text, int n) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, n, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

// Code units measured with their string, never from the table (see above).
bool measured_whole(unsigned c) {
    struct Range {
        unsigned first, last;
    };
    static const Range kRanges[] = {
        {0x0000, 0x001f}, {0x007f, 0x009f}, {0x00ad, 0x00ad}, // controls, soft hyphen
        {0x0300, 0x036f}, {0x0483, 0x0489},                   // combining marks
        {0x0590, 0x08ff},                                     // Hebrew, Arabic, Syriac, Thaana...
        {0x0900, 0x0dff},                                     // Indic scripts
        {0x0e00, 0x0fff},                                     // Thai, Lao, Tibetan
        {0x1000, 0x109f}, {0x1100, 0x11ff},                   // Myanmar, Hangul jamo
        {0x135d, 0x135f}, {0x1700, 0x18af},                   // Ethiopic marks; to Mongolian
        {0x1900, 0x1cff}, {0x1dc0, 0x1dff},                   // Limbu to Vedic; marks
        {0x200b, 0x200f}, {0x2028, 0x202e},                   // joiners, bidirectional marks
        {0x2060, 0x206f}, {0x20d0, 0x20ff},                   // format characters; marks
        {0x2cef, 0x2cf1}, {0x2d7f, 0x2d7f}, {0x2de0, 0x2dff}, // combining marks
        {0x302a, 0x302f}, {0x3099, 0x309a},                   // tone and kana marks
        {0xa66f, 0xa67f}, {0xa69e, 0xa69f}, {0xa6f0, 0xa6f1}, // combining marks
        {0xa800, 0xabff}, {0xd7b0, 0xd7ff},                   // shaped scripts; jamo
        {0xd800, 0xdfff},                                     // surrogates
        {0xfb1d, 0xfdff}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, // presentation forms; selectors
        {0xfe70, 0xfeff}, {0xfff0, 0xfffc}, {0xfffe, 0xffff}, // Arabic forms, BOM; specials
    };
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// The block of advances holding `c`, measured now if it is new; null when
// no DC can measure it.
AdvanceTable::Block* advance_block(AdvanceTable& t, HFONT font, unsigned c) {
    std::unique_ptr<AdvanceTable::Block>& slot = t.blocks[c >> AdvanceTable::kBlockBits];
    if (slot) return slot.get();
    HDC dc = measuring_dc(font);
    if (!dc) return nullptr;
    auto block = std::make_unique<AdvanceTable::Block>();
    const unsigned first = c & ~unsigned{AdvanceTable::kBlockSize - 1};
    wchar_t units[AdvanceTable::kBlockSize];
    for (int i = 0; i < AdvanceTable::kBlockSize; ++i) {
        units[i] = static_cast<wchar_t>(first + i);
        SIZE size = {0, 0};
        if (measured_whole(units[i]) || !GetTextExtentPoint32W(dc, &units[i], 1, &size))
            block->advance[i] = -1;
        else
            block->advance[i] = size.cx;
    }
    if (GetGlyphIndicesW(dc, units, AdvanceTable::kBlockSize, block->glyph,
                         GGI_MARK_NONEXISTING_GLYPHS) != AdvanceTable::kBlockSize)
        std::fill(std::begin(block->glyph), std::end(block->glyph), AdvanceTable::kNoGlyph);
    slot = std::move(block);
    return slot.get();
}

// The buffer on which glyphs are rendered to find their ink: a drawable of
// its own, outside the table.
DrawableImpl g_scratch;

bool scratch_of_at_least(int width, int height) {
    if (g_scratch.bits && g_scratch.width >= width && g_scratch.height >= height) return true;
    const int w = std::max(width, g_scratch.width), h = std::max(height, g_scratch.height);
    free_dib(g_scratch);
    g_scratch = DrawableImpl{};
    return make_dib(g_scratch, w, h);
}

// Scratch buffers past this many pixels are not made: such a glyph's ink
// stays unknown, and its strings go to GDI.
constexpr int64_t kMaxScratchPixels = int64_t{1} << 22;

// Where a glyph drawn with its origin at (0, 0) on the baseline may leave
// ink: rendered white on black and then black on white on the scratch
// buffer, every pixel of its coverage, however faint, shows in one of the
// two; GDI's black box of the glyph is added, and one pixel all round, for
// the filtering with which ClearType spreads coverage past the outline.
// The pixels that changed in either rendering are the ones it covers.
// False when ink reaches the buffer's edge (the margin, as large as the
// font's cell each way, was not enough) or the font cannot be selected.
bool measure_ink(const FontImpl& f, WORD glyph, int advance, Box& ink,
                 std::vector<uint64_t>& covered) {
    const XFontStruct& info = *f.info;
    const int64_t m =
        std::max<int64_t>(int64_t{info.ascent} + info.descent, info.max_bounds.width) + 2;
    const int64_t w = std::max<int64_t>(advance, info.max_bounds.width) + 2 * m;
    const int64_t h = int64_t{info.ascent} + info.descent + 2 * m;
    if (m <= 0 || w * h > kMaxScratchPixels || info.ascent < 0 || info.descent < 0 ||
        !scratch_of_at_least(static_cast<int>(w), static_cast<int>(h)))
        return false;
    HDC dc = g_scratch.hdc;
    HGDIOBJ old = SelectObject(dc, f.hfont);
    if (!old) return false;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const int ox = static_cast<int>(m), oy = static_cast<int>(m) + info.ascent;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    const auto extend = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        x0 = std::min(x0, l);
        y0 = std::min(y0, t);
        x1 = std::max(x1, r);
        y1 = std::max(y1, b);
    };
    bool inside = true;
    std::vector<uint8_t> changed(static_cast<size_t>(w * h));
    const uint32_t passes[2][2] = {{0xffffff, 0x000000}, {0x000000, 0xffffff}}; // text, paper
    for (const auto& pass : passes) {
        sync_bits();
        for (int64_t row = 0; row < h; ++row)
            fill_pixels(g_scratch.bits + row * g_scratch.width, static_cast<size_t>(w), pass[1]);
        SetTextColor(dc, to_colorref(pass[0]));
        INT dx = advance;
        ExtTextOutW(dc, ox, oy, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&glyph), 1,
                    &dx);
        GdiFlush();
        for (int64_t row = 0; row < h; ++row) {
            const uint32_t* p = g_scratch.bits + row * g_scratch.width;
            for (int64_t col = 0; col < w; ++col) {
                if (p[col] == pass[1]) continue;
                changed[static_cast<size_t>(row * w + col)] = 1;
                extend(col, row, col + 1, row + 1);
                if (row == 0 || col == 0 || row == h - 1 || col == w - 1) inside = false;
            }
        }
    }
    GLYPHMETRICS gm;
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    if (GetGlyphOutlineW(dc, glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr, &identity) !=
        GDI_ERROR)
        extend(ox + int64_t{gm.gmptGlyphOrigin.x}, oy - int64_t{gm.gmptGlyphOrigin.y},
               ox + int64_t{gm.gmptGlyphOrigin.x} + gm.gmBlackBoxX,
               oy - int64_t{gm.gmptGlyphOrigin.y} + gm.gmBlackBoxY);
    SelectObject(dc, old);
    if (!inside) return false;
    if (x0 >= x1 || y0 >= y1) {
        ink = Box{}; // nothing at all
        return true;
    }
    ink = Box{static_cast<int>(x0 - 1 - ox), static_cast<int>(y0 - 1 - oy),
              static_cast<int>(x1 + 1 - ox), static_cast<int>(y1 + 1 - oy)};
    covered.clear();
    if (x1 + 1 - (x0 - 1) <= 64) {
        for (int64_t row = y0 - 1; row < y1 + 1; ++row) {
            uint64_t bits = 0;
            for (int64_t col = x0 - 1; col < x1 + 1; ++col)
                if (row >= 0 && row < h && col >= 0 && col < w &&
                    changed[static_cast<size_t>(row * w + col)])
                    bits |= uint64_t{1} << (col - (x0 - 1));
            covered.push_back(bits);
        }
    }
    return true;
}

// Whether no two of the glyphs cover a common pixel: their coverage rows
// ORed into one bitmap of the string's ink box, each first tested against
// it. False for a glyph without coverage rows.
bool glyphs_apart(const std::vector<TextRuns::Placed>& glyphs,
                  const std::vector<uint64_t>* const* covered, const Box& ink) {
    const int words = (ink.x1 - ink.x0 + 63) / 64 + 1;
    const size_t size = static_cast<size_t>(words) * (ink.y1 - ink.y0);
    LocalBuffer<uint64_t, 512> buffer(size);
    uint64_t* taken = buffer.data();
    std::fill(taken, taken + size, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Box& g = glyphs[i].ink;
        if (g.x0 >= g.x1 || g.y0 >= g.y1) continue;
        const std::vector<uint64_t>& rows = *covered[i];
        if (rows.size() != static_cast<size_t>(g.y1 - g.y0)) return false;
        const int ox = g.x0 - ink.x0, word = ox / 64, shift = ox % 64;
        for (int r = 0; r < g.y1 - g.y0; ++r) {
            uint64_t* at = taken + static_cast<size_t>(g.y0 - ink.y0 + r) * words + word;
            const uint64_t lo = rows[r] << shift, hi = shift ? rows[r] >> (64 - shift) : 0;
            if ((at[0] & lo) || (at[1] & hi)) return false;
            at[0] |= lo;
            at[1] |= hi;
        }
    }
    return true;
}

int32_t advance(AdvanceTable& t, HFONT font, unsigned c) {
    const AdvanceTable::Block* block = advance_block(t, font, c);
    return block ? block->advance[c & (AdvanceTable::kBlockSize - 1)] : -1;
}

// Whether the font's kerning pairs measure as the sum of their characters,
// which is what GDI does; a GDI that kerned would show it in any pair with
// a non-zero amount. At most 4096 pairs are read.
bool kerning_adds_up(AdvanceTable& t, HFONT font) {
    HDC dc = measuring_dc(font);
    if (!dc) return false;
    const DWORD n = GetKerningPairsW(dc, 0, nullptr);
    if (n == 0) return true;
    std::vector<KERNINGPAIR> pairs(std::min<DWORD>(n, 4096));
    const DWORD got = GetKerningPairsW(dc, static_cast<DWORD>(pairs.size()), pairs.data());
    for (DWORD i = 0; i < got && i < pairs.size(); ++i) {
        const KERNINGPAIR& p = pairs[i];
        if (p.iKernAmount == 0) continue;
        const int32_t a = advance(t, font, p.wFirst), b = advance(t, font, p.wSecond);
        if (a < 0 || b < 0) continue;
        const wchar_t text[2] = {p.wFirst, p.wSecond};
        SIZE size = {0, 0};
        if (!GetTextExtentPoint32W(dc, text, 2, &size) || size.cx != a + b) return false;
    }
    return true;
}

AdvanceTable& table_of(FontImpl& f) {
    if (!f.advances) {
        f.advances = std::make_shared<AdvanceTable>();
        f.advances->additive = kerning_adds_up(*f.advances, f.hfont);
    }
    return *f.advances;
}

int pin_width(int64_t w) {
    return static_cast<int>(w > INT_MAX ? INT_MAX : w < INT_MIN ? INT_MIN : w);
}

// The first `count` bytes of UTF-8 text as UTF-16, exactly as widen converts
// them (conversion stops at an embedded NUL byte; invalid bytes become
// replacement characters), held on the stack when short. Text without a
// byte above 0x7f is copied unit for unit.
class Utf16 {
  public:
    Utf16(const char* s, int count) {
        int n = 0;
        bool ascii = true;
        for (; n < count && s[n]; ++n) ascii = ascii && static_cast<unsigned char>(s[n]) < 0x80;
        if (n == 0) return;
        if (ascii) {
            wchar_t* out = units_.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(s[i]);
            size_ = n;
            return;
        }
        // widen's own conversion: a NUL-terminated copy, length -1.
        std::string copy(s, static_cast<size_t>(n));
        const int units = MultiByteToWideChar(CP_UTF8, 0, copy.c_str(), -1, nullptr, 0);
        if (units <= 1) return;
        MultiByteToWideChar(CP_UTF8, 0, copy.c_str(), -1,
                            units_.reserve(static_cast<size_t>(units)), units);
        size_ = units - 1; // the terminator
    }
    const wchar_t* data() const { return units_.data(); }
    int size() const { return size_; }

  private:
    LocalBuffer<wchar_t, 256> units_;
    int size_ = 0;
};

// XTextWidth from the table: the sum of the advances, or the measurement of
// the whole string where one of its characters has no advance there.
int table_width(FontImpl& f, const char* s, int count) {
    AdvanceTable& t = table_of(f);
    if (t.additive) {
        // ASCII, the common case, without converting: the bytes are the units.
        const AdvanceTable::Block* ascii = advance_block(t, f.hfont, 0);
        int64_t sum = 0;
        int i = 0;
        for (; ascii && i < count; ++i) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (b == 0 || b >= 0x80 || ascii->advance[b] < 0) break;
            sum += ascii->advance[b];
        }
        if (ascii && (i == count || s[i] == 0)) return pin_width(sum);
    }
    const Utf16 text(s, count);
    if (t.additive) {
        int64_t sum = 0;
        int i = 0;
        for (; i < text.size(); ++i) {
            const int32_t a = advance(t, f.hfont, text.data()[i]);
            if (a < 0) break;
            sum += a;
        }
        if (i == text.size()) return pin_width(sum);
    }
    return measure(f.hfont, text.data(), text.size());
}

// The widths of every prefix of a string, as table_width would give each
// of them, in one pass: only where the table answers for every character,
// so that each prefix's width is the sum of the advances before it. Such a
// string is UTF-8 throughout in the first plane (one code unit a
// character, as widen converts it) with no NUL, which would end the text.
bool table_prefix_widths(FontImpl& f, const char* s, int count, int* widths) {
    AdvanceTable& t = table_of(f);
    const AdvanceTable::Block* ascii = t.additive ? advance_block(t, f.hfont, 0) : nullptr;
    if (!ascii) return false;
    int64_t sum = 0;
    widths[0] = 0;
    for (int i = 0; i < count;) {
        const unsigned b = static_cast<unsigned char>(s[i]);
        unsigned c = b;
        int length = 1;
        if (b >= 0x80) {
            // Two or three bytes: a longer sequence is beyond the first
            // plane, where a character is two code units.
            length = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : 0;
            if (length == 0 || count - i < length) return false;
            c = b & (length == 2 ? 0x1fu : 0x0fu);
            for (int k = 1; k < length; ++k) {
                const unsigned next = static_cast<unsigned char>(s[i + k]);
                if ((next & 0xc0) != 0x80) return false;
                c = (c << 6) | (next & 0x3f);
            }
            if (c < (length == 2 ? 0x80u : 0x800u) || (c >= 0xd800 && c <= 0xdfff)) return false;
        }
        const int32_t a = b < 0x80 ? ascii->advance[b] : advance(t, f.hfont, c);
        if (b == 0 || a < 0) return false;
        for (int k = 1; k < length; ++k) widths[i + k] = pin_width(sum); // inside: its start
        sum += a;
        i += length;
        widths[i] = pin_width(sum);
    }
    return true;
}

// XDrawString's text as the font's own glyphs and their advances, for
// ExtTextOutW with ETO_GLYPH_INDEX; false (draw the characters) where a unit
// has no advance in the table or no glyph in the font.
class GlyphRun {
  public:
    bool build(FontImpl& f, const Utf16& text) {
        AdvanceTable& t = table_of(f);
        if (!t.additive) return false;
        const int n = text.size();
        WORD* glyphs = glyphs_.reserve(static_cast<size_t>(n));
        INT* dx = dx_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const unsigned c = text.data()[i];
            const AdvanceTable::Block* block = advance_block(t, f.hfont, c);
            if (!block) return false;
            const unsigned k = c & (AdvanceTable::kBlockSize - 1);
            if (block->advance[k] < 0 || block->glyph[k] == AdvanceTable::kNoGlyph) return false;
            glyphs[i] = block->glyph[k];
            dx[i] = block->advance[k];
        }
        return true;
    }
    WORD* glyphs() { return glyphs_.data(); }
    INT* dx() { return dx_.data(); }
    int64_t width(int n) {
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) sum += dx()[i];
        return sum;
    }

  private:
    LocalBuffer<WORD, 256> glyphs_;
    LocalBuffer<INT, 256> dx_;
};

// After GDI drew a string whose glyphs share no pixel over one colour:
// each glyph's pixels, the string's where the glyph covers them and that
// colour elsewhere, kept for strings put together from them later.
void keep_glyphs(FontImpl& f, const Utf16& text, const TextRuns::Layout& layout,
                 const DrawableImpl& d, const RunLookup& lookup) {
    GdiFlush(); // GDI's pixels, read behind its back
    AdvanceTable& t = table_of(f);
    for (int i = 0; i < text.size() && static_cast<size_t>(i) < layout.glyphs.size(); ++i) {
        const TextRuns::Placed& g = layout.glyphs[static_cast<size_t>(i)];
        const int gw = g.ink.x1 - g.ink.x0, gh = g.ink.y1 - g.ink.y0;
        if (gw <= 0 || gh <= 0 || has_glyph_pixels(*f.runs, g.glyph, lookup.fg, lookup.bg))
            continue;
        const unsigned c = text.data()[i];
        const AdvanceTable::Block* block = advance_block(t, f.hfont, c);
        if (!block) return;
        const std::vector<uint64_t>& covered = block->covered[c & (AdvanceTable::kBlockSize - 1)];
        if (covered.size() != static_cast<size_t>(gh)) return;
        std::vector<uint32_t> pixels(static_cast<size_t>(gw) * gh, lookup.bg);
        const int64_t left = lookup.x0 + (g.ink.x0 - layout.ink.x0);
        const int64_t top = lookup.y0 + (g.ink.y0 - layout.ink.y0);
        for (int r = 0; r < gh; ++r) {
            const uint32_t* row = d.bits + static_cast<size_t>(top + r) * d.width + left;
            for (int col = 0; col < gw; ++col)
                if ((covered[static_cast<size_t>(r)] >> col) & 1)
                    pixels[static_cast<size_t>(r) * gw + col] = row[col];
        }
        keep_glyph_pixels(*f.runs, g.glyph, lookup.fg, lookup.bg, std::move(pixels));
    }
}

// The layout of a string whose glyph run is built: its glyphs at their pen
// positions with their ink, the union of their ink boxes, and whether no
// two of them cover a common pixel; into `layout`, whose vector keeps its
// room. Not cacheable where the ink of a glyph is unknown.
void run_layout(FontImpl& f, const Utf16& text, GlyphRun& run, TextRuns::Layout& layout) {
    const size_t n = static_cast<size_t>(text.size());
    LocalBuffer<const std::vector<uint64_t>*, 256> covered(n);
    AdvanceTable& t = table_of(f);
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN, pen = 0;
    for (int i = 0; i < text.size(); ++i) {
        const unsigned c = text.data()[i];
        AdvanceTable::Block* block = advance_block(t, f.hfont, c);
        if (!block) return;
        const unsigned k = c & (AdvanceTable::kBlockSize - 1);
        if (block->ink_state[k] == AdvanceTable::kInkUnmeasured)
            block->ink_state[k] =
                measure_ink(f, run.glyphs()[i], run.dx()[i], block->ink[k], block->covered[k])
                    ? AdvanceTable::kInkKnown
                    : AdvanceTable::kInkUnknown;
        if (block->ink_state[k] != AdvanceTable::kInkKnown) return;
        const Box& g = block->ink[k];
        TextRuns::Placed placed;
        placed.glyph = run.glyphs()[i];
        placed.advance = run.dx()[i];
        placed.pen = static_cast<int>(pen);
        if (g.x0 < g.x1 && g.y0 < g.y1) {
            placed.ink =
                Box{static_cast<int>(pen + g.x0), g.y0, static_cast<int>(pen + g.x1), g.y1};
            x0 = std::min(x0, pen + g.x0);
            y0 = std::min<int64_t>(y0, g.y0);
            x1 = std::max(x1, pen + g.x1);
            y1 = std::max<int64_t>(y1, g.y1);
        }
        layout.glyphs.push_back(placed);
        covered.data()[i] = &block->covered[k];
        pen += run.dx()[i];
        if (pen > kCoordLimit || pen < -kCoordLimit) return;
    }
    if (x0 > x1) x0 = x1 = y0 = y1 = 0; // no ink at all
    layout.ink =
        Box{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    layout.cacheable = true;
    layout.composable = glyphs_apart(layout.glyphs, covered.data(), layout.ink);
}

// Strings seen once, by a hash of their font and bytes: a string's shape is
// kept the second time it is drawn.
SeenTwice<2048> g_seen_strings;

// The layout of the string of k in font f: its kept shape's, or one found
// now (`kept` null), which is kept from now on if the string was seen
// before.
const TextRuns::Layout& layout_of(FontImpl& f, const RunKey& k, TextRuns::Shape*& kept) {
    if (!f.runs) f.runs = std::make_shared<TextRuns>();
    kept = f.runs->shapes.find(k);
    if (kept) return kept->layout;
    TextRuns::Layout& found = f.runs->passing;
    found.cacheable = found.composable = false;
    found.ink = Box{};
    found.glyphs.clear();
    const Utf16 text(k.s, static_cast<int>(k.n));
    GlyphRun run;
    if (text.size() > 0 && run.build(f, text)) run_layout(f, text, run, found);
    if (g_seen_strings.again(k.hash ^ (uint64_t{f.info->fid} * 0x9e3779b97f4a7c15u)))
        kept = add_shape(*f.runs, k, found);
    return kept ? kept->layout : found;
}

// Marks what a string drawn from (x, y) on the baseline may touch: its
// advances from the ascent to the descent, and around them a margin as
// large as the font's cell, for what glyphs draw past their cells
// (italic overhangs, ClearType's coloured fringe, glyphs taken from a
// linked font).
void damage_text(DrawableImpl& d, const _XGC& gc, const XFontStruct& f, int x, int y,
                 int64_t width) {
    const int64_t m = std::max<int64_t>(int64_t{f.ascent} + f.descent, f.max_bounds.width) + 2;
    damage_drawn(d, gc, x - m, int64_t{y} - f.ascent - m, x + width + m,
                 int64_t{y} + f.descent + m);
}

// Whether TextOutW lays the text out as its characters' advances, one after
// the other, so that its extent says where it draws.
bool plain_layout(const Utf16& text) {
    for (int i = 0; i < text.size(); ++i)
        if (measured_whole(text.data()[i])) return false;
    return true;
}

} // namespace

void deselect_font(HFONT font) {
    for (auto& d : g_drawables) {
        if (d->hdc && d->dc.font == font) {
            SelectObject(d->hdc, d->dc.own_font);
            d->dc.font = nullptr;
        }
    }
    if (g_measure_dc && g_measure_font == font) {
        SelectObject(g_measure_dc, g_measure_own_font);
        g_measure_font = nullptr;
    }
}

void forget_font_renderings() {
    Guard guard(g_mu);
    for (auto& entry : g_fonts) {
        entry.second.advances.reset();
        entry.second.runs.reset();
    }
}

BYTE font_quality_for(bool smoothing, UINT type) {
    return smoothing && type == FE_FONTSMOOTHINGCLEARTYPE ? CLEARTYPE_QUALITY : DEFAULT_QUALITY;
}

int g_font_quality = -1;

BYTE font_quality() {
    if (g_font_quality >= 0) return static_cast<BYTE>(g_font_quality);
    BOOL smoothing = FALSE;
    UINT type = 0;
    if (!SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0)) smoothing = FALSE;
    if (!SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0)) type = 0;
    return font_quality_for(smoothing != FALSE, type);
}

bool renders_aliased(BYTE quality) {
    if (quality == NONANTIALIASED_QUALITY) return true;
    if (quality != DEFAULT_QUALITY && quality != DRAFT_QUALITY && quality != PROOF_QUALITY)
        return false;
    BOOL smoothing = TRUE;
    return SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && !smoothing;
}

void follow_font_smoothing() {
    Guard guard(g_mu);
    const BYTE quality = font_quality();
    for (auto& entry : g_fonts) {
        FontImpl& f = entry.second;
        LOGFONTW lf;
        if (!f.hfont || GetObjectW(f.hfont, sizeof lf, &lf) != sizeof lf) continue;
        if (lf.lfQuality != quality) {
            lf.lfQuality = quality;
            if (HFONT font = CreateFontIndirectW(&lf)) {
                deselect_font(f.hfont); // never deleted while a DC holds it
                DeleteObject(f.hfont);
                f.hfont = font;
            }
        }
        // A font of the default quality follows the setting itself.
        f.aliased = renders_aliased(lf.lfQuality);
    }
    forget_font_renderings();
}

void free_all_fonts() {
    for (auto& entry : g_fonts) {
        if (entry.second.hfont) {
            deselect_font(entry.second.hfont);
            DeleteObject(entry.second.hfont);
        }
        delete entry.second.info;
    }
    g_fonts.clear();
    free_dib(g_scratch);
    g_scratch = DrawableImpl{};
    if (g_measure_dc) DeleteDC(g_measure_dc);
    g_measure_dc = nullptr;
    g_measure_font = nullptr;
}

namespace {

// Identifiers are never reused, not even across XCloseDisplay, so a stale
// XFontStruct can never name a later font.
Font g_next_font = 1;

constexpr int kDefaultPixelSize = 13;

struct FontRequest {
    int size = kDefaultPixelSize;
    bool monospace = false;
    bool bold = false;
    bool italic = false;
};

FontRequest parse_name(const std::string& name) {
    FontRequest r;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // The fields of an X logical font description, empty ones kept: the
    // leading '-' gives an empty field 0, and the pixel size is field 7.
    std::vector<std::string> fields(1);
    for (char c : name) {
        if (c == '-')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() >= 8) {
        const int size = std::atoi(fields[7].c_str());
        if (size > 0) r.size = size;
    }
    const auto has = [&lower](const char* word) { return lower.find(word) != std::string::npos; };
    r.monospace = has("fixed") || has("courier") || has("mono");
    r.bold = has("bold");
    // The slant letter itself is not examined ("o" would need the whole
    // field logic), only these spellings.
    r.italic = has("-i-") || has("italic") || has("oblique");
    return r;
}

} // namespace

} // namespace x11w

using namespace x11w;

extern "C" {

XFontStruct* XLoadQueryFont(Display*, const char* name) {
    Guard guard(g_mu);
    const FontRequest r = parse_name(name ? name : "fixed");
    const wchar_t* face = r.monospace ? L"Consolas" : L"Tahoma";
    const BYTE pitch = r.monospace ? (FF_MODERN | FIXED_PITCH) : (FF_SWISS | VARIABLE_PITCH);
    // A negative height asks for the character height without internal
    // leading, which is what an X pixel size means.
    const BYTE quality = font_quality();
    HFONT font =
        CreateFontW(-r.size, 0, 0, 0, r.bold ? FW_BOLD : FW_NORMAL, r.italic, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, pitch, face);
    if (!font) return nullptr;

    TEXTMETRICW tm = {};
    SIZE m = {0, 0};
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsW(dc, &tm);
        GetTextExtentPoint32W(dc, L"M", 1, &m);
        SelectObject(dc, old);
        DeleteDC(dc);
    }

    XFontStruct* info = new XFontStruct{};
    info->fid = g_next_font++;
    info->min_char_or_byte2 = 32;
    info->max_char_or_byte2 = 255;
    if (r.monospace) {
        info->min_bounds.width = m.cx;
        info->max_bounds.width = m.cx;
    } else {
        info->min_bounds.width = tm.tmAveCharWidth;
        info->max_bounds.width = tm.tmMaxCharWidth;
    }
    info->min_bounds.ascent = info->max_bounds.ascent = tm.tmAscent;
    info->min_bounds.descent = info->max_bounds.descent = tm.tmDescent;
    info->ascent = tm.tmAscent;
    info->descent = tm.tmDescent;
    g_fonts[info->fid] = FontImpl{font, info, nullptr, nullptr, renders_aliased(quality)};
    return info;
}

int XFreeFont(Display*, XFontStruct* font_struct) {
    Guard guard(g_mu);
    if (!font_struct) return 0;
    auto it = g_fonts.find(font_struct->fid);
    if (it != g_fonts.end()) {
        deselect_font(it->second.hfont); // never deleted while a DC holds it
        DeleteObject(it->second.hfont);
        delete it->second.info;
        g_fonts.erase(it);
    }
    return 1;
}

int XTextWidth(XFontStruct* font_struct, const char* string, int count) {
    Guard guard(g_mu);
    if (count <= 0 || !string || !font_struct) return 0;
    auto it = g_fonts.find(font_struct->fid);
    if (it == g_fonts.end()) {
        // A freed font: the record still knows its widest advance. In 64
        // bits, pinned to int, so that a long count cannot wrap.
        const int64_t w = int64_t{count} * font_struct->max_bounds.width;
        return static_cast<int>(w > INT_MAX ? INT_MAX : w < INT_MIN ? INT_MIN : w);
    }
    if (plain_gdi()) {
        const Utf16 text(string, count);
        return text_extent(it->second.hfont, text.data(), text.size());
    }
    return table_width(it->second, string, count);
}

int pv_win32_prefix_widths(XFontStruct* font_struct, const char* string, int count, int* widths) {
    Guard guard(g_mu);
    if (!font_struct || !string || !widths || count < 0) return 0;
    auto it = g_fonts.find(font_struct->fid);
    // Plain GDI measures every text on a DC.
    if (it == g_fonts.end() || plain_gdi()) return 0;
    return table_prefix_widths(it->second, string, count, widths) ? 1 : 0;
}

int XDrawString(Display*, Drawable d, GC gc, int x, int y, const char* string, int length) {
    if (!string) return 0;
    Guard guard(g_mu); // held from the cache's lookup to GDI's drawing
    DrawableImpl* target = drawable(d);
    GC given = ensure_gc(gc);
    if (!target || !target->hdc || !given) return 0;
    auto it = given->font ? g_fonts.find(given->font) : g_fonts.end();
    FontImpl* font = it != g_fonts.end() ? &it->second : nullptr;
    size_t n = 0; // the bytes before the first NUL, all that is drawn
    while (length > 0 && n < static_cast<size_t>(length) && string[n]) ++n;
    // What the cache dropped while this request read it goes at its end.
    struct ReleaseDropped {
        ~ReleaseDropped() { release_dropped_runs(); }
    } release;
    RunLookup lookup;
    RunKey key{string, n, 0};
    TextRuns::Shape* kept = nullptr; // the cache's shape of the string
    const TextRuns::Layout* layout = nullptr;
    if (font && !font->aliased && n > 0 && runs_serve(*target, *given, x, y)) {
        key.hash = string_hash(string, n);
        layout = &layout_of(*font, key, kept);
        if (layout->cacheable) {
            lookup_run(*target, *given, *font, key, *layout, kept, x, y, lookup);
            if (lookup.drawn) return 1;
        }
    }
    return with_gc(d, gc, kNeedFont, [&](DrawableImpl& b, const _XGC& g, HDC hdc) {
        // Left end of the baseline at (x, y); the alignment stays set.
        set_text_align(b, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        const Utf16 text(string, length);
        if (text.size() <= 0) return;
        if (font && !font->aliased && !plain_gdi()) {
            GlyphRun run;
            if (run.build(*font, text)) {
                // Where the glyphs' ink is known, no more than it.
                if (lookup.has_ink)
                    damage_drawn(b, g, lookup.x0, lookup.y0, lookup.x1, lookup.y1);
                else
                    damage_text(b, g, *font->info, x, y, run.width(text.size()));
                ExtTextOutW(hdc, x, y, ETO_GLYPH_INDEX, nullptr,
                            reinterpret_cast<LPCWSTR>(run.glyphs()), text.size(), run.dx());
                if (lookup.capture) {
                    if (kept) keep_run(*font->runs, key, *layout, b, lookup);
                    if (layout->composable) keep_glyphs(*font, text, *layout, b, lookup);
                }
                return;
            }
        }
        // The DC's own font (no loaded one, or one GDI would not select),
        // or text that GDI shapes, reorders or draws in pieces: its reach is
        // not known here.
        SIZE extent = {0, 0};
        if (font && b.dc.font == font->hfont && plain_layout(text) &&
            GetTextExtentPoint32W(hdc, text.data(), text.size(), &extent))
            damage_text(b, g, *font->info, x, y, extent.cx);
        else
            damage_all(b);
        TextOutW(hdc, x, y, text.data(), text.size());
    });
}

// The text cell background is not painted: callers fill it themselves.
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length) {
    return XDrawString(display, d, gc, x, y, string, length);
}

} // extern "C"

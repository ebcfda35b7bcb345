#include "toolkit/xtext.h"

#include "toolkit/utf8.h"

#include <algorithm>

#ifdef _WIN32

// The emulation converts UTF-8 itself, and draws what a face lacks from
// the system's fallback fonts.
XFontStruct* pv_text_load_font(Display* display, const char* name) {
    return XLoadQueryFont(display, name);
}

void pv_text_use_font(Display*, XFontStruct*) {}

int pv_text_width(XFontStruct* font, const char* s, int n) {
    return font && s && n > 0 ? XTextWidth(font, s, n) : 0;
}

void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct*, int x, int y, const char* s,
                  int n) {
    if (s && n > 0) XDrawString(display, d, gc, x, y, s, n);
}

bool pv_text_prefix_widths(XFontStruct* font, const char* s, int n, std::vector<int>& widths) {
    widths.assign(size_t(n > 0 ? n : 0) + 1, 0);
    if (!font || !s || n <= 0) return true;
    if (pv_win32_prefix_widths(font, s, n, widths.data())) return true;
    widths.clear();
    return false;
}

#else

#include <X11/Xatom.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The face in ISO 10646 travels with the font it belongs to, on the font's
// own extension list, so that measuring needs nothing but the font, and
// XFreeFont of the font frees it too.
constexpr int kWideNumber = 0x70767731;

struct Wide {
    Display* display = nullptr;
    bool tried = false;          // the face was looked for
    XFontStruct* font = nullptr; // the face; null when none loads
    bool owned = false;          // loaded here (not the font itself)
    bool has_replacement = false;
    XChar2b replacement = {0, 0};
    // A face loaded in place of its font (pv_text_load_font) keeps that
    // font for the ASCII codes that it draws otherwise (the controls).
    XFontStruct* narrow = nullptr;
    bool narrow_codes[128] = {};
};

void forget_pieces();

int free_wide(XExtData* ext) {
    forget_pieces(); // they may name the font or its face
    Wide* w = reinterpret_cast<Wide*>(ext->private_data);
    if (w && w->owned && w->font) XFreeFont(w->display, w->font);
    if (w && w->narrow) XFreeFont(w->display, w->narrow);
    delete w;
    ext->private_data = nullptr;
    return 0;
}

Wide* record_of(XFontStruct* font) {
    XExtData* ext = XFindOnExtensionList(&font->ext_data, kWideNumber);
    return ext ? reinterpret_cast<Wide*>(ext->private_data) : nullptr;
}

Wide* attach(Display* display, XFontStruct* font) {
    if (Wide* w = record_of(font)) return w;
    XExtData* ext = static_cast<XExtData*>(std::calloc(1, sizeof(XExtData)));
    if (!ext) return nullptr;
    Wide* w = new Wide;
    w->display = display;
    ext->number = kWideNumber;
    ext->free_private = free_wide;
    ext->private_data = reinterpret_cast<XPointer>(w);
    XAddToExtensionList(&font->ext_data, ext);
    return w;
}

bool glyph_exists(const XFontStruct* f, unsigned row, unsigned col) {
    if (row < f->min_byte1 || row > f->max_byte1 || col < f->min_char_or_byte2 ||
        col > f->max_char_or_byte2)
        return false;
    if (!f->per_char) return true;
    const size_t cols = size_t(f->max_char_or_byte2) - f->min_char_or_byte2 + 1;
    const XCharStruct& c =
        f->per_char[size_t(row - f->min_byte1) * cols + (col - f->min_char_or_byte2)];
    return c.width || c.lbearing || c.rbearing || c.ascent || c.descent;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names to try for the ISO 10646 encoding of a font, nearest first:
// the same name in that encoding, then with its point size and resolution
// free (the 100 dpi faces come in fewer encodings), then with its width
// free, then any face of its pixel size. A font without a full name gets
// the toolkit's usual face.
std::vector<std::string> wide_names(const std::string& name, bool& itself) {
    itself = false;
    std::vector<std::string> fields; // a leading '-' gives an empty first field
    for (size_t start = 0;;) {
        const size_t dash = name.find('-', start);
        fields.push_back(name.substr(start, dash == std::string::npos ? dash : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    if (fields.size() != 15 || !fields[0].empty())
        return {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1"};
    if (lower(fields[13] + "-" + fields[14]) == "iso10646-1") {
        itself = true;
        return {};
    }
    auto join = [&](size_t upto) {
        std::string s;
        for (size_t i = 1; i <= upto; ++i) s += "-" + fields[i];
        return s;
    };
    return {join(12) + "-iso10646-1",
            join(7) + "-*-*-*-" + fields[11] + "-" + fields[12] + "-iso10646-1",
            join(7) + "-*-*-*-*-*-iso10646-1",
            "-*-*-*-*-*--" + fields[7] + "-*-*-*-*-*-iso10646-1"};
}

// Looks for the font's face in ISO 10646 (the font itself when it is one).
void find_face(Wide& w, XFontStruct* font) {
    w.tried = true;
    std::string name;
    unsigned long atom = 0;
    if (XGetFontProperty(font, XA_FONT, &atom)) {
        if (char* n = XGetAtomName(w.display, Atom(atom))) {
            name = n;
            XFree(n);
        }
    }
    bool itself = false;
    const std::vector<std::string> names = wide_names(name, itself);
    if (itself) w.font = font;
    for (size_t i = 0; !w.font && i < names.size(); ++i) {
        w.font = XLoadQueryFont(w.display, names[i].c_str());
        w.owned = w.font != nullptr;
    }
    if (w.font && glyph_exists(w.font, 0xFF, 0xFD)) {
        w.has_replacement = true;
        w.replacement = XChar2b{0xFF, 0xFD};
    }
}

// The font's face in ISO 10646, looked for the first time a font readied
// on a display meets a character beyond ASCII; null for a font not readied.
const Wide* wide_of(XFontStruct* font) {
    Wide* w = record_of(font);
    if (w && !w->tried) find_face(*w, font);
    return w;
}

// Whether a face draws printable ASCII exactly as a font does: the same
// ascent and descent, the same advances and the same pixels, each code
// drawn in a cell of its own on a bitmap. The codes it draws otherwise
// (the controls, which the faces in ISO 10646 leave out) go in `differs`.
bool same_ascii(Display* display, XFontStruct* font, XFontStruct* face, bool (&differs)[128]) {
    if (font->ascent != face->ascent || font->descent != face->descent) return false;
    const int margin = std::max({int(font->max_bounds.width), int(face->max_bounds.width),
                                 font->ascent + font->descent, 1});
    const int cell = 3 * margin, width = 128 * cell,
              height = font->ascent + font->descent + 2 * margin;
    if (width > 32767 || height > 32767) return false;
    const Pixmap bitmap =
        XCreatePixmap(display, DefaultRootWindow(display), unsigned(width), unsigned(height), 1);
    const GC gc = XCreateGC(display, bitmap, 0, nullptr);
    XImage* images[2] = {nullptr, nullptr};
    XFontStruct* fonts[2] = {font, face};
    for (int k = 0; k < 2; ++k) {
        XSetForeground(display, gc, 0);
        XFillRectangle(display, bitmap, gc, 0, 0, unsigned(width), unsigned(height));
        XSetForeground(display, gc, 1);
        XSetFont(display, gc, fonts[k]->fid);
        for (int c = 0; c < 128; ++c) {
            const char code = char(c);
            XDrawString(display, bitmap, gc, c * cell + margin, margin + font->ascent, &code, 1);
        }
        images[k] = XGetImage(display, bitmap, 0, 0, unsigned(width), unsigned(height), 1, ZPixmap);
    }
    XFreeGC(display, gc);
    XFreePixmap(display, bitmap);
    bool printable_alike = images[0] && images[1];
    for (int c = 0; c < 128 && images[0] && images[1]; ++c) {
        const char code = char(c);
        bool alike = XTextWidth(font, &code, 1) == XTextWidth(face, &code, 1);
        for (int y = 0; alike && y < height; ++y)
            for (int x = c * cell; alike && x < (c + 1) * cell; ++x)
                alike = XGetPixel(images[0], x, y) == XGetPixel(images[1], x, y);
        differs[c] = !alike;
        if (!alike && c >= 0x20 && c < 0x7F) printable_alike = false;
    }
    for (XImage* im : images)
        if (im) XDestroyImage(im);
    return printable_alike;
}

// A string as the 16-bit text requests take it: each character with the
// font that draws it, in runs of one font. The font as loaded takes ASCII
// (as two bytes, the first 0, which name its own 8-bit glyphs); the wide
// face takes every other character it has, and U+FFFD for the rest and
// for bytes that begin no character; a font without either takes "?". A
// font not readied has no wide face: its other characters are runs without
// a font, measured at its widest advance. The buffers are kept from call to
// call (the toolkit draws from one thread), so that a string costs no
// allocation, and the last string's pieces serve it again: widgets
// measure a text and then draw it.
struct Run {
    XFontStruct* font; // null: a character of a font not readied
    size_t first, count;
};

struct Pieces {
    std::vector<XChar2b> chars;
    std::vector<Run> runs;
    XFontStruct* font = nullptr; // of the string below, when it was readied
    std::string bytes;

    void add(XFontStruct* font, XChar2b c) {
        if (runs.empty() || runs.back().font != font) runs.push_back({font, chars.size(), 0});
        chars.push_back(c);
        ++runs.back().count;
    }
};

Pieces& last_pieces() {
    static Pieces p;
    return p;
}

void forget_pieces() {
    last_pieces().font = nullptr;
    last_pieces().bytes.clear();
}

const Pieces& pieces_of(XFontStruct* font, const char* s, int n) {
    Pieces& p = last_pieces();
    const size_t size = size_t(n);
    if (p.font == font && p.bytes.size() == size && std::memcmp(p.bytes.data(), s, size) == 0)
        return p;
    p.chars.clear();
    p.runs.clear();
    const Wide* wide = wide_of(font);
    // Kept only once the face was looked for: a font readied later gets
    // its characters measured anew.
    p.font = wide ? font : nullptr;
    p.bytes.assign(s, size);
    for (size_t i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            p.add(wide && wide->narrow && wide->narrow_codes[b] ? wide->narrow : font,
                  XChar2b{0, b});
            ++i;
            continue;
        }
        uint32_t c = 0xFFFD;
        const size_t length = pv_utf8_sequence(s, size, i, &c);
        i += length ? length : 1;
        const unsigned row = c >> 8, col = c & 0xFF;
        if (!wide)
            p.add(nullptr, XChar2b{0, 0});
        else if (wide->font && c <= 0xFFFF && glyph_exists(wide->font, row, col))
            p.add(wide->font,
                  XChar2b{static_cast<unsigned char>(row), static_cast<unsigned char>(col)});
        else if (wide->has_replacement)
            p.add(wide->font, wide->replacement);
        else
            p.add(font, XChar2b{0, '?'});
    }
    return p;
}

// Whether the font draws all of a text itself as 8-bit codes: ASCII, and
// none of the codes its face leaves to the font it replaced.
bool plain(XFontStruct* font, const char* s, int n) {
    const Wide* w = record_of(font);
    const bool* narrow = w && w->narrow ? w->narrow_codes : nullptr;
    for (int i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80 || (narrow && narrow[b])) return false;
    }
    return true;
}

int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

// A font whose ISO 10646 face draws ASCII exactly as it does is replaced
// by that face: every text is then one request in one font, where a font
// and its face would switch the GC's font twice for each text beyond ASCII
// (which costs X servers as much as the drawing).
XFontStruct* pv_text_load_font(Display* display, const char* name) {
    XFontStruct* font = XLoadQueryFont(display, name);
    if (!font) return nullptr;
    Wide* w = attach(display, font);
    if (!w) return font;
    find_face(*w, font);
    bool differs[128] = {};
    if (!w->owned || !same_ascii(display, font, w->font, differs)) return font;
    XFontStruct* face = w->font;
    Wide* own = attach(display, face);
    if (!own) return font;
    // The face holds the font from now on, and the font no longer the face.
    w->owned = false;
    w->font = nullptr;
    find_face(*own, face);
    own->narrow = font;
    std::copy(std::begin(differs), std::end(differs), own->narrow_codes);
    return face;
}

void pv_text_use_font(Display* display, XFontStruct* font) {
    if (display && font) attach(display, font);
}

int pv_text_width(XFontStruct* font, const char* s, int n) {
    if (!font || !s || n <= 0) return 0;
    if (plain(font, s, n)) return XTextWidth(font, s, n);
    const Pieces& p = pieces_of(font, s, n);
    int64_t width = 0;
    for (const Run& r : p.runs)
        width += r.font ? XTextWidth16(r.font, p.chars.data() + r.first, int(r.count))
                        : int64_t(r.count) * font->max_bounds.width;
    return clamp_int(width);
}

// XTextWidth and XTextWidth16 add up the widths of the characters, so the
// prefixes are the sums of the characters' own widths: each ASCII code in
// the font as loaded, each other character with the font its piece names.
// Only a sum past the range of int, where the measurement itself would
// wrap, is left to pv_text_width.
bool pv_text_prefix_widths(XFontStruct* font, const char* s, int n, std::vector<int>& widths) {
    widths.assign(size_t(n > 0 ? n : 0) + 1, 0);
    if (!font || !s || n <= 0) return true;
    int64_t sum = 0;
    // Adds a character's width; false once the sum has left int.
    const auto add = [&sum, &widths](int64_t width) {
        sum += width;
        if (sum <= INT_MAX && sum >= INT_MIN) return true;
        widths.clear();
        return false;
    };
    if (plain(font, s, n)) {
        int ascii[128];
        std::fill(std::begin(ascii), std::end(ascii), -1);
        for (int i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (ascii[b] < 0) {
                const char code = char(b);
                ascii[b] = XTextWidth(font, &code, 1);
            }
            if (!add(ascii[b])) return false;
            widths[size_t(i) + 1] = int(sum);
        }
        return true;
    }
    const Pieces& p = pieces_of(font, s, n);
    size_t i = 0, k = 0; // byte, character
    for (const Run& r : p.runs) {
        for (const size_t end = k + r.count; k < end; ++k) {
            // The character's bytes, as pieces_of steps over them.
            const size_t length = static_cast<unsigned char>(s[i]) < 0x80
                                      ? 1
                                      : std::max<size_t>(pv_utf8_sequence(s, size_t(n), i), 1);
            if (!add(r.font ? XTextWidth16(r.font, &p.chars[k], 1) : font->max_bounds.width))
                return false;
            for (size_t j = 1; j < length; ++j) widths[i + j] = widths[i];
            i += length;
            widths[i] = int(sum);
        }
    }
    return true;
}

// One PolyText16 request for the whole string: its items shift between the
// font and its wide face, and the last shifts back, so that the GC ends with
// the font it had, as the caller's next XSetFont expects.
void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct* font, int x, int y,
                  const char* s, int n) {
    if (!s || n <= 0) return;
    if (!font || plain(font, s, n)) {
        XDrawString(display, d, gc, x, y, s, n);
        return;
    }
    pv_text_use_font(display, font);
    const Pieces& p = pieces_of(font, s, n);
    if (p.runs.size() == 1 && p.runs[0].font == font) { // a face of its own
        XDrawString16(display, d, gc, x, y, p.chars.data(), int(p.chars.size()));
        return;
    }
    static std::vector<XTextItem16> items;
    items.clear();
    Font current = font->fid;
    for (const Run& r : p.runs) {
        if (!r.font) continue; // not readied: cannot happen once pv_text_use_font ran
        XChar2b* chars = const_cast<XChar2b*>(p.chars.data()) + r.first;
        items.push_back({chars, int(r.count), 0, r.font->fid != current ? r.font->fid : None});
        current = r.font->fid;
    }
    if (current != font->fid) {
        static XChar2b none = {0, 0};
        items.push_back({&none, 0, 0, font->fid});
    }
    if (!items.empty()) XDrawText16(display, d, gc, x, y, items.data(), int(items.size()));
}

#endif

// ---- The widths of a widget's text ----

int64_t pv_layout_width(XFontStruct* font, const char* s, size_t n) {
    if (!s || n == 0) return 0;
    if (!font) return int64_t(pv_utf8_count(s, n)) * 8;
    return pv_text_width(font, s, int(std::min<size_t>(n, INT_MAX)));
}

PvTextWidths::PvTextWidths(XFontStruct* font, const std::string& text) : font_(font), text_(text) {
    const int n = int(std::min<size_t>(text.size(), INT_MAX));
    if (font) {
        adds_up_ = pv_text_prefix_widths(font, text.data(), n, prefix_);
    } else {
        adds_up_ = true;
        prefix_.assign(size_t(n) + 1, 0);
        int count = 0;
        for (size_t i = 0; i < size_t(n);) {
            const size_t next = pv_utf8_next(text, i);
            for (size_t j = i + 1; j < next; ++j) prefix_[j] = count;
            prefix_[next] = ++count;
            i = next;
        }
    }
    adds_up_and_grows_ = adds_up_ && std::is_sorted(prefix_.begin(), prefix_.end());
}

int64_t PvTextWidths::measure(XFontStruct* font, const std::string& text, size_t i) {
    return pv_layout_width(font, text.data(), pv_utf8_floor(text, std::min(i, text.size())));
}

int64_t PvTextWidths::at(size_t i) const {
    if (adds_up_) {
        const size_t n =
            std::min(pv_utf8_floor(text_, std::min(i, text_.size())), prefix_.size() - 1);
        return font_ ? prefix_[n] : int64_t(prefix_[n]) * 8;
    }
    return measure(font_, text_, i);
}

int64_t PvTextWidths::of(size_t i, size_t next) const {
    if (adds_up_) return at(next) - at(i);
    return pv_text_width(font_, text_.data() + i, int(next - i));
}

// Bisection over the bytes: a position inside a character measures as its
// start, so the last position found is where a character starts (or the
// end of the text).
size_t PvTextWidths::last_within(int64_t w) const {
    if (!adds_up_and_grows_ || w < 0) return 0;
    size_t lo = 0, hi = prefix_.size() - 1; // at(lo) <= w
    if (at(hi) <= w) return hi;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (at(mid) <= w ? lo : hi) = mid;
    }
    return pv_utf8_floor(text_, lo);
}

#include "toolkit/xtext.h"

#ifdef _WIN32

// The emulation converts UTF-8 itself, and draws what a face lacks from
// the system's fallback fonts.
void pv_text_use_font(Display*, XFontStruct*) {}

int pv_text_width(XFontStruct* font, const char* s, int n) {
    return font && s && n > 0 ? XTextWidth(font, s, n) : 0;
}

void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct*, int x, int y, const char* s,
                  int n) {
    if (s && n > 0) XDrawString(display, d, gc, x, y, s, n);
}

#else

#include "toolkit/utf8.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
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
};

int free_wide(XExtData* ext) {
    Wide* w = reinterpret_cast<Wide*>(ext->private_data);
    if (w && w->owned && w->font) XFreeFont(w->display, w->font);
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

// The font's face in ISO 10646, looked for the first time a font readied
// on a display meets a character beyond ASCII; null for a font not readied.
const Wide* wide_of(XFontStruct* font) {
    Wide* w = record_of(font);
    if (!w || w->tried) return w;
    w->tried = true;
    std::string name;
    unsigned long atom = 0;
    if (XGetFontProperty(font, XA_FONT, &atom)) {
        if (char* n = XGetAtomName(w->display, Atom(atom))) {
            name = n;
            XFree(n);
        }
    }
    bool itself = false;
    const std::vector<std::string> names = wide_names(name, itself);
    if (itself) w->font = font;
    for (size_t i = 0; !w->font && i < names.size(); ++i) {
        w->font = XLoadQueryFont(w->display, names[i].c_str());
        w->owned = w->font != nullptr;
    }
    if (w->font && glyph_exists(w->font, 0xFF, 0xFD)) {
        w->has_replacement = true;
        w->replacement = XChar2b{0xFF, 0xFD};
    }
    return w;
}

// Walks n bytes of UTF-8 as pieces that one request draws: runs of ASCII
// in the font itself, runs of other characters in its wide face.
// A font not readied gives a piece of neither for each such character.
template <class Take> void each_piece(XFontStruct* font, const char* s, int n, Take&& take) {
    const size_t size = size_t(n);
    std::vector<XChar2b> chars;
    const Wide* wide = nullptr;
    bool looked = false;
    auto flush = [&] {
        if (!chars.empty()) take(wide->font, nullptr, 0, chars.data(), int(chars.size()));
        chars.clear();
    };
    for (size_t i = 0; i < size;) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            size_t j = i;
            while (j < size && static_cast<unsigned char>(s[j]) < 0x80) ++j;
            flush();
            take(font, s + i, int(j - i), nullptr, 0);
            i = j;
            continue;
        }
        if (!looked) {
            wide = wide_of(font);
            looked = true;
        }
        uint32_t c = 0xFFFD;
        const size_t length = pv_utf8_sequence(s, size, i, &c);
        i += length ? length : 1;
        const unsigned row = c >> 8, col = c & 0xFF;
        if (!wide) {
            take(font, nullptr, 0, nullptr, 0); // a character at the font's widest
        } else if (wide->font && c <= 0xFFFF && glyph_exists(wide->font, row, col)) {
            chars.push_back(
                XChar2b{static_cast<unsigned char>(row), static_cast<unsigned char>(col)});
        } else if (wide->has_replacement) {
            chars.push_back(wide->replacement);
        } else {
            flush();
            take(font, "?", 1, nullptr, 0);
        }
    }
    flush();
}

bool ascii(const char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

void pv_text_use_font(Display* display, XFontStruct* font) {
    if (display && font) attach(display, font);
}

int pv_text_width(XFontStruct* font, const char* s, int n) {
    if (!font || !s || n <= 0) return 0;
    if (ascii(s, n)) return XTextWidth(font, s, n);
    int64_t width = 0;
    each_piece(font, s, n,
               [&](XFontStruct* f, const char* bytes, int count, const XChar2b* chars, int wide) {
                   if (bytes)
                       width += XTextWidth(f, bytes, count);
                   else if (chars)
                       width += XTextWidth16(f, chars, wide);
                   else
                       width += f->max_bounds.width;
               });
    return clamp_int(width);
}

void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct* font, int x, int y,
                  const char* s, int n) {
    if (!s || n <= 0) return;
    if (!font || ascii(s, n)) {
        XDrawString(display, d, gc, x, y, s, n);
        return;
    }
    pv_text_use_font(display, font);
    int64_t at = x;
    Font current = font->fid;
    each_piece(font, s, n,
               [&](XFontStruct* f, const char* bytes, int count, const XChar2b* chars, int wide) {
                   if (f->fid != current) XSetFont(display, gc, current = f->fid);
                   const int px = clamp_int(at);
                   if (bytes) {
                       XDrawString(display, d, gc, px, y, bytes, count);
                       at += XTextWidth(f, bytes, count);
                   } else if (chars) {
                       XDrawString16(display, d, gc, px, y, chars, wide);
                       at += XTextWidth16(f, chars, wide);
                   } else {
                       at += f->max_bounds.width;
                   }
               });
    if (current != font->fid) XSetFont(display, gc, font->fid);
}

#endif

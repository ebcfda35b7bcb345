// Fonts and text. An X font name is reduced to four properties (pixel size,
// monospace, bold, italic) that choose one of two Windows faces: Consolas for
// the fixed and courier families, Tahoma for everything else. Every load is
// a new GDI font with a new identifier; sharing is the caller's business.
// Metrics come from GetTextMetricsW, and text goes through UTF-16 to
// GetTextExtentPoint32W and TextOutW.
#include "x11_win32.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace x11w {

std::map<Font, FontImpl> g_fonts;

void free_all_fonts() {
    for (auto& entry : g_fonts) {
        if (entry.second.hfont) DeleteObject(entry.second.hfont);
        delete entry.second.info;
    }
    g_fonts.clear();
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

// Width of UTF-16 text in `font`, measured on a scratch DC.
int text_extent(HFONT font, const std::wstring& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

// The first `count` bytes of UTF-8 text as UTF-16; conversion stops at an
// embedded NUL byte.
std::wstring widen_prefix(const char* s, int count) {
    if (!s || count <= 0) return std::wstring();
    return widen(std::string(s, static_cast<size_t>(count)).c_str());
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
    HFONT font = CreateFontW(-r.size, 0, 0, 0, r.bold ? FW_BOLD : FW_NORMAL, r.italic, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             CLEARTYPE_QUALITY, pitch, face);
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
    g_fonts[info->fid] = FontImpl{font, info};
    return info;
}

int XFreeFont(Display*, XFontStruct* font_struct) {
    Guard guard(g_mu);
    if (!font_struct) return 0;
    auto it = g_fonts.find(font_struct->fid);
    if (it != g_fonts.end()) {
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
    return text_extent(it->second.hfont, widen_prefix(string, count));
}

int XDrawString(Display*, Drawable d, GC gc, int x, int y, const char* string, int length) {
    if (!string) return 0;
    return with_gc(
        d, gc, false,
        [&](DrawableImpl&, const _XGC&, HDC hdc) {
            // Left end of the baseline at (x, y); the alignment stays set.
            SetTextAlign(hdc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
            const std::wstring text = widen_prefix(string, length);
            if (!text.empty()) TextOutW(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
        },
        true);
}

// The text cell background is not painted: callers fill it themselves.
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length) {
    return XDrawString(display, d, gc, x, y, string, length);
}

} // extern "C"

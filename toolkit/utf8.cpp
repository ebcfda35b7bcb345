#include "toolkit/utf8.h"

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

size_t pv_utf8_sequence(const char* s, size_t n, size_t i, uint32_t* code) {
    if (i >= n) return 0;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t length;
    uint32_t c, least;
    if (b < 0x80) {
        if (code) *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0; // a continuation byte, C0, C1 (overlong leads) or F5..FF
    }
    if (n - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if (!continuation(t)) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (code) *code = c;
    return length;
}

size_t pv_utf8_next(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    const size_t length = pv_utf8_sequence(s.data(), s.size(), i);
    return i + (length ? length : 1);
}

// A sequence is at most four bytes, so the lead byte of the one that ends
// at (or covers) i lies at most three bytes before the last byte looked at.
size_t pv_utf8_prev(const std::string& s, size_t i) {
    if (i == 0) return 0;
    if (i > s.size()) return s.size();
    size_t j = i - 1;
    while (j > 0 && j + 3 >= i && continuation(static_cast<unsigned char>(s[j]))) --j;
    if (j + pv_utf8_sequence(s.data(), s.size(), j) == i) return j;
    return i - 1; // a byte of its own
}

size_t pv_utf8_floor(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    size_t j = i;
    while (j > 0 && j + 3 > i && continuation(static_cast<unsigned char>(s[j]))) --j;
    if (j < i && j + pv_utf8_sequence(s.data(), s.size(), j) > i) return j;
    return i;
}

size_t pv_utf8_count(const char* s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++count) {
        const size_t length = pv_utf8_sequence(s, n, i);
        i += length ? length : 1;
    }
    return count;
}

bool pv_utf8_typable(const char* text) {
    if (!text || !*text) return false;
    size_t n = 0;
    while (text[n]) ++n;
    for (size_t i = 0; i < n;) {
        uint32_t c;
        const size_t length = pv_utf8_sequence(text, n, i, &c);
        if (!length || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        i += length;
    }
    return true;
}

void pv_utf8_append(std::string& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string pv_latin1_to_utf8(const char* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) pv_utf8_append(out, static_cast<unsigned char>(s[i]));
    return out;
}

#include "diagnostics.h"

#include <cstddef>

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (no overlong form,
// no surrogate, nothing past U+10FFFF) and its code point; 0 when the byte
// there starts none.
size_t utf8_sequence(const std::string& s, size_t i, unsigned& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    size_t n;
    unsigned min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned c = byte(i + k);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void append_escaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 0xF];
}

} // namespace

std::string pv_escape_controls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                append_escaped(out, c);
            else
                out += char(c);
            ++i;
            continue;
        }
        unsigned cp = 0;
        const size_t n = utf8_sequence(text, i, cp);
        if (n == 0) {
            // A byte outside any sequence: in the C1 range a terminal that
            // reads 8-bit controls would act on it.
            if (c <= 0x9F)
                append_escaped(out, c);
            else
                out += char(c);
            ++i;
        } else if (cp <= 0x9F) {
            for (size_t k = 0; k < n; ++k)
                append_escaped(out, static_cast<unsigned char>(text[i + k]));
            i += n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

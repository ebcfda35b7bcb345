#include "diagnostics.h"

#include "toolkit/utf8.h"

#include <cstddef>
#include <cstdint>

namespace {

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
        uint32_t cp = 0;
        const size_t n = pv_utf8_sequence(text.data(), text.size(), i, &cp);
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

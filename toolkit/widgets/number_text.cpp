// The runtime's own strtod and snprintf do the correctly rounded arithmetic
// here, but only ever see short, well-formed text: the scanner below finds
// the extent of the number itself and hands over at most a few hundred
// significant digits with a small exponent, and the special values never
// reach the runtime at all.
#include "toolkit/widgets/number_text.h"

#include "toolkit/utf8.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A decimal number rounds to the same double as its first 800 significant
// digits followed by one more nonzero digit when any of the dropped digits
// is nonzero: the midpoint between two neighbouring doubles has at most 767
// significant digits, so the shortened text lies on the same side of every
// midpoint. Hexadecimal digits carry 4 bits each; 20 of them hold more than
// the 54 bits that decide the rounding.
constexpr int kDecimalDigits = 800;
constexpr int kHexDigits = 20;
// Exponents saturate here while they are read. A final exponent is clamped
// to a range whose ends already overflow to infinity or underflow to zero
// for any kept mantissa.
constexpr int64_t kExponentCap = 1000000000;
constexpr int64_t kFinalExponentCap = 100000;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The length of the radix point at p: a full stop, or the decimal
// separator; 0 for neither.
size_t point_at(const char* p, const char* end, std::string_view decimal) {
    if (p >= end) return 0;
    if (*p == '.') return 1;
    if (decimal.empty() || decimal == "." || size_t(end - p) < decimal.size()) return 0;
    return std::memcmp(p, decimal.data(), decimal.size()) == 0 ? decimal.size() : 0;
}

// True when [p, end) starts with word (lower case), in any letter case.
bool starts_with_word(const char* p, const char* end, const char* word) {
    for (; *word; ++word, ++p)
        if (p == end || lower(*p) != *word) return false;
    return true;
}

// An optional exponent: marker, sign, at least one digit. Without a digit
// nothing is consumed.
const char* scan_exponent(const char* p, const char* end, char marker, int64_t& exponent) {
    exponent = 0;
    if (p == end || lower(*p) != marker) return p;
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || !is_digit(*q)) return p;
    for (; q < end && is_digit(*q); ++q)
        if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
    if (negative) exponent = -exponent;
    return q;
}

int64_t clamp_exponent(int64_t e) {
    return e > kFinalExponentCap ? kFinalExponentCap
                                 : (e < -kFinalExponentCap ? -kFinalExponentCap : e);
}

// The kept digits of a mantissa, then the runtime's conversion of them.
struct Mantissa {
    char text[kDecimalDigits + 40];
    int length = 0; // digits in text
    int kept = 0;   // significant digits kept
    bool sticky = false;
    int64_t exponent = 0; // scale of the kept digits, in digits
    uint64_t value = 0;   // the kept digits as an integer, while they fit
};

// Adds one mantissa digit (value 0..15, character c) of the integer part or
// of the fraction.
void add_digit(Mantissa& m, int limit, int base, int value, char c, bool fraction) {
    if (m.kept == 0 && value == 0) {
        if (fraction) --m.exponent; // a leading zero of the fraction
        return;
    }
    if (m.kept < limit) {
        m.text[m.length++] = c;
        if (m.kept < 15) m.value = m.value * uint64_t(base) + uint64_t(value);
        ++m.kept;
        if (fraction) --m.exponent;
    } else {
        if (value != 0) m.sticky = true;
        if (!fraction) ++m.exponent;
    }
}

// Most numbers people type have few digits and a small exponent. Then the
// digits and the power of ten are both exact doubles, and one multiplication
// or division, which IEEE arithmetic rounds correctly, gives the result
// (x86-64 computes doubles in SSE registers, with no wider intermediate).
bool convert_exactly(const Mantissa& m, int64_t exponent, double& value) {
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int64_t e = m.exponent + exponent;
    if (m.kept > 15 || e < -22 || e > 22) return false;
    value = e < 0 ? double(m.value) / powers[-e] : double(m.value) * powers[e];
    return true;
}

void append_integer(char*& p, int64_t n) {
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    char digits[24];
    int k = 0;
    do digits[k++] = char('0' + n % 10);
    while ((n /= 10) != 0);
    while (k) *p++ = digits[--k];
}

double convert(Mantissa& m, bool hex, int64_t exponent) {
    if (m.kept == 0) return 0.0;
    double exact;
    if (!hex && convert_exactly(m, exponent, exact)) return exact;
    int64_t e = m.exponent;
    if (m.sticky) {
        m.text[m.length++] = '1';
        --e;
    }
    // Hexadecimal exponents count bits; each kept digit stands for four.
    e = clamp_exponent(e * (hex ? 4 : 1) + exponent);
    char buffer[sizeof m.text + 32];
    char* p = buffer;
    if (hex) {
        *p++ = '0';
        *p++ = 'x';
    }
    std::memcpy(p, m.text, size_t(m.length));
    p += m.length;
    *p++ = hex ? 'p' : 'e';
    append_integer(p, e);
    *p = '\0';
    return std::strtod(buffer, nullptr);
}

const char* scan_hex(const char* p, const char* end, std::string_view decimal, double& value) {
    Mantissa m;
    bool digits = false;
    for (; p < end && hex_value(*p) >= 0; ++p, digits = true)
        add_digit(m, kHexDigits, 16, hex_value(*p), *p, false);
    if (const size_t point = point_at(p, end, decimal)) {
        const char* q = p + point;
        for (; q < end && hex_value(*q) >= 0; ++q, digits = true)
            add_digit(m, kHexDigits, 16, hex_value(*q), *q, true);
        if (digits) p = q;
    }
    if (!digits) return nullptr;
    int64_t exponent;
    p = scan_exponent(p, end, 'p', exponent);
    value = convert(m, true, exponent);
    return p;
}

const char* scan_decimal(const char* p, const char* end, std::string_view decimal, double& value) {
    Mantissa m;
    for (; p < end && is_digit(*p); ++p) add_digit(m, kDecimalDigits, 10, *p - '0', *p, false);
    if (const size_t point = point_at(p, end, decimal))
        for (p += point; p < end && is_digit(*p); ++p)
            add_digit(m, kDecimalDigits, 10, *p - '0', *p, true);
    int64_t exponent;
    p = scan_exponent(p, end, 'e', exponent);
    value = convert(m, false, exponent);
    return p;
}

// "inf", "infinity", "nan" or "nan(" letters, digits and underscores ")".
const char* scan_special(const char* p, const char* end, double& value) {
    if (starts_with_word(p, end, "inf")) {
        value = std::numeric_limits<double>::infinity();
        return p + (starts_with_word(p, end, "infinity") ? 8 : 3);
    }
    if (!starts_with_word(p, end, "nan")) return nullptr;
    value = std::numeric_limits<double>::quiet_NaN();
    p += 3;
    if (p < end && *p == '(') {
        const char* q = p + 1;
        while (q < end && (is_alpha(*q) || is_digit(*q) || *q == '_')) ++q;
        if (q < end && *q == ')') p = q + 1;
    }
    return p;
}

} // namespace

double pv_strtod(const char* begin, const char* end, const char** stop, std::string_view decimal) {
    const char* p = begin;
    while (p < end && is_space(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    double value = 0;
    const char* after = nullptr;
    const size_t point = point_at(p, end, decimal);
    if (p < end && (is_digit(*p) || point)) {
        // "0x" without a hexadecimal digit after it is the number 0 followed
        // by the letter x.
        if (end - p > 2 && p[0] == '0' && lower(p[1]) == 'x')
            after = scan_hex(p + 2, end, decimal, value);
        if (!after && (is_digit(*p) || (size_t(end - p) > point && is_digit(p[point]))))
            after = scan_decimal(p, end, decimal, value);
    } else {
        after = scan_special(p, end, value);
    }
    if (!after) {
        *stop = begin;
        return 0.0;
    }
    *stop = after;
    return negative ? -value : value;
}

// A NUL is looked for first: pv_utf8_typable reads the text only up to
// one, and the characters a formula uses are matched with find, which
// never matches a terminator.
bool pv_decimal_separator_usable(std::string_view separator) {
    if (separator.empty() || separator.size() > 7) return false;
    if (std::memchr(separator.data(), '\0', separator.size())) return false;
    if (!pv_utf8_typable(std::string(separator).c_str())) return false;
    constexpr std::string_view taken = " +-*/()=:_#$%\"'";
    for (const char c : separator)
        if (is_digit(c) || is_alpha(c) || taken.find(c) != std::string_view::npos) return false;
    return true;
}

std::string pv_usable_separator(std::string_view separator) {
    return pv_decimal_separator_usable(separator) ? std::string(separator) : std::string(".");
}

std::string pv_localize_number(std::string shown, std::string_view separator) {
    if (separator.empty() || separator == ".") return shown;
    const size_t point = shown.find('.');
    if (point != std::string::npos) shown.replace(point, 1, separator);
    return shown;
}

std::string pv_format_fixed6(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits.
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.6f", v);
    return std::string(buffer, n > 0 && n < int(sizeof buffer) ? size_t(n) : 0);
}

#include "toolkit/widgets/number_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A finite number as decimal digits: value 0.d1d2d3... x 10^exp, the
// digits those of "%.14e", which every runtime rounds correctly.
struct Decimal {
    bool negative = false;
    std::string digits; // 15 of them, no leading zero unless the number is 0
    int exp = 0;

    explicit Decimal(double v) {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%.14e", v); // d.dddddddddddddde+XX
        const std::string t(buffer, n > 0 && n < int(sizeof buffer) ? size_t(n) : 0);
        const size_t e = t.find('e');
        if (e == std::string::npos) return;
        negative = t[0] == '-';
        for (size_t i = negative ? 1 : 0; i < e; ++i)
            if (t[i] != '.') digits += t[i];
        exp = std::atoi(t.c_str() + e + 1) + 1;
    }

    bool zero() const { return digits.find_first_not_of('0') == std::string::npos; }

    // Digit i, counted from the first; 0 beyond either end.
    char digit(int i) const { return i >= 0 && i < int(digits.size()) ? digits[size_t(i)] : '0'; }

    // The first `keep` digits, rounded half away from zero on the digit
    // after them; a carry out of the first makes it 1 and raises the
    // exponent. Nothing kept (keep <= 0) leaves 0, or 1 in the place above.
    Decimal rounded(int keep) const {
        Decimal r = *this;
        if (keep >= int(digits.size())) return r;
        const bool up = keep >= 0 && digits[size_t(keep)] >= '5';
        r.digits = keep > 0 ? digits.substr(0, size_t(keep)) : std::string();
        if (up) {
            int i = int(r.digits.size()) - 1;
            for (; i >= 0 && r.digits[size_t(i)] == '9'; --i) r.digits[size_t(i)] = '0';
            if (i >= 0) {
                ++r.digits[size_t(i)];
            } else {
                r.digits.insert(r.digits.begin(), '1');
                ++r.exp;
            }
        }
        if (r.digits.empty()) r.digits = "0";
        return r;
    }
};

// The digits from..to-1 of a rounded number with trailing zeros removed.
std::string fraction(const Decimal& r, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += r.digit(i);
    while (!out.empty() && out.back() == '0') out.pop_back();
    return out;
}

} // namespace

std::string pv_fixed_form(double v, int decimals) {
    if (!std::isfinite(v) || v == 0) return std::string();
    const Decimal d(v);
    const Decimal r = d.rounded(d.exp + decimals);
    if (r.digits.empty() || r.zero()) return std::string();
    std::string out = d.negative ? "-" : "";
    if (r.exp <= 0) out += '0';
    for (int i = 0; i < r.exp; ++i) out += r.digit(i);
    const std::string places = fraction(r, r.exp, r.exp + decimals);
    return places.empty() ? out : out + "." + places;
}

std::string pv_exponent_form(double v, int decimals) {
    if (!std::isfinite(v)) return std::string();
    if (v == 0) return "0";
    const Decimal d(v);
    if (d.digits.empty()) return std::string();
    const Decimal r = d.rounded(decimals + 1);
    std::string out = d.negative ? "-" : "";
    out += r.digit(0);
    const std::string places = fraction(r, 1, decimals + 1);
    if (!places.empty()) out += "." + places;
    const int e = r.exp - 1;
    std::string power = std::to_string(e < 0 ? -e : e);
    if (power.size() < 2) power.insert(power.begin(), '0');
    return out + (e < 0 ? "E-" : "E+") + power;
}

// The shorter forms of a number that a narrow cell and the chart's axis
// show, and how a narrow cell picks among them.
#include <gtest/gtest.h>

#include "toolkit/widgets/number_forms.h"
#include "toolkit/widgets/spreadsheet.h"

#include <cfloat>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberFormsTest, FixedAndExponent) {
    const auto fixed = pv_fixed_form, exponent = pv_exponent_form;
    const struct {
        std::string (*form)(double, int);
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {fixed, 8200.0 / 3, 3, "2733.333"},
        {fixed, 8200.0 / 3, 0, "2733"},
        {fixed, 9999.9996, 4, "9999.9996"},
        {fixed, 9999.9996, 3, "10000"}, // rounds up to one more digit
        {fixed, -0.000123456, 5, "-0.00012"},
        {fixed, -0.000123456, 6, "-0.000123"},
        {fixed, -0.000123456, 3, ""},  // no significant digit left
        {fixed, 2.6666666, 2, "2.67"}, // rounded, never cut
        {fixed, 0.15, 1, "0.2"},       // on the digits as typed: the double is 0.1499999...
        {fixed, -0.15, 1, "-0.2"},
        {fixed, 2.5, 0, "3"},
        {fixed, -2.5, 0, "-3"},
        {fixed, 0.5, 0, "1"},
        {fixed, 0.4, 0, ""},
        {fixed, 5e-7, 6, "0.000001"},
        {fixed, 1e-7, 6, ""},
        {fixed, 123456789012345.0, 2, "123456789012345"},
        {fixed, 99.95, 1, "100"},
        {fixed, 1.5, 6, "1.5"},
        {fixed, 0, 3, ""},
        {fixed, kInf, 3, ""},
        {fixed, kNaN, 3, ""},
        {exponent, 1.2e15, 1, "1.2E+15"},
        {exponent, 1.2e15, 5, "1.2E+15"}, // trailing zeros go
        {exponent, -3.4e-7, 1, "-3.4E-07"},
        {exponent, 1e20, 3, "1E+20"},
        {exponent, 1e308, 0, "1E+308"},
        {exponent, 9.99e20, 1, "1E+21"}, // the carry raises the exponent
        {exponent, 1.23456789e20, 5, "1.23457E+20"},
        {exponent, -DBL_MAX, 3, "-1.798E+308"},
        {exponent, 5e-324, 0, "5E-324"},
        {exponent, 0.000123456, 0, "1E-04"},
        {exponent, 7, 2, "7E+00"},
        {exponent, 0, 3, "0"},
        {exponent, kInf, 2, ""},
        {exponent, -kInf, 2, ""},
        {exponent, kNaN, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.form(c.v, c.decimals), c.text)
            << (c.form == fixed ? "fixed " : "exponent ") << c.v << " " << c.decimals;
}

// A narrow cell takes the widest form that fits: fewer decimals first, the
// exponent form past the integer digits, nothing when even "1E+20" is too
// wide. Here a form fits when it has at most `room` characters.
TEST(NumberFormsTest, FittedNumber) {
    const struct {
        double v;
        size_t room;
        const char* text;
    } cases[] = {
        {8200.0 / 3, 8, "2733.333"},
        {8200.0 / 3, 4, "2733"},
        {8200.0 / 3, 3, ""}, // "3E+03" is five
        {9999.9996, 8, "10000"},
        {9999.9996, 5, "10000"},
        {9999.9996, 4, ""}, // "1E+04" is five
        {-0.000123456, 8, "-0.00012"},
        {-0.000123456, 7, "-0.0001"},
        {-0.000123456, 6, "-1E-04"}, // -0 would hide the number
        {1e20, 12, "1E+20"},
        {1.5e20, 12, "1.5E+20"},
        {12345678901234567.0, 12, "1.234568E+16"},
        {123456789012.0, 11, "1.23457E+11"},
        {-1e308, 7, "-1E+308"},
        {-1e308, 6, ""},
        {0, 1, ""},
        {kInf, 20, ""},
        {kNaN, 20, ""},
    };
    for (const auto& c : cases) {
        const std::string text = XSpreadsheet::fitted_number(
            c.v, [&](const std::string& t) { return t.size() <= c.room; });
        EXPECT_EQ(text, c.text) << c.v << " in " << c.room;
    }
}

} // namespace

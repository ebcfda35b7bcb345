// Numbers as the user writes them: with a decimal separator other than the
// full stop, a cell's text and a formula's constants read with it as well
// as with the full stop, and every number shows with it; with the default
// full stop nothing changes.
#include <gtest/gtest.h>

#include "toolkit/widgets/number_text.h"
#include "toolkit/widgets/spreadsheet.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct NumberCase {
    const char* separator;
    const char* text;
    bool number; // a number cell (formulas: false)
    const char* shown;
};

const NumberCase kNumbers[] = {
    // The comma of most of Europe.
    {",", "3,5", true, "3,5"},
    {",", "-1,25", true, "-1,25"},
    {",", "1.5", true, "1,5"}, // the full stop still reads
    {",", ",5", true, "0,5"},
    {",", " 2,25", true, "2,25"}, // leading space, as strtod
    {",", "1,5e3", true, "1500"},
    {",", "0x1,8", true, "1,5"},
    {",", "12", true, "12"},
    {",", "3,5,1", false, "3,5,1"},     // one point only: text
    {",", "1.234,5", false, "1.234,5"}, // no thousands separator
    {",", "2,25 ", false, "2,25 "},
    {",", "1,", true, "1"}, // as "1." reads
    {",", ",", false, ","},
    {",", "=1,5*2", false, "3"},
    {",", "=1,5+1.5", false, "3"},
    {",", "=,5+,25", false, "0,75"},
    {",", "=10/4", false, "2,5"},
    {",", "=1,5,5", false, "#ERR"},
    {",", "=SUM(A9,A10)", false, "#ERR"}, // still no argument lists
    // The full stop, the default: as always.
    {".", "3,5", false, "3,5"},
    {".", "1.5", true, "1.5"},
    {".", "=1,5*2", false, "#ERR"},
    {".", "=10/4", false, "2.5"},
    // A separator of more than one byte: the Arabic decimal separator.
    {"\xd9\xab",
     "3\xd9\xab"
     "5",
     true,
     "3\xd9\xab"
     "5"},
    {"\xd9\xab",
     "=1\xd9\xab"
     "5*2",
     false, "3"},
    {"\xd9\xab", "=1\xd9*2", false, "#ERR"}, // half of it
};

TEST(DecimalSeparator, CellsAndFormulasReadAndShowIt) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(std::string(c.separator) + " " + c.text);
        XSpreadsheet g;
        g.decimal_separator = c.separator;
        g.set_cell_text(0, 0, c.text);
        g.recalculate();
        EXPECT_EQ(g.cells[0][0].is_number, c.number);
        EXPECT_EQ(g.display_text(0, 0), c.shown);
        EXPECT_EQ(g.cells[0][0].text, c.text) << "the cell keeps exactly the text typed";
    }
}

TEST(DecimalSeparator, FormulasSumWhatItReads) {
    XSpreadsheet g;
    g.decimal_separator = ",";
    const char* column[] = {"1200", "900", "2000", "1,5"};
    for (int r = 0; r < 4; ++r) g.set_cell_text(1, r + 1, column[r]);
    g.set_cell_text(1, 5, "=SUM(B2:B5)");
    g.set_cell_text(2, 5, "=B6*1,5");
    g.set_cell_text(3, 5, "=AVG(B2:B5)");
    g.recalculate();
    EXPECT_EQ(g.cells[1][5].value, 4101.5);
    EXPECT_EQ(g.display_text(1, 5), "4101,5");
    EXPECT_EQ(g.display_text(2, 5), "6152,25");
    EXPECT_EQ(g.display_text(3, 5), "1025,375");
}

// With the separator, reading a text is reading the same text with a full
// stop in its place: the same value, ending at the same place.
TEST(DecimalSeparator, TheSeparatorReadsAsAFullStopWould) {
    std::mt19937 rng(35);
    const char alphabet[] = "0123456789,,,e-+x .";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = 1 + int(rng() % 12);
        for (int k = 0; k < n; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        if (text.find('.') != std::string::npos) continue;
        std::string stopped = text;
        const size_t comma = stopped.find(',');
        if (comma != std::string::npos) stopped[comma] = '.';
        const char *a_stop, *b_stop;
        const double a = pv_strtod(text.data(), text.data() + text.size(), &a_stop, ",");
        const double b = pv_strtod(stopped.data(), stopped.data() + stopped.size(), &b_stop);
        ASSERT_EQ(a_stop - text.data(), b_stop - stopped.data()) << text;
        ASSERT_EQ(bits(a), bits(b)) << text;
    }
}

TEST(DecimalSeparator, OnlyWhatCannotMeanAnythingElseServes) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view separator;
        bool usable;
    } cases[] = {
        {".", true},
        {",", true},
        {"\xd9\xab", true}, // Arabic decimal separator
        {"\xc2\xb7", true},
        {"'", false},
        {"", false},
        {"1", false},
        {"e", false},
        {"-", false},
        {"+", false},
        {"/", false},
        {"(", false},
        {":", false},
        {" ", false},
        {"\t", false},
        {"\xc3", false},
        {"abcdefgh", false},
        {",,", true},
        // A NUL inside: the text up to it would serve, the whole never does.
        {",\0"sv, false},
        {"\0,"sv, false},
        {"\xc2\xb7\0"sv, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pv_decimal_separator_usable(c.separator), c.usable) << c.separator;
        EXPECT_EQ(pv_usable_separator(c.separator), c.usable ? c.separator : ".") << c.separator;
    }
}

TEST(DecimalSeparator, ShownNumbersTakeIt) {
    EXPECT_EQ(pv_localize_number("-0.5", ","), "-0,5");
    EXPECT_EQ(pv_localize_number("12", ","), "12");
    EXPECT_EQ(pv_localize_number("inf", ","), "inf");
    EXPECT_EQ(pv_localize_number("2.5", "."), "2.5");
    EXPECT_EQ(pv_localize_number("2.5", "\xd9\xab"), "2\xd9\xab"
                                                     "5");
}

} // namespace

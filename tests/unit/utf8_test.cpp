// The UTF-8 of edited text: which sequences are well formed, which key
// texts may be typed, and the boundaries that editing steps between, which
// must be the same whichever way they are walked over any bytes at all.
#include <gtest/gtest.h>

#include "toolkit/utf8.h"

#include <string>
#include <vector>

namespace {

TEST(Utf8, SequencesAreWellFormedOrNone) {
    const struct {
        const char* what;
        std::string bytes;
        size_t length;
        uint32_t code;
    } cases[] = {
        {"ASCII", "A", 1, 0x41},
        {"NUL", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xc3\xa9", 2, 0xe9},
        {"the first two-byte", "\xc2\x80", 2, 0x80},
        {"three bytes", "\xe2\x82\xac", 3, 0x20ac},
        {"the last of the first plane", "\xef\xbf\xbf", 3, 0xffff},
        {"four bytes", "\xf0\x9f\x98\x80", 4, 0x1f600},
        {"the last code point", "\xf4\x8f\xbf\xbf", 4, 0x10ffff},
        {"a continuation byte alone", "\x80", 0, 0},
        {"an overlong slash", "\xc0\xaf", 0, 0},
        {"an overlong three-byte form", "\xe0\x80\xaf", 0, 0},
        {"an overlong four-byte form", "\xf0\x80\x80\xaf", 0, 0},
        {"a surrogate", "\xed\xa0\x80", 0, 0},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"a lead byte F5", "\xf5\x80\x80\x80", 0, 0},
        {"FF", "\xff", 0, 0},
        {"cut after its lead", "\xe2", 0, 0},
        {"cut after two of three", "\xe2\x82", 0, 0},
        {"a lead followed by ASCII",
         "\xc3"
         "A",
         0, 0},
    };
    for (const auto& c : cases) {
        uint32_t code = 0xdead;
        EXPECT_EQ(pv_utf8_sequence(c.bytes.data(), c.bytes.size(), 0, &code), c.length) << c.what;
        if (c.length) {
            EXPECT_EQ(code, c.code) << c.what;
        }
    }
}

TEST(Utf8, TypableTextIsWholeCharactersWithoutControls) {
    const struct {
        const char* text;
        bool typable;
    } cases[] = {
        {"a", true},
        {"Caf\xc3\xa9", true},
        {"\xe2\x82\xac"
         "5",
         true},                             // euro sign
        {"\xd0\x96", true},                 // Cyrillic
        {"\xef\xbc\x91\xef\xbc\x92", true}, // full-width digits
        {"\xe4\xb8\xad\xe6\x96\x87", true}, // a Chinese word
        {"\xf0\x9f\x98\x80", true},         // beyond the first plane
        {" ", true},
        {"~", true},
        {"\xc2\xa0", true}, // no-break space
        {"", false},
        {"\t", false},
        {"\r", false},
        {"\x1b", false},
        {"a\x01", false},
        {"\x7f", false},     // DEL
        {"\xc2\x85", false}, // NEL, a C1 control
        {"\xc2\x9f", false},
        {"\xc3", false},         // cut
        {"ab\xe2\x82", false},   // cut at the end
        {"\xc0\xaf", false},     // overlong
        {"\xed\xb0\x80", false}, // surrogate
        {"\xff", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pv_utf8_typable(c.text), c.typable) << c.text;
    EXPECT_FALSE(pv_utf8_typable(nullptr));
}

// The boundaries as a walk from the start finds them.
std::vector<size_t> forward(const std::string& s) {
    std::vector<size_t> b{0};
    for (size_t i = 0; i < s.size();) b.push_back(i = pv_utf8_next(s, i));
    return b;
}

// Every string of up to five bytes over an alphabet of ASCII, lead bytes of
// every length, continuation bytes and bytes that begin nothing: stepping
// back retraces the steps forward, a position inside a sequence floors to
// its start, and the count is the number of steps.
TEST(Utf8, BoundariesAgreeEveryWayOverAnyBytes) {
    const unsigned char alphabet[] = {'a',  0x80, 0x9f, 0xbf, 0xc3, 0xc0,
                                      0xe2, 0xed, 0xf0, 0xf4, 0xff, 0xa9};
    const size_t k = sizeof alphabet;
    size_t strings = 0;
    for (size_t length = 0; length <= 5; ++length) {
        size_t total = 1;
        for (size_t i = 0; i < length; ++i) total *= k;
        for (size_t index = 0; index < total; ++index, ++strings) {
            std::string s;
            for (size_t i = 0, v = index; i < length; ++i, v /= k) s += char(alphabet[v % k]);
            const std::vector<size_t> b = forward(s);
            ASSERT_EQ(pv_utf8_count(s.data(), s.size()), b.size() - 1);
            for (size_t j = 1; j < b.size(); ++j) ASSERT_EQ(pv_utf8_prev(s, b[j]), b[j - 1]);
            ASSERT_EQ(pv_utf8_prev(s, 0), 0u);
            size_t j = 0;
            for (size_t i = 0; i <= s.size(); ++i) {
                while (j + 1 < b.size() && b[j + 1] <= i) ++j;
                ASSERT_EQ(pv_utf8_floor(s, i), b[j]);
            }
        }
    }
    EXPECT_GT(strings, 200000u);
}

TEST(Utf8, StepsOverWholeCharacters) {
    const std::string s = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
                          "b";
    EXPECT_EQ(forward(s), (std::vector<size_t>{0, 1, 3, 6, 10, 11}));
    EXPECT_EQ(pv_utf8_floor(s, 2), 1u);
    EXPECT_EQ(pv_utf8_floor(s, 5), 3u);
    EXPECT_EQ(pv_utf8_floor(s, 9), 6u);
    EXPECT_EQ(pv_utf8_floor(s, 99), s.size());
    EXPECT_EQ(pv_utf8_next(s, 99), s.size());
    EXPECT_EQ(pv_utf8_prev(s, 99), s.size());
}

TEST(Utf8, EncodesCodePointsAndLatin1) {
    std::string out;
    for (uint32_t c : {0x41u, 0xe9u, 0x20acu, 0x1f600u, 0xd800u, 0x110000u}) pv_utf8_append(out, c);
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(pv_latin1_to_utf8("M\xfcller \xa3", 8), "M\xc3\xbcller \xc2\xa3");
}

} // namespace

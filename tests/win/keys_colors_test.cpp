// Keysyms and colours: the pure conversions, without a window.
// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "x11_win32.h"

#include <string>

namespace {

using x11w::keysym_for;

// Each row is one call of keysym_for. Shift and caps lock cancel out on letters: 'Z' gives XK_Z
// with caps alone and XK_z with both. Caps lock leaves digits and punctuation as they are, and
// shift changes the punctuation keys but not the digits: '0' stays XK_0 where VK_OEM_1 goes from
// ';' to ':'.
TEST(KeysymFor, TranslatesEveryGroupOfTheVirtualKeyTable) {
    const struct {
        unsigned vk;
        // The extended flag separates keys that share one virtual key code: VK_RETURN gives
        // XK_Return without it and 0xff8d with it.
        bool extended, shift, caps;
        // A row with an XK_ macro checks agreement with the header, while a literal number also
        // pins the value itself.
        KeySym want;
    } cases[] = {
        {'A', false, false, false, XK_a},
        {'A', false, true, false, XK_A},
        {'Z', false, false, true, XK_Z},
        {'Z', false, true, true, XK_z},
        {'0', false, true, false, XK_0},
        {'9', false, false, true, XK_9},
        {VK_BACK, false, false, false, 0xff08},
        {VK_TAB, false, false, false, XK_Tab},
        {VK_TAB, false, true, false, 0xfe20},
        {VK_RETURN, false, false, false, XK_Return},
        {VK_RETURN, true, false, false, 0xff8d},
        {VK_SHIFT, false, true, false, XK_Shift_L},
        {VK_CONTROL, true, false, false, 0xffe3},
        {VK_MENU, false, false, false, XK_Alt_L},
        {VK_CAPITAL, false, false, true, 0xffe5},
        {VK_ESCAPE, false, false, false, 0xff1b},
        {VK_SPACE, false, true, false, 0x20},
        {VK_PRIOR, true, false, false, XK_Page_Up},
        {VK_NEXT, true, false, false, 0xff56},
        {VK_END, true, false, false, 0xff57},
        {VK_HOME, true, false, false, 0xff50},
        {VK_LEFT, true, false, false, 0xff51},
        {VK_UP, true, false, false, 0xff52},
        {VK_RIGHT, true, false, false, 0xff53},
        {VK_DOWN, true, false, false, 0xff54},
        {VK_INSERT, true, false, false, 0xff63},
        {VK_DELETE, true, false, false, 0xffff},
        {VK_NUMPAD0, false, false, false, 0xffb0},
        {VK_NUMPAD9, false, true, false, 0xffb9},
        {VK_MULTIPLY, false, false, false, 0xffaa},
        {VK_ADD, false, false, false, 0xffab},
        {VK_SUBTRACT, false, false, false, 0xffad},
        {VK_DECIMAL, false, false, false, 0xffae},
        {VK_DIVIDE, true, false, false, 0xffaf},
        {VK_F1, false, false, false, XK_F1},
        {VK_F12, false, false, false, XK_F12},
        {VK_F24, false, false, false, XK_F24},
        {VK_OEM_1, false, false, false, ';'},
        {VK_OEM_1, false, true, false, ':'},
        {VK_OEM_PLUS, false, true, false, '+'},
        {VK_OEM_COMMA, false, true, false, '<'},
        {VK_OEM_MINUS, false, true, false, '_'},
        {VK_OEM_PERIOD, false, false, true, '.'},
        {VK_OEM_2, false, true, false, '?'},
        {VK_OEM_3, false, false, false, '`'},
        {VK_OEM_3, false, true, false, '~'},
        {VK_OEM_4, false, true, false, '{'},
        {VK_OEM_5, false, false, false, '\\'},
        {VK_OEM_5, false, true, false, '|'},
        {VK_OEM_6, false, true, false, '}'},
        {VK_OEM_7, false, false, false, '\''},
        {VK_OEM_7, false, true, false, '"'},
        // No keysym: no event.
        {VK_LWIN, false, false, false, 0},
        {VK_APPS, false, false, false, 0},
        {VK_SEPARATOR, false, false, false, 0},
        {VK_NUMLOCK, false, false, false, 0},
        {0x88, false, false, false, 0},
        {0, false, false, false, 0},
        {0xffff, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // All rows fail at the same source line, so the trace adds the key code, in decimal:
        // VK_TAB shows as 9.
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(keysym_for(c.vk, c.extended, c.shift, c.caps), c.want);
    }
}

// Printable code points up to 0xff are their own keysyms; from 0x100 on the keysym is the code
// point plus 0x01000000, so 0x20ac gives 0x010020ac. The rows sit on both sides of each limit:
// 0x9f and 0xa0, 0xff and 0x100, 0x10ffff and 0x110000, and the two ends of the surrogates.
TEST(KeysymFor, ACharacterGivesTheKeysymXGivesIt) {
    const struct {
        uint32_t code_point;
        KeySym want;
    } cases[] = {
        {'a', 'a'},
        {'<', '<'},
        {0xa0, 0xa0}, // no-break space
        {0xe9, 0xe9},
        {0xff, 0xff},
        {0x100, 0x01000100},
        {0x20ac, 0x010020ac},
        {0x1f600, 0x0101f600},
        {0x10ffff, 0x0110ffff},
        // The control characters of keys that have keysyms of their own.
        {0x08, XK_BackSpace},
        {0x09, XK_Tab},
        {0x0d, XK_Return},
        {0x1b, XK_Escape},
        {0x7f, XK_Delete},
        // Other control characters and what is not a character: none.
        {0x00, 0},
        {0x01, 0},
        {0x1f, 0},
        {0x85, 0},
        {0x9f, 0},
        {0xd800, 0},
        {0xdfff, 0},
        {0x110000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_point);
        EXPECT_EQ(x11w::keysym_for_char(c.code_point), c.want);
    }
}

// Names match exactly, case included: "Return" is known and "return" gives 0. A single character
// stands for its unsigned byte value, so "\xff" must give 0xff even where char is signed and would
// extend to a huge KeySym.
TEST(KeysymNames, StringToKeysymKnowsSingleCharactersAndFifteenNames) {
    const struct {
        const char* name;
        KeySym want;
    } cases[] = {
        {"a", 0x61},
        {"A", 0x41},
        {"\xff", 0xff},
        {"space", 0x20},
        {"BackSpace", 0xff08},
        {"Tab", 0xff09},
        {"Return", 0xff0d},
        {"Escape", 0xff1b},
        {"Delete", 0xffff},
        {"Home", 0xff50},
        {"Left", 0xff51},
        {"Up", 0xff52},
        {"Right", 0xff53},
        {"Down", 0xff54},
        {"Page_Up", 0xff55},
        {"Page_Down", 0xff56},
        {"End", 0xff57},
        {"Insert", 0xff63},
        {"F5", 0},
        {"return", 0},
        {"Prior", 0},
        {"KP_Enter", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XStringToKeysym(c.name), c.want);
    }
    // Null gives the same 0 as an unknown name, so a caller cannot tell the two apart.
    EXPECT_EQ(XStringToKeysym(nullptr), 0u);
}

// Function keys have names in this direction only: 0xffc2 gives "F5", which XStringToKeysym turns
// into 0. They count up from 0xffbe for F1, so F35 is 0xffbe + 34 = 0xffe0, and 0xffe1 is past the
// end. Single characters stop at 0x7e.
TEST(KeysymNames, KeysymToStringIsNotTheInverse) {
    const struct {
        KeySym keysym;
        const char* want; // null: no name
    } cases[] = {
        {0x20, " "},         {0x41, "A"},           {0x7e, "~"},           {0x7f, nullptr},
        {0x1f, nullptr},     {0xe9, nullptr},       {0xff08, "BackSpace"}, {0xff0d, "Return"},
        {0xff55, "Page_Up"}, {0xff56, "Page_Down"}, {0xffff, "Delete"},    {0xffbe, "F1"},
        {0xffc2, "F5"},      {0xffe0, "F35"},       {0xffe1, nullptr},     {0xff8d, nullptr},
        {0xfe20, nullptr},   {0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        const char* got = XKeysymToString(c.keysym);
        // The text is compared, not the pointer, and a null result fails here without being read.
        // Rows that want no name need the pointer itself to be null.
        if (c.want)
            EXPECT_STREQ(got, c.want);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST(Colors, AllocAndQueryConvertBetweenChannelsAndPixels) {
    XColor c = {};
    c.red = 0x1234;
    c.green = 0xabcd;
    c.blue = 0xffff;
    c.flags = DoRed | DoGreen | DoBlue;
    // The display is null because the conversion is plain arithmetic and needs no connection.
    ASSERT_EQ(XAllocColor(nullptr, 1, &c), 1);
    // The pixel takes the high byte of each 16-bit channel: 0x12, 0xab and 0xff.
    EXPECT_EQ(c.pixel, 0x12abffu);
    EXPECT_EQ(c.red, 0x1234); // the channels stay as given
    EXPECT_EQ(c.flags, DoRed | DoGreen | DoBlue);

    c.pixel = 0xff80ff00; // the top byte is not a channel
    ASSERT_EQ(XQueryColor(nullptr, 1, &c), 1);
    // A query repeats the byte in both halves, which is a multiplication by 257: 0x80 becomes
    // 0x8080, and 0xff reaches the full 0xffff.
    EXPECT_EQ(c.red, 0x8080);
    EXPECT_EQ(c.green, 0xffff);
    EXPECT_EQ(c.blue, 0);

    // Every 8-bit colour scaled by 257 comes back as itself.
    for (unsigned v = 0; v < 256; ++v) {
        XColor x = {};
        // For any v the three bytes differ from one another, so swapped channels cannot pass
        // unnoticed.
        x.red = static_cast<unsigned short>(v * 257);
        x.green = static_cast<unsigned short>((255 - v) * 257);
        x.blue = static_cast<unsigned short>((v ^ 0x5a) * 257);
        XAllocColor(nullptr, 1, &x);
        // With v = 1 the bytes are 0x01, 0xfe and 0x5b, so the pixel is 0x01fe5b. The assertion
        // ends the test at the first wrong value instead of reporting up to 256 of them.
        ASSERT_EQ(x.pixel, (v << 16) | ((255 - v) << 8) | (v ^ 0x5a));
    }
    // A null colour is reported as failure, 0, in both directions.
    EXPECT_EQ(XAllocColor(nullptr, 1, nullptr), 0);
    EXPECT_EQ(XQueryColor(nullptr, 1, nullptr), 0);
}

// An unknown name returns 0 but still writes black to both results. Only plain lower-case names
// are found: "Red", "#ff0000" and the rgb: form are not.
TEST(Colors, NamedColorsMatchExactlyAndUnknownNamesGiveBlack) {
    const struct {
        const char* name;
        Status found;
        unsigned long pixel;
    } cases[] = {
        {"black", 1, 0x000000},  {"white", 1, 0xffffff},
        {"red", 1, 0xff0000},    {"green", 1, 0x00ff00},
        {"blue", 1, 0x0000ff},   {"yellow", 1, 0xffff00},
        {"cyan", 1, 0x00ffff},   {"magenta", 1, 0xff00ff},
        {"gray", 1, 0x808080},   {"grey", 1, 0x808080},
        {"orange", 1, 0xffa500}, {"purple", 1, 0x800080},
        {"Red", 0, 0},           {"#ff0000", 0, 0},
        {"rgb:ff/00/00", 0, 0},  {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // The last row's name is null, so the trace shows a substitute text.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        XColor screen, exact;
        // No row expects these starting values, so a call that leaves either struct untouched
        // fails, also for the names that are not found.
        screen.pixel = exact.pixel = 0x123456;
        screen.red = exact.red = 1;
        EXPECT_EQ(XAllocNamedColor(nullptr, 1, c.name, &screen, &exact), c.found);
        EXPECT_EQ(screen.pixel, c.pixel);
        EXPECT_EQ(exact.pixel, c.pixel);
        // The channels must agree with the pixel: gray's 0x80 gives 0x8080. Red is checked in one
        // result and blue in the other.
        EXPECT_EQ(screen.red, ((c.pixel >> 16) & 0xff) * 257);
        EXPECT_EQ(exact.blue, (c.pixel & 0xff) * 257);
    }
    XColor only;
    // Either result may be left out: the other is still filled in, and with both null the call
    // just says whether the name is known.
    EXPECT_EQ(XAllocNamedColor(nullptr, 1, "orange", nullptr, &only), 1);
    EXPECT_EQ(only.pixel, 0xffa500u);
    EXPECT_EQ(XAllocNamedColor(nullptr, 1, "orange", nullptr, nullptr), 1);
    // The screen's black and white are the named ones.
    EXPECT_EQ(PVXWhitePixel(nullptr, 0), 0xffffffu);
    EXPECT_EQ(PVXBlackPixel(nullptr, 0), 0u);
}

} // namespace

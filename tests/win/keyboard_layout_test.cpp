// Keys through a real keyboard layout: Wine's keyboard follows the X
// server's layout, which keyboard_layouts.sh sets (setxkbmap) before each
// run and names in PV_TEST_XKB_LAYOUT. The keys are posted as the keyboard
// delivers them, so that the drain's TranslateMessage translates them with
// that layout. Without the variable (a run on the shared display) the test
// has nothing to check.
#include "win_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct LayoutCase {
    const char* layout; // the X layout name
    UINT vk;            // the virtual key, whose scan code the layout gives
    std::vector<int> held;
    KeySym keysym;
    const char* text;
};

// VK_OEM_102 is the key between the left Shift and Z (ISO keyboards) or the
// one left of the right Shift (Japanese and Brazilian keyboards; Windows
// calls the Brazilian one VK_ABNT_C1, Wine VK_OEM_102): the table has no
// keysym for it, so only its text can name it. Letters and digits keep the
// table's keysyms; their text is the layout's. (Wine 8 translates no AltGr
// combination of a keyboard state set by the program, so the German | and @
// are tested with the messages alone.)
const std::vector<int> kNone = {}, kShift = {VK_SHIFT};
const LayoutCase kCases[] = {
    {"de", VK_OEM_102, kNone, '<', "<"},       {"de", VK_OEM_102, kShift, '>', ">"},
    {"de", VK_OEM_7, kNone, '\'', "\xc3\xa4"}, // the a umlaut key
    {"gb", VK_OEM_102, kNone, '\\', "\\"},     {"gb", VK_OEM_102, kShift, '|', "|"},
    {"gb", '3', kShift, '3', "\xc2\xa3"}, // the pound sign
    {"br", VK_OEM_102, kNone, '/', "/"},       {"br", VK_OEM_102, kShift, '?', "?"},
    {"jp", VK_OEM_102, kNone, '\\', "\\"},     {"jp", VK_OEM_102, kShift, '_', "_"},
};

class KeyboardLayout : public SharedWindowTest {};

TEST_F(KeyboardLayout, KeysTypeWhatTheLayoutGivesThemAndKeysWithoutAKeysymArriveByTheirText) {
    const char* layout = std::getenv("PV_TEST_XKB_LAYOUT");
    if (!layout) GTEST_SKIP() << "no layout set: run through keyboard_layouts.sh";
    int checked = 0;
    for (const LayoutCase& c : kCases) {
        if (std::string(c.layout) != layout) continue;
        SCOPED_TRACE(c.text);
        ++checked;
        BYTE keys[256] = {};
        for (int vk : c.held) keys[vk] = 0x80;
        keys[c.vk] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(hwnd, WM_KEYDOWN, c.vk, key_lparam(c.vk, false));
        keys[c.vk] = 0;
        SetKeyboardState(keys);
        PostMessageW(hwnd, WM_KEYUP, c.vk, key_lparam(c.vk, true));
        std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 2u);
        KeySym keysym = 0;
        char buf[32];
        const int n = XLookupString(&events[0].xkey, buf, sizeof buf, &keysym, nullptr);
        EXPECT_EQ(events[0].type, KeyPress);
        EXPECT_EQ(keysym, c.keysym);
        EXPECT_EQ(std::string(buf, size_t(n)), c.text);
        EXPECT_EQ(events[1].type, KeyRelease);
        EXPECT_EQ(XLookupKeysym(&events[1].xkey, 0), c.keysym);
    }
    EXPECT_GT(checked, 0) << "no cases for layout " << layout;
}

} // namespace

// The native build's keyboard text (toolkit/xinput.h): through the X input
// method, dead keys combine with the next key and every text is UTF-8;
// without one, XLookupString's Latin-1 becomes UTF-8 too. Keys are sent to
// a window of the test's display with XSendEvent, on key codes that no key
// uses, mapped for the test to the keysyms it needs and unmapped after.
#include "widget_fixture.h"

#include "toolkit/xinput.h"

#include <clocale>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class InputTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        window =
            XCreateSimpleWindow(display, PVXRootWindow(display, screen), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask);
        XDisplayKeycodes(display, &min_keycode, &max_keycode);
    }
    void TearDown() override {
        if (display) {
            for (const auto& k : mapped) {
                KeySym none = NoSymbol;
                XChangeKeyboardMapping(display, k.second, 1, &none, 1);
            }
            pv_input_close(display);
            XDestroyWindow(display, window);
        }
        DisplayTest::TearDown();
    }

    // A key code that gives keysym: the layout's own, or a spare one mapped
    // to it.
    int keycode_of(KeySym keysym) {
        if (mapped.count(keysym)) return mapped[keysym];
        int per = 0;
        KeySym* map =
            XGetKeyboardMapping(display, KeyCode(min_keycode), max_keycode - min_keycode + 1, &per);
        int spare = 0;
        for (int kc = max_keycode; kc >= min_keycode && !spare; --kc) {
            bool empty = true;
            for (int i = 0; i < per; ++i) empty = empty && !map[(kc - min_keycode) * per + i];
            bool taken = false;
            for (const auto& k : mapped) taken = taken || k.second == kc;
            if (empty && !taken) spare = kc;
        }
        XFree(map);
        EXPECT_NE(spare, 0) << "no spare key code";
        XChangeKeyboardMapping(display, spare, 1, &keysym, 1);
        XSync(display, False);
        return mapped[keysym] = spare;
    }

    XKeyEvent key_event(KeySym keysym) {
        XKeyEvent k = {};
        k.type = KeyPress;
        k.display = display;
        k.window = window;
        k.root = PVXRootWindow(display, screen);
        k.keycode = unsigned(keycode_of(keysym));
        k.same_screen = True;
        return k;
    }

    // Sends the keys, then reads them back as the application's loop does:
    // what the input method takes is filtered out, the rest are the texts
    // of the key presses.
    std::vector<std::pair<KeySym, std::string>> type(const std::vector<KeySym>& keys) {
        for (KeySym k : keys) {
            XEvent e = {};
            e.xkey = key_event(k);
            XSendEvent(display, window, False, KeyPressMask, &e);
        }
        XSync(display, False);
        std::vector<std::pair<KeySym, std::string>> out;
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (pv_input_filter(&e) || e.type != KeyPress) continue;
            KeySym keysym = NoSymbol;
            const std::string text = pv_key_text(&e.xkey, &keysym);
            out.emplace_back(keysym, text);
        }
        return out;
    }

    Window window = 0;
    int min_keycode = 0, max_keycode = 0;
    std::map<KeySym, int> mapped;
};

using Typed = std::vector<std::pair<KeySym, std::string>>;

TEST_F(InputTest, WithoutAnInputMethodKeysStillGiveUtf8) {
    const struct {
        KeySym keysym;
        const char* text;
    } cases[] = {
        {XK_udiaeresis, "\xc3\xbc"}, // Latin-1 from XLookupString, as UTF-8
        {XK_sterling, "\xc2\xa3"},
        {XK_EuroSign, "\xe2\x82\xac"}, // beyond Latin-1
        {0x1000416, "\xd0\x96"},       // a Unicode keysym: Cyrillic Zhe
        {XK_a, "a"},
    };
    for (const auto& c : cases) {
        XKeyEvent k = key_event(c.keysym);
        KeySym keysym = NoSymbol;
        EXPECT_EQ(pv_key_text(&k, &keysym), c.text) << std::hex << c.keysym;
        EXPECT_EQ(keysym, c.keysym);
    }
}

TEST_F(InputTest, DeadKeysCombineThroughTheInputMethod) {
    ASSERT_TRUE(pv_input_open(display, window)) << "Xlib's own input method opens everywhere";
    EXPECT_EQ(type({XK_dead_circumflex, XK_e}), (Typed{{XK_ecircumflex, "\xc3\xaa"}}));
    EXPECT_EQ(type({XK_dead_diaeresis, XK_u}), (Typed{{XK_udiaeresis, "\xc3\xbc"}}));
    EXPECT_EQ(type({XK_dead_grave, XK_a}), (Typed{{XK_agrave, "\xc3\xa0"}}));
    EXPECT_EQ(type({XK_dead_circumflex, XK_space}), (Typed{{XK_asciicircum, "^"}}));
    EXPECT_EQ(type({XK_udiaeresis, XK_EuroSign, 0x1000416}), (Typed{{XK_udiaeresis, "\xc3\xbc"},
                                                                    {XK_EuroSign, "\xe2\x82\xac"},
                                                                    {0x1000416, "\xd0\x96"}}));
    EXPECT_EQ(type({XK_Return}), (Typed{{XK_Return, "\r"}}));
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C") << "the program keeps the C locale";
}

} // namespace

// The window procedure and the event queue: real Win32 messages sent to a
// real window, and the X events they become.
#include "win_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Events : public SharedWindowTest {
  protected:
    // Posts a key press (or release) as the keyboard does, so that the drain
    // translates it (TranslateMessage: its characters follow), and returns
    // the one event it queued.
    XEvent key(UINT message, UINT vk, bool extended = false, bool alt = false) {
        const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
        PostMessageW(hwnd, message, vk, key_lparam(vk, up, extended, alt));
        std::vector<XEvent> events = drain();
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? XEvent{} : events[0];
    }

    std::string text_of(XEvent e, int room = 31) {
        char buf[32] = {};
        const int n = XLookupString(&e.xkey, buf, room, nullptr, nullptr);
        return std::string(buf, static_cast<size_t>(n));
    }
};

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    UINT vk;
    std::initializer_list<int> held;
    bool caps_lock;
    bool extended;
    KeySym keysym;
    const char* text;
    unsigned state;
};

TEST_F(Events, KeyPressesCarryKeysymTextAndState) {
    const KeyCase cases[] = {
        {"a", 'A', {}, false, false, XK_a, "a", 0},
        {"Shift+a", 'A', {VK_SHIFT}, false, false, XK_A, "A", ShiftMask},
        {"Caps a", 'A', {}, true, false, XK_A, "A", LockMask},
        {"Caps Shift+a", 'A', {VK_SHIFT}, true, false, XK_a, "a", ShiftMask | LockMask},
        {"Shift+1", '1', {VK_SHIFT}, false, false, XK_1, "!", ShiftMask},
        {"Ctrl+a", 'A', {VK_CONTROL}, false, false, XK_a, "\x01", ControlMask},
        {"Shift+;", VK_OEM_1, {VK_SHIFT}, false, false, XK_colon, ":", ShiftMask},
        {"Return", VK_RETURN, {}, false, false, XK_Return, "\r", 0},
        {"keypad Enter", VK_RETURN, {}, false, true, XK_KP_Enter, "\r", 0},
        {"Tab", VK_TAB, {}, false, false, XK_Tab, "\t", 0},
        {"Shift+Tab", VK_TAB, {VK_SHIFT}, false, false, XK_ISO_Left_Tab, "\t", ShiftMask},
        {"BackSpace", VK_BACK, {}, false, false, XK_BackSpace, "\b", 0},
        {"Escape", VK_ESCAPE, {}, false, false, XK_Escape, "\x1b", 0},
        {"Left", VK_LEFT, {}, false, true, XK_Left, "", 0},
        {"F5", VK_F5, {}, false, false, XK_F5, "", 0},
        {"keypad 7, Num Lock off", VK_NUMPAD7, {}, false, false, XK_KP_7, "", 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_keys(c.held, c.caps_lock);
        const XEvent e = key(WM_KEYDOWN, c.vk, c.extended);
        EXPECT_EQ(e.type, KeyPress);
        EXPECT_EQ(e.xkey.window, window);
        EXPECT_EQ(e.xkey.root, 1u);
        EXPECT_EQ(e.xkey.keycode, c.vk);
        EXPECT_EQ(e.xkey.state, c.state);
        EXPECT_EQ(e.xkey.same_screen, 1);
        EXPECT_NE(e.xkey.time, 0u);
        // Where the pointer is now, in the window's coordinates; no root
        // position and no subwindow.
        POINT pointer = {0, 0};
        GetCursorPos(&pointer);
        ScreenToClient(hwnd, &pointer);
        EXPECT_EQ(e.xkey.x, pointer.x);
        EXPECT_EQ(e.xkey.y, pointer.y);
        EXPECT_EQ(e.xkey.x_root, 0);
        EXPECT_EQ(e.xkey.subwindow, 0u);
        KeySym keysym = 0;
        char buf[32];
        const int n = XLookupString(const_cast<XKeyEvent*>(&e.xkey), buf, 31, &keysym, nullptr);
        EXPECT_EQ(keysym, c.keysym);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text);
        EXPECT_EQ(XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0), c.keysym);
    }
}

TEST_F(Events, ReleasesHaveTheKeysymButNoText) {
    const XEvent press = key(WM_KEYDOWN, 'Q');
    const XEvent release = key(WM_KEYUP, 'Q');
    EXPECT_EQ(release.type, KeyRelease);
    EXPECT_GT(release.xkey.serial, press.xkey.serial);
    EXPECT_EQ(text_of(press), "q");
    EXPECT_EQ(text_of(release), "");
    XEvent r = release;
    EXPECT_EQ(XLookupKeysym(&r.xkey, 0), XK_q);
}

TEST_F(Events, KeysWithoutKeysymQueueNothing) {
    for (UINT vk : {VK_LWIN, VK_APPS, VK_SNAPSHOT, VK_NUMLOCK}) {
        SCOPED_TRACE(vk);
        SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
        SendMessageW(hwnd, WM_KEYUP, vk, key_lparam(vk, true));
        EXPECT_EQ(XPending(display), 0);
    }
}

TEST_F(Events, KeyTextIsTheFirstBytesWhenTheBufferIsShort) {
    // A key whose layout gives a two-byte character, as recorded for it.
    XEvent e = {};
    e.xkey.type = KeyPress;
    e.xkey.serial = x11w::enqueue(e);
    const std::string e_acute = "\xc3\xa9";
    x11w::record_key(static_cast<uint32_t>(e.xkey.serial), 0xe9, &e_acute);
    char buf[4] = {'-', '-', '-', '-'};
    EXPECT_EQ(XLookupString(&e.xkey, buf, 1, nullptr, nullptr), 1);
    EXPECT_EQ(buf[0], '\xc3');
    EXPECT_EQ(buf[1], '-'); // no terminating NUL
    EXPECT_EQ(XLookupString(&e.xkey, buf, 4, nullptr, nullptr), 2);
    EXPECT_EQ(XLookupString(&e.xkey, buf, 0, nullptr, nullptr), 0);
    EXPECT_EQ(XLookupString(&e.xkey, nullptr, 4, nullptr, nullptr), 0);
    EXPECT_EQ(XLookupKeysym(&e.xkey, 0), 0xe9u);

    // An event that did not come from a key message has neither.
    XEvent other = {};
    other.xkey.serial = 0x7fff0000;
    KeySym keysym = 1;
    EXPECT_EQ(XLookupString(&other.xkey, buf, 4, &keysym, nullptr), 0);
    EXPECT_EQ(keysym, 0u);
    EXPECT_EQ(XLookupString(nullptr, buf, 4, &keysym, nullptr), 0);
}

TEST_F(Events, KeyTextStaysForQueuedAndRecentEventsButIsPrunedLater) {
    // Three thousand presses nobody reads yet, each with the character
    // that TranslateMessage would send after it: all stay answerable.
    for (int i = 0; i < 3000; ++i) {
        const UINT vk = 'A' + i % 26;
        SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
        SendMessageW(hwnd, WM_CHAR, 'a' + i % 26, key_lparam(vk, false));
    }
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3000u);
    for (int i = 0; i < 3000; i += 499) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text_of(events[i]), std::string(1, char('a' + i % 26)));
    }
    // Once they have left the queue, new key events push the old ones out,
    // while the recent ones still answer.
    for (int i = 0; i < 2000; ++i) {
        SendMessageW(hwnd, WM_KEYDOWN, 'Z', key_lparam('Z', false));
        SendMessageW(hwnd, WM_CHAR, 'z', key_lparam('Z', false));
    }
    std::vector<XEvent> later = drain();
    EXPECT_EQ(text_of(events[0]), "");
    EXPECT_EQ(XLookupKeysym(&events[0].xkey, 0), 0u);
    EXPECT_EQ(text_of(later.back()), "z");
    EXPECT_EQ(text_of(later[later.size() - 1000]), "z");
    EXPECT_EQ(XLookupKeysym(&later[later.size() - 1000].xkey, 0), XK_z);
}

// ---------------------------------------------------------------------------
// System keys: Alt+F4 closes, other Alt combinations stay keys

TEST_F(Events, AltF4IsAKeyPressAndThenTheDeleteRequest) {
    set_keys({VK_MENU});
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, key_lparam(VK_F4, false, false, true));
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, KeyPress);
    EXPECT_EQ(events[0].xkey.state, unsigned(Mod1Mask));
    EXPECT_EQ(XLookupKeysym(&events[0].xkey, 0), XK_F4);
    EXPECT_EQ(events[1].type, ClientMessage);
    EXPECT_EQ(static_cast<Atom>(events[1].xclient.data.l[0]), wm_delete);
    EXPECT_TRUE(IsWindow(hwnd)); // asked, not destroyed
}

TEST_F(Events, OtherSystemKeysAreOnlyKeys) {
    set_keys({VK_MENU});
    const struct {
        UINT message, vk;
        bool alt;
        int type;
    } cases[] = {
        {WM_SYSKEYDOWN, 'X', true, KeyPress},      {WM_SYSKEYUP, 'X', true, KeyRelease},
        {WM_SYSKEYDOWN, VK_F4, false, KeyPress}, // F4 without Alt (F10-like system key)
        {WM_SYSKEYDOWN, VK_F10, false, KeyPress},  {WM_SYSKEYDOWN, VK_MENU, true, KeyPress},
        {WM_SYSKEYUP, VK_MENU, false, KeyRelease},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        SendMessageW(hwnd, c.message, c.vk,
                     key_lparam(c.vk, c.message == WM_SYSKEYUP, false, c.alt));
        std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
    }
}

// ---------------------------------------------------------------------------
// Pointer

TEST_F(Events, ButtonsTakeAndReleaseCaptureAndReportState) {
    set_keys({VK_LBUTTON});
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    EXPECT_EQ(GetCapture(), hwnd);
    set_keys({VK_LBUTTON, VK_RBUTTON, VK_SHIFT});
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(8, 9));
    set_keys({VK_RBUTTON});
    SendMessageW(hwnd, WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(-3, 70)); // outside: captured
    EXPECT_EQ(GetCapture(), hwnd); // the right button is still down
    set_keys({});
    SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(1, 2));
    EXPECT_EQ(GetCapture(), nullptr);
    set_keys({VK_MBUTTON, VK_CONTROL}, true);
    SendMessageW(hwnd, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 1));
    set_keys({});
    SendMessageW(hwnd, WM_MBUTTONUP, 0, MAKELPARAM(1, 1));

    const std::vector<XEvent> events = drain();
    const struct {
        int type;
        unsigned button, state;
        int x, y;
    } want[] = {
        {ButtonPress, 1, Button1Mask, 7, 9},
        {ButtonPress, 3, Button1Mask | Button3Mask | ShiftMask, 8, 9},
        {ButtonRelease, 1, Button3Mask, -3, 70},
        {ButtonRelease, 3, 0, 1, 2},
        {ButtonPress, 2, Button2Mask | ControlMask | LockMask, 1, 1},
        {ButtonRelease, 2, 0, 1, 1},
    };
    ASSERT_EQ(events.size(), std::size(want));
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const XButtonEvent& b = events[i].xbutton;
        EXPECT_EQ(b.type, want[i].type);
        EXPECT_EQ(b.button, want[i].button);
        EXPECT_EQ(b.state, want[i].state);
        EXPECT_EQ(b.x, want[i].x);
        EXPECT_EQ(b.y, want[i].y);
        EXPECT_EQ(b.x_root, origin.x + want[i].x);
        EXPECT_EQ(b.y_root, origin.y + want[i].y);
        EXPECT_EQ(b.window, window);
        EXPECT_EQ(b.same_screen, 1);
    }
}

TEST_F(Events, TheSecondPressOfADoubleClickIsAPress) {
    const UINT clicks[][2] = {{WM_LBUTTONDBLCLK, WM_LBUTTONUP},
                              {WM_MBUTTONDBLCLK, WM_MBUTTONUP},
                              {WM_RBUTTONDBLCLK, WM_RBUTTONUP}};
    for (const auto& click : clicks) {
        SendMessageW(hwnd, click[0], 0, MAKELPARAM(4, 5));
        EXPECT_EQ(GetCapture(), hwnd);
        SendMessageW(hwnd, click[1], 0, MAKELPARAM(4, 5));
    }
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 6u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(events[2 * i].type, ButtonPress);
        EXPECT_EQ(events[2 * i].xbutton.button, i + 1);
        EXPECT_EQ(events[2 * i].xbutton.x, 4);
        EXPECT_EQ(events[2 * i + 1].type, ButtonRelease);
    }
}

TEST_F(Events, MotionReportsClientAndScreenPositions) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-2, 30));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    const XMotionEvent& m = events[0].xmotion;
    POINT p = {-2, 30};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(m.type, MotionNotify);
    EXPECT_EQ(m.x, -2);
    EXPECT_EQ(m.y, 30);
    EXPECT_EQ(m.x_root, p.x);
    EXPECT_EQ(m.y_root, p.y);
    EXPECT_EQ(m.is_hint, 0);
}

// The steps one wheel message made: + for button 4 pairs, - for button 5,
// each press followed by its release, all at the client point (10, 20).
int wheel_steps(const std::vector<XEvent>& events) {
    int steps = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const XButtonEvent& b = events[i].xbutton;
        EXPECT_EQ(b.type, i % 2 ? ButtonRelease : ButtonPress);
        EXPECT_TRUE(b.button == 4 || b.button == 5);
        EXPECT_EQ(b.button, events[0].xbutton.button);
        EXPECT_EQ(b.x, 10);
        EXPECT_EQ(b.y, 20);
        EXPECT_EQ(b.x_root, 0);
        EXPECT_EQ(b.y_root, 0);
        if (i % 2 == 0) steps += b.button == 4 ? 1 : -1;
    }
    return steps;
}

TEST_F(Events, WheelDeltasAddUpToWholeNotchesPerWindow) {
    // Each case a run of WM_MOUSEWHEEL deltas from a fresh window, and the
    // steps each one makes: a notch is 120, what is short of one waits for
    // the next message, and a turn the other way starts afresh.
    const struct {
        const char* name;
        std::vector<int> deltas, steps;
    } cases[] = {
        {"one notch", {120}, {1}},
        {"three notches back", {-360}, {-3}},
        {"touchpad quarters", {30, 30, 30, 30, 30}, {0, 0, 0, 1, 0}},
        {"halves", {60, 60, 60, 60}, {0, 1, 0, 1}},
        {"the remainder waits", {250, 110}, {2, 1}},
        {"just short of two", {-239, -1}, {-1, -1}},
        {"nothing turned", {0, 0}, {0, 0}},
        {"back and forth", {90, -30, -90, 100, 20}, {0, 0, -1, 0, 1}},
        {"forth, back, forth", {100, 100, -100, 100}, {0, 1, 0, 0}},
    };
    POINT screen = {10, 20};
    ClientToScreen(hwnd, &screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer()->wheel = 0; // a fresh window
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            SCOPED_TRACE(i);
            SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, c.deltas[i]),
                         MAKELPARAM(screen.x, screen.y));
            const std::vector<XEvent> events = drain();
            EXPECT_EQ(events.size(), 2u * std::abs(c.steps[i]));
            EXPECT_EQ(wheel_steps(events), c.steps[i]);
        }
    }

    // Two windows add up apart.
    const Window other = XCreateSimpleWindow(display, 1, 0, 0, 40, 40, 0, 0, 0);
    HWND other_hwnd = x11w::drawable(other)->hwnd;
    POINT other_screen = {10, 20};
    ClientToScreen(other_hwnd, &other_screen);
    buffer()->wheel = 0;
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(screen.x, screen.y));
    SendMessageW(other_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60),
                 MAKELPARAM(other_screen.x, other_screen.y));
    EXPECT_EQ(XPending(display), 0);
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(screen.x, screen.y));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].xbutton.window, window);
    EXPECT_EQ(events[0].xbutton.button, 4u);
    XDestroyWindow(display, other);
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(Events, TheCloseBoxBecomesTheDeleteRequestAndTheWindowStays) {
    // What the close box does: SC_CLOSE, which DefWindowProcW makes WM_CLOSE.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    const XClientMessageEvent& c = events[0].xclient;
    EXPECT_EQ(c.type, ClientMessage);
    EXPECT_EQ(c.window, window);
    EXPECT_EQ(c.message_type, XInternAtom(display, "WM_PROTOCOLS", True));
    EXPECT_EQ(c.format, 32);
    EXPECT_EQ(static_cast<Atom>(c.data.l[0]), wm_delete);
    EXPECT_NE(c.data.l[1], 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(Events, WithoutProtocolsCloseStillAsksWithDeleteWindow) {
    x11w::drawable(window)->wm_protocol = 0;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(events[0].xclient.data.l[0]),
              XInternAtom(display, "WM_DELETE_WINDOW", True));
}

TEST_F(Events, QuitBecomesADeleteRequestForWindowZero) {
    PostQuitMessage(3); // Windows hands it out after the posted messages
    PostMessageW(hwnd, WM_KEYDOWN, 'A', key_lparam('A', false));
    PostMessageW(hwnd, WM_KEYDOWN, 'B', key_lparam('B', false));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, KeyPress);
    EXPECT_EQ(events[1].type, KeyPress);
    EXPECT_EQ(events[2].type, ClientMessage);
    EXPECT_EQ(events[2].xclient.window, 0u);
    EXPECT_EQ(events[2].xclient.message_type, XInternAtom(display, "WM_PROTOCOLS", True));
    EXPECT_EQ(static_cast<Atom>(events[2].xclient.data.l[0]), wm_delete);
}

// ---------------------------------------------------------------------------
// Reading the queue

TEST_F(Events, CheckCallsTakeTheFirstMatchAndKeepTheRestInOrder) {
    PostMessageW(hwnd, WM_KEYDOWN, 'A', key_lparam('A', false));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    XPending(display); // dispatch them: key, client message
    XClearArea(display, window, 1, 2, 3, 4, True);
    XClearArea(display, window, 5, 6, 7, 8, True);
    SendMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1)); // the next SetUp releases it
    ASSERT_EQ(XPending(display), 5);

    XEvent e;
    ASSERT_EQ(XCheckMaskEvent(display, ExposureMask, &e), 1);
    EXPECT_EQ(e.xexpose.x, 1);
    // No mask selects a ClientMessage.
    const long every_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask;
    ASSERT_EQ(XCheckMaskEvent(display, every_mask & ~KeyPressMask, &e), 1);
    EXPECT_EQ(e.type, Expose);
    EXPECT_EQ(e.xexpose.x, 5);
    EXPECT_EQ(XCheckMaskEvent(display, KeyReleaseMask | StructureNotifyMask, &e), 0);
    ASSERT_EQ(XCheckTypedEvent(display, ButtonPress, &e), 1);
    EXPECT_EQ(XCheckTypedEvent(display, ButtonPress, &e), 0);

    XPeekEvent(display, &e);
    EXPECT_EQ(e.type, KeyPress);
    // A null record takes nothing, as for XNextEvent.
    EXPECT_EQ(XCheckTypedEvent(display, KeyPress, nullptr), 0);
    EXPECT_EQ(XCheckMaskEvent(display, KeyPressMask, nullptr), 0);
    EXPECT_EQ(XPending(display), 2); // peeking leaves it queued
    const std::vector<XEvent> rest = drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].type, KeyPress);
    EXPECT_EQ(rest[0].xkey.serial, e.xkey.serial);
    EXPECT_EQ(rest[1].type, ClientMessage);
    EXPECT_EQ(XCheckMaskEvent(display, every_mask, nullptr), 0);
    EXPECT_EQ(XCheckTypedEvent(display, ClientMessage, &e), 0);
}

TEST_F(Events, SyncWithDiscardEmptiesTheQueueEvenOfWhatItsOwnDrainProduced) {
    XClearArea(display, window, 0, 0, 1, 1, True);
    PostMessageW(hwnd, WM_KEYDOWN, 'A', key_lparam('A', false));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(XSync(display, True), 0);
    EXPECT_EQ(XPending(display), 0);
    XClearArea(display, window, 0, 0, 1, 1, True);
    XSync(display, False);
    EXPECT_EQ(XPending(display), 1);
}

TEST_F(Events, SerialsRiseAndEveryEventCarriesTheDisplay) {
    for (UINT vk : {'A', 'B', 'C'}) SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].xany.serial, events[0].xany.serial + 1);
    EXPECT_EQ(events[2].xany.serial, events[1].xany.serial + 1);
    for (const XEvent& e : events) {
        EXPECT_EQ(e.xany.display, display);
        EXPECT_EQ(e.xany.send_event, 0);
    }
}

TEST(EventsClosed, WithoutADisplayEventsAreDroppedAndReadingDoesNotWait) {
    XEvent e;
    std::memset(&e, 0x55, sizeof e);
    EXPECT_EQ(XNextEvent(nullptr, &e), 0); // answers at once: nothing could ever arrive
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(XPending(nullptr), 0);
    EXPECT_EQ(XCheckTypedEvent(nullptr, Expose, &e), 0);
    EXPECT_EQ(XCheckMaskEvent(nullptr, ExposureMask, &e), 0);
    EXPECT_EQ(XSync(nullptr, True), 0);
    EXPECT_EQ(XNextEvent(nullptr, nullptr), 0);

    // Events queued while closed are gone when the display opens.
    XEvent expose = {};
    expose.type = Expose;
    const uint32_t s1 = x11w::enqueue(expose);
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(XPending(d), 0);
    const uint32_t s2 = x11w::enqueue(expose);
    EXPECT_EQ(s2, s1 + 1); // the dropped event still took a serial
    EXPECT_EQ(XPending(d), 1);
    XCloseDisplay(d); // discards it
    d = XOpenDisplay(nullptr);
    EXPECT_EQ(XPending(d), 0);
    XCloseDisplay(d);
}

} // namespace

// Shared set-up of the in-process tests under Wine: an open display with one
// real, mapped window, torn down after every test so that each starts from a
// fresh drawable table (or after every suite, see SharedWindowTest).
#pragma once

// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "x11_win32.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

class WindowTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr unsigned long kBackground = 0x2e3440;

    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }

    static void open_window(bool map = true) {
        clear_keyboard();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, PVXRootWindow(display, 0), 50, 60, kWidth, kHeight, 1,
                                     0, kBackground);
        ASSERT_NE(window, 0u);
        hwnd = x11w::drawable(window)->hwnd;
        XSelectInput(display, window,
                     KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         ExposureMask | StructureNotifyMask);
        wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &wm_delete, 1);
        if (map) XMapWindow(display, window);
        XSync(display, True); // start with an empty queue
    }

    static void close_window() {
        XCloseDisplay(display);
        clear_keyboard();
    }

    // The thread's keyboard state, as GetKeyState and GetKeyboardState see
    // it: keys held down (high bit) and toggles on (low bit).
    static void set_keys(std::initializer_list<int> down, bool caps_lock = false) {
        BYTE keys[256] = {};
        for (int vk : down) keys[vk] = 0x80;
        if (caps_lock) keys[VK_CAPITAL] = 0x01;
        SetKeyboardState(keys);
    }
    static void clear_keyboard() { set_keys({}); }

    // lParam of a key message: repeat count 1, the key's scan code, and the
    // extended and context (Alt held) flags.
    static LPARAM key_lparam(UINT vk, bool up, bool extended = false, bool alt = false) {
        LPARAM l = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
        if (extended) l |= LPARAM{1} << 24;
        if (alt) l |= LPARAM{1} << 29;
        if (up) l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
        return l;
    }

    // Everything queued now, oldest first.
    std::vector<XEvent> drain() {
        std::vector<XEvent> out;
        XEvent e;
        while (XPending(display) > 0) {
            XNextEvent(display, &e);
            out.push_back(e);
        }
        return out;
    }

    x11w::DrawableImpl* buffer() const { return x11w::drawable(window); }
    uint32_t pixel(int x, int y) const { return buffer()->bits[y * buffer()->width + x]; }

    static inline Display* display = nullptr;
    static inline Window window = 0;
    static inline HWND hwnd = nullptr;
    static inline Atom wm_delete = 0;
};

// A window that is never shown, for tests of the buffer and the records:
// closing it takes no time, where closing a mapped one under Wine without a
// window manager waits for the manager to withdraw it.
class HiddenWindowTest : public WindowTest {
  protected:
    void SetUp() override { open_window(false); }
};

// One mapped window for a whole suite whose tests only send it messages.
class SharedWindowTest : public WindowTest {
  protected:
    static void SetUpTestSuite() { open_window(); }
    static void TearDownTestSuite() { close_window(); }
    void SetUp() override {
        clear_keyboard();
        ReleaseCapture();
        XSetWMProtocols(display, window, &wm_delete, 1);
        XSync(display, True);
    }
    void TearDown() override {}
};

// The window procedure of the class "PavluneXWin32": Win32 messages become X
// events on the display's queue, and WM_PAINT repaints from the back buffer.
//
// It takes no lock of its own: it runs on the program's one thread, either
// inside pump_messages (whose callers hold g_mu) or synchronously inside a
// Win32 call made under g_mu (ShowWindow, SetWindowPos, DestroyWindow).
#include "x11_win32.h"

#include <algorithm>
#include <cstdlib>

namespace x11w {

namespace {

// Signed coordinates: a captured pointer left or above the client area gives
// negative positions.
int low_word(LPARAM v) { return static_cast<short>(LOWORD(v)); }
int high_word(LPARAM v) { return static_cast<short>(HIWORD(v)); }

XEvent pointer_event(int type, Window id, HWND hwnd, int x, int y, bool with_root) {
    XEvent e = {};
    XButtonEvent& b = e.xbutton; // XMotionEvent shares this prefix
    b.type = type;
    b.window = id;
    b.root = kRoot;
    b.time = GetTickCount();
    b.x = x;
    b.y = y;
    if (with_root) {
        POINT p = {x, y};
        ClientToScreen(hwnd, &p);
        b.x_root = p.x;
        b.y_root = p.y;
    }
    b.state = state_mask();
    b.same_screen = 1;
    return e;
}

void queue_button(int type, unsigned button, Window id, HWND hwnd, LPARAM lparam) {
    XEvent e = pointer_event(type, id, hwnd, low_word(lparam), high_word(lparam), true);
    e.xbutton.button = button;
    enqueue(e);
}

// The wheel reports screen coordinates and a signed delta in multiples of
// WHEEL_DELTA (120). X has no wheel events: each step is a click of button 4
// (away from the user) or 5. A smaller delta, as from a precision touchpad,
// still counts as one step so that no turn of the wheel is lost.
void on_wheel(Window id, HWND hwnd, WPARAM wparam, LPARAM lparam) {
    POINT p = {low_word(lparam), high_word(lparam)};
    ScreenToClient(hwnd, &p);
    const int delta = static_cast<short>(HIWORD(wparam));
    const int magnitude = std::abs(delta);
    const int steps = magnitude >= 240 ? magnitude / 120 : 1;
    const unsigned button = delta > 0 ? Button4 : Button5;
    for (int i = 0; i < steps; ++i) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e = pointer_event(type, id, hwnd, p.x, p.y, false);
            e.xbutton.button = button;
            enqueue(e);
        }
    }
}

// The text the key produces in the active layout, as UTF-8: control
// characters for Ctrl combinations, nothing for dead keys.
std::string key_text(WPARAM vk, LPARAM lparam) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return std::string();
    wchar_t units[8] = {};
    const int n = ToUnicodeEx(static_cast<UINT>(vk), static_cast<UINT>((lparam >> 16) & 0xff), keys,
                              units, 7, 0, GetKeyboardLayout(0));
    if (n <= 0) return std::string();
    char utf8[32];
    const int m = WideCharToMultiByte(CP_UTF8, 0, units, n, utf8, 31, nullptr, nullptr);
    if (m <= 0) return std::string();
    return std::string(utf8, static_cast<size_t>(m));
}

LRESULT on_key(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Window id) {
    const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool extended = (lparam >> 24) & 1;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const KeySym keysym = keysym_for(static_cast<unsigned>(wparam), extended, shift, caps);
    if (!keysym) return DefWindowProcW(hwnd, message, wparam, lparam);

    XEvent e = {};
    XKeyEvent& k = e.xkey;
    k.type = press ? KeyPress : KeyRelease;
    k.window = id;
    k.root = kRoot;
    k.time = GetTickCount();
    // The pointer now, not at the time of the keystroke: Win32 does not keep
    // the position with key messages.
    POINT p = {0, 0};
    if (GetCursorPos(&p)) ScreenToClient(hwnd, &p);
    k.x = p.x;
    k.y = p.y;
    k.state = state_mask();
    k.keycode = static_cast<unsigned int>(wparam);
    k.same_screen = 1;
    const uint32_t serial = enqueue(e);
    if (press) {
        const std::string text = key_text(wparam, lparam);
        record_key(serial, keysym, &text);
    } else {
        record_key(serial, keysym, nullptr);
    }

    // Alt+F4 is every Windows program's close shortcut. DefWindowProcW turns
    // it into SC_CLOSE and so WM_CLOSE, which becomes the delete request;
    // answering the key here would swallow it. Other system keys stay ours.
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    if (message == WM_SYSKEYDOWN && wparam == VK_F4 && (lparam & kAltDown))
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return 0;
}

} // namespace

unsigned int state_mask() {
    unsigned int state = 0;
    if (GetKeyState(VK_SHIFT) < 0) state |= ShiftMask;
    if (GetKeyState(VK_CAPITAL) & 1) state |= LockMask;
    if (GetKeyState(VK_CONTROL) < 0) state |= ControlMask;
    if (GetKeyState(VK_MENU) < 0) state |= Mod1Mask;
    if (GetKeyState(VK_LBUTTON) < 0) state |= Button1Mask;
    if (GetKeyState(VK_MBUTTON) < 0) state |= Button2Mask;
    if (GetKeyState(VK_RBUTTON) < 0) state |= Button3Mask;
    return state;
}

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // 0 until XCreateSimpleWindow has stored the identifier.
    const Window id = static_cast<Window>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    DrawableImpl* d = drawable(id);

    switch (message) {
    case WM_SIZE: {
        // Minimising reports 0 x 0: the buffer keeps its size and pixels.
        const int w = LOWORD(lparam), h = HIWORD(lparam);
        if (w && h && d && (w != d->width || h != d->height)) {
            resize_dib(*d, w, h);
            if (d->event_mask & kStructureNotifyMask) {
                XEvent e = {};
                e.xconfigure.type = ConfigureNotify;
                e.xconfigure.event = id;
                e.xconfigure.window = id;
                e.xconfigure.width = w;
                e.xconfigure.height = h;
                enqueue(e);
            }
        }
        return 0;
    }

    case WM_PAINT: {
        // What Windows asks to have repainted, when that is one rectangle:
        // the damage inside it is on screen after this paint. Damage that
        // only overlaps it, or any when the region is more than one
        // rectangle, stays for the next flush to copy.
        RECT update = {0, 0, 0, 0};
        bool one_rect = false;
        if (HRGN region = CreateRectRgn(0, 0, 0, 0)) {
            one_rect = GetUpdateRgn(hwnd, region, FALSE) == SIMPLEREGION &&
                       GetRgnBox(region, &update) == SIMPLEREGION;
            DeleteObject(region);
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The whole buffer, whatever the paint rectangle: Windows clips the
        // copy to the region it asked for.
        if (d && d->hdc && dc) {
            if (BitBlt(dc, 0, 0, d->width, d->height, d->hdc, 0, 0, SRCCOPY) && one_rect)
                undamage(*d, Box{update.left, update.top, update.right, update.bottom});
            g_gdi_pending = true;
        }
        EndPaint(hwnd, &ps);
        if (d && (d->event_mask & kExposureMask)) {
            XEvent e = {};
            e.xexpose.type = Expose;
            e.xexpose.window = id;
            e.xexpose.x = ps.rcPaint.left;
            e.xexpose.y = ps.rcPaint.top;
            e.xexpose.width = std::max(0L, ps.rcPaint.right - ps.rcPaint.left);
            e.xexpose.height = std::max(0L, ps.rcPaint.bottom - ps.rcPaint.top);
            enqueue(e);
        }
        return 0;
    }

    case WM_CLOSE: {
        // The close box asks; the client decides. The window stays until the
        // client destroys it or closes the display.
        Atom protocol = d ? d->wm_protocol : 0;
        if (!protocol) protocol = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = id;
        e.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(protocol);
        e.xclient.data.l[1] = static_cast<long>(GetTickCount());
        enqueue(e);
        return 0;
    }

    case WM_DESTROY:
        // No WM_QUIT: the client ends by closing the display. XDestroyWindow
        // and XCloseDisplay forget the handle before they destroy the
        // window; one destroyed any other way (its thread's DestroyWindow,
        // the end of a session) is gone all the same. The drawable forgets
        // it, and a client that selected structure events hears of it as an
        // X client does.
        if (d && d->hwnd == hwnd) {
            d->hwnd = nullptr;
            d->mapped = false;
            if (d->event_mask & kStructureNotifyMask) {
                XEvent e = {};
                e.xdestroywindow.type = DestroyNotify;
                e.xdestroywindow.event = id;
                e.xdestroywindow.window = id;
                enqueue(e);
            }
        }
        return 0;

    case WM_GETMINMAXINFO: {
        // Windows caps a framed window at about the screen plus its frame,
        // at creation and on every move, so a client area as tall as the
        // screen (--fullscreen) would silently come out shorter than asked.
        // X windows have no such limit; keep only the one of WM_SIZE, which
        // carries the client size in 16 bits.
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, 32767);
        info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, 32767);
        return 0;
    }

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: return on_key(hwnd, message, wparam, lparam, id);

    case WM_MOUSEMOVE:
        enqueue(pointer_event(MotionNotify, id, hwnd, low_word(lparam), high_word(lparam), true));
        return 0;

    // The class asks for double clicks (CS_DBLCLKS), so the second press of
    // a quick double click arrives as WM_xBUTTONDBLCLK in place of
    // WM_xBUTTONDOWN. X clients count presses themselves: it is a press.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        const unsigned button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)   ? 1
                                : (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK) ? 2
                                                                                             : 3;
        // Capture keeps a drag reporting motion and the release outside.
        SetCapture(hwnd);
        queue_button(ButtonPress, button, id, hwnd, lparam);
        return 0;
    }

    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
        const unsigned button = message == WM_LBUTTONUP ? 1 : message == WM_MBUTTONUP ? 2 : 3;
        if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
        queue_button(ButtonRelease, button, id, hwnd, lparam);
        return 0;
    }

    case WM_MOUSEWHEEL: on_wheel(id, hwnd, wparam, lparam); return 0;

    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

} // namespace x11w

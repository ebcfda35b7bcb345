// The window procedure of the class "PavluneXWin32": Win32 messages become X
// events on the display's queue, and WM_PAINT repaints from the back buffer.
//
// It takes no lock of its own: it runs on the program's one thread, either
// inside pump_messages (whose callers hold g_mu) or synchronously inside a
// Win32 call made under g_mu (ShowWindow, SetWindowPos, DestroyWindow).
#include "x11_win32.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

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

// Where the last pointer message of the window put the pointer: where a
// release that Windows never delivers is reported.
void note_pointer(DrawableImpl* d, int x, int y) {
    if (!d) return;
    d->pointer_x = x;
    d->pointer_y = y;
}

unsigned button_bit(unsigned button) { return 1u << (button - 1); }

void queue_button(int type, unsigned button, Window id, HWND hwnd, LPARAM lparam) {
    XEvent e = pointer_event(type, id, hwnd, low_word(lparam), high_word(lparam), true);
    e.xbutton.button = button;
    enqueue(e);
}

// Releases every button pressed in the window and not released since, at
// the last position the window saw: Windows took the capture away (Alt+Tab,
// the Windows key, another window's SetCapture), so the button-up goes to
// another window and would never end the client's drag or column resize.
// The state leaves out the buttons released, as a release's state does.
void release_buttons(DrawableImpl& d, Window id, HWND hwnd) {
    const unsigned down = d.buttons_down;
    d.buttons_down = 0;
    unsigned released = 0;
    for (unsigned b = 1; b <= 3; ++b)
        if (down & button_bit(b)) released |= Button1Mask << (b - 1);
    for (unsigned b = 1; b <= 3; ++b) {
        if (!(down & button_bit(b))) continue;
        XEvent e = pointer_event(ButtonRelease, id, hwnd, d.pointer_x, d.pointer_y, true);
        e.xbutton.button = b;
        e.xbutton.state &= ~released;
        enqueue(e);
    }
}

// EnterNotify and LeaveNotify, for windows that selected them. Windows
// reports no entering: the first WM_MOUSEMOVE after the pointer was outside
// is it, and asks for the WM_MOUSELEAVE of the next leaving.
void queue_crossing(DrawableImpl& d, int type, Window id, HWND hwnd) {
    const uint32_t mask = type == EnterNotify ? EnterWindowMask : LeaveWindowMask;
    if (!(d.event_mask & mask)) return;
    XEvent e = pointer_event(type, id, hwnd, d.pointer_x, d.pointer_y, true);
    // The crossing record shares the pointer events' prefix up to the
    // root position; the rest is its own.
    XCrossingEvent& c = e.xcrossing;
    const unsigned state = e.xbutton.state;
    c.mode = NotifyNormal;
    c.detail = NotifyAncestor;
    c.same_screen = 1;
    c.focus = GetFocus() == hwnd;
    c.state = state;
    enqueue(e);
}

// The pointer has come into the client area: Windows is asked to post
// WM_MOUSELEAVE when it goes (once: each entering asks again).
void entered(DrawableImpl& d, Window id, HWND hwnd) {
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    if (!TrackMouseEvent(&track)) return;
    d.pointer_inside = true;
    queue_crossing(d, EnterNotify, id, hwnd);
}

// The wheel reports screen coordinates and a signed rotation whose notch is
// WHEEL_DELTA (120). X has no wheel events: each step is a click of button 4
// (away from the user) or 5. Precision touchpads and free-spinning wheels
// send many smaller deltas, which Windows documents are to be added up: the
// window keeps what is short of a whole step for the next message, and a
// turn the other way starts afresh, so that a step back is never spent
// cancelling what is left of the way forward.
void on_wheel(DrawableImpl* d, Window id, HWND hwnd, WPARAM wparam, LPARAM lparam) {
    POINT p = {low_word(lparam), high_word(lparam)};
    ScreenToClient(hwnd, &p);
    note_pointer(d, p.x, p.y);
    const int delta = static_cast<short>(HIWORD(wparam));
    int rotation = d ? d->wheel : 0;
    if ((rotation > 0 && delta < 0) || (rotation < 0 && delta > 0)) rotation = 0;
    rotation += delta;
    const int steps = rotation / WHEEL_DELTA; // towards zero: the remainder keeps its sign
    rotation -= steps * WHEEL_DELTA;
    if (d) d->wheel = rotation;
    const unsigned button = steps > 0 ? Button4 : Button5;
    for (int i = 0; i < std::abs(steps); ++i) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e = pointer_event(type, id, hwnd, p.x, p.y, false);
            e.xbutton.button = button;
            enqueue(e);
        }
    }
}

// ---------------------------------------------------------------------------
// Keys
//
// A key press is queued when its WM_KEYDOWN arrives, with the keysym of the
// virtual-key table; its text is the characters that follow it. The drain
// calls TranslateMessage, which runs the keyboard layout once, with the
// layout's own dead-key state, and posts the key's WM_CHAR, WM_DEADCHAR or
// WM_SYSCHAR; the drain dispatches those right after the key (see
// pump_messages), before any reading call looks at the queue, so a press's
// text is complete when the client reads it. Translating the key a second
// time here (ToUnicodeEx) would consume the dead key that the layout keeps
// for the next key: accents came out at once or doubled, and accented
// letters were lost.
//
// A key that the table does not know (the German < > | key VK_OEM_102,
// VK_OEM_8, the Brazilian VK_ABNT_C1, VK_PACKET from the touch keyboard and
// SendInput's KEYEVENTF_UNICODE, whatever else a layout gives text) waits for
// its first character, which queues it with that character's keysym; a key
// that types nothing is no event. A character without a key message before
// it (an input method's result, which DefWindowProcW turns from
// WM_IME_COMPOSITION into WM_IME_CHAR and then into WM_CHAR, an Alt code's
// character, which comes once Alt is let go, another program's WM_CHAR) is a
// key press of its own, with keycode 0.
//
// Windows folds the auto-repeats of a held key that the program has not
// read yet into one key message with a repeat count (lParam bits 0-15), and
// TranslateMessage gives its character message the same count: the message
// is that many presses, each with the text, as an X server reports a held
// key.
//
// While Alt is held (and Ctrl is not: AltGr is Ctrl+Alt, and its keys are
// WM_KEYDOWN), the keypad's keys type a character by its code, whatever
// NumLock says: they are the keypad's digits, with no text of their own
// (Windows makes none; Wine's translation may), and the character arrives
// on its own when Alt is let go.

struct Press {
    HWND hwnd = nullptr;     // null: no press
    XEvent event = {};       // the KeyPress, queued or to be queued
    uint32_t serial = 0;     // the first of them; 0 while it waits for its first character
    unsigned count = 1;      // presses with consecutive serials: the repeat count
    KeySym table_keysym = 0; // from the table; 0: from the characters
    bool keyless = false;    // made by a character alone: takes only the rest of a surrogate pair
    bool alt_code = false;   // a digit of an Alt code: characters are not its text
    std::wstring units;      // the characters so far, UTF-16
};

// The press that takes the characters arriving now, until the next key
// message; and a press whose text ends in the first half of a surrogate
// pair, which the second half completes even after a key message
// (VK_PACKET sends a character beyond the first plane as two keys).
Press g_open;
Press g_half;

// The keysym that the characters gave the latest press of each virtual key
// that the table does not know, for its release.
KeySym g_char_keysyms[256];

// A key types a character or two (a dead key that the next key does not
// combine with types both). Past this many UTF-16 units a press takes no
// more: each further character is a press of its own.
constexpr size_t kMaxPressUnits = 16;

// The presses one message may stand for. Auto-repeat runs at most about 30
// a second, so this many repeats mean the program read no input for eight
// seconds or more; the count can say up to 65535, which would queue that
// many events, each handled and repainted after by the client in turn. The
// repeats past it are dropped.
constexpr unsigned kMaxRepeat = 256;

unsigned repeat_count(LPARAM lparam) {
    return std::clamp(static_cast<unsigned>(lparam & 0xffff), 1u, kMaxRepeat);
}

// Queues the press's events, one for each repeat, with consecutive serials.
void queue_presses(Press& p) {
    p.serial = enqueue(p.event);
    for (unsigned i = 1; i < p.count; ++i) enqueue(p.event);
}

void record_presses(const Press& p, KeySym keysym, const std::string& text) {
    for (unsigned i = 0; i < p.count; ++i) record_key(p.serial + i, keysym, &text);
}

XEvent key_event(int type, Window id, HWND hwnd, unsigned keycode, unsigned int state) {
    XEvent e = {};
    XKeyEvent& k = e.xkey;
    k.type = type;
    k.window = id;
    k.root = kRoot;
    k.time = GetTickCount();
    // The pointer now, not at the time of the keystroke: Win32 does not keep
    // the position with key messages.
    POINT p = {0, 0};
    if (GetCursorPos(&p)) ScreenToClient(hwnd, &p);
    k.x = p.x;
    k.y = p.y;
    k.state = state;
    k.keycode = keycode;
    k.same_screen = 1;
    return e;
}

bool awaits_second_half(const Press& p) {
    return p.hwnd && !p.units.empty() && IS_HIGH_SURROGATE(p.units.back());
}

// Whether the client has not yet taken the press from the queue: text
// added to a press already read would be lost.
bool unread(const Press& p) {
    if (!p.serial) return true;
    if (!g_display) return false;
    const auto& q = g_display->events;
    for (auto it = q.rbegin(); it != q.rend(); ++it)
        if (static_cast<uint32_t>(it->xany.serial) == p.serial) return true;
    return false;
}

// A key message ends the characters of the press before it.
void end_press() {
    if (awaits_second_half(g_open)) g_half = g_open;
    g_open = Press{};
}

// The press that a character belongs to, or null.
Press* press_for(HWND hwnd, wchar_t unit) {
    if (IS_LOW_SURROGATE(unit)) {
        if (g_open.hwnd == hwnd && awaits_second_half(g_open)) return &g_open;
        if (g_half.hwnd == hwnd && awaits_second_half(g_half) && unread(g_half)) return &g_half;
    }
    if (g_open.hwnd != hwnd || g_open.keyless || g_open.units.size() >= kMaxPressUnits ||
        !unread(g_open))
        return nullptr;
    return &g_open;
}

// The UTF-8 of the complete characters of `units` (a first half of a
// surrogate pair at the end waits for its second) and the code point of the
// last of them, 0 when there is none.
std::string utf8_of(const std::wstring& units, uint32_t& last) {
    size_t n = units.size();
    if (n > 0 && IS_HIGH_SURROGATE(units[n - 1])) --n;
    last = 0;
    if (n == 0) return std::string();
    const wchar_t u = units[n - 1];
    if (n >= 2 && IS_SURROGATE_PAIR(units[n - 2], u))
        last = 0x10000 + ((uint32_t(units[n - 2]) - 0xd800) << 10) + (uint32_t(u) - 0xdc00);
    else
        last = u;
    char utf8[4 * kMaxPressUnits];
    const int m = WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(n), utf8,
                                      sizeof utf8, nullptr, nullptr);
    return m > 0 ? std::string(utf8, static_cast<size_t>(m)) : std::string();
}

// One character of WM_CHAR or WM_SYSCHAR: its press's text grows by it, or
// it makes a press of its own (as many as its repeat count says).
void take_char(HWND hwnd, Window id, WPARAM wparam, LPARAM lparam) {
    const wchar_t unit = static_cast<wchar_t>(wparam);
    Press* p = press_for(hwnd, unit);
    if (!p) {
        end_press();
        g_open.hwnd = hwnd;
        g_open.event = key_event(KeyPress, id, hwnd, 0, state_mask());
        g_open.keyless = true;
        g_open.count = repeat_count(lparam);
        p = &g_open;
    }
    if (p->alt_code) return;
    p->units += unit;
    uint32_t last = 0;
    const std::string text = utf8_of(p->units, last);
    if (text.empty()) return;
    const KeySym keysym = p->table_keysym ? p->table_keysym : keysym_for_char(last);
    if (!p->serial) queue_presses(*p);
    record_presses(*p, keysym, text);
    const unsigned vk = p->event.xkey.keycode & 0xff;
    if (!p->table_keysym && vk) g_char_keysyms[vk] = keysym;
    if (p == &g_half && !awaits_second_half(g_half)) g_half = Press{};
}

// The Expose of a WM_PAINT. While the user drags the frame, Windows runs its
// modal size loop inside DispatchMessageW and paints the window many times
// before the client reads its queue again; one Expose per paint made the
// client repaint as often after the drag. So a paint whose last Expose is
// still queued widens that one to the bounding box of both, where it is in
// the queue. Exposures that XClearArea asks for are the client's own and
// stay as asked.
void queue_paint_expose(DrawableImpl& d, Window id, const RECT& r) {
    const int x = r.left, y = r.top;
    const int w = std::max(0L, r.right - r.left), h = std::max(0L, r.bottom - r.top);
    if (d.paint_expose && g_display) {
        for (auto it = g_display->events.rbegin(); it != g_display->events.rend(); ++it) {
            if (static_cast<uint32_t>(it->xany.serial) != d.paint_expose) continue;
            XExposeEvent& q = it->xexpose;
            if (q.type != Expose || q.window != id) break;
            if (w > 0 && h > 0) {
                if (q.width <= 0 || q.height <= 0) {
                    q.x = x;
                    q.y = y;
                    q.width = w;
                    q.height = h;
                } else {
                    const int x1 = std::max(q.x + q.width, x + w),
                              y1 = std::max(q.y + q.height, y + h);
                    q.x = std::min(q.x, x);
                    q.y = std::min(q.y, y);
                    q.width = x1 - q.x;
                    q.height = y1 - q.y;
                }
            }
            return;
        }
    }
    XEvent e = {};
    e.xexpose.type = Expose;
    e.xexpose.window = id;
    e.xexpose.x = x;
    e.xexpose.y = y;
    e.xexpose.width = w;
    e.xexpose.height = h;
    d.paint_expose = enqueue(e);
}

LRESULT on_key(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Window id) {
    constexpr LPARAM kAltDown = LPARAM{1} << 29; // the context code
    const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    const unsigned vk = static_cast<unsigned>(wparam) & 0xff;
    const bool extended = (lparam >> 24) & 1;
    const unsigned int state = state_mask();
    KeySym keysym = keysym_for(vk, extended, state & ShiftMask, state & LockMask);
    const KeySym alt_digit = system && (lparam & kAltDown) ? keypad_digit(vk, extended) : 0;
    if (alt_digit) keysym = alt_digit;

    end_press();
    if (press) {
        g_open.hwnd = hwnd;
        g_open.event = key_event(KeyPress, id, hwnd, vk, state);
        g_open.table_keysym = keysym;
        g_open.count = repeat_count(lparam);
        g_open.alt_code = alt_digit != 0;
        if (keysym) {
            queue_presses(g_open);
            record_presses(g_open, keysym, std::string());
        } else {
            g_char_keysyms[vk] = 0;
        }
    } else {
        if (!keysym) {
            keysym = g_char_keysyms[vk];
            g_char_keysyms[vk] = 0;
        }
        if (keysym)
            record_key(enqueue(key_event(KeyRelease, id, hwnd, vk, state)), keysym, nullptr);
    }
    if (!keysym) return DefWindowProcW(hwnd, message, wparam, lparam);

    // Alt+F4 is every Windows program's close shortcut. DefWindowProcW turns
    // it into SC_CLOSE and so WM_CLOSE, which becomes the delete request;
    // answering the key here would swallow it. Other system keys stay ours.
    if (message == WM_SYSKEYDOWN && vk == VK_F4 && (lparam & kAltDown))
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return 0;
}

} // namespace

void forget_keys() {
    g_open = Press{};
    g_half = Press{};
    std::fill(std::begin(g_char_keysyms), std::end(g_char_keysyms), KeySym{0});
}

// The keys' state as GetKeyState reports it, all of it read in one call:
// under Wine every GetKeyState is a request to its server.
unsigned int state_mask() {
    BYTE keys[256] = {};
    if (!GetKeyboardState(keys)) {
        for (int vk :
             {VK_SHIFT, VK_CAPITAL, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON})
            keys[vk] = static_cast<BYTE>(GetKeyState(vk) & 0x81);
    }
    const auto down = [&keys](int vk) { return (keys[vk] & 0x80) != 0; };
    unsigned int state = 0;
    if (down(VK_SHIFT)) state |= ShiftMask;
    if (keys[VK_CAPITAL] & 1) state |= LockMask;
    if (down(VK_CONTROL)) state |= ControlMask;
    if (down(VK_MENU)) state |= Mod1Mask;
    if (down(VK_LBUTTON)) state |= Button1Mask;
    if (down(VK_MBUTTON)) state |= Button2Mask;
    if (down(VK_RBUTTON)) state |= Button3Mask;
    return state;
}

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // 0 until XCreateSimpleWindow has stored the identifier.
    const Window id = static_cast<Window>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    DrawableImpl* d = drawable(id);

    switch (message) {
    case WM_SIZE: {
        // Minimising reports 0 x 0: the window keeps its size and pixels.
        // Otherwise the buffer grows where the window outgrows it and keeps
        // its pixels where the window shrinks (fit_window): a drag of the
        // frame shows the old picture until the client repaints.
        const int w = LOWORD(lparam), h = HIWORD(lparam);
        if (w && h && d && (w != d->window_width || h != d->window_height)) {
            fit_window(*d, w, h);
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
        if (d && (d->event_mask & kExposureMask)) queue_paint_expose(*d, id, ps.rcPaint);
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

    // The icons the shell and the task switcher ask for: one set with
    // WM_SETICON, else the class's (the executable's icon group), where
    // DefWindowProcW answers nothing.
    case WM_GETICON: {
        if (const LRESULT set = DefWindowProcW(hwnd, message, wparam, lparam)) return set;
        const LONG_PTR big = GetClassLongPtrW(hwnd, GCLP_HICON);
        const LONG_PTR small = GetClassLongPtrW(hwnd, GCLP_HICONSM);
        return wparam == ICON_BIG ? big : small ? small : big;
    }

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

    case WM_CHAR: take_char(hwnd, id, wparam, lparam); return 0;

    // DefWindowProcW looks up every Alt+character as a menu mnemonic and,
    // the window having no Win32 menu, beeps. The menu bar is drawn by the
    // client: Alt+letter is a key like any other. Alt+Space still opens the
    // system menu, and types nothing.
    case WM_SYSCHAR:
        if (wparam == VK_SPACE) return DefWindowProcW(hwnd, message, wparam, lparam);
        take_char(hwnd, id, wparam, lparam);
        return 0;

    // The accent waits in the layout for the next key, whose WM_CHAR
    // brings the combined character (or both).
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return 0;

    case WM_MOUSEMOVE:
        note_pointer(d, low_word(lparam), high_word(lparam));
        if (d && !d->pointer_inside) entered(*d, id, hwnd);
        enqueue(pointer_event(MotionNotify, id, hwnd, low_word(lparam), high_word(lparam), true));
        return 0;

    // Posted once the pointer has left the client area (TrackMouseEvent):
    // hover highlights end on LeaveNotify.
    case WM_MOUSELEAVE:
        if (d) {
            d->pointer_inside = false;
            queue_crossing(*d, LeaveNotify, id, hwnd);
        }
        return 0;

    // Over the client area the window's own pointer (XDefineCursor), where
    // it has one; over the frame, and without one, Windows' choice (the
    // class's arrow, the frame's resize arrows).
    case WM_SETCURSOR:
        if (d && d->cursor && LOWORD(lparam) == HTCLIENT) {
            SetCursor(d->cursor);
            return TRUE;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);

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
        note_pointer(d, low_word(lparam), high_word(lparam));
        if (d) d->buttons_down |= button_bit(button);
        SetCapture(hwnd);
        queue_button(ButtonPress, button, id, hwnd, lparam);
        return 0;
    }

    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
        const unsigned button = message == WM_LBUTTONUP ? 1 : message == WM_MBUTTONUP ? 2 : 3;
        note_pointer(d, low_word(lparam), high_word(lparam));
        // Before ReleaseCapture, whose WM_CAPTURECHANGED releases whatever
        // is still marked down.
        if (d) d->buttons_down &= ~button_bit(button);
        if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
        queue_button(ButtonRelease, button, id, hwnd, lparam);
        return 0;
    }

    // Sent to the window losing the capture; lParam is the window gaining
    // it (null when it is released).
    case WM_CAPTURECHANGED:
        if (d && reinterpret_cast<HWND>(lparam) != hwnd) release_buttons(*d, id, hwnd);
        return 0;

    case WM_MOUSEWHEEL: on_wheel(d, id, hwnd, wparam, lparam); return 0;

    // Fonts were added or removed, or the way text is smoothed changed: a
    // loaded font may now map to other glyphs or render them otherwise, so
    // what was measured and rendered with it goes (both go to every
    // top-level window); a change of smoothing also makes the fonts again
    // in the quality it now asks for.
    case WM_FONTCHANGE: forget_font_renderings(); return 0;
    case WM_SETTINGCHANGE:
        if (wparam == SPI_SETFONTSMOOTHING || wparam == SPI_SETFONTSMOOTHINGTYPE ||
            wparam == SPI_SETFONTSMOOTHINGCONTRAST || wparam == SPI_SETFONTSMOOTHINGORIENTATION)
            follow_font_smoothing();
        return DefWindowProcW(hwnd, message, wparam, lparam);

    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

} // namespace x11w

// The event queue and the calls that read it, and atoms.
//
// An event exists only because the window procedure handled a Win32 message
// (dispatched while a reading call drains the thread's message queue, or sent
// synchronously by a Win32 call of another entry point), because the drain
// met WM_QUIT, or because XClearArea asked for an exposure.
#include "x11_win32.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace x11w {

namespace {

uint32_t g_serial = 0;
std::unordered_map<std::string, Atom> g_atoms;
std::unordered_map<Atom, std::string> g_atom_names;
Atom g_next_atom = 100; // no predefined atoms: 1 to 99 are never handed out

// The mask bit that selects an event type in XCheckMaskEvent; 0 for types
// that no mask selects (ClientMessage among them).
long mask_of(int type) {
    switch (type) {
    case KeyPress: return KeyPressMask;
    case KeyRelease: return KeyReleaseMask;
    case ButtonPress: return ButtonPressMask;
    case ButtonRelease: return ButtonReleaseMask;
    case MotionNotify: return PointerMotionMask;
    case Expose: return ExposureMask;
    case ConfigureNotify: return StructureNotifyMask;
    default: return 0;
    }
}

// Removes and returns the first queued event that `match` accepts. A null
// record takes nothing, as for XNextEvent: the event is not lost unseen.
template <typename Match> Bool take_first(XEvent* out, Match match) {
    Guard guard(g_mu);
    pump_messages();
    if (!g_display || !out) return 0;
    auto& q = g_display->events;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (match(*it)) {
            *out = *it;
            q.erase(it);
            return 1;
        }
    }
    return 0;
}

} // namespace

uint32_t enqueue(XEvent event) {
    const uint32_t serial = ++g_serial;
    if (!g_display) return serial;
    event.xany.serial = serial;
    event.xany.send_event = 0;
    event.xany.display = g_display;
    g_display->events.push_back(event);
    return serial;
}

namespace {

// Whether a character message for the window is queued.
bool chars_queued(HWND hwnd) {
    MSG m;
    return PeekMessageW(&m, hwnd, WM_CHAR, WM_DEADCHAR, PM_NOREMOVE) ||
           PeekMessageW(&m, hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_NOREMOVE);
}

} // namespace

void pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A quit request asks the program to end, which for an X client
            // is the window manager's delete request.
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = 0;
            e.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] =
                static_cast<long>(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
            enqueue(e);
            continue;
        }
        // A key's text is the characters that TranslateMessage posts for it
        // (window_proc.cpp). They go to the back of the queue: from the
        // keyboard they are the next messages, since key input waits behind
        // posted messages, but keys that a program posted are all queued
        // before them. So the characters that a key-down leaves in a queue
        // that held none for the window are its own, and are dispatched
        // right after it.
        const bool key_down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        const bool own_chars = key_down && msg.hwnd && !chars_queued(msg.hwnd);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (own_chars) {
            MSG c;
            while (PeekMessageW(&c, msg.hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
                   PeekMessageW(&c, msg.hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE))
                DispatchMessageW(&c);
        }
    }
}

} // namespace x11w

using namespace x11w;

extern "C" {

int XNextEvent(Display*, XEvent* event) {
    for (;;) {
        {
            Guard guard(g_mu);
            pump_messages();
            // Without a display nothing can ever be queued (enqueue drops
            // every event), so waiting would never end: answer at once with
            // an empty event (type 0) instead. A null record takes nothing.
            if (!g_display || !event) {
                if (event) std::memset(event, 0, sizeof *event);
                return 0;
            }
            auto& q = g_display->events;
            if (!q.empty()) {
                *event = q.front();
                q.pop_front();
                return 0;
            }
        }
        // Blocks until a new message arrives; the lock is not held here.
        WaitMessage();
    }
}

int XPeekEvent(Display* display, XEvent* event) {
    XEvent e;
    XNextEvent(display, &e);
    Guard guard(g_mu);
    if (g_display && e.type != 0) g_display->events.push_front(e);
    if (event) *event = e;
    return 0;
}

int XPending(Display*) {
    Guard guard(g_mu);
    pump_messages();
    return g_display ? static_cast<int>(g_display->events.size()) : 0;
}

Bool XCheckMaskEvent(Display*, long mask, XEvent* event) {
    return take_first(event, [mask](const XEvent& e) { return (mask_of(e.type) & mask) != 0; });
}

Bool XCheckTypedEvent(Display*, int type, XEvent* event) {
    return take_first(event, [type](const XEvent& e) { return e.type == type; });
}

int XSync(Display* display, Bool discard) {
    Guard guard(g_mu);
    pump_messages();
    if (discard && g_display) g_display->events.clear();
    XFlush(display);
    return 0;
}

Atom XInternAtom(Display*, const char* name, Bool only_if_exists) {
    Guard guard(g_mu);
    const std::string key = name ? name : "";
    auto it = g_atoms.find(key);
    if (it != g_atoms.end()) return it->second;
    if (only_if_exists) return None;
    const Atom atom = g_next_atom++;
    g_atoms.emplace(key, atom);
    g_atom_names.emplace(atom, key);
    return atom;
}

char* XGetAtomName(Display*, Atom atom) {
    Guard guard(g_mu);
    auto it = g_atom_names.find(atom);
    if (it == g_atom_names.end()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(it->second.size() + 1));
    if (copy) std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    return copy;
}

} // extern "C"

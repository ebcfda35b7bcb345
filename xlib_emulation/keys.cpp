// Keys: virtual keys to keysyms, the store of what each key event produced,
// and the Xlib lookups over it.
//
// The answer for a key event is fixed when the window procedure translates
// its Win32 message, because that is the only moment the keyboard state and
// layout that produced it are known. It is kept under the event's serial, so
// XLookupString needs nothing from the event record but the serial.
#include "x11_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace x11w {

namespace {

// Entry s holds the UTF-8 text of the key press with serial s; entry
// s + 0x80000000 holds the keysym, in decimal, of the press or release s.
constexpr uint32_t kKeysymSlot = 0x80000000u;

// How many key events keep their entries after leaving the queue. Clients
// look an event up right after taking it; this keeps a generous margin for
// clients that hold a few events back, while a long session stays bounded.
constexpr size_t kKeptKeyEvents = 1024;

std::unordered_map<uint32_t, std::string> g_key_text;
std::deque<uint32_t> g_key_serials; // serials recorded, oldest first

// Whether the event with serial s may still be in the queue. The queue is in
// serial order (events are appended with increasing serials, removed from
// anywhere, and XPeekEvent puts back the front one), so everything from the
// front's serial on may be queued.
bool maybe_queued(uint32_t s) {
    if (!g_display || g_display->events.empty()) return false;
    const uint32_t front = static_cast<uint32_t>(g_display->events.front().xany.serial);
    return static_cast<int32_t>(s - front) >= 0;
}

void prune() {
    while (g_key_serials.size() > kKeptKeyEvents && !maybe_queued(g_key_serials.front())) {
        const uint32_t s = g_key_serials.front();
        g_key_serials.pop_front();
        g_key_text.erase(s);
        g_key_text.erase(s + kKeysymSlot);
    }
}

// US-layout punctuation: (unshifted, shifted) keysyms by virtual key.
struct Punctuation {
    unsigned vk;
    KeySym plain, shifted;
};
constexpr Punctuation kPunctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

} // namespace

KeySym keysym_for(unsigned vk, bool extended, bool shift, bool caps) {
    // With NumLock off the keypad sends the virtual keys of the block
    // beside it (and its 5 VK_CLEAR), without the extended-key flag, which
    // the block's own keys carry: they keep their keypad keysyms, as X
    // gives them.
    if (!extended) {
        switch (vk) {
        case VK_INSERT: return XK_KP_Insert;
        case VK_DELETE: return XK_KP_Delete;
        case VK_HOME: return XK_KP_Home;
        case VK_END: return XK_KP_End;
        case VK_PRIOR: return XK_KP_Prior;
        case VK_NEXT: return XK_KP_Next;
        case VK_LEFT: return XK_KP_Left;
        case VK_UP: return XK_KP_Up;
        case VK_RIGHT: return XK_KP_Right;
        case VK_DOWN: return XK_KP_Down;
        case VK_CLEAR: return XK_KP_Begin;
        default: break;
        }
    }
    if (vk >= '0' && vk <= '9') return vk;
    // Letters follow X's rule: upper case when exactly one of Shift and
    // Caps Lock holds.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk + ('a' - 'A');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return 0xffb0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24) return 0xffbe + (vk - VK_F1);
    for (const Punctuation& p : kPunctuation)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    switch (vk) {
    case VK_BACK: return 0xff08;
    case VK_TAB: return shift ? 0xfe20 : 0xff09;       // Shift+Tab is ISO_Left_Tab
    case VK_RETURN: return extended ? 0xff8d : 0xff0d; // the keypad's Enter is extended
    case VK_SHIFT: return 0xffe1;
    case VK_CONTROL: return 0xffe3;
    case VK_MENU: return 0xffe9;
    case VK_CAPITAL: return 0xffe5;
    case VK_ESCAPE: return 0xff1b;
    case VK_SPACE: return 0x20;
    case VK_PRIOR: return 0xff55;
    case VK_NEXT: return 0xff56;
    case VK_END: return 0xff57;
    case VK_HOME: return 0xff50;
    case VK_LEFT: return 0xff51;
    case VK_UP: return 0xff52;
    case VK_RIGHT: return 0xff53;
    case VK_DOWN: return 0xff54;
    case VK_INSERT: return 0xff63;
    case VK_DELETE: return 0xffff;
    case VK_MULTIPLY: return 0xffaa;
    case VK_ADD: return 0xffab;
    case VK_SUBTRACT: return 0xffad;
    case VK_DECIMAL: return 0xffae;
    case VK_DIVIDE: return 0xffaf;
    default: return 0;
    }
}

KeySym keypad_digit(unsigned vk, bool extended) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
    if (extended) return 0;
    // The digits printed on the keypad's keys, for NumLock off.
    switch (vk) {
    case VK_INSERT: return XK_KP_0;
    case VK_END: return XK_KP_1;
    case VK_DOWN: return XK_KP_2;
    case VK_NEXT: return XK_KP_3;
    case VK_LEFT: return XK_KP_4;
    case VK_CLEAR: return XK_KP_5;
    case VK_RIGHT: return XK_KP_6;
    case VK_HOME: return XK_KP_7;
    case VK_UP: return XK_KP_8;
    case VK_PRIOR: return XK_KP_9;
    default: return 0;
    }
}

KeySym keysym_for_char(uint32_t c) {
    switch (c) {
    case 0x08: return 0xff08; // BackSpace
    case 0x09: return 0xff09; // Tab
    case 0x0d: return 0xff0d; // Return
    case 0x1b: return 0xff1b; // Escape
    case 0x7f: return 0xffff; // Delete
    default: break;
    }
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return 0; // other control characters
    if (c <= 0xff) return c;
    if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) return 0;
    return 0x01000000 + c;
}

void record_key(uint32_t serial, KeySym keysym, const std::string* text) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lu", keysym);
    g_key_text[serial + kKeysymSlot] = digits;
    if (text) g_key_text[serial] = *text;
    // A press recorded again as its text grows is the latest key event.
    if (g_key_serials.empty() || g_key_serials.back() != serial) g_key_serials.push_back(serial);
    prune();
}

} // namespace x11w

using namespace x11w;

namespace {

struct KeysymName {
    const char* name;
    KeySym keysym;
};

// The names XStringToKeysym knows; XKeysymToString answers the same names
// but for "space" (0x20 is printable and comes back as " ").
constexpr KeysymName kKeysymNames[] = {
    {"BackSpace", 0xff08}, {"Tab", 0xff09},    {"Return", 0xff0d},  {"Escape", 0xff1b},
    {"Delete", 0xffff},    {"Home", 0xff50},   {"Left", 0xff51},    {"Up", 0xff52},
    {"Right", 0xff53},     {"Down", 0xff54},   {"Page_Up", 0xff55}, {"Page_Down", 0xff56},
    {"End", 0xff57},       {"Insert", 0xff63}, {"space", 0x20},
};

} // namespace

extern "C" {

int XLookupString(XKeyEvent* event, char* buffer, int nbytes, KeySym* keysym_return,
                  XComposeStatus*) {
    Guard guard(g_mu);
    if (!event) {
        if (keysym_return) *keysym_return = NoSymbol;
        return 0;
    }
    const uint32_t s = static_cast<uint32_t>(event->serial);
    if (keysym_return) {
        auto it = g_key_text.find(s + kKeysymSlot);
        *keysym_return =
            it == g_key_text.end() ? NoSymbol : std::strtoul(it->second.c_str(), nullptr, 10);
    }
    auto it = g_key_text.find(s);
    if (!buffer || nbytes <= 0 || it == g_key_text.end()) return 0;
    // A buffer shorter than the text receives a cut prefix, without a NUL.
    const size_t n = std::min(it->second.size(), static_cast<size_t>(nbytes));
    std::memcpy(buffer, it->second.data(), n);
    return static_cast<int>(n);
}

KeySym XLookupKeysym(XKeyEvent* event, int) {
    KeySym keysym = NoSymbol;
    XLookupString(event, nullptr, 0, &keysym, nullptr);
    return keysym;
}

KeySym XStringToKeysym(const char* string) {
    if (!string || !string[0]) return NoSymbol;
    if (!string[1]) return static_cast<unsigned char>(string[0]);
    for (const KeysymName& n : kKeysymNames)
        if (std::strcmp(n.name, string) == 0) return n.keysym;
    return NoSymbol;
}

char* XKeysymToString(KeySym keysym) {
    // Valid until this thread's next call, as in Xlib; the caller frees nothing.
    thread_local std::string buf;
    if (keysym >= 0x20 && keysym <= 0x7e) {
        buf.assign(1, static_cast<char>(keysym));
        return &buf[0];
    }
    if (keysym >= 0xffbe && keysym <= 0xffe0) {
        buf = "F" + std::to_string(keysym - 0xffbd);
        return &buf[0];
    }
    // 0x20 never gets here: it came back above as " ", not "space".
    for (const KeysymName& n : kKeysymNames) {
        if (n.keysym == keysym) {
            buf = n.name;
            return &buf[0];
        }
    }
    return nullptr;
}

} // extern "C"

// The window procedure and the event queue: real Win32 messages sent to a
// real window, and the X events they become.
#include "utf8_text.h"
#include "win_fixture.h"

#include <X11/cursorfont.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Drives the window procedure in two ways. SendMessageW runs it before returning, so its X events
// are queued at once. PostMessageW leaves the message in the thread's queue until drain() or
// XPending dispatches it. Only the posted way passes through TranslateMessage, so a test that
// sends a key has to send the characters itself.
class Events : public SharedWindowTest {
  protected:
    // Posts a key press (or release) as the keyboard does, so that the drain
    // translates it (TranslateMessage: its characters follow), and returns
    // the one event it queued.
    XEvent key(UINT message, UINT vk, bool extended = false, bool alt = false) {
        // WM_SYSKEYUP counts as a release too, so that the lParam agrees with the message for keys
        // pressed with Alt.
        const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
        PostMessageW(hwnd, message, vk, key_lparam(vk, up, extended, alt));
        std::vector<XEvent> events = drain();
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
        // method has to return an event. The zeroed event below then keeps an empty drain from
        // being indexed.
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? XEvent{} : events[0];
    }

    // Takes the event by value so that callers can pass a const one, since XLookupString wants a
    // non-const pointer. The length comes from the returned count, because no NUL is written.
    // `room` must not exceed the 32 bytes of buf.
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
    // Virtual keys down during the press. An initializer_list does not own its elements: they live
    // as long as the `cases` array that was initialized from the braces, so do not keep a copy of
    // a KeyCase beyond it.
    std::initializer_list<int> held;
    bool caps_lock;
    // Tells apart keys that share a virtual key: VK_RETURN without it is Return, with it the
    // keypad's Enter.
    bool extended;
    // Expected from both XLookupString and XLookupKeysym.
    KeySym keysym;
    const char* text;
    unsigned state;
};

TEST_F(Events, KeyPressesCarryKeysymTextAndState) {
    // Keysym and text are decided separately. Shift+1 keeps XK_1 but types "!", Ctrl+a keeps XK_a
    // but types the byte 0x01, and Left has a keysym with no text. Caps Lock and Shift cancel out
    // for a letter, giving "a", while both bits stay in the state.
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
        // Has to come before the key message, because the event's state and text are made from the
        // keys held at that time.
        set_keys(c.held, c.caps_lock);
        const XEvent e = key(WM_KEYDOWN, c.vk, c.extended);
        EXPECT_EQ(e.type, KeyPress);
        EXPECT_EQ(e.xkey.window, window);
        // The root window's id is 1, the same number that other tests pass as the parent to
        // XCreateSimpleWindow.
        EXPECT_EQ(e.xkey.root, 1u);
        // The keycode is the Windows virtual key itself, not a scan code.
        EXPECT_EQ(e.xkey.keycode, c.vk);
        EXPECT_EQ(e.xkey.state, c.state);
        EXPECT_EQ(e.xkey.same_screen, 1);
        EXPECT_NE(e.xkey.time, 0u);
        // Where the pointer is now, in the window's coordinates; no root
        // position and no subwindow.
        POINT pointer = {0, 0};
        // Read after the key was handled, so the comparison holds as long as the pointer rests
        // between the two.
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
        // Index 0 gives the keysym with the modifiers applied: for Shift+a it is XK_A, not the
        // unshifted XK_a.
        EXPECT_EQ(XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0), c.keysym);
    }
}

TEST_F(Events, ReleasesHaveTheKeysymButNoText) {
    const XEvent press = key(WM_KEYDOWN, 'Q');
    const XEvent release = key(WM_KEYUP, 'Q');
    EXPECT_EQ(release.type, KeyRelease);
    // Text and keysym are stored under the event's serial (see record_key below), so a press and
    // its release need different serials to give different answers.
    EXPECT_GT(release.xkey.serial, press.xkey.serial);
    EXPECT_EQ(text_of(press), "q");
    EXPECT_EQ(text_of(release), "");
    XEvent r = release;
    EXPECT_EQ(XLookupKeysym(&r.xkey, 0), XK_q);
}

TEST_F(Events, KeysWithoutKeysymQueueNothing) {
    // None of these keys has a keysym, and no character follows to supply one, so neither the
    // press nor the release may reach the client.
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
    // enqueue returns the serial it gave to the queued event. The local copy needs the same one,
    // since the lookup finds the recorded text by serial.
    e.xkey.serial = x11w::enqueue(e);
    const std::string e_acute = "\xc3\xa9";
    x11w::record_key(static_cast<uint32_t>(e.xkey.serial), 0xe9, &e_acute);
    char buf[4] = {'-', '-', '-', '-'};
    // Room for one byte gives the first half of the two-byte character: the text is cut at a byte,
    // not at a character, and the result counts the bytes written.
    EXPECT_EQ(XLookupString(&e.xkey, buf, 1, nullptr, nullptr), 1);
    EXPECT_EQ(buf[0], '\xc3');
    EXPECT_EQ(buf[1], '-'); // no terminating NUL
    EXPECT_EQ(XLookupString(&e.xkey, buf, 4, nullptr, nullptr), 2);
    // No room, or no buffer, yields a count of 0 and writes nothing. The keysym can still be asked
    // for afterwards.
    EXPECT_EQ(XLookupString(&e.xkey, buf, 0, nullptr, nullptr), 0);
    EXPECT_EQ(XLookupString(&e.xkey, nullptr, 4, nullptr, nullptr), 0);
    EXPECT_EQ(XLookupKeysym(&e.xkey, 0), 0xe9u);

    // An event that did not come from a key message has neither.
    XEvent other = {};
    // A serial far above those handed out in this test, so nothing is recorded under it.
    other.xkey.serial = 0x7fff0000;
    // Starts at 1 so that the check below shows the lookup storing 0, not merely leaving the
    // variable alone.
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
        // Sent by hand because SendMessageW goes past the message loop, where TranslateMessage
        // would have made it.
        SendMessageW(hwnd, WM_CHAR, 'a' + i % 26, key_lparam(vk, false));
    }
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3000u);
    // Samples seven events across the whole run: 0, 499, 998 and so on up to 2994. Number 499, for
    // instance, is 499 % 26 = 5, an "f".
    for (int i = 0; i < 3000; i += 499) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text_of(events[i]), std::string(1, char('a' + i % 26)));
    }
    // Once they have left the queue, new key events push the old ones out,
    // while the recent ones still answer.
    for (int i = 0; i < 2000; ++i) {
        // It is new key events that prune the old records, not the reading itself, so the first
        // batch needs a second one after it to be forgotten.
        SendMessageW(hwnd, WM_KEYDOWN, 'Z', key_lparam('Z', false));
        SendMessageW(hwnd, WM_CHAR, 'z', key_lparam('Z', false));
    }
    std::vector<XEvent> later = drain();
    EXPECT_EQ(text_of(events[0]), "");
    // The keysym goes together with the text: a pruned event answers like one that never came from
    // a key.
    EXPECT_EQ(XLookupKeysym(&events[0].xkey, 0), 0u);
    EXPECT_EQ(text_of(later.back()), "z");
    // The thousandth event from the end must still answer, so a client may fall that far behind
    // before it looks up a key.
    EXPECT_EQ(text_of(later[later.size() - 1000]), "z");
    EXPECT_EQ(XLookupKeysym(&later[later.size() - 1000].xkey, 0), XK_z);
}

// ---------------------------------------------------------------------------
// Text from the characters that follow a key, as Windows sends them

// One keystroke as Windows delivers it: the key-down, the character messages
// that TranslateMessage makes of it (WM_DEADCHAR for a dead key, none for a
// key without text), carrying the key's lParam, and the key-up. A virtual
// key of 0 stands for characters without a key (an input method's result).
// VK_PACKET carries its one UTF-16 unit in lParam's high word.
struct Stroke {
    UINT vk;
    // UTF-16 units, each sent as a message of its own. An empty string sends none.
    std::u16string chars;
    // Sends the characters as WM_DEADCHAR instead of WM_CHAR.
    bool dead = false;
    // Modifiers down during the stroke. Ignored when vk is 0, since no key is pressed then.
    std::vector<int> held = {};
};

// What XLookupString answers for one queued key event.
struct Answer {
    int type;
    unsigned keycode;
    KeySym keysym;
    std::string text;
    // gtest compares the vectors of answers with this, element by element, so order and count
    // matter as well as the fields.
    bool operator==(const Answer& o) const {
        return type == o.type && keycode == o.keycode && keysym == o.keysym && text == o.text;
    }
};
// Lets gtest print readable answers when a comparison fails. It must stay in the namespace of
// Answer, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Answer& a) {
    os << (a.type == KeyPress     ? "press"
           : a.type == KeyRelease ? "release"
                                  : "other")
       << " vk 0x" << std::hex << a.keycode << " keysym 0x" << a.keysym << std::dec << " \"";
    // The unsigned type matters: a plain char of 0xc3 could be negative and print as ffffffc3. The
    // cast to int prints a number instead of the raw byte.
    for (unsigned char c : a.text) os << "\\x" << std::hex << int(c) << std::dec;
    return os << "\"";
}

class Typing : public Events {
  protected:
    std::vector<Answer> type(const std::vector<Stroke>& strokes) {
        for (const Stroke& s : strokes) {
            const UINT message = s.dead ? WM_DEADCHAR : WM_CHAR;
            if (!s.vk) {
                for (char16_t u : s.chars) SendMessageW(hwnd, message, u, 1);
                continue;
            }
            std::vector<int> down = s.held;
            set_keys_held(down);
            LPARAM lp = key_lparam(s.vk, false), up = key_lparam(s.vk, true);
            if (s.vk == VK_PACKET) {
                lp = 1 | (LPARAM(s.chars[0]) << 16);
                up = lp | (LPARAM{3} << 30);
            }
            SendMessageW(hwnd, WM_KEYDOWN, s.vk, lp);
            for (char16_t u : s.chars) SendMessageW(hwnd, message, u, lp);
            SendMessageW(hwnd, WM_KEYUP, s.vk, up);
        }
        clear_keyboard();
        return answers();
    }
    // What XLookupString answers for each key event queued now.
    std::vector<Answer> answers() {
        std::vector<Answer> out;
        for (XEvent& e : drain()) {
            KeySym keysym = 0;
            char buf[64];
            const int n = XLookupString(&e.xkey, buf, sizeof buf, &keysym, nullptr);
            out.push_back({e.type, e.xkey.keycode, keysym, std::string(buf, size_t(n))});
        }
        return out;
    }
    static void set_keys_held(const std::vector<int>& held) {
        BYTE keys[256] = {};
        for (int vk : held) keys[vk] = 0x80;
        SetKeyboardState(keys);
    }
};

constexpr UINT kAbntC1 = 0xc1; // VK_ABNT_C1, the Brazilian / ? key
const std::vector<int> kShift = {VK_SHIFT};
const std::vector<int> kAltGr = {VK_CONTROL, VK_MENU}; // how Windows reports AltGr

Answer press(UINT vk, KeySym keysym, const std::string& text) {
    return {KeyPress, vk, keysym, text};
}
// A release has the keysym of its press but no text, whatever the key typed.
Answer release(UINT vk, KeySym keysym) { return {KeyRelease, vk, keysym, ""}; }

TEST_F(Typing, KeysTheTableLacksArriveWithTheKeysymOfTheirText) {
    // Without a table entry the keysym follows from the character. Up to Latin-1 it is the code
    // itself, and beyond that 0x01000000 is added: U+20AC becomes 0x010020ac. The emoji's halves
    // join as 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, so two keystrokes give one press and one
    // release. A carriage return maps to XK_Return, not 0x0d. A key with no character queues
    // nothing, not even its release, and an input method's characters are presses without
    // releases.
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        std::vector<Answer> want;
    } cases[] = {
        {"German < > | (VK_OEM_102)",
         {{VK_OEM_102, u"<"}, {VK_OEM_102, u">", false, kShift}, {VK_OEM_102, u"|", false, kAltGr}},
         {press(VK_OEM_102, '<', "<"), release(VK_OEM_102, '<'), press(VK_OEM_102, '>', ">"),
          release(VK_OEM_102, '>'), press(VK_OEM_102, '|', "|"), release(VK_OEM_102, '|')}},
        {"UK ` (VK_OEM_8)",
         {{VK_OEM_8, u"`"}},
         {press(VK_OEM_8, '`', "`"), release(VK_OEM_8, '`')}},
        {"Brazilian / ? (VK_ABNT_C1)",
         {{kAbntC1, u"/"}, {kAbntC1, u"?", false, kShift}},
         {press(kAbntC1, '/', "/"), release(kAbntC1, '/'), press(kAbntC1, '?', "?"),
          release(kAbntC1, '?')}},
        {"a Latin-1 letter from the touch keyboard",
         {{VK_PACKET, u"\u00e9"}},
         {press(VK_PACKET, 0xe9, utf8(0xe9)), release(VK_PACKET, 0xe9)}},
        {"the euro sign, beyond Latin-1",
         {{VK_PACKET, u"\u20ac"}},
         {press(VK_PACKET, 0x010020ac, utf8(0x20ac)), release(VK_PACKET, 0x010020ac)}},
        {"an emoji in two halves",
         {{VK_PACKET, u"\xd83d"}, {VK_PACKET, u"\xde00"}},
         {press(VK_PACKET, 0x0101f600, utf8(0x1f600)), release(VK_PACKET, 0x0101f600)}},
        {"Return sent as a character",
         {{VK_PACKET, u"\r"}},
         {press(VK_PACKET, XK_Return, "\r"), release(VK_PACKET, XK_Return)}},
        {"a key that types nothing", {{VK_OEM_102, u""}, {VK_PACKET, u""}}, {}},
        {"an input method's characters, each a press",
         {{0, u"\u65e5\u672c"}},
         {press(0, 0x010065e5, utf8(0x65e5)), press(0, 0x0100672c, utf8(0x672c))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(type(c.strokes), c.want);
    }
}

TEST_F(Typing, ADeadKeyTypesNothingAndTheNextKeyTypesWhatTheLayoutMakes) {
    // The layouts' dead keys as Windows reports them: the dead key's own
    // keysym is the table's (US) one, its text empty; the next key brings
    // the combined character, the accent itself (Space), or both.
    const struct {
        // These keys are in the table, so unlike above the keysym does not follow the text: 'E'
        // stays 'e' while it types U+00EA. When accent and letter do not combine, two WM_CHAR
        // messages follow one key-down and both must end up in the text of a single press, here
        // U+00B4 and then "x".
        const char* name;
        std::vector<Stroke> strokes;
        std::vector<Answer> want;
    } cases[] = {
        {"German ^ then e",
         {{VK_OEM_5, u"^", true}, {'E', u"\u00ea"}},
         {press(VK_OEM_5, '\\', ""), release(VK_OEM_5, '\\'), press('E', 'e', utf8(0xea)),
          release('E', 'e')}},
        {"German ^ then Space",
         {{VK_OEM_5, u"^", true}, {VK_SPACE, u"^"}},
         {press(VK_OEM_5, '\\', ""), release(VK_OEM_5, '\\'), press(VK_SPACE, ' ', "^"),
          release(VK_SPACE, ' ')}},
        {"German acute then x, which it does not combine with",
         {{VK_OEM_6, u"\u00b4", true}, {'X', u"\u00b4x"}},
         {press(VK_OEM_6, ']', ""), release(VK_OEM_6, ']'), press('X', 'x', utf8(0xb4) + "x"),
          release('X', 'x')}},
        {"French ^ then Shift+e",
         {{VK_OEM_6, u"^", true}, {'E', u"\u00ca", false, kShift}},
         {press(VK_OEM_6, ']', ""), release(VK_OEM_6, ']'), press('E', 'E', utf8(0xca)),
          release('E', 'E')}},
        {"US-International quote then e, then quote and Space",
         {{VK_OEM_7, u"'", true}, {'E', u"\u00e9"}, {VK_OEM_7, u"'", true}, {VK_SPACE, u"'"}},
         {press(VK_OEM_7, '\'', ""), release(VK_OEM_7, '\''), press('E', 'e', utf8(0xe9)),
          release('E', 'e'), press(VK_OEM_7, '\'', ""), release(VK_OEM_7, '\''),
          press(VK_SPACE, ' ', "'"), release(VK_SPACE, ' ')}},
        {"US-International double quote then a",
         {{VK_OEM_7, u"\"", true, kShift}, {'A', u"\u00e4"}},
         {press(VK_OEM_7, '"', ""), release(VK_OEM_7, '"'), press('A', 'a', utf8(0xe4)),
          release('A', 'a')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(type(c.strokes), c.want);
    }
}

// Messages sent as Windows sends them, one after the other.
struct Message {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

class Sequences : public Typing {
  protected:
    std::vector<Answer> sent(const std::vector<Message>& messages) {
        for (const Message& m : messages) SendMessageW(hwnd, m.message, m.wparam, m.lparam);
        return answers();
    }
    // lParam of a key message with a repeat count.
    static LPARAM with_count(LPARAM l, unsigned count) { return (l & ~LPARAM{0xffff}) | count; }
};

// With NumLock off the keypad sends the block's virtual keys without the
// extended-key flag: keypad keysyms, which the widgets take as the block's
// keys. While Alt is held they are an Alt code's digits, which type nothing
// and move nothing, whatever NumLock says; the character comes when Alt is
// let go, on its own.
TEST_F(Sequences, TheKeypadKeepsItsKeysymsAndAltCodesTypeTheirCharacter) {
    const struct {
        const char* name;
        UINT vk;
        bool extended;
        KeySym keysym;
    } keys[] = {
        {"Down in the arrow block", VK_DOWN, true, XK_Down},
        {"keypad 2, NumLock off", VK_DOWN, false, XK_KP_Down},
        {"Home in its block", VK_HOME, true, XK_Home},
        {"keypad 7, NumLock off", VK_HOME, false, XK_KP_Home},
        {"keypad 1", VK_END, false, XK_KP_End},
        {"keypad 9", VK_PRIOR, false, XK_KP_Prior},
        {"keypad 3", VK_NEXT, false, XK_KP_Next},
        {"keypad 4", VK_LEFT, false, XK_KP_Left},
        {"keypad 6", VK_RIGHT, false, XK_KP_Right},
        {"keypad 8", VK_UP, false, XK_KP_Up},
        {"keypad 5", VK_CLEAR, false, XK_KP_Begin},
        {"keypad 0", VK_INSERT, false, XK_KP_Insert},
        {"Insert in its block", VK_INSERT, true, XK_Insert},
        {"keypad decimal, NumLock off", VK_DELETE, false, XK_KP_Delete},
        {"Delete in its block", VK_DELETE, true, XK_Delete},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(sent({{WM_KEYDOWN, k.vk, key_lparam(k.vk, false, k.extended)}}),
                  (std::vector<Answer>{press(k.vk, k.keysym, "")}));
    }

    // Alt+0228: a, as Windows sends it with NumLock on and off.
    const LPARAM alt_down = key_lparam(VK_MENU, false, false, true);
    for (const bool numlock : {true, false}) {
        SCOPED_TRACE(numlock ? "NumLock on" : "NumLock off");
        const UINT digits_on[] = {VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD2, VK_NUMPAD8};
        const UINT digits_off[] = {VK_INSERT, VK_DOWN, VK_DOWN, VK_UP};
        const KeySym keysyms[] = {XK_KP_0, XK_KP_2, XK_KP_2, XK_KP_8};
        std::vector<Message> messages = {{WM_SYSKEYDOWN, VK_MENU, alt_down}};
        std::vector<Answer> want = {press(VK_MENU, XK_Alt_L, "")};
        for (int i = 0; i < 4; ++i) {
            const UINT vk = numlock ? digits_on[i] : digits_off[i];
            messages.push_back({WM_SYSKEYDOWN, vk, key_lparam(vk, false, false, true)});
            // Wine's translation may give the digit its character; Windows
            // gives none.
            messages.push_back(
                {WM_SYSCHAR, WPARAM('0' + "0228"[i] - '0'), key_lparam(vk, false, false, true)});
            messages.push_back({WM_SYSKEYUP, vk, key_lparam(vk, true, false, true)});
            want.push_back(press(vk, keysyms[i], ""));
            want.push_back(release(vk, keysyms[i]));
        }
        messages.push_back({WM_KEYUP, VK_MENU, key_lparam(VK_MENU, true)});
        messages.push_back({WM_CHAR, 0xe4, 1});
        want.push_back(release(VK_MENU, XK_Alt_L));
        want.push_back(press(0, 0xe4, utf8(0xe4)));
        EXPECT_EQ(sent(messages), want);
    }
}

// A held key's auto-repeats that Windows folded into one message with a
// count are that many presses, each with the text of its character message
// (which carries the same count); past 256 the repeats are dropped.
TEST_F(Sequences, AHeldKeysRepeatCountIsThatManyPresses) {
    const LPARAM down = key_lparam(VK_DOWN, false, true), back = key_lparam(VK_BACK, false);
    std::vector<Answer> five_downs(5, press(VK_DOWN, XK_Down, ""));
    EXPECT_EQ(sent({{WM_KEYDOWN, VK_DOWN, with_count(down, 5)}}), five_downs);
    EXPECT_EQ(
        sent({{WM_KEYDOWN, VK_BACK, with_count(back, 3)}, {WM_CHAR, '\b', with_count(back, 3)}}),
        (std::vector<Answer>(3, press(VK_BACK, XK_BackSpace, "\b"))));
    const LPARAM a = with_count(key_lparam('A', false), 4);
    EXPECT_EQ(
        sent({{WM_KEYDOWN, 'A', a}, {WM_CHAR, 'a', a}, {WM_KEYUP, 'A', key_lparam('A', true)}}),
        (std::vector<Answer>{press('A', XK_a, "a"), press('A', XK_a, "a"), press('A', XK_a, "a"),
                             press('A', XK_a, "a"), release('A', XK_a)}));
    // A character on its own, repeated, and a key the table lacks.
    EXPECT_EQ(sent({{WM_CHAR, 0x20ac, 2}}),
              (std::vector<Answer>(2, press(0, 0x010020ac, utf8(0x20ac)))));
    EXPECT_EQ(sent({{WM_KEYDOWN, VK_OEM_102, with_count(key_lparam(VK_OEM_102, false), 2)},
                    {WM_CHAR, '<', with_count(key_lparam(VK_OEM_102, false), 2)}}),
              (std::vector<Answer>(2, press(VK_OEM_102, '<', "<"))));
    // A count of 0 is one press.
    EXPECT_EQ(sent({{WM_KEYDOWN, VK_DOWN, with_count(down, 0)}}),
              (std::vector<Answer>{press(VK_DOWN, XK_Down, "")}));
    // The largest count.
    const std::vector<Answer> most =
        sent({{WM_KEYDOWN, 'A', with_count(key_lparam('A', false), 0xffff)},
              {WM_CHAR, 'a', with_count(key_lparam('A', false), 0xffff)}});
    EXPECT_EQ(most, (std::vector<Answer>(256, press('A', XK_a, "a"))));
}

// An input method's result: WM_CHAR after WM_IME_COMPOSITION, one press
// each, and WM_IME_CHAR, which DefWindowProcW turns into WM_CHAR: the text
// arrives once. The key that the method took (VK_PROCESSKEY) types it when
// its characters follow it.
TEST_F(Sequences, AnInputMethodsTextArrivesOnce) {
    EXPECT_EQ(sent({{WM_IME_STARTCOMPOSITION, 0, 0},
                    {WM_IME_COMPOSITION, 0x65e5, GCS_RESULTSTR},
                    {WM_IME_ENDCOMPOSITION, 0, 0},
                    {WM_CHAR, 0x65e5, 1},
                    {WM_CHAR, 0x672c, 1}}),
              (std::vector<Answer>{press(0, 0x010065e5, utf8(0x65e5)),
                                   press(0, 0x0100672c, utf8(0x672c))}));
    EXPECT_EQ(sent({{WM_IME_CHAR, 0xff11, 1}}),
              (std::vector<Answer>{press(0, 0x0100ff11, utf8(0xff11))}));
    EXPECT_EQ(sent({{WM_KEYDOWN, VK_PROCESSKEY, 1}, {WM_CHAR, 0x4e2d, 1}, {WM_CHAR, 0x6587, 1}}),
              (std::vector<Answer>{press(VK_PROCESSKEY, 0x01006587, utf8(U"\u4e2d\u6587"))}));
}

TEST_F(Events, KeysPostedTogetherKeepTheirOwnText) {
    // Another program's posted keys are all queued before the characters
    // that TranslateMessage posts for them, at the back of the queue.
    const UINT keys[] = {'A', VK_RETURN, '7', 'B', VK_SPACE, 'C'};
    // With all twelve messages posted first, the character for A arrives after later keys have
    // been handled. Text given simply to the latest key-down would land on the wrong event.
    for (UINT vk : keys) {
        PostMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
        PostMessageW(hwnd, WM_KEYUP, vk, key_lparam(vk, true));
    }
    std::vector<std::string> texts;
    // drain() finishes before the first lookup, which matters here because a press may be queued
    // well before its text is known. Key-ups are skipped, since they have no text.
    for (XEvent& e : drain())
        if (e.type == KeyPress) texts.push_back(text_of(e));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "\r", "7", "b", " ", "c"}));
}

// ---------------------------------------------------------------------------
// System keys: Alt+F4 closes, other Alt combinations stay keys

TEST_F(Events, AltF4IsAKeyPressAndThenTheDeleteRequest) {
    set_keys({VK_MENU});
    // The last argument sets the Alt flag in the lParam, which is separate from the keyboard state
    // set above. The state gives the event its Mod1Mask.
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, key_lparam(VK_F4, false, false, true));
    std::vector<XEvent> events = drain();
    // One message makes two events, the key first, so a client sees the keystroke before it is
    // asked to close.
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
    // `alt` is the flag in the lParam, while the keyboard state has Alt down throughout. F4
    // without that flag therefore shows that the flag, not the state, turns the key into a close
    // request.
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
        // Exactly one event also rules out a ClientMessage after the key.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
    }
}

// What reaches DefWindowProcW as WM_SYSCOMMAND: recorded, and kept from it,
// whose system menu would wait in a modal loop for a user.
std::vector<WPARAM> g_syscommands;
// The procedure that record_syscommands stands in front of. It must be set while the recorder is
// installed, since other messages are passed on to it.
WNDPROC g_window_proc = nullptr;
LRESULT CALLBACK record_syscommands(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SYSCOMMAND) {
        // Windows uses the low four bits of the command for itself, so they are masked off before
        // comparing with SC_ constants.
        g_syscommands.push_back(w & 0xfff0);
        return 0;
    }
    return CallWindowProcW(g_window_proc, h, m, w, l);
}

TEST_F(Events, AltLetterIsAKeyWithoutTheMenuSearchThatBeepsAndAltSpaceOpensTheSystemMenu) {
    g_syscommands.clear();
    // Puts the recorder in front of the window's own procedure, which SetWindowLongPtrW returns.
    // The last line of the test puts it back.
    g_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record_syscommands)));
    set_keys({VK_MENU});
    // Where the beep comes from: DefWindowProcW looks for a menu to open
    // with the letter (SC_KEYMENU), and the window has none.
    DefWindowProcW(hwnd, WM_SYSCHAR, 'f', key_lparam('F', false, false, true));
    // Proves that the recorder sees the menu search at all. Without this, the empty list expected
    // further down would prove nothing.
    EXPECT_EQ(g_syscommands, std::vector<WPARAM>{SC_KEYMENU});
    g_syscommands.clear();

    for (UINT vk : {'F', 'E'}) {
        SCOPED_TRACE(vk);
        const LPARAM lp = key_lparam(vk, false, false, true);
        SendMessageW(hwnd, WM_SYSKEYDOWN, vk, lp);
        // An answer of 0 with no SC_KEYMENU recorded means that the character was handled here and
        // did not go on to DefWindowProcW. 'F' - 'A' + 'a' is 'f'.
        EXPECT_EQ(SendMessageW(hwnd, WM_SYSCHAR, vk - 'A' + 'a', lp), 0);
        // Must add nothing to the text: the press is still expected to give "f", not "f^".
        EXPECT_EQ(SendMessageW(hwnd, WM_SYSDEADCHAR, '^', lp), 0);
        const std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].xkey.state, unsigned(Mod1Mask));
        EXPECT_EQ(XLookupKeysym(const_cast<XKeyEvent*>(&events[0].xkey), 0), vk - 'A' + 'a');
        EXPECT_EQ(text_of(events[0]), std::string(1, char(vk - 'A' + 'a'))); // as X gives it
    }
    EXPECT_TRUE(g_syscommands.empty());

    const LPARAM lp = key_lparam(VK_SPACE, false, false, true);
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_SPACE, lp);
    SendMessageW(hwnd, WM_SYSCHAR, ' ', lp);
    // Alt+Space is the exception: its character does go on to DefWindowProcW, which asks for the
    // system menu.
    EXPECT_EQ(g_syscommands, std::vector<WPARAM>{SC_KEYMENU});
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(XLookupKeysym(const_cast<XKeyEvent*>(&events[0].xkey), 0), XK_space);
    EXPECT_EQ(text_of(events[0]), ""); // the system menu takes it

    // The window must not keep calling the recorder, which would go on swallowing its system
    // commands.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_window_proc));
}

// ---------------------------------------------------------------------------
// Pointer

TEST_F(Events, ButtonsTakeAndReleaseCaptureAndReportState) {
    // The keyboard state is set before each button message because the event's state is checked
    // against it. Shift, Control and Caps Lock are missing from the wParam values used here, so
    // their masks can only come from there.
    set_keys({VK_LBUTTON});
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    EXPECT_EQ(GetCapture(), hwnd);
    set_keys({VK_LBUTTON, VK_RBUTTON, VK_SHIFT});
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(8, 9));
    set_keys({VK_RBUTTON});
    // The low word holds -3 as 0xfffd and must be read as signed. Read as unsigned it would be
    // 65533.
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
    // The state is the one after the change: the first press already includes Button1Mask, and the
    // release of button 1 has only Button3Mask left. The X protocol itself reports the state just
    // before the event, so do not "correct" these masks by its rule.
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
    // Fatal, because the loop below indexes `want` by event number.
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
        // Root coordinates are the client point moved by the window's screen origin, also for the
        // point outside the window.
        EXPECT_EQ(b.x_root, origin.x + want[i].x);
        EXPECT_EQ(b.y_root, origin.y + want[i].y);
        EXPECT_EQ(b.window, window);
        EXPECT_EQ(b.same_screen, 1);
    }
}

TEST_F(Events, TheSecondPressOfADoubleClickIsAPress) {
    // Windows sends the double-click message in place of the second button-down, so a procedure
    // that ignored it would lose a press. The rows are in the order of X buttons 1, 2 and 3, which
    // the check of i + 1 relies on.
    const UINT clicks[][2] = {{WM_LBUTTONDBLCLK, WM_LBUTTONUP},
                              {WM_MBUTTONDBLCLK, WM_MBUTTONUP},
                              {WM_RBUTTONDBLCLK, WM_RBUTTONUP}};
    for (const auto& click : clicks) {
        SendMessageW(hwnd, click[0], 0, MAKELPARAM(4, 5));
        // The second press takes the capture like any other, and the button-up in this loop gives
        // it back before the next row.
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

TEST_F(Events, ALostCaptureReleasesEveryButtonStillDownWhereThePointerWasLast) {
    const Window other = XCreateSimpleWindow(display, 1, 0, 0, 40, 40, 0, 0, 0);
    HWND other_hwnd = x11w::drawable(other)->hwnd;
    // Three ways to lose the capture, which must look the same to the client. The lambdas capture
    // by reference, so they are valid only inside this test.
    const struct {
        const char* name;
        std::function<void()> lose;
    } cases[] = {
        {"another window takes it", [&] { SetCapture(other_hwnd); }},
        // What Windows sends on Alt+Tab or the Windows key: DefWindowProcW
        // cancels the mode, releasing the capture.
        {"the system cancels the mode", [&] { SendMessageW(hwnd, WM_CANCELMODE, 0, 0); }},
        {"the message alone", [&] { SendMessageW(hwnd, WM_CAPTURECHANGED, 0, 0); }},
    };
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_keys({VK_LBUTTON, VK_RBUTTON});
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
        SendMessageW(hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(5, 6));
        // Moves away from where the buttons went down. WM_CAPTURECHANGED carries no position, so
        // the releases have to use the one remembered from this message: (-30, 40), not (5, 6).
        SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(-30, 40));
        // Two presses and the motion. Draining them here leaves only what the loss of the capture
        // adds.
        ASSERT_EQ(drain().size(), 3u);
        c.lose(); // the buttons are still held
        const std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const XButtonEvent& b = events[i].xbutton;
            EXPECT_EQ(b.type, ButtonRelease);
            // The releases come in button order, left before right.
            EXPECT_EQ(b.button, i == 0 ? 1u : 3u);
            EXPECT_EQ(b.window, window);
            EXPECT_EQ(b.x, -30);
            EXPECT_EQ(b.y, 40);
            EXPECT_EQ(b.x_root, origin.x - 30);
            EXPECT_EQ(b.y_root, origin.y + 40);
            // Zero although the keyboard state still has both buttons down: for the client they
            // are up from here on.
            EXPECT_EQ(b.state, 0u);
        }
        // Nothing is left to release.
        ReleaseCapture();
        // The buttons already count as up, so a repeated message must not release them a second
        // time.
        SendMessageW(hwnd, WM_CAPTURECHANGED, 0, 0);
        EXPECT_EQ(XPending(display), 0);
    }
    XDestroyWindow(display, other);
}

TEST_F(Events, TheWindowsOwnReleaseOfTheCaptureAddsNothing) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SetCapture(hwnd); // taken again by the same window: still its own
    // The lParam names the window that gains the capture. When it is this one, nothing is lost and
    // the button stays down.
    SendMessageW(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    // Releasing the capture makes Windows send WM_CAPTURECHANGED before this call returns. The
    // button must count as up by then, or the client would get two releases for one press.
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(7, 8)); // releases the capture
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, ButtonPress);
    EXPECT_EQ(events[1].type, ButtonRelease);
    EXPECT_EQ(events[1].xbutton.x, 7);
}

TEST_F(Events, MotionReportsClientAndScreenPositions) {
    // A negative x again, as happens when the pointer leaves the window during a drag. It must
    // survive the 16-bit packing.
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

// The pointer entering (its first motion) and leaving (WM_MOUSELEAVE, which
// TrackMouseEvent asks Windows for) the client area, for a window that
// selected them; a window that did not hears nothing of it.
TEST_F(Events, ThePointerLeavingIsALeaveNotifyAndItsComingBackAnEnterNotify) {
    constexpr long kCrossing = EnterWindowMask | LeaveWindowMask;
    const long mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                      ExposureMask | StructureNotifyMask;
    XSelectInput(display, window, mask | kCrossing);
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0); // wherever the pointer was: outside now
    drain();
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EnterNotify);
    EXPECT_EQ(events[1].type, MotionNotify);
    EXPECT_TRUE(buffer()->pointer_inside);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(12, 21));
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MotionNotify);

    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    const XCrossingEvent& c = events[0].xcrossing;
    POINT p = {12, 21};
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(c.type, LeaveNotify);
    EXPECT_EQ(c.window, window);
    EXPECT_EQ(c.root, 1u);
    EXPECT_EQ(c.x, 12); // where the pointer was last seen
    EXPECT_EQ(c.y, 21);
    EXPECT_EQ(c.x_root, p.x);
    EXPECT_EQ(c.y_root, p.y);
    EXPECT_EQ(c.mode, NotifyNormal);
    EXPECT_EQ(c.detail, NotifyAncestor);
    EXPECT_EQ(c.same_screen, 1);
    EXPECT_NE(c.time, 0u);
    EXPECT_FALSE(buffer()->pointer_inside);

    XSelectInput(display, window, mask);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MotionNotify);
}

// WM_SETCURSOR over the client area shows the window's pointer
// (XDefineCursor), and the class's arrow without one; over the frame,
// Windows' own pointers.
TEST_F(Events, OverTheClientAreaThePointerIsTheOneTheWindowDefined) {
    const auto shape_over = [&](WORD hit) {
        SetCursor(nullptr);
        SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(hit, WM_MOUSEMOVE));
        return GetCursor();
    };
    const auto system = [](LPCTSTR id) { return LoadCursor(nullptr, id); };
    const struct {
        unsigned int glyph;
        LPCTSTR pointer;
    } cases[] = {
        {XC_sb_h_double_arrow, IDC_SIZEWE},
        {XC_sb_v_double_arrow, IDC_SIZENS},
        {XC_left_ptr, IDC_ARROW},
        {XC_xterm, IDC_IBEAM},
        {XC_watch, IDC_WAIT},
        {XC_hand2, IDC_HAND},
        {XC_crosshair, IDC_CROSS},
        {XC_fleur, IDC_SIZEALL},
        {XC_question_arrow, IDC_HELP},
        {XC_X_cursor, IDC_NO},
        {XC_top_left_arrow, IDC_ARROW},
        {4, IDC_ARROW}, // a glyph without a counterpart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        const Cursor cursor = XCreateFontCursor(display, c.glyph);
        ASSERT_NE(cursor, None);
        EXPECT_EQ(XDefineCursor(display, window, cursor), 1);
        EXPECT_EQ(shape_over(HTCLIENT), system(c.pointer));
        EXPECT_EQ(XFreeCursor(display, cursor), 1);
    }
    XDefineCursor(display, window, XCreateFontCursor(display, XC_xterm));
    EXPECT_EQ(shape_over(HTTOP), system(IDC_SIZENS)); // the frame's own
    EXPECT_EQ(XUndefineCursor(display, window), 1);
    EXPECT_EQ(shape_over(HTCLIENT), system(IDC_ARROW));
    XDefineCursor(display, window, XCreateFontCursor(display, XC_xterm));
    XDefineCursor(display, window, None);
    EXPECT_EQ(shape_over(HTCLIENT), system(IDC_ARROW));
    // Glyphs past the font and the masks' odd glyphs are no shapes.
    EXPECT_EQ(XCreateFontCursor(display, XC_num_glyphs), None);
    EXPECT_EQ(XCreateFontCursor(display, XC_left_ptr + 1), None);
}

// The steps one wheel message made: + for button 4 pairs, - for button 5,
// each press followed by its release, all at the client point (10, 20).
int wheel_steps(const std::vector<XEvent>& events) {
    int steps = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const XButtonEvent& b = events[i].xbutton;
        EXPECT_EQ(b.type, i % 2 ? ButtonRelease : ButtonPress);
        EXPECT_TRUE(b.button == 4 || b.button == 5);
        // One message turns one way, so its pairs all share a button.
        EXPECT_EQ(b.button, events[0].xbutton.button);
        EXPECT_EQ(b.x, 10);
        EXPECT_EQ(b.y, 20);
        // Wheel events leave the root position at 0, unlike the button events above.
        EXPECT_EQ(b.x_root, 0);
        EXPECT_EQ(b.y_root, 0);
        // Counts the presses only, so that a pair is one step.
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
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, so the
    // client point is converted before sending.
    POINT screen = {10, 20};
    ClientToScreen(hwnd, &screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer()->wheel = 0; // a fresh window
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            SCOPED_TRACE(i);
            // The delta is the high word, a signed 16-bit value: -360 travels as 0xfe98.
            SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, c.deltas[i]),
                         MAKELPARAM(screen.x, screen.y));
            const std::vector<XEvent> events = drain();
            // Two events for a notch, the press and its release, in either direction.
            EXPECT_EQ(events.size(), 2u * std::abs(c.steps[i]));
            EXPECT_EQ(wheel_steps(events), c.steps[i]);
        }
    }

    // Two windows add up apart.
    const Window other = XCreateSimpleWindow(display, 1, 0, 0, 40, 40, 0, 0, 0);
    HWND other_hwnd = x11w::drawable(other)->hwnd;
    POINT other_screen = {10, 20};
    ClientToScreen(other_hwnd, &other_screen);
    // Half a notch goes to each window. A sum shared between them would reach 120 at the second
    // message and queue a pair.
    buffer()->wheel = 0;
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(screen.x, screen.y));
    SendMessageW(other_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60),
                 MAKELPARAM(other_screen.x, other_screen.y));
    EXPECT_EQ(XPending(display), 0);
    // Completes the first window's notch, 60 + 60, so the pair must carry that window and button
    // 4.
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(screen.x, screen.y));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].xbutton.window, window);
    EXPECT_EQ(events[0].xbutton.button, 4u);
    XDestroyWindow(display, other);
}

// ---------------------------------------------------------------------------
// Exposure

TEST_F(Events, ABurstOfPaintsQueuesOneExposeThatCoversThemAll) {
    // Left, top, right and bottom, not width and height. Together the three span (0, 0) to (60,
    // 119).
    const RECT parts[] = {{0, 0, 10, 10}, {50, 40, 60, 45}, {5, 100, 20, 119}};
    for (int i = 0; i < 90; ++i) { // as Windows paints during a drag of the frame
        InvalidateRect(hwnd, &parts[i % 3], FALSE);
        // Paints at once instead of leaving it to the message loop, so Windows cannot merge the
        // invalid areas itself. The single Expose has to come from the event queue.
        UpdateWindow(hwnd);
    }
    // The client's own exposure stays as asked, and a later paint still
    // widens the first.
    XClearArea(display, window, 1, 2, 3, 4, True);
    const RECT last = {150, 110, 160, 120};
    InvalidateRect(hwnd, &last, FALSE);
    UpdateWindow(hwnd);
    std::vector<XEvent> events = drain();
    // The merged exposure keeps its early place in the queue, ahead of the one from XClearArea,
    // although the last paint came after both.
    ASSERT_EQ(events.size(), 2u);
    const XExposeEvent& all = events[0].xexpose;
    EXPECT_EQ(all.type, Expose);
    EXPECT_EQ(all.window, window);
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 0);
    // The union with the last rectangle, (150, 110) to (160, 120), now reaches from (0, 0) to
    // (160, 120).
    EXPECT_EQ(all.width, 160);
    EXPECT_EQ(all.height, 120);
    EXPECT_EQ(all.count, 0);
    // Still the 3 by 4 area at (1, 2) that was asked for, not widened by the paint that followed
    // it.
    EXPECT_EQ(events[1].xexpose.x, 1);
    EXPECT_EQ(events[1].xexpose.width, 3);

    // Once the client has read it, the next paint is a new exposure.
    InvalidateRect(hwnd, &parts[1], FALSE);
    UpdateWindow(hwnd);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    // Only the new rectangle, 60 - 50 wide and 45 - 40 high. An event that has been read must not
    // be widened any more, nor its area carried over.
    EXPECT_EQ(events[0].xexpose.x, 50);
    EXPECT_EQ(events[0].xexpose.y, 40);
    EXPECT_EQ(events[0].xexpose.width, 10);
    EXPECT_EQ(events[0].xexpose.height, 5);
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
    // True means "only if it exists": the lookup does not create the atom, so a name nobody
    // interned would give 0 and fail the comparison.
    EXPECT_EQ(c.message_type, XInternAtom(display, "WM_PROTOCOLS", True));
    EXPECT_EQ(c.format, 32);
    EXPECT_EQ(static_cast<Atom>(c.data.l[0]), wm_delete);
    EXPECT_NE(c.data.l[1], 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(Events, WithoutProtocolsCloseStillAsksWithDeleteWindow) {
    // The state of a window with no protocol registered. The close request must still name
    // WM_DELETE_WINDOW, not an atom of 0.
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
    // WM_QUIT belongs to the thread and not to a window, hence window 0. A client that looks up
    // its window from the event has to expect that.
    EXPECT_EQ(events[2].xclient.window, 0u);
    EXPECT_EQ(events[2].xclient.message_type, XInternAtom(display, "WM_PROTOCOLS", True));
    EXPECT_EQ(static_cast<Atom>(events[2].xclient.data.l[0]), wm_delete);
}

// ---------------------------------------------------------------------------
// Reading the queue

TEST_F(Events, CheckCallsTakeTheFirstMatchAndKeepTheRestInOrder) {
    PostMessageW(hwnd, WM_KEYDOWN, 'A', key_lparam('A', false));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // Without this the two posted messages would still be waiting in the Windows queue, and the
    // exposures, which XClearArea queues directly, would come before them.
    XPending(display); // dispatch them: key, client message
    XClearArea(display, window, 1, 2, 3, 4, True);
    XClearArea(display, window, 5, 6, 7, 8, True);
    SendMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1)); // the next SetUp releases it
    ASSERT_EQ(XPending(display), 5);

    XEvent e;
    // Skips the key press and the client message at the front, which stay where they are.
    ASSERT_EQ(XCheckMaskEvent(display, ExposureMask, &e), 1);
    EXPECT_EQ(e.xexpose.x, 1);
    // No mask selects a ClientMessage.
    const long every_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask;
    // The key is masked out and the client message matches no mask, so the second exposure is the
    // first match, ahead of the button press.
    ASSERT_EQ(XCheckMaskEvent(display, every_mask & ~KeyPressMask, &e), 1);
    EXPECT_EQ(e.type, Expose);
    EXPECT_EQ(e.xexpose.x, 5);
    // No match gives 0 and removes nothing. The count of 2 further down depends on that.
    EXPECT_EQ(XCheckMaskEvent(display, KeyReleaseMask | StructureNotifyMask, &e), 0);
    ASSERT_EQ(XCheckTypedEvent(display, ButtonPress, &e), 1);
    // The only button press was taken by the call before.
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
    // The peeked event and the drained one have the same serial: the same event, not an equal one.
    EXPECT_EQ(rest[0].xkey.serial, e.xkey.serial);
    EXPECT_EQ(rest[1].type, ClientMessage);
    EXPECT_EQ(XCheckMaskEvent(display, every_mask, nullptr), 0);
    EXPECT_EQ(XCheckTypedEvent(display, ClientMessage, &e), 0);
}

TEST_F(Events, SyncWithDiscardEmptiesTheQueueEvenOfWhatItsOwnDrainProduced) {
    XClearArea(display, window, 0, 0, 1, 1, True);
    PostMessageW(hwnd, WM_KEYDOWN, 'A', key_lparam('A', false));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // The two posted messages are not X events yet when this is called. It has to dispatch them
    // first and empty the queue after that, or they would turn up in the XPending below.
    EXPECT_EQ(XSync(display, True), 0);
    EXPECT_EQ(XPending(display), 0);
    XClearArea(display, window, 0, 0, 1, 1, True);
    // Without the discard flag the exposure stays queued.
    XSync(display, False);
    EXPECT_EQ(XPending(display), 1);
}

TEST_F(Events, SerialsRiseAndEveryEventCarriesTheDisplay) {
    for (UINT vk : {'A', 'B', 'C'}) SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
    const std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3u);
    // Consecutive, not just rising: a key-down takes one serial, and nothing else is queued
    // between these.
    EXPECT_EQ(events[1].xany.serial, events[0].xany.serial + 1);
    EXPECT_EQ(events[2].xany.serial, events[1].xany.serial + 1);
    for (const XEvent& e : events) {
        EXPECT_EQ(e.xany.display, display);
        EXPECT_EQ(e.xany.send_event, 0);
    }
}

TEST(EventsClosed, WithoutADisplayEventsAreDroppedAndReadingDoesNotWait) {
    XEvent e;
    // Fills the record with a pattern so that the type of 0 below is known to have been written by
    // XNextEvent.
    std::memset(&e, 0x55, sizeof e);
    EXPECT_EQ(XNextEvent(nullptr, &e), 0); // answers at once: nothing could ever arrive
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(XPending(nullptr), 0);
    EXPECT_EQ(XCheckTypedEvent(nullptr, Expose, &e), 0);
    EXPECT_EQ(XCheckMaskEvent(nullptr, ExposureMask, &e), 0);
    EXPECT_EQ(XSync(nullptr, True), 0);
    // With neither a display nor a record it returns as well, without writing through the null
    // pointer.
    EXPECT_EQ(XNextEvent(nullptr, nullptr), 0);

    // Events queued while closed are gone when the display opens.
    XEvent expose = {};
    expose.type = Expose;
    // Queued with no display open. The serial it returns is kept to compare with the next one.
    const uint32_t s1 = x11w::enqueue(expose);
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(XPending(d), 0);
    const uint32_t s2 = x11w::enqueue(expose);
    EXPECT_EQ(s2, s1 + 1); // the dropped event still took a serial
    EXPECT_EQ(XPending(d), 1);
    XCloseDisplay(d); // discards it
    // A display opened again starts with an empty queue, so the event left unread at the close
    // must not reappear.
    d = XOpenDisplay(nullptr);
    EXPECT_EQ(XPending(d), 0);
    XCloseDisplay(d);
}

} // namespace

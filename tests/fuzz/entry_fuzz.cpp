// Fuzz entry for the text entry: the input is a program of steps (key
// presses with their texts, set_text, clicks, deletions, direct writes of
// the public members as callers do them, and draws) run on one entry; a
// short input is continued with pseudo-random steps seeded from it.
//
// The first byte picks the style manager: the empty one (8 pixels a character)
// or, when an X display can be opened (scripts/test provides one), one with
// the application's font; draws then go to a pixmap on that display.
//
// Besides the sanitizers, it checks after each step that:
//   - whatever the entry did itself leaves 0 <= cursor, anchor <= length and
//     0 <= scroll_x <= char_x(length), with the caret inside the inner width
//     whenever that width is not negative;
//   - positions lie at the start of a character (UTF-8);
//   - a key never grows the text past max_length characters (beyond the
//     number it already had), and set_text never stores more than that;
//   - typed text passes the filters: no key adds a non-digit under
//     digits_only, a letter of the excluded case under case_mode, or a
//     control character or broken UTF-8 to a text that had none;
//   - a declined key changes nothing but the clamping, a read-only entry's
//     text never changes, a key whose text is refused, or whose characters
//     the filters all reject, keeps the text, and navigation collapses the
//     selection without touching the text;
//   - a key calls on_change at most once, set_text never, and draw changes
//     no member.
// The number of steps run is printed at exit.
#include "byte_stream.h"
#include "toolkit/utf8.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/xf/cache.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

uint64_t g_steps = 0;

void report() { std::fprintf(stderr, "entry_fuzz: %llu steps\n", (unsigned long long)g_steps); }

// A failed check names itself, then stops the run as a crash.
#define check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "entry_fuzz: line %d: %s\n", __LINE__, #condition);               \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (0)

// The display, a pixmap to draw into and a manager with the application's
// font; all null without a display.
struct Canvas {
    Display* display = nullptr;
    int screen = 0;
    Pixmap canvas = 0;
    GC gc = nullptr;
    std::unique_ptr<SStyle_Manager> fonted;
    std::unique_ptr<SStyle_Manager> bare;

    Canvas() {
        display = XOpenDisplay(nullptr);
        bare = std::make_unique<SStyle_Manager>(display, 0, 0, nullptr);
        if (!display) return;
        screen = PVXDefaultScreen(display);
        canvas = XCreatePixmap(display, PVXRootWindow(display, screen), 1500, 120,
                               unsigned(PVXDefaultDepth(display, screen)));
        gc = XCreateGC(display, canvas, 0, nullptr);
        fonted = std::make_unique<SStyle_Manager>(display, canvas, screen, gc);
        if (fonted->add_theme_style("default", 6, 1, "-misc-fixed-medium-r-normal--13-*") != 0)
            fonted.reset();
    }
};

Canvas& canvas_ref() {
    static Canvas s;
    return s;
}

// Reads the input, then goes on with pseudo-random bytes seeded from it, so
// that every input runs at least kMinSteps steps however short it is.
constexpr int kMinSteps = 512;

struct Reader : ByteStream {
    using ByteStream::ByteStream;
    int32_t int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return int32_t(v);
    }
    int range(int lo, int hi) { return lo + int(byte() % unsigned(hi - lo + 1)); }
    // A value around the interesting ones: the ends, the text's length,
    // small numbers, anything.
    int32_t position(int length) {
        switch (byte() % 8) {
        case 0: return INT_MIN;
        case 1: return INT_MAX;
        case 2: return -1 - range(0, 3);
        case 3: return length + range(0, 3);
        case 4: return int32();
        default: return range(0, std::max(0, std::min(length, 250)));
        }
    }
    std::string bytes(int max) {
        const int n = range(0, max);
        std::string s;
        for (int i = 0; i < n; ++i) s += char(byte());
        return s;
    }
    // Mostly text that can be typed, in and beyond ASCII, with control
    // characters, broken sequences and any bytes.
    std::string typed() {
        static const char* const kTexts[] = {"a",
                                             "Z",
                                             "7",
                                             " ",
                                             "~",
                                             "xyz",
                                             "a1B2",
                                             "\t",
                                             "\033",
                                             "\r",
                                             "\b",
                                             "\177",
                                             "\xc3\xa9",
                                             "1\0012",
                                             "\xe2\x82\xac",
                                             "\xf0\x9f\x98\x80",
                                             "\xc2\x85",
                                             "\xe2\x82",
                                             "1\xd0\x96"};
        if (byte() % 4) return kTexts[byte() % (sizeof kTexts / sizeof kTexts[0])];
        return bytes(8);
    }
};

const unsigned long kKeys[] = {
    XK_Left,   XK_Right, XK_Home,   XK_End, XK_Return, XK_KP_Enter,          XK_BackSpace,
    XK_Delete, XK_Tab,   XK_Escape, 'a',    '0',       0xffe1 /* Shift_L */, 0xff52 /* Up */};

bool navigation(unsigned long k) {
    return k == XK_Left || k == XK_Right || k == XK_Home || k == XK_End;
}

int length(const GtkEntry& e) { return int(std::min<size_t>(e.text.size(), INT_MAX)); }
int characters(const GtkEntry& e) { return int(pv_utf8_count(e.text.data(), e.text.size())); }

// Where the entry clamps a position a caller wrote: into the text, then to
// the start of the character it falls in.
int clamped(const GtkEntry& e, int position) {
    return int(pv_utf8_floor(e.text, size_t(std::clamp(position, 0, length(e)))));
}

// No control character (NUL included) and no broken sequence.
bool clean(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        uint32_t c = 0;
        const size_t n = pv_utf8_sequence(s.data(), s.size(), i, &c);
        if (!n || c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
        i += n;
    }
    return true;
}

bool all_of(const std::string& s, bool (*pred)(unsigned char)) {
    for (char c : s)
        if (!pred(static_cast<unsigned char>(c))) return false;
    return true;
}
bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }
bool not_lower(unsigned char b) { return b < 'a' || b > 'z'; }
bool not_upper(unsigned char b) { return b < 'A' || b > 'Z'; }

// What the entry's own methods guarantee once they have run. The scroll is
// brought inside the text's width by every method that scrolls;
// delete_selection does not scroll and may leave it past a shorter text.
void check_positions(GtkEntry& e, bool scrolled = true) {
    const int len = length(e);
    check(e.cursor >= 0 && e.cursor <= len);
    check(e.anchor >= 0 && e.anchor <= len);
    check(clamped(e, e.cursor) == e.cursor && clamped(e, e.anchor) == e.anchor);
    check(e.scroll_x >= 0);
    if (scrolled) check(e.scroll_x <= e.char_x(len));
}

void check_caret_visible(GtkEntry& e) {
    const int inner = (e.x2 - e.x1) - 16;
    const int shown = e.char_x(e.cursor) - e.scroll_x;
    if (inner >= 0) check(shown >= 0 && shown <= inner);
}

struct Snapshot {
    std::string text;
    int cursor, anchor, scroll_x;
    explicit Snapshot(const GtkEntry& e)
        : text(e.text), cursor(e.cursor), anchor(e.anchor), scroll_x(e.scroll_x) {}
};

void press(GtkEntry& e, Reader& in, int& changes) {
    const unsigned long key = kKeys[in.byte() % (sizeof kKeys / sizeof kKeys[0])];
    const bool with_text = in.byte() % 4 != 0;
    const std::string typed = in.typed();
    const char* text = with_text ? typed.c_str() : nullptr;

    const Snapshot before(e);
    const bool active = e.focused && e.enabled;
    const int len_before = characters(e);
    const int cursor_clamped = clamped(e, before.cursor),
              anchor_clamped = clamped(e, before.anchor);
    const int changes_before = changes;
    const bool handled = e.on_key(key, text);

    check(changes - changes_before <= 1);
    if (!active) {
        check(!handled);
        check(e.text == before.text && e.cursor == before.cursor && e.anchor == before.anchor &&
              e.scroll_x == before.scroll_x);
        return;
    }
    check(e.caret_on);
    check_positions(e);
    if (!handled) {
        check(changes == changes_before);
        check(e.text == before.text);
        check(e.cursor == cursor_clamped);
        check(e.anchor == anchor_clamped);
        return;
    }
    if (navigation(key)) {
        check(e.text == before.text && e.cursor == e.anchor);
        check_caret_visible(e);
    }
    if (!e.editable) check(e.text == before.text);
    if (e.max_length > 0) check(characters(e) <= std::max(len_before, e.max_length));
    if (e.digits_only && all_of(before.text, is_digit)) check(all_of(e.text, is_digit));
    if (e.case_mode == 1 && all_of(before.text, not_lower)) check(all_of(e.text, not_lower));
    if (e.case_mode == 2 && all_of(before.text, not_upper)) check(all_of(e.text, not_upper));
    if (clean(before.text)) check(clean(e.text));

    const bool typing = !navigation(key) && key != XK_Return && key != XK_KP_Enter &&
                        key != XK_BackSpace && key != XK_Delete;
    if (typing) {
        check(pv_utf8_typable(text));
        bool any = false;
        for (const char c : typed)
            any = any || !e.digits_only || is_digit(static_cast<unsigned char>(c));
        if (!any) check(e.text == before.text);
    }
}

} // namespace

// libX11 keeps a few blocks from XOpenDisplay where the leak checker cannot
// see them; leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    canvas_ref();
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Canvas& scr = canvas_ref();
    Reader in(data, size);
    const bool font = (in.byte() & 1) && scr.fonted;
    GtkEntry e(scr.display, scr.screen, scr.canvas, scr.gc,
               font ? scr.fonted.get() : scr.bare.get(), in.range(-50, 1300), in.range(-10, 100),
               in.range(-20, 1200), in.range(-10, 40));
    int changes = 0, activations = 0;
    e.on_change = [&changes] { ++changes; };
    e.on_activate = [&activations] { ++activations; };
    e.focused = true;

    for (int step = 0; step < kMinSteps || in.input_left(); ++step) {
        ++g_steps;
        switch (in.byte() % 16) {
        case 0:
        case 1:
        case 2:
        case 3: press(e, in, changes); break;
        case 4: {
            const int changes_before = changes;
            e.set_text(in.bytes(48));
            check(changes == changes_before);
            if (e.max_length > 0) check(characters(e) <= e.max_length);
            check(e.cursor == length(e) && e.anchor == e.cursor);
            check_positions(e);
            check_caret_visible(e);
            break;
        }
        case 5: e.text = in.bytes(300); break;
        case 6: e.cursor = in.position(length(e)); break;
        case 7: e.anchor = in.position(length(e)); break;
        case 8: e.scroll_x = in.position(8 * length(e)); break;
        case 9: {
            static const int kLimits[] = {0, -1, 1, 3, 5, 20, INT_MAX};
            const uint8_t b = in.byte();
            e.max_length = b < 200 ? kLimits[b % 7] : in.int32();
            break;
        }
        case 10: {
            const uint8_t b = in.byte();
            bool* flags[] = {&e.editable,
                             &e.password,
                             &e.reveal,
                             &e.digits_only,
                             &e.hide_selection_unfocused,
                             &e.select_all_on_click,
                             &e.focused,
                             &e.enabled};
            *flags[b % 8] = !*flags[b % 8];
            if (b & 0x80) e.visible = !e.visible;
            break;
        }
        case 11:
            e.align = int8_t(in.byte());
            e.case_mode = in.range(-1, 3);
            break;
        case 12: {
            const int x = in.byte() % 3 ? e.x1 + in.range(-20, 235) * 6 : in.int32();
            e.place_cursor(x);
            check_positions(e);
            check_caret_visible(e);
            if (e.select_all_on_click) {
                check(e.anchor == 0 && e.cursor == length(e));
            } else {
                check(e.anchor == e.cursor);
            }
            break;
        }
        case 13:
            if (in.byte() & 1) {
                const Snapshot before(e);
                const int len = length(e);
                const int lo = std::min(clamped(e, before.cursor), clamped(e, before.anchor));
                e.delete_selection();
                // Broken bytes on either side of the selection may join.
                check(e.cursor == clamped(e, lo) && e.anchor == e.cursor);
                check(length(e) <= len);
                check_positions(e, false);
            } else {
                e.ensure_cursor_visible();
                check_caret_visible(e);
                check_positions(e);
            }
            break;
        case 14:
            if (scr.display && in.byte() % 4 == 0) {
                const Snapshot before(e);
                e.draw();
                check(e.text == before.text && e.cursor == before.cursor &&
                      e.anchor == before.anchor && e.scroll_x == before.scroll_x);
            }
            break;
        case 15: {
            // Geometry within the coordinates X carries.
            e.x1 = in.range(-50, 1300);
            e.x2 = e.x1 + in.range(-20, 1200);
            e.y1 = in.range(-10, 100);
            e.y2 = e.y1 + in.range(-10, 40);
            const int i = in.position(length(e));
            const int cx = e.char_x(i);
            check(cx >= 0 && cx <= e.char_x(length(e)));
            check(e.text_x() >= e.x1);
            break;
        }
        }
    }
    return 0;
}

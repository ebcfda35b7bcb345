#include "toolkit/xinput.h"

#include "toolkit/utf8.h"

#include <algorithm>

#ifdef _WIN32

// The emulation's key events carry the text Windows made for them, and an
// input method's committed text arrives as key presses of its own.
bool pv_input_open(Display*, Window) { return true; }

void pv_input_close(Display*) {}

bool pv_input_filter(XEvent*) { return false; }

std::string pv_key_text(XKeyEvent* event, KeySym* keysym) {
    char text[256];
    const int n = XLookupString(event, text, int(sizeof text), keysym, nullptr);
    return std::string(text, size_t(std::clamp(n, 0, int(sizeof text))));
}

#else

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <map>

namespace {

// The text one key press may commit: an input method's longest phrase.
constexpr size_t kMaxKeyText = 4096;

struct Method {
    XIM im = nullptr;
    std::map<Window, XIC> contexts;
};

std::map<Display*, Method>& methods() {
    static std::map<Display*, Method> m;
    return m;
}

XIC context_of(Display* display, Window window) {
    auto it = methods().find(display);
    if (it == methods().end()) return nullptr;
    auto c = it->second.contexts.find(window);
    return c == it->second.contexts.end() ? nullptr : c->second;
}

// An input method server that ends takes its method and contexts with it;
// keys then go without one.
void method_destroyed(XIM im, XPointer, XPointer) {
    for (auto it = methods().begin(); it != methods().end(); ++it) {
        if (it->second.im == im) {
            methods().erase(it);
            return;
        }
    }
}

// Restores the character type it found when it goes: the program runs in
// the C locale, and only opening an input method needs another.
class CtypeScope {
  public:
    CtypeScope() {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        saved_ = now ? now : "C";
    }
    ~CtypeScope() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CtypeScope(const CtypeScope&) = delete;
    CtypeScope& operator=(const CtypeScope&) = delete;

    // Sets a UTF-8 character type that Xlib supports: the user's own, else
    // C.UTF-8 (whose Compose table is the whole one).
    bool utf8() {
        for (const char* name : {"", "C.UTF-8", "C.utf8"}) {
            if (!std::setlocale(LC_CTYPE, name)) continue;
            const char* codeset = nl_langinfo(CODESET);
            if (codeset && std::strcmp(codeset, "UTF-8") == 0 && XSupportsLocale()) return true;
        }
        return false;
    }

  private:
    std::string saved_;
};

// The method named by XMODIFIERS, else Xlib's own (dead keys and Compose).
XIM open_method(Display* display) {
    for (const char* modifiers : {"", "@im=none"}) {
        if (!XSetLocaleModifiers(modifiers)) continue;
        if (XIM im = XOpenIM(display, nullptr, nullptr, nullptr)) {
            XIMCallback destroyed = {nullptr, method_destroyed};
            XSetIMValues(im, XNDestroyCallback, &destroyed, nullptr);
            return im;
        }
    }
    return nullptr;
}

// Text without a preedit or status window of ours: shown by the method's
// own window, or not at all.
XIMStyle input_style(XIM im) {
    const XIMStyle wanted[] = {XIMPreeditNothing | XIMStatusNothing,
                               XIMPreeditNone | XIMStatusNone};
    XIMStyles* styles = nullptr;
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return 0;
    XIMStyle found = 0;
    for (XIMStyle w : wanted) {
        for (unsigned short i = 0; !found && i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == w) found = w;
        if (found) break;
    }
    XFree(styles);
    return found;
}

// A key's text without a method: XLookupString's Latin-1, or the character
// of a Unicode keysym, which it leaves out.
std::string plain_text(XKeyEvent* event, KeySym* keysym) {
    char text[64];
    const int n = XLookupString(event, text, int(sizeof text), keysym, nullptr);
    std::string out = pv_latin1_to_utf8(text, size_t(std::clamp(n, 0, int(sizeof text))));
    const KeySym k = *keysym;
    if (out.empty() && k >= 0x01000100 && k <= 0x0110FFFF)
        pv_utf8_append(out, uint32_t(k) - 0x01000000);
    if (out.empty() && k == XK_EuroSign) pv_utf8_append(out, 0x20AC);
    return out;
}

} // namespace

bool pv_input_open(Display* display, Window window) {
    if (!display || !window) return false;
    if (context_of(display, window)) return true;
    CtypeScope ctype;
    if (!ctype.utf8()) return false;
    Method& m = methods()[display];
    if (!m.im) m.im = open_method(display);
    const XIMStyle style = m.im ? input_style(m.im) : 0;
    XIC ic = style ? XCreateIC(m.im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow,
                               window, nullptr)
                   : nullptr;
    if (!ic) {
        if (m.contexts.empty()) {
            if (m.im) XCloseIM(m.im);
            methods().erase(display);
        }
        return false;
    }
    m.contexts[window] = ic;
    // The events the method needs, and the focus, which it follows.
    long filtered = 0;
    XGetICValues(ic, XNFilterEvents, &filtered, nullptr);
    XWindowAttributes a;
    if (XGetWindowAttributes(display, window, &a))
        XSelectInput(display, window, a.your_event_mask | filtered | FocusChangeMask);
    XSetICFocus(ic);
    return true;
}

void pv_input_close(Display* display) {
    auto it = methods().find(display);
    if (it == methods().end()) return;
    for (auto& c : it->second.contexts) XDestroyIC(c.second);
    if (it->second.im) XCloseIM(it->second.im);
    methods().erase(it);
}

bool pv_input_filter(XEvent* event) {
    if (!event) return false;
    if (event->type == FocusIn || event->type == FocusOut) {
        if (XIC ic = context_of(event->xfocus.display, event->xfocus.window)) {
            if (event->type == FocusIn)
                XSetICFocus(ic);
            else
                XUnsetICFocus(ic);
        }
    }
    return XFilterEvent(event, None) == True;
}

std::string pv_key_text(XKeyEvent* event, KeySym* keysym) {
    KeySym k = NoSymbol;
    std::string text;
    XIC ic = event && event->type == KeyPress ? context_of(event->display, event->window) : nullptr;
    if (!ic) {
        if (event) text = plain_text(event, &k);
        if (keysym) *keysym = k;
        return text;
    }
    char buffer[256];
    Status status = XLookupNone;
    int n = Xutf8LookupString(ic, event, buffer, int(sizeof buffer), &k, &status);
    if (status == XBufferOverflow && n > 0) {
        // The text waits in the method for a buffer that holds it.
        text.resize(std::min(size_t(n), kMaxKeyText));
        n = Xutf8LookupString(ic, event, &text[0], int(text.size()), &k, &status);
    } else if (status == XLookupChars || status == XLookupBoth) {
        text.assign(buffer, size_t(std::clamp(n, 0, int(sizeof buffer))));
    }
    if (status == XLookupChars || status == XLookupBoth)
        text.resize(std::min(text.size(), size_t(std::max(n, 0))));
    else
        text.clear();
    if (status != XLookupKeySym && status != XLookupBoth) k = NoSymbol;
    if (keysym) *keysym = k;
    return text;
}

#endif

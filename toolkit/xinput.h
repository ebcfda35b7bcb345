// The keyboard's text through the platform, beside the seam of
// toolkit/xlib.h.
//
// Windows' emulation gives every key press its UTF-8 text itself, from the
// characters that Windows makes of the key (dead keys, AltGr, Alt codes and
// input methods included). An X client gets that text from an X input
// method: the native build opens one for its window, without a preedit or
// status window of its own, so that dead keys and Compose combine as in
// every X program and an input method server (XMODIFIERS) commits its text;
// its text is UTF-8 (Xutf8LookupString). Without one the key's Latin-1
// text (XLookupString) is turned into UTF-8.
#pragma once

#include "toolkit/xlib.h"

#include <string>

// Opens the input method for the window (on X; nothing on Windows). False
// when there is none: keys then give their text as XLookupString finds it.
bool pv_input_open(Display* display, Window window);

// Closes what pv_input_open opened on the display; before the display is
// closed.
void pv_input_close(Display* display);

// Whether the input method took the event (a dead key, a key it composes
// with): the caller then does nothing else with it. Every event goes here
// first.
bool pv_input_filter(XEvent* event);

// The text a key press typed, as UTF-8, and its keysym (NoSymbol for text
// that an input method committed without a key).
std::string pv_key_text(XKeyEvent* event, KeySym* keysym);

// The key that a keypad key stands for with NumLock off (KP_Left is Left,
// KP_End is End, KP_Delete is Delete, ...); any other keysym as it is. The
// widgets treat the two alike, on both platforms.
inline unsigned long pv_plain_key(unsigned long keysym) {
    if (keysym >= XK_KP_Home && keysym <= XK_KP_End) return keysym - XK_KP_Home + XK_Home;
    if (keysym == XK_KP_Insert) return XK_Insert;
    if (keysym == XK_KP_Delete) return XK_Delete;
    return keysym;
}

// Text through the platform: every widget measures and draws its UTF-8
// text here, beside the seam of toolkit/xlib.h.
//
// Windows' emulation takes UTF-8 in XTextWidth and XDrawString itself. A
// core X font takes bytes in its own encoding (Latin-1 for the usual
// "-misc-fixed-...-iso8859-1"), so the native build measures and draws the
// ASCII of a string with the font as loaded, every pixel as XDrawString
// gives it, and every other character in the same face's ISO 10646 encoding
// through the 16-bit requests. A character that face lacks (or beyond the
// 16-bit plane) shows as U+FFFD, or "?" when the face has no U+FFFD either;
// a byte that begins no UTF-8 sequence shows as U+FFFD, as Windows converts
// it.
#pragma once

#include "toolkit/xlib.h"

#include <climits>
#include <cstddef>
#include <string>

// Loads a font for text in UTF-8 (the toolkit's font cache loads its fonts
// so): XLoadQueryFont, readied. On X, where the font's face in ISO 10646
// draws ASCII exactly as the font does, that face is loaded in its place.
XFontStruct* pv_text_load_font(Display* display, const char* name);

// Readies a font loaded on display for text beyond ASCII: nothing on
// Windows; on X it notes the display, on which the font's ISO 10646 face is
// loaded the first time it is needed. pv_draw_text does it for the font it
// is given.
void pv_text_use_font(Display* display, XFontStruct* font);

// The width in pixels of n bytes of UTF-8 in font, as XTextWidth measures
// bytes; 0 without a font. Beyond ASCII, a font not readied yet measures
// each character at its widest advance.
int pv_text_width(XFontStruct* font, const char* s, int n);

inline int pv_text_width(XFontStruct* font, const std::string& s) {
    return pv_text_width(font, s.data(), int(s.size() < INT_MAX ? s.size() : INT_MAX));
}

// Draws n bytes of UTF-8 with the left end of the baseline at (x, y), in
// the GC's foreground, as XDrawString draws bytes. The GC's font must be
// font (the caller has set it); it is again when this returns.
void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct* font, int x, int y,
                  const char* s, int n);

inline void pv_draw_text(Display* display, Drawable d, GC gc, XFontStruct* font, int x, int y,
                         const std::string& s) {
    pv_draw_text(display, d, gc, font, x, y, s.data(),
                 int(s.size() < INT_MAX ? s.size() : INT_MAX));
}

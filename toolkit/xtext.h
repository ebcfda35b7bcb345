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
#include <cstdint>
#include <string>
#include <vector>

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

// The width of n bytes of UTF-8 as the widgets lay text out: pv_text_width
// in font, and without a font 8 pixels a character (as toolkit/utf8.h
// counts them), the estimate PvTextWidths makes too.
int64_t pv_layout_width(XFontStruct* font, const char* s, size_t n);

inline int64_t pv_layout_width(XFontStruct* font, const std::string& s) {
    return pv_layout_width(font, s.data(), s.size());
}

// The widths of all the prefixes of n bytes of UTF-8 in font, from one
// pass over its characters' advances (a character being a unit as
// toolkit/utf8.h walks them): widths[i], for i = 0..n, is pv_text_width of
// the first i bytes where a character starts or ends at i, and the width at
// the character's start inside one. True when the platform measures the
// text as the sum of its characters' advances, each the width of the
// character alone; false when it measures the text whole (Windows shapes,
// reorders or joins some scripts, and takes text that is not UTF-8 as a
// whole), and then widths is empty: measure with pv_text_width.
bool pv_text_prefix_widths(XFontStruct* font, const char* s, int n, std::vector<int>& widths);

// The widths of the prefixes of a widget's text, for a draw or a click that
// needs many of them: found in one pass where the text's widths add up,
// measured with pv_text_width one by one where they do not, so that every
// answer is the one pv_text_width gives. Without a font a character is 8
// pixels wide, as the widgets estimate text. The text must stay as it was
// while the object is used.
class PvTextWidths {
  public:
    PvTextWidths(XFontStruct* font, const std::string& text);

    // The width of the first i bytes: a position inside a character
    // measures as the character's start, one past the end as the text.
    int64_t at(size_t i) const;

    // The width of the character from byte i to byte next, drawn alone.
    int64_t of(size_t i, size_t next) const;

    // Whether the widths add up and never shrink, which last_within needs
    // and which lets a text be drawn in pieces, each where the whole text
    // puts it.
    bool adds_up_and_grows() const { return adds_up_and_grows_; }

    // The last character boundary whose width is at most w, where the
    // widths add up and never shrink: every character before it ends
    // there or earlier. 0 otherwise, and for a negative w.
    size_t last_within(int64_t w) const;

    // What at(i) answers, measured on its own: for a single position.
    static int64_t measure(XFontStruct* font, const std::string& text, size_t i);

  private:
    XFontStruct* font_;
    const std::string& text_;
    // The prefixes are the sums of the characters' widths (always so
    // without a font), so prefix_ answers at() and of().
    bool adds_up_ = false;
    bool adds_up_and_grows_ = false; // and no prefix is narrower than one before it
    std::vector<int> prefix_;        // widths, or without a font the characters before
};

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

// Pointer shapes. X clients pick a glyph of the cursor font and define it as
// a window's cursor; here each glyph that has a Windows counterpart is that
// system pointer (the others the arrow), shown while the pointer is over the
// window's client area: the window procedure answers WM_SETCURSOR with it.
// System pointers are shared and never destroyed, so a Cursor is only the
// glyph's number, offset to keep 0 (None) free.
#include "x11_win32.h"

#include <X11/cursorfont.h>

namespace x11w {

namespace {

constexpr Cursor kCursorBase = 0x100;

struct Shape {
    unsigned int glyph;
    const wchar_t* pointer; // an IDC_ resource of the system
};

// The glyph of the cursor font and Windows' pointer of the same meaning.
const Shape kShapes[] = {
    {XC_X_cursor, IDC_NO},
    {XC_crosshair, IDC_CROSS},
    {XC_fleur, IDC_SIZEALL},
    {XC_hand1, IDC_HAND},
    {XC_hand2, IDC_HAND},
    {XC_question_arrow, IDC_HELP},
    {XC_sb_h_double_arrow, IDC_SIZEWE},
    {XC_sb_v_double_arrow, IDC_SIZENS},
    {XC_watch, IDC_WAIT},
    {XC_xterm, IDC_IBEAM},
};

HCURSOR pointer_of(Cursor cursor) {
    const unsigned int glyph = static_cast<unsigned int>(cursor - kCursorBase);
    const wchar_t* pointer = IDC_ARROW;
    for (const Shape& s : kShapes)
        if (s.glyph == glyph) pointer = s.pointer;
    return LoadCursorW(nullptr, pointer);
}

// Whether the pointer is over the window's client area now (or the window
// holds the capture, which keeps the pointer's shape wherever it is).
bool pointer_over(HWND hwnd) {
    if (GetCapture() == hwnd) return true;
    POINT p;
    if (!GetCursorPos(&p) || WindowFromPoint(p) != hwnd) return false;
    RECT client;
    if (!ScreenToClient(hwnd, &p) || !GetClientRect(hwnd, &client)) return false;
    return PtInRect(&client, p) != 0;
}

int define(Window w, HCURSOR cursor) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (!d || !d->is_window) return 1;
    d->cursor = cursor;
    // X changes the shape at once; Windows asks again only when the
    // pointer moves.
    if (d->hwnd && pointer_over(d->hwnd))
        SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
    return 1;
}

} // namespace

} // namespace x11w

using namespace x11w;

extern "C" {

Cursor XCreateFontCursor(Display*, unsigned int shape) {
    // The font's glyphs come in pairs, the shape and its mask: only the
    // even ones are shapes.
    if (shape >= XC_num_glyphs || shape % 2) return None;
    return kCursorBase + shape;
}

int XDefineCursor(Display*, Window w, Cursor cursor) {
    return define(w, cursor == None ? nullptr : pointer_of(cursor));
}

int XUndefineCursor(Display*, Window w) { return define(w, nullptr); }

int XFreeCursor(Display*, Cursor) { return 1; }

} // extern "C"

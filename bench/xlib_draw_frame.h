// One repaint-sized frame in plain Xlib, the same code in both trees: a
// full-window clear, a few hundred fills and rectangle outlines, short
// lines, and a few hundred short strings placed with XTextWidth, the way a
// spreadsheet grid repaints. Colours come from a small palette, as an
// interface's do, so a warm cache serves nearly every call.
#pragma once

#include "toolkit/xlib.h"

#include <cstdio>

namespace bench {

constexpr int kFrameWidth = 1200;
constexpr int kFrameHeight = 800;

inline void draw_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    static const unsigned long palette[] = {0xffffff, 0xf3f3f3, 0xdde4ee, 0x3b6ea8,
                                            0x202020, 0x8a8a8a, 0xc0392b, 0x27ae60,
                                            0xf1c40f, 0x2c3e50, 0xe8eef7, 0x9bb7d4};
    constexpr int kColours = sizeof palette / sizeof palette[0];
    XClearWindow(dpy, w);
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);

    // Cells: 300 fills with their outlines.
    for (int i = 0; i < 300; ++i) {
        const int col = i % 15, row = i / 15;
        const int x = 10 + col * 78, y = 40 + row * 36;
        XSetForeground(dpy, gc, palette[(i + frame) % kColours]);
        XFillRectangle(dpy, w, gc, x, y, 76, 34);
        XSetForeground(dpy, gc, palette[(i * 7 + 3) % kColours]);
        XDrawRectangle(dpy, w, gc, x, y, 76, 34);
    }
    // Grid lines and tick marks: 200 short lines.
    XSetForeground(dpy, gc, palette[5]);
    for (int i = 0; i < 200; ++i) {
        const int x = 12 + (i * 37) % 1170, y = 30 + (i * 53) % 740;
        if (i % 2)
            XDrawLine(dpy, w, gc, x, y, x + 12, y);
        else
            XDrawLine(dpy, w, gc, x, y, x, y + 9);
    }
    // 300 short strings, right-aligned in their cells.
    XSetFont(dpy, gc, font->fid);
    char text[32];
    for (int i = 0; i < 300; ++i) {
        const int col = i % 15, row = i / 15;
        const int n =
            std::snprintf(text, sizeof text, "%d.%02d", (i * 7919 + frame) % 100000, i % 100);
        const int width = XTextWidth(font, text, n);
        XSetForeground(dpy, gc, palette[4 + i % 3]);
        XDrawString(dpy, w, gc, 10 + col * 78 + 72 - width, 40 + row * 36 + 22, text, n);
    }
}

} // namespace bench

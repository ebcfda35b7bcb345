// One drawing scene in plain Xlib, built in both trees: against a real X
// server (Xvfb) on Linux and against our emulation under Wine on Windows.
// Each case draws into a fresh pixmap, reads it back with XGetImage and
// prints its pixels; draw_scene_test.py compares the two dumps. The cases
// keep to what the emulation means to draw as X does: fills, one-pixel
// rectangle outlines, horizontal and vertical lines and points (also with
// GXxor), clip rectangles and masks, area copies and images, and arcs of
// whole quadrants in every size the toolkit draws.
//
// Output: for each case a line "case NAME WIDTH HEIGHT", then HEIGHT lines
// of WIDTH pixels, each six hex digits, separated by spaces; a run of n > 1
// equal pixels is written once, as "rrggbb*n". Exit status 1 when a case
// could not be read back.
#include "toolkit/xlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr int kW = 40;
constexpr int kH = 28;
constexpr unsigned long kBackground = 0x2b4a6c;

Display* g_dpy = nullptr;
int g_depth = 24;

struct Scene {
    Pixmap pixmap;
    GC gc;
    int width, height;
};

Scene begin(int width = kW, int height = kH) {
    Scene s;
    s.width = width;
    s.height = height;
    s.pixmap = XCreatePixmap(g_dpy, PVXRootWindow(g_dpy, 0), width, height, g_depth);
    XGCValues v;
    std::memset(&v, 0, sizeof v);
    v.foreground = kBackground;
    v.line_width = 0;
    v.graphics_exposures = False;
    s.gc = XCreateGC(g_dpy, s.pixmap, GCForeground | GCLineWidth | GCGraphicsExposures, &v);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 0, width, height);
    return s;
}

// Prints the case's pixels; false, with a line on standard error, when they
// cannot be read back (two builds that both fail must not compare equal).
bool finish(const char* name, Scene& s) {
    XImage* im = XGetImage(g_dpy, s.pixmap, 0, 0, s.width, s.height, AllPlanes, ZPixmap);
    if (im) {
        std::printf("case %s %d %d\n", name, s.width, s.height);
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width;) {
                const unsigned long p = XGetPixel(im, x, y) & 0xffffff;
                int n = 1;
                while (x + n < s.width && (XGetPixel(im, x + n, y) & 0xffffff) == p) ++n;
                std::printf("%s%06lx", x ? " " : "", p);
                if (n > 1) std::printf("*%d", n);
                x += n;
            }
            std::printf("\n");
        }
        XDestroyImage(im);
    } else {
        std::fprintf(stderr, "draw_scene: %s: XGetImage failed\n", name);
    }
    XFreeGC(g_dpy, s.gc);
    XFreePixmap(g_dpy, s.pixmap);
    return im != nullptr;
}

bool fills() {
    Scene s = begin();
    XSetForeground(g_dpy, s.gc, 0xff0000);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 3, 2, 10, 7);
    XSetForeground(g_dpy, s.gc, 0x00ff80);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 8, 5, 1, 1);
    XFillRectangle(g_dpy, s.pixmap, s.gc, -4, 20, 9, 20); // partly outside
    XRectangle r[] = {{20, 3, 5, 5}, {22, 6, 12, 3}, {35, 20, 10, 10}, {30, 12, 1, 9}};
    XSetForeground(g_dpy, s.gc, 0x1020f0);
    XFillRectangles(g_dpy, s.pixmap, s.gc, r, 4);
    return finish("fills", s);
}

bool outlines() {
    Scene s = begin();
    XSetForeground(g_dpy, s.gc, 0xffffff);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 10, 10, 5, 5);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 1, 1, 1, 1);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 5, 2, 0, 6);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 20, 2, 12, 0);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 36, 2, 0, 0);    // nothing at all
    XDrawRectangle(g_dpy, s.pixmap, s.gc, -3, 20, 10, 10); // partly outside
    XRectangle r[] = {{20, 6, 15, 8}, {22, 8, 3, 2}, {30, 18, 20, 20}};
    XSetForeground(g_dpy, s.gc, 0xffd000);
    XDrawRectangles(g_dpy, s.pixmap, s.gc, r, 3);
    return finish("outlines", s);
}

bool lines_and_points() {
    Scene s = begin();
    XSetForeground(g_dpy, s.gc, 0xf0f0f0);
    XDrawLine(g_dpy, s.pixmap, s.gc, 0, 0, 4, 0);
    XDrawLine(g_dpy, s.pixmap, s.gc, 12, 3, 2, 3); // right to left
    XDrawLine(g_dpy, s.pixmap, s.gc, 1, 5, 1, 20);
    XDrawLine(g_dpy, s.pixmap, s.gc, 3, 25, 3, 8); // bottom to top
    XDrawLine(g_dpy, s.pixmap, s.gc, 6, 6, 6, 6);
    XSegment seg[] = {{8, 10, 30, 10}, {30, 12, 30, 27}, {-5, 14, 50, 14}};
    XSetForeground(g_dpy, s.gc, 0x80ff00);
    XDrawSegments(g_dpy, s.pixmap, s.gc, seg, 3);
    XPoint abs[] = {{10, 17}, {20, 17}, {20, 24}, {12, 24}, {12, 19}};
    XDrawLines(g_dpy, s.pixmap, s.gc, abs, 5, CoordModeOrigin);
    XPoint rel[] = {{34, 1}, {4, 0}, {0, 6}, {-3, 0}};
    XSetForeground(g_dpy, s.gc, 0xff00ff);
    XDrawLines(g_dpy, s.pixmap, s.gc, rel, 4, CoordModePrevious);
    XDrawPoint(g_dpy, s.pixmap, s.gc, 39, 27);
    XDrawPoint(g_dpy, s.pixmap, s.gc, 15, 1);
    XPoint pts[] = {{24, 2}, {1, 1}, {1, 1}, {-5, 3}};
    XDrawPoints(g_dpy, s.pixmap, s.gc, pts, 4, CoordModePrevious);
    return finish("lines-and-points", s);
}

bool xor_lines() {
    Scene s = begin();
    XSetForeground(g_dpy, s.gc, 0xa0a0a0);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 14, kW, 14);
    XSetFunction(g_dpy, s.gc, GXxor);
    XSetForeground(g_dpy, s.gc, 0x0f7f3c);
    XDrawLine(g_dpy, s.pixmap, s.gc, 2, 4, 30, 4);
    XDrawLine(g_dpy, s.pixmap, s.gc, 10, 1, 10, 26); // crosses the first and the grey band
    XDrawLine(g_dpy, s.pixmap, s.gc, 20, 10, 20, 20);
    XDrawLine(g_dpy, s.pixmap, s.gc, 20, 10, 20, 20); // twice: gone again
    XPoint p[] = {{25, 8}, {35, 8}, {35, 24}, {25, 24}};
    XDrawLines(g_dpy, s.pixmap, s.gc, p, 4, CoordModeOrigin);
    XDrawPoint(g_dpy, s.pixmap, s.gc, 5, 20);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 3, 16, 4, 4);
    XSetFunction(g_dpy, s.gc, GXcopy);
    return finish("xor-lines", s);
}

bool clip_rectangles() {
    Scene s = begin();
    XRectangle r[] = {{0, 0, 6, 4}, {10, 8, 3, 9}, {-20, 15, 22, 2}};
    XSetClipRectangles(g_dpy, s.gc, 4, 3, r, 3, Unsorted);
    XSetForeground(g_dpy, s.gc, 0xff4040);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 0, kW, kH);
    XSetForeground(g_dpy, s.gc, 0xffffff);
    XDrawLine(g_dpy, s.pixmap, s.gc, 0, 12, 39, 12);
    XDrawRectangle(g_dpy, s.pixmap, s.gc, 5, 2, 8, 20);
    XSetClipRectangles(g_dpy, s.gc, 0, 0, r, 0, Unsorted); // the empty list
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 0, kW, kH);
    XSetClipMask(g_dpy, s.gc, None);
    XSetForeground(g_dpy, s.gc, 0x00ffff);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 30, 20, 4, 4);
    return finish("clip-rectangles", s);
}

bool clip_masks() {
    Scene s = begin();
    // 12 x 6, rows of two bytes, least significant bit leftmost.
    const unsigned char bits[] = {0xff, 0x0f, 0x01, 0x08, 0x55, 0x05,
                                  0xaa, 0x0a, 0x01, 0x08, 0xff, 0x0f};
    Pixmap mask =
        XCreateBitmapFromData(g_dpy, s.pixmap, reinterpret_cast<const char*>(bits), 12, 6);
    XSetClipMask(g_dpy, s.gc, mask);
    XSetClipOrigin(g_dpy, s.gc, 3, 2);
    XSetForeground(g_dpy, s.gc, 0xffc000);
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 0, kW, kH);
    XSetClipOrigin(g_dpy, s.gc, 30, 20); // partly outside
    XFillRectangle(g_dpy, s.pixmap, s.gc, 0, 0, kW, kH);
    XSetClipOrigin(g_dpy, s.gc, 20, 10);
    XSetForeground(g_dpy, s.gc, 0xffffff);
    XDrawLine(g_dpy, s.pixmap, s.gc, 0, 12, 39, 12);
    XDrawLine(g_dpy, s.pixmap, s.gc, 25, 0, 25, 27);
    XSetClipMask(g_dpy, s.gc, None);
    XDrawPoint(g_dpy, s.pixmap, s.gc, 0, 27);
    XFreePixmap(g_dpy, mask);
    return finish("clip-masks", s);
}

bool area_copies() {
    Scene s = begin();
    Pixmap src = XCreatePixmap(g_dpy, s.pixmap, 10, 6, g_depth);
    for (int i = 0; i < 6; ++i) {
        XSetForeground(g_dpy, s.gc, 0x102030ul * (i + 1));
        XFillRectangle(g_dpy, src, s.gc, 0, i, 10, 1);
    }
    XSetForeground(g_dpy, s.gc, 0xffffff);
    XDrawPoint(g_dpy, src, s.gc, 0, 0);
    XCopyArea(g_dpy, src, s.pixmap, s.gc, 0, 0, 10, 6, 2, 2);
    XCopyArea(g_dpy, src, s.pixmap, s.gc, 3, 2, 5, 3, 35, 25); // partly outside the target
    // Overlapping copies within one drawable, both directions.
    XCopyArea(g_dpy, s.pixmap, s.pixmap, s.gc, 2, 2, 10, 6, 5, 4);
    XCopyArea(g_dpy, s.pixmap, s.pixmap, s.gc, 5, 4, 10, 6, 3, 3);
    XRectangle clip = {20, 14, 6, 3};
    XSetClipRectangles(g_dpy, s.gc, 0, 0, &clip, 1, Unsorted);
    XCopyArea(g_dpy, src, s.pixmap, s.gc, 0, 0, 10, 6, 18, 12);
    XFreePixmap(g_dpy, src);
    return finish("area-copies", s);
}

bool images() {
    Scene s = begin();
    const int iw = 9, ih = 7;
    char* data = static_cast<char*>(std::malloc(iw * ih * 4));
    XImage* im =
        XCreateImage(g_dpy, PVXDefaultVisual(g_dpy, 0), g_depth, ZPixmap, 0, data, iw, ih, 32, 0);
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) XPutPixel(im, x, y, 0x0f0000ul * y + 0x001c00ul * x + 0x40);
    XPutImage(g_dpy, s.pixmap, s.gc, im, 0, 0, 1, 1, iw, ih);
    XPutImage(g_dpy, s.pixmap, s.gc, im, 2, 3, 15, 2, 5, 4);    // a part of it
    XPutImage(g_dpy, s.pixmap, s.gc, im, 0, 0, 35, 24, iw, ih); // partly outside
    XRectangle clip[] = {{1, 1, 3, 2}, {5, 4, 2, 3}};
    XSetClipRectangles(g_dpy, s.gc, 20, 12, clip, 2, Unsorted);
    XPutImage(g_dpy, s.pixmap, s.gc, im, 0, 0, 20, 12, iw, ih);
    XSetClipMask(g_dpy, s.gc, None);
    // What XGetImage read goes back elsewhere unchanged.
    XImage* back = XGetImage(g_dpy, s.pixmap, 1, 1, iw, ih, AllPlanes, ZPixmap);
    XPutImage(g_dpy, s.pixmap, s.gc, back, 0, 0, 1, 15, iw, ih);
    XDestroyImage(back);
    XDestroyImage(im);
    return finish("images", s);
}

// Arcs of whole quadrants as the toolkit draws them (the corners of a
// rounded face, an icon's dots): every circle from 0 to 64 pixels across,
// in each quadrant, each half and whole, filled as pie slices and chords
// and outlined in pens of 0, 1 and 2 pixels; ellipses; and arcs that the
// pixmap's edges cut. One case per style and pair of angles.
struct ArcStyle {
    const char* name;
    bool filled;
    int arc_mode;
    unsigned line_width;
};
const ArcStyle kArcStyles[] = {{"pie", true, ArcPieSlice, 0},
                               {"chord", true, ArcChord, 0},
                               {"thin", false, ArcPieSlice, 0},
                               {"pen1", false, ArcPieSlice, 1},
                               {"pen2", false, ArcPieSlice, 2}};
const int kArcAngles[][2] = {{0, 90},   {90, 90},   {180, 90},  {270, 90}, {0, 180},
                             {90, 180}, {180, 180}, {270, 180}, {0, 360}};

struct Placed {
    int x, y;
    unsigned w, h;
};

// Boxes of the sizes laid out in rows across a pixmap kArcsWidth wide, a
// few pixels apart (a pen of 2 reaches a pixel past its box); the height
// that takes.
constexpr int kArcsWidth = 400;
std::vector<Placed> lay_out(const std::vector<std::pair<unsigned, unsigned>>& sizes, int& height) {
    std::vector<Placed> out;
    int x = 3, y = 3, row = 0;
    for (const auto& s : sizes) {
        if (x + int(s.first) + 3 > kArcsWidth) {
            x = 3;
            y += row + 5;
            row = 0;
        }
        out.push_back(Placed{x, y, s.first, s.second});
        x += int(s.first) + 5;
        row = std::max(row, int(s.second));
    }
    height = y + row + 4;
    return out;
}

void draw_arc(Scene& s, const ArcStyle& style, const Placed& p, int angle1, int angle2) {
    if (style.filled)
        XFillArc(g_dpy, s.pixmap, s.gc, p.x, p.y, p.w, p.h, angle1 * 64, angle2 * 64);
    else
        XDrawArc(g_dpy, s.pixmap, s.gc, p.x, p.y, p.w, p.h, angle1 * 64, angle2 * 64);
}

Scene begin_arcs(const ArcStyle& style, int height) {
    Scene s = begin(kArcsWidth, height);
    XGCValues v;
    std::memset(&v, 0, sizeof v);
    v.foreground = 0xf0e060;
    v.line_width = int(style.line_width);
    v.arc_mode = style.arc_mode;
    XChangeGC(g_dpy, s.gc, GCForeground | GCLineWidth | GCArcMode, &v);
    return s;
}

bool arcs() {
    bool ok = true;
    std::vector<std::pair<unsigned, unsigned>> circles, ellipses;
    for (unsigned d = 0; d <= 64; ++d) circles.push_back({d, d});
    for (unsigned w : {1u, 2u, 3u, 4u, 7u, 12u, 25u, 40u})
        for (unsigned h : {1u, 2u, 5u, 6u, 13u, 30u})
            if (w != h) ellipses.push_back({w, h});
    int height = 0;
    const std::vector<Placed> at = lay_out(circles, height);
    for (const ArcStyle& style : kArcStyles) {
        for (const auto& a : kArcAngles) {
            Scene s = begin_arcs(style, height);
            for (const Placed& p : at) draw_arc(s, style, p, a[0], a[1]);
            char name[64];
            std::snprintf(name, sizeof name, "arcs-%s-%d-%d", style.name, a[0], a[1]);
            ok = finish(name, s) && ok;
        }
    }
    // Ellipses filled, each pair of angles in its own band.
    for (int k = 0; k < 2; ++k) {
        const ArcStyle& style = kArcStyles[k];
        int band = 0;
        const std::vector<Placed> e = lay_out(ellipses, band);
        Scene s = begin_arcs(style, band * int(sizeof kArcAngles / sizeof kArcAngles[0]));
        int top = 0;
        for (const auto& a : kArcAngles) {
            for (Placed p : e) {
                p.y += top;
                draw_arc(s, style, p, a[0], a[1]);
            }
            top += band;
        }
        char name[64];
        std::snprintf(name, sizeof name, "ellipses-%s", style.name);
        ok = finish(name, s) && ok;
    }
    // Cut by the pixmap's four edges, and by clip rectangles.
    for (const ArcStyle& style : kArcStyles) {
        Scene s = begin_arcs(style, 60);
        const Placed cut[] = {{-13, 10, 30, 30},
                              {kArcsWidth - 17, 5, 31, 31},
                              {60, -20, 41, 41},
                              {120, 41, 25, 25},
                              {200, -3, 64, 64}};
        for (const Placed& p : cut) draw_arc(s, style, p, 0, 360);
        XRectangle clip[] = {{270, 0, 20, 30}, {300, 30, 40, 12}};
        XSetClipRectangles(g_dpy, s.gc, 0, 0, clip, 2, Unsorted);
        draw_arc(s, style, Placed{265, 5, 50, 50}, 90, 270);
        char name[64];
        std::snprintf(name, sizeof name, "arcs-cut-%s", style.name);
        ok = finish(name, s) && ok;
    }
    return ok;
}

} // namespace

int main() {
    g_dpy = XOpenDisplay(nullptr);
    if (!g_dpy) {
        std::fprintf(stderr, "draw_scene: cannot open the display\n");
        return 1;
    }
    g_depth = PVXDefaultDepth(g_dpy, 0);
    bool ok = true;
    for (bool (*draw)() : {fills, outlines, lines_and_points, xor_lines, clip_rectangles,
                           clip_masks, area_copies, images, arcs})
        ok = draw() && ok;
    XCloseDisplay(g_dpy);
    return ok ? 0 : 1;
}

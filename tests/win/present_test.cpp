// Presentation: XFlush and XSync copy only a window's damage, the boxes that
// writes into its back buffer touched since the last present, and the
// screen must show after every present what it showed when every present
// copied the whole buffer. The invariant checked throughout: the screen
// (read back from the window's DC) equals the back buffer everywhere
// outside the damage, so that a present of the damage leaves them equal
// everywhere. Random requests of every kind go into a mapped window and
// into a pixmap copied onto it, on the fast paths, on plain GDI and with the
// whole-buffer present; then targeted cases, the box list, WM_PAINT, map and
// resize, and the switch.
#include <gtest/gtest.h>

#include "x11_win32.h"
#include "utf8_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Clear of the other tests' windows (at 50, 60 and the application's at
// 100, 100), and wholly on the 1920 x 1080 screen that the tests run on.
constexpr int kLeft = 1560;
constexpr int kTop = 800;
constexpr int kW = 240;
constexpr int kH = 160;
constexpr uint32_t kPaper = 0x203040;
constexpr uint32_t kInk = 0xff8000;

const char* const kFontNames[] = {
    "-misc-fixed-medium-r-normal--13-*", "helvetica",
    "-*-helvetica-bold-r-normal--13-*",  "-*-helvetica-medium-i-normal--24-*",
    "-*-courier-bold-r-normal--30-*",    "-*-helvetica-medium-r-normal--8-*",
    "-*-helvetica-bold-i-normal--40-*",
};

// Mostly ASCII, with accented Latin, Greek, CJK (drawn from a linked font),
// and now and then combining marks, Hebrew, Arabic, a tab, a character
// beyond the BMP or an invalid byte.
std::string random_text(std::mt19937& rng) {
    struct Range {
        uint32_t below; // a pick under this value takes the range
        char32_t first;
        uint32_t span;
    };
    static const Range kRanges[] = {
        {60, 0x20, 95},      {70, 0xc0, 0x100}, {76, 0x391, 0x30}, {82, 0x4e00, 0x200},
        {85, 0x300, 0x70},   {88, 0x5d0, 27},   {91, 0x627, 20},   {93, 0x09, 1},
        {96, 0x1f600, 0x40}, {100, 0x20, 95},
    };
    std::string out;
    const int n = 1 + static_cast<int>(rng() % 16);
    for (int i = 0; i < n; ++i) {
        const uint32_t k = rng() % 101;
        if (k == 100) {
            out += "\xff";
            continue;
        }
        const Range* r = kRanges;
        while (k >= r->below) ++r;
        out += utf8(r->first + rng() % r->span);
    }
    return out;
}

void set_arc_mode(Display* dpy, GC gc, int mode) {
    XGCValues v = {};
    v.arc_mode = mode;
    XChangeGC(dpy, gc, GCArcMode, &v);
}

bool same_damage(const x11w::Damage& a, const x11w::Damage& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const x11w::Box &p = a.boxes[i], &q = b.boxes[i];
        if (p.x0 != q.x0 || p.y0 != q.y0 || p.x1 != q.x1 || p.y1 != q.y1) return false;
    }
    return true;
}

class Present : public ::testing::Test {
  protected:
    // One mapped window for the suite: closing a mapped window costs about
    // two seconds under Wine without a window manager.
    static void SetUpTestSuite() {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, 1, kLeft, kTop, kW, kH, 0, 0, kPaper);
        ASSERT_NE(window, 0u);
        XMapWindow(display, window);
        XSync(display, True);
    }
    static void TearDownTestSuite() { XCloseDisplay(display); }

    void SetUp() override {
        x11w::g_fast_paths.present_whole = false;
        x11w::g_fast_paths.plain_gdi = false;
        gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, kInk);
        pixmap = XCreatePixmap(display, 1, kW, kH, 32);
        ASSERT_NE(pixmap, 0u);
        x11w::fill_dib(*x11w::drawable(pixmap), 0x607080);
        const unsigned char checker[] = {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa,
                                         0xff, 0x00, 0xff, 0x00, 0x0f, 0xf0, 0x0f, 0xf0};
        mask = XCreateBitmapFromData(display, 1, reinterpret_cast<const char*>(checker), 16, 8);
        for (const char* name : kFontNames) fonts.push_back(XLoadQueryFont(display, name));
        x11w::fill_dib(*win(), kPaper);
        XSync(display, True);
        ASSERT_EQ(win()->damage.count, 0);
        ASSERT_EQ(mismatch(), "");
    }
    void TearDown() override {
        x11w::g_fast_paths.present_whole = false;
        x11w::g_fast_paths.plain_gdi = false;
        for (XFontStruct* f : fonts) XFreeFont(display, f);
        XFreePixmap(display, pixmap);
        XFreePixmap(display, mask);
        XFreeGC(display, gc);
    }

    static x11w::DrawableImpl* win() { return x11w::drawable(window); }

    // The back buffer as 0xRRGGBB.
    static std::vector<uint32_t> pixels() {
        GdiFlush();
        const x11w::DrawableImpl* d = win();
        std::vector<uint32_t> out(d->bits, d->bits + static_cast<size_t>(d->width) * d->height);
        for (uint32_t& p : out) p &= 0xffffff;
        return out;
    }

    // What the screen shows of the client area, the buffer's size, as 0xRRGGBB.
    // What the screen shows of the window, as the buffer holds it: the
    // buffer's size, where the window is as large (a buffer larger than
    // the window, which never shrinks, is compared over the window only).
    static std::vector<uint32_t> screen() {
        const x11w::DrawableImpl* d = win();
        x11w::DrawableImpl copy;
        std::vector<uint32_t> out;
        if (!x11w::make_dib(copy, d->width, d->height)) return out;
        HDC dc = GetDC(d->hwnd);
        BitBlt(copy.hdc, 0, 0, d->width, d->height, dc, 0, 0, SRCCOPY);
        ReleaseDC(d->hwnd, dc);
        GdiFlush();
        out.assign(copy.bits, copy.bits + static_cast<size_t>(d->width) * d->height);
        for (uint32_t& p : out) p &= 0xffffff;
        x11w::free_dib(copy);
        return out;
    }

    static bool damaged(int x, int y) {
        const x11w::Damage& g = win()->damage;
        for (int i = 0; i < g.count; ++i) {
            const x11w::Box& b = g.boxes[i];
            if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
        }
        return false;
    }

    // Where the screen differs from the buffer outside the damage: empty
    // when they agree, else the first such pixel and how many there are.
    static std::string mismatch() {
        const std::vector<uint32_t> shown = screen(), held = pixels();
        if (shown.size() != held.size()) return "the screen could not be read";
        const int width = win()->width;
        int count = 0, first = -1;
        for (size_t i = 0; i < held.size(); ++i) {
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            if (x >= win()->window_width || y >= win()->window_height) continue;
            if (shown[i] != held[i] && !damaged(x, y)) {
                if (count++ == 0) first = static_cast<int>(i);
            }
        }
        if (count == 0) return "";
        char s[160];
        std::snprintf(s, sizeof s, "%d pixels, first (%d, %d): screen %06x, buffer %06x", count,
                      first % width, first / width, shown[first], held[first]);
        return s;
    }

    // Every damage box lies inside the buffer, and there are at most kMaxBoxes.
    static void expect_sound_damage() {
        const x11w::Damage& g = win()->damage;
        ASSERT_LE(g.count, x11w::Damage::kMaxBoxes);
        for (int i = 0; i < g.count; ++i) {
            const x11w::Box& b = g.boxes[i];
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x0 < b.x1 && b.y0 < b.y1 &&
                        b.x1 <= win()->width && b.y1 <= win()->height)
                << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
        }
    }

    // The bounding box of the pixels that differ between two copies of the
    // buffer; empty (x0 == x1) when none does.
    static x11w::Box changed_box(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        x11w::Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        const int width = win()->width;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] == b[i]) continue;
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            box = x11w::Box{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
                            std::max(box.y1, y + 1)};
        }
        return box.x0 == INT_MAX ? x11w::Box{} : box;
    }

    // Damage is the other way round from mismatch(): it must not run far
    // past what was drawn. Every box lies within the changed pixels'
    // bounding box grown by `reach` (what a correct mark may add: a pen's
    // reach, a font's cell around the text); with nothing changed there is
    // no damage.
    static std::string damage_beyond(const x11w::Box& changed, int reach) {
        const x11w::Damage& g = win()->damage;
        for (int i = 0; i < g.count; ++i) {
            const x11w::Box& b = g.boxes[i];
            const bool none = changed.x0 >= changed.x1;
            if (none || b.x0 < changed.x0 - reach || b.y0 < changed.y0 - reach ||
                b.x1 > changed.x1 + reach || b.y1 > changed.y1 + reach) {
                char s[200];
                std::snprintf(s, sizeof s, "damage %d,%d %d,%d beyond changed %d,%d %d,%d + %d",
                              b.x0, b.y0, b.x1, b.y1, changed.x0, changed.y0, changed.x1,
                              changed.y1, reach);
                return s;
            }
        }
        return "";
    }

    // The step that `rng` would take next, replayed alone with no damage
    // before it, on two buffers in which every pixel differs from its
    // neighbours and from the other buffer's: whatever the step writes
    // changes a pixel in one of them at least. Then everything is put back.
    // The damage the step made alone, and the box of what it changed; false
    // where the step has no bound that holds whatever the pixels (see
    // BoundedStep).
    bool probe(std::mt19937 rng, int n, x11w::Damage& alone, x11w::Box& changed, int& reach) {
        x11w::DrawableImpl* d = win();
        x11w::DrawableImpl* p = x11w::drawable(pixmap);
        GdiFlush();
        const size_t size = static_cast<size_t>(d->width) * d->height;
        const std::vector<uint32_t> held(d->bits, d->bits + size);
        const std::vector<uint32_t> pix(p->bits,
                                        p->bits + static_cast<size_t>(p->width) * p->height);
        const x11w::Damage damage = d->damage;
        changed = x11w::Box{};
        bool bounded = true;
        for (uint32_t flip : {0u, 0xffffffu}) {
            std::vector<uint32_t> pattern(size);
            for (size_t i = 0; i < size; ++i)
                pattern[i] = ((static_cast<uint32_t>(i) * 2654435761u) >> 8 ^ flip) & 0xffffff;
            std::copy(pattern.begin(), pattern.end(), d->bits);
            std::copy(pix.begin(), pix.end(), p->bits);
            d->damage.count = 0;
            std::mt19937 replay = rng;
            random_step(replay, n);
            const x11w::Box c = changed_box(pattern, pixels());
            if (c.x0 < c.x1)
                changed = changed.x0 < changed.x1
                              ? x11w::Box{std::min(changed.x0, c.x0), std::min(changed.y0, c.y0),
                                          std::max(changed.x1, c.x1), std::max(changed.y1, c.y1)}
                              : c;
            alone = d->damage;
            bounded = bounded_step(reach);
        }
        GdiFlush();
        std::copy(held.begin(), held.end(), d->bits);
        std::copy(pix.begin(), pix.end(), p->bits);
        d->damage = damage;
        return bounded;
    }

    // Whether the last step's mark is bounded by what it changed, and how
    // far past it: GC changes mark nothing; fills and clears mark what they
    // fill; outlines, lines, polygons and points in the thin solid line
    // (width 0 or 1, butt caps, miter joins: one pixel along the path) mark
    // what they draw and a pixel around it. All in GXcopy without a clip.
    // Left out, and bounded in the targeted cases instead: wider or other
    // pens (GDI's bounds of them, which the mark relies on, run past the
    // ink), arcs (an arc's mark may be its ellipse's box), text (its layout
    // may be GDI's), copies and images (a source smaller than the request
    // draws less than the request's box), the other functions (GXnoop
    // changes nothing where it draws) and clips (a mask or a clip list
    // bounds the drawing more tightly than its mark).
    bool bounded_step(int& reach) const {
        reach = 1;
        if (kind < 18) return true;
        if (into_pixmap || gc->function != GXcopy || gc->clip_mask || gc->has_clip_rects)
            return false;
        const bool stroke = (kind >= 27 && kind < 49) || (kind >= 55 && kind < 61);
        if (stroke) {
            reach = 2;
            return gc->line_width <= 1 && gc->line_style == LineSolid &&
                   (gc->cap_style == CapButt || gc->cap_style == CapNotLast) &&
                   gc->join_style == JoinMiter;
        }
        return (kind >= 18 && kind < 27) || kind >= 92;
    }

    Drawable random_target(std::mt19937& rng) const { return rng() % 5 ? window : pixmap; }

    static int coord(std::mt19937& rng, int limit) {
        const uint32_t k = rng() % 60;
        if (k == 0) return rng() % 2 ? 1 << 28 : -(1 << 28); // beyond GDI's range
        if (k == 1) return rng() % 2 ? INT_MAX / 2 : INT_MIN / 2;
        return static_cast<int>(rng() % static_cast<uint32_t>(limit + 80)) - 40;
    }
    static short close_to(std::mt19937& rng, int limit) {
        return static_cast<short>(static_cast<int>(rng() % static_cast<uint32_t>(limit + 60)) - 30);
    }

    // One random GC change or request; says in `last` what it was.
    void random_step(std::mt19937& rng, int n) {
        Display* dpy = display;
        const uint32_t k = rng() % 100;
        const int x = coord(rng, kW), y = coord(rng, kH);
        const unsigned w = rng() % 30 ? rng() % 90 : UINT_MAX, h = rng() % 70;
        char s[200];
        std::snprintf(s, sizeof s, "#%d kind %u at %d %d size %u %u", n, k, x, y, w, h);
        last = s;
        kind = k;
        const Drawable d = random_target(rng);
        into_pixmap = d == pixmap;
        if (k < 6) {
            static const uint32_t palette[] = {0xffffff, 0x000000, 0x3b6ea8, 0xd0d7de, 0x80ff8000};
            XSetForeground(dpy, gc, rng() % 4 ? palette[rng() % 5] : static_cast<uint32_t>(rng()));
        } else if (k < 8) {
            XSetFunction(dpy, gc, rng() % 3 ? GXcopy : static_cast<int>(rng() % 16));
        } else if (k < 12) {
            const bool thin = rng() % 2;
            XSetLineAttributes(dpy, gc, thin ? rng() % 2 : rng() % 13,
                               thin ? LineSolid : static_cast<int>(rng() % 3),
                               static_cast<int>(rng() % 4), static_cast<int>(rng() % 3));
            dashed = !thin;
        } else if (k < 15) {
            const uint32_t c = rng() % 3;
            if (c == 0) {
                XSetClipMask(dpy, gc, None);
            } else if (c == 1) {
                XSetClipMask(dpy, gc, mask);
                XSetClipOrigin(dpy, gc, close_to(rng, kW), close_to(rng, kH));
            } else {
                XRectangle r[3];
                for (XRectangle& e : r)
                    e = XRectangle{close_to(rng, kW), close_to(rng, kH),
                                   static_cast<unsigned short>(rng() % 120),
                                   static_cast<unsigned short>(rng() % 90)};
                XSetClipRectangles(dpy, gc, static_cast<int>(rng() % 21) - 10,
                                   static_cast<int>(rng() % 21) - 10, r,
                                   static_cast<int>(rng() % 4), Unsorted);
            }
        } else if (k < 18) {
            XSetFont(dpy, gc, rng() % 8 ? fonts[rng() % fonts.size()]->fid : 0);
        } else if (k < 27) {
            XFillRectangle(dpy, d, gc, x, y, w, h);
        } else if (k < 30) {
            XRectangle r[3];
            for (XRectangle& e : r)
                e = XRectangle{close_to(rng, kW), close_to(rng, kH),
                               static_cast<unsigned short>(rng() % 60),
                               static_cast<unsigned short>(rng() % 40)};
            if (rng() % 2)
                XFillRectangles(dpy, d, gc, r, 3);
            else
                XDrawRectangles(dpy, d, gc, r, 3);
        } else if (k < 38) {
            // Dashed and wide lines stay near the window: Wine steps them
            // pixel by pixel, visible or not.
            const bool near_only = dashed || rng() % 2;
            const int x1 = near_only ? close_to(rng, kW) : x,
                      y1 = near_only ? close_to(rng, kH) : y;
            const int x2 = rng() % 3 ? x1 : close_to(rng, kW),
                      y2 = rng() % 3 ? y1 : close_to(rng, kH);
            XDrawLine(dpy, d, gc, x1, y1, x2, y2);
        } else if (k < 42) {
            XPoint p[5];
            for (XPoint& e : p) e = XPoint{close_to(rng, kW), close_to(rng, kH)};
            XDrawLines(dpy, d, gc, p, 2 + static_cast<int>(rng() % 4),
                       rng() % 4 ? CoordModeOrigin : CoordModePrevious);
        } else if (k < 45) {
            XSegment sg[3];
            for (XSegment& e : sg)
                e = XSegment{close_to(rng, kW), close_to(rng, kH), close_to(rng, kW),
                             close_to(rng, kH)};
            XDrawSegments(dpy, d, gc, sg, 3);
        } else if (k < 49) {
            XDrawRectangle(dpy, d, gc, close_to(rng, kW), close_to(rng, kH), rng() % 90,
                           rng() % 70);
        } else if (k < 55) {
            const int a1 = static_cast<int>(rng() % 720) * 32 - 360 * 32;
            const int a2 = static_cast<int>(rng() % 800) * 32 - 400 * 32;
            set_arc_mode(dpy, gc, rng() % 2 ? ArcChord : ArcPieSlice);
            XArc arcs[2];
            for (XArc& e : arcs)
                e = XArc{close_to(rng, kW),
                         close_to(rng, kH),
                         static_cast<unsigned short>(rng() % 60),
                         static_cast<unsigned short>(rng() % 50),
                         static_cast<short>(a1),
                         static_cast<short>(a2)};
            const uint32_t form = rng() % 4;
            if (form == 0)
                XDrawArcs(dpy, d, gc, arcs, 2);
            else if (form == 1)
                XFillArcs(dpy, d, gc, arcs, 2);
            else if (form == 2)
                XDrawArc(dpy, d, gc, close_to(rng, kW), close_to(rng, kH), rng() % 90, rng() % 70,
                         a1, a2);
            else
                XFillArc(dpy, d, gc, close_to(rng, kW), close_to(rng, kH), rng() % 90, rng() % 70,
                         a1, a2);
        } else if (k < 58) {
            XPoint p[6];
            for (XPoint& e : p) e = XPoint{close_to(rng, kW), close_to(rng, kH)};
            XFillPolygon(dpy, d, gc, p, 3 + static_cast<int>(rng() % 4), Complex, CoordModeOrigin);
        } else if (k < 61) {
            XPoint p[4];
            for (XPoint& e : p) e = XPoint{close_to(rng, kW), close_to(rng, kH)};
            XDrawPoints(dpy, d, gc, p, 4, CoordModeOrigin);
        } else if (k < 78) {
            const std::string text = random_text(rng);
            const int tx = static_cast<int>(rng() % (kW + 40)) - 30;
            const int ty = static_cast<int>(rng() % (kH + 50)) - 10;
            last += " text " + text;
            if (rng() % 2)
                XDrawString(dpy, d, gc, tx, ty, text.data(), static_cast<int>(text.size()));
            else
                XDrawImageString(dpy, d, gc, tx, ty, text.data(), static_cast<int>(text.size()));
        } else if (k < 86) {
            // A pixmap's pixels onto the window (or the window onto itself,
            // or onto the pixmap).
            const Drawable src = rng() % 4 ? pixmap : window;
            const Drawable dst = src == window && rng() % 3 == 0 ? pixmap : window;
            last += src == pixmap ? " copy from the pixmap" : " copy from the window";
            into_pixmap = dst == pixmap;
            XCopyArea(dpy, src, dst, gc, close_to(rng, kW), close_to(rng, kH), rng() % 120,
                      rng() % 90, close_to(rng, kW), close_to(rng, kH));
        } else if (k < 92) {
            XImage* im = XGetImage(dpy, pixmap, close_to(rng, kW), close_to(rng, kH),
                                   1 + rng() % 60, 1 + rng() % 40, AllPlanes, ZPixmap);
            if (im) {
                XPutImage(dpy, d, gc, im, static_cast<int>(rng() % 10),
                          static_cast<int>(rng() % 10), close_to(rng, kW), close_to(rng, kH),
                          rng() % 70, rng() % 50);
                XDestroyImage(im);
            }
        } else if (k < 97) {
            XClearArea(dpy, d, close_to(rng, kW), close_to(rng, kH), rng() % 100, rng() % 80,
                       False);
        } else if (k < 98) {
            XClearWindow(dpy, d);
        } else {
            x11w::fill_dib(*x11w::drawable(d), static_cast<uint32_t>(rng()) & 0xffffff);
        }
    }

    static inline Display* display = nullptr;
    static inline Window window = 0;
    GC gc = nullptr;
    Pixmap pixmap = 0, mask = 0;
    std::vector<XFontStruct*> fonts;
    bool dashed = false;
    bool into_pixmap = false; // the last step drew into the pixmap only
    uint32_t kind = 0;        // of the last step, as random_step numbers them
    std::string last;
};

// ---------------------------------------------------------------------------
// Random requests

struct Mode {
    const char* name;
    bool plain, whole;
};

TEST_F(Present, EveryFlushBringsTheScreenUpToTheBufferUnderRandomRequests) {
    const Mode modes[] = {{"fast", false, false}, {"plain", true, false}, {"whole", false, true}};
    for (const Mode& m : modes) {
        for (uint32_t seed : {11u, 12u}) {
            SCOPED_TRACE(std::string(m.name) + " seed " + std::to_string(seed));
            x11w::g_fast_paths.plain_gdi = m.plain;
            x11w::g_fast_paths.present_whole = m.whole;
            std::mt19937 rng(seed);
            int bounded = 0;
            for (int n = 0; n < 600; ++n) {
                x11w::Damage alone;
                x11w::Box changed;
                int reach = 0;
                if (probe(rng, n, alone, changed, reach)) {
                    ++bounded;
                    const x11w::Damage kept = win()->damage;
                    win()->damage = alone;
                    EXPECT_EQ(damage_beyond(changed, reach), "") << "after " << last;
                    win()->damage = kept;
                }
                const x11w::Damage before = win()->damage;
                random_step(rng, n);
                // Drawing into a pixmap shows nowhere.
                if (into_pixmap) {
                    ASSERT_TRUE(same_damage(win()->damage, before)) << last;
                }
                expect_sound_damage();
                ASSERT_EQ(mismatch(), "") << "after " << last;
                if (rng() % 12 == 0) {
                    if (rng() % 2)
                        XFlush(display);
                    else
                        XSync(display, False);
                    ASSERT_EQ(win()->damage.count, 0) << "after " << last;
                    ASSERT_EQ(mismatch(), "") << "flushed after " << last;
                }
            }
            EXPECT_GT(bounded, 100) << "steps whose damage was bounded";
            XSetClipMask(display, gc, None);
            XSetFunction(display, gc, GXcopy);
        }
    }
}

TEST_F(Present, ShapesDrawnFromTheirStampsMarkWhatTheyDrawAndReachTheScreen) {
    // Arcs and wide lines come from their stamps where they come again;
    // here the same few again and again at a few places, and now and then
    // anywhere, some clipped, some across the window's edges, with presents
    // between.
    struct Shape {
        int kind; // 0 pie, 1 disc, 2 arc, 3 wide polyline, 4 wide line
        unsigned w, h, line_width;
        XPoint points[4];
    };
    const Shape shapes[] = {
        {0, 12, 12, 1, {}},
        {1, 6, 6, 1, {}},
        {2, 12, 12, 1, {}},
        {3, 0, 0, 2, {{0, 10}, {14, 4}, {28, 20}, {40, 2}}},
        {4, 0, 0, 3, {{0, 0}, {30, 19}, {}, {}}},
    };
    const auto draw = [&](const Shape& s, int x, int y) {
        XSetLineAttributes(display, gc, s.line_width, LineSolid, CapButt, JoinMiter);
        XPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = XPoint{static_cast<short>(x + s.points[i].x),
                          static_cast<short>(y + s.points[i].y)};
        switch (s.kind) {
        case 0: XFillArc(display, window, gc, x, y, s.w, s.h, 90 * 64, 90 * 64); break;
        case 1: XFillArc(display, window, gc, x, y, s.w, s.h, 0, 360 * 64); break;
        case 2: XDrawArc(display, window, gc, x, y, s.w, s.h, 180 * 64, 90 * 64); break;
        case 3: XDrawLines(display, window, gc, p, 4, CoordModeOrigin); break;
        default: XDrawLine(display, window, gc, p[0].x, p[0].y, p[1].x, p[1].y); break;
        }
    };
    static const int spots[][2] = {{20, 20}, {60, 35}, {100, 50}, {40, 70}};
    // Kept the second time (the third where GDI drew past the box looked at
    // the second), in each of the two colours.
    for (const uint32_t ink : {0x3b6ea8u, kInk}) {
        XSetForeground(display, gc, ink);
        for (const Shape& s : shapes)
            for (const auto& spot : spots)
                for (int i = 0; i < 3; ++i) draw(s, spot[0], spot[1]);
    }
    XSync(display, False);
    std::mt19937 rng(23);
    for (int n = 0; n < 400; ++n) {
        const Shape& s = shapes[rng() % (sizeof shapes / sizeof *shapes)];
        const bool inside = rng() % 4 != 0;
        const int* spot = spots[rng() % 4];
        const int x = inside ? spot[0] : static_cast<int>(rng() % (kW + 40)) - 40;
        const int y = inside ? spot[1] : static_cast<int>(rng() % (kH + 40)) - 40;
        const bool clipped = !inside && rng() % 2;
        XRectangle clip = {static_cast<short>(x + 5), static_cast<short>(y + 3), 17, 11};
        if (clipped)
            XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
        else
            XSetClipMask(display, gc, None);
        char what[120];
        std::snprintf(what, sizeof what, "#%d shape %d at %d %d%s", n, s.kind, x, y,
                      clipped ? " clipped" : "");
        if (inside) {
            // Alone, over patterns in which every pixel changes: a stamp
            // marks no more than the pixels it set.
            x11w::DrawableImpl* d = win();
            GdiFlush();
            const size_t size = static_cast<size_t>(d->width) * d->height;
            const std::vector<uint32_t> held(d->bits, d->bits + size);
            const x11w::Damage owed = d->damage;
            for (uint32_t flip : {0u, 0xffffffu}) {
                std::vector<uint32_t> pattern(size);
                for (size_t i = 0; i < size; ++i)
                    pattern[i] = ((static_cast<uint32_t>(i) * 2654435761u) >> 8 ^ flip) & 0xffffff;
                std::copy(pattern.begin(), pattern.end(), d->bits);
                d->damage.count = 0;
                draw(s, x, y);
                EXPECT_EQ(damage_beyond(changed_box(pattern, pixels()), 0), "") << what;
            }
            std::copy(held.begin(), held.end(), d->bits);
            d->damage = owed;
        }
        XSetForeground(display, gc, rng() % 2 ? kInk : 0x3b6ea8);
        draw(s, x, y);
        expect_sound_damage();
        ASSERT_EQ(mismatch(), "") << "after " << what;
        if (rng() % 6 == 0) {
            XFlush(display);
            ASSERT_EQ(win()->damage.count, 0);
            ASSERT_EQ(mismatch(), "") << "flushed after " << what;
        }
    }
    EXPECT_GT(x11w::g_stamp_budget.used, 0u);
    XSetClipMask(display, gc, None);
}

// ---------------------------------------------------------------------------
// Targeted cases: what each marks holds every pixel it changed

TEST_F(Present, EachKindOfRequestMarksWhatItDraws) {
    Display* dpy = display;
    const Window w = window;
    GC g = gc;
    XFontStruct* fixed = fonts[0];
    XFontStruct* italic = fonts[3];
    XFontStruct* big = fonts[6];
    // reach: how far a correct mark may run past the changed pixels; kAny
    // where nothing bounds it beforehand (text that GDI shapes or lays out
    // itself: the emulation does not know where it goes, and may mark the
    // whole window). prepare runs and is presented before the case draws.
    struct Case {
        const char* what;
        std::function<void()> draw;
        int reach;
        std::function<void()> prepare = nullptr;
    };
    constexpr int kAny = -1;
    constexpr int kExact = 1;
    // A pen reaches half its width past the path, a miter join at most half
    // of GDI's ten-width miter limit. A mark made from the path's box, or
    // from GDI's own bounds of what it drew, may run that far past the path
    // on every side, and ink that reaches less far lies that much further
    // inside: twice the reach past the ink.
    const auto pen = [](int width) { return 2 * (5 * std::max(width, 1) + 2); };
    // Text may be marked a font's cell around its advances, which lie a cell
    // at most from its ink.
    const auto glyphs = [](const XFontStruct* f) {
        return 2 * std::max(f->ascent + f->descent, static_cast<int>(f->max_bounds.width)) + 2;
    };
    const std::string long_text = "Wide WWW italic text ffi";
    const std::string cjk = utf8(0x8868) + utf8(0x683c) + utf8(0x8a08) + utf8(0x7b97);
    const std::string arabic = utf8(0x0645) + utf8(0x0631) + utf8(0x062d) + utf8(0x0628);
    const std::string marks = "a" + utf8(0x0301) + utf8(0x0308) + utf8(0x0323) + "e";
    const auto text = [&](XFontStruct* f, int x, int y, const std::string& s) {
        return [=] {
            XSetFont(dpy, g, f->fid);
            XDrawString(dpy, w, g, x, y, s.data(), static_cast<int>(s.size()));
        };
    };
    const auto wide = [&](unsigned width, int cap, int join, std::function<void()> draw) {
        return [=] {
            XSetLineAttributes(dpy, g, width, LineSolid, cap, join);
            draw();
        };
    };
    XPoint spike[] = {{20, 60}, {150, 66}, {20, 72}};
    XPoint zigzag[] = {{10, 150}, {60, 20}, {110, 150}, {160, 20}, {230, 150}};
    XPoint star[] = {{120, 5}, {150, 150}, {20, 50}, {220, 50}, {90, 150}};
    const Case cases[] = {
        {"text over the left edge", text(fixed, -4, 40, long_text), glyphs(fixed)},
        {"text over the right edge", text(big, kW - 30, 60, long_text), glyphs(big)},
        {"text over the top", text(big, 20, 8, "Tgjq|"), glyphs(big)},
        {"text below the bottom", text(big, 20, kH + 12, "Tgjq|"), glyphs(big)},
        {"italic text", text(italic, 100, 100, long_text), glyphs(italic)},
        {"large bold italic text", text(big, 0, 120, "fWjy"), glyphs(big)},
        {"text from a linked font", text(fixed, 30, 80, cjk), glyphs(fixed)},
        {"Arabic text", text(fixed, 30, 80, arabic), kAny},
        {"combining marks", text(big, 60, 80, marks), kAny},
        {"text in the DC's own font",
         [=] {
             XSetFont(dpy, g, 0);
             XDrawString(dpy, w, g, 200, 150, "Wg", 2);
         },
         kAny},
        {"wide line, projecting caps",
         wide(11, CapProjecting, JoinMiter, [=] { XDrawLine(dpy, w, g, 40, 30, 200, 130); }),
         pen(11)},
        {"wide line, round caps",
         wide(12, CapRound, JoinRound, [=] { XDrawLine(dpy, w, g, 100, 5, 100, 155); }), pen(12)},
        {"sharp miter join",
         wide(8, CapButt, JoinMiter, [&] { XDrawLines(dpy, w, g, spike, 3, CoordModeOrigin); }),
         pen(8)},
        {"zigzag of miter joins",
         wide(6, CapButt, JoinMiter, [&] { XDrawLines(dpy, w, g, zigzag, 5, CoordModeOrigin); }),
         pen(6)},
        {"dashed polyline",
         [&] {
             XSetLineAttributes(dpy, g, 3, LineOnOffDash, CapRound, JoinBevel);
             XDrawLines(dpy, w, g, zigzag, 5, CoordModeOrigin);
         },
         pen(3)},
        {"wide rectangle",
         wide(9, CapButt, JoinMiter, [=] { XDrawRectangle(dpy, w, g, 30, 30, 100, 60); }), pen(9)},
        {"wide arc",
         wide(10, CapButt, JoinMiter,
              [=] { XDrawArc(dpy, w, g, 40, 20, 150, 100, 30 * 64, 250 * 64); }),
         pen(10)},
        {"wide pie",
         wide(7, CapButt, JoinMiter,
              [=] {
                  set_arc_mode(dpy, g, ArcPieSlice);
                  XFillArc(dpy, w, g, 10, 10, 60, 40, 10 * 64, 30 * 64);
              }),
         pen(7)},
        {"chord",
         [=] {
             set_arc_mode(dpy, g, ArcChord);
             XFillArc(dpy, w, g, 150, 90, 80, 60, 0, 200 * 64);
         },
         pen(0) + 60 / 2}, // the ellipse's box may be marked, half of it undrawn
        {"whole ellipse over the corner",
         [=] { XDrawArc(dpy, w, g, kW - 30, kH - 20, 60, 50, 0, 360 * 64); }, pen(0)},
        // Wine strews pixels far past the pen around these degenerate paths
        // (from the second on: the first on a DC comes out clean), and its
        // bounds of them, which the mark relies on, say more than it drew.
        {"wide outline of an empty box",
         wide(3, CapButt, JoinMiter,
              [=] {
                  for (int i = 0; i < 3; ++i) XDrawRectangle(dpy, w, g, 200, 120, 0, 0);
              }),
         kAny},
        {"wide pie of no width",
         wide(3, CapButt, JoinMiter,
              [=] {
                  set_arc_mode(dpy, g, ArcPieSlice);
                  for (int i = 0; i < 3; ++i)
                      XFillArc(dpy, w, g, 183, 30 * i - 6, 0, 40, 4160, -288);
              }),
         kAny},
        {"filled star with a wide pen",
         wide(5, CapButt, JoinMiter,
              [&] { XFillPolygon(dpy, w, g, star, 5, Complex, CoordModeOrigin); }),
         pen(5)},
        {"points at the corners",
         [=] {
             XDrawPoint(dpy, w, g, 0, 0);
             XDrawPoint(dpy, w, g, kW - 1, kH - 1);
             XDrawPoint(dpy, w, g, kW - 1, 0);
         },
         kExact},
        {"copy from a pixmap", [=] { XCopyArea(dpy, pixmap, w, g, 0, 0, 50, 40, 100, 60); },
         kExact},
        {"copy from a pixmap over the edges",
         [=] { XCopyArea(dpy, pixmap, w, g, 0, 0, 400, 300, -20, -30); },
         30}, // the request past the pixmap's edges may be marked: 20 and 30 pixels
        {"copy within the window",
         [=] {
             XFillRectangle(dpy, w, g, 0, 0, 30, 30);
             XCopyArea(dpy, w, w, g, 0, 0, 30, 30, 190, 120);
         },
         kExact},
        {"clipped fill",
         [=] {
             XRectangle r[] = {{10, 10, 20, 20}, {200, 100, 30, 30}};
             XSetClipRectangles(dpy, g, 5, 5, r, 2, Unsorted);
             XFillRectangle(dpy, w, g, 0, 0, kW, kH);
         },
         kExact},
        // A clip mask bounds the drawing, not necessarily its mark: the line
        // runs 10 and 15 pixels past the mask's ends.
        {"masked line",
         [=] {
             XSetClipMask(dpy, g, mask);
             XSetClipOrigin(dpy, g, 100, 70);
             XSetLineAttributes(dpy, g, 4, LineSolid, CapButt, JoinMiter);
             XDrawLine(dpy, w, g, 90, 74, 130, 74);
         },
         pen(4) + 15},
        {"put image",
         [=] {
             XImage* im = XGetImage(dpy, pixmap, 0, 0, 40, 30, AllPlanes, ZPixmap);
             XPutImage(dpy, w, g, im, 0, 0, kW - 20, 10, 40, 30);
             XDestroyImage(im);
         },
         kExact},
        {"cleared area", [=] { XClearArea(dpy, w, 50, 50, 20, 20, False); }, kExact,
         [=] { XFillRectangle(dpy, w, g, 40, 40, 40, 40); }},
        {"fill_dib", [=] { x11w::fill_dib(*win(), 0x00ff00); }, kExact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool plain : {false, true}) {
            x11w::g_fast_paths.plain_gdi = plain;
            XSetLineAttributes(dpy, g, 0, LineSolid, CapButt, JoinMiter);
            XSetClipMask(dpy, g, None);
            XSetForeground(dpy, g, plain ? 0xffffff : kInk);
            // The pixmap's pixels must differ from the paper for the copies.
            x11w::fill_dib(*x11w::drawable(pixmap), 0x607080);
            // Each pass starts on presented paper, so that every pixel the
            // case draws shows as changed.
            x11w::fill_dib(*win(), kPaper);
            if (c.prepare) c.prepare();
            XFlush(display);
            const std::vector<uint32_t> before = pixels();
            c.draw();
            expect_sound_damage();
            ASSERT_EQ(mismatch(), "") << (plain ? "plain" : "fast");
            if (c.reach != kAny) {
                EXPECT_EQ(damage_beyond(changed_box(before, pixels()), c.reach), "")
                    << (plain ? "plain" : "fast");
            }
            XFlush(display);
            ASSERT_EQ(win()->damage.count, 0);
            ASSERT_EQ(mismatch(), "") << (plain ? "plain" : "fast");
        }
        x11w::g_fast_paths.plain_gdi = false;
        x11w::fill_dib(*win(), kPaper);
        XFlush(display);
    }
}

// ---------------------------------------------------------------------------
// What is marked, and what a flush copies

TEST_F(Present, AFlushCopiesTheDamageAndNothingElse) {
    // A pixel written behind the emulation's back is not damage, so a flush
    // leaves it off the screen, where the whole-buffer present shows it.
    x11w::DrawableImpl* d = win();
    d->bits[5 * kW + 5] = 0xff0000;
    XSetForeground(display, gc, 0x0000ff);
    XFillRectangle(display, window, gc, 200, 120, 10, 10);
    XFlush(display);
    std::vector<uint32_t> shown = screen();
    EXPECT_EQ(shown[125 * kW + 205], 0x0000ffu);
    EXPECT_EQ(shown[5 * kW + 5], kPaper);
    XSync(display, False); // nothing drawn: nothing copied
    EXPECT_EQ(screen()[5 * kW + 5], kPaper);
    x11w::g_fast_paths.present_whole = true;
    XFlush(display);
    EXPECT_EQ(screen()[5 * kW + 5], 0xff0000u);
}

TEST_F(Present, TheBoxListKeepsFarWritesApartAndMergesNearOnes) {
    const x11w::Damage& g = win()->damage;
    const auto box = [&](int i) {
        const x11w::Box& b = g.boxes[i];
        return std::vector<int>{b.x0, b.y0, b.x1, b.y1};
    };
    XDrawPoint(display, window, gc, 2, 3);
    XDrawPoint(display, window, gc, 230, 150);
    ASSERT_EQ(g.count, 2);
    EXPECT_EQ(box(0), (std::vector<int>{2, 3, 3, 4}));
    EXPECT_EQ(box(1), (std::vector<int>{230, 150, 231, 151}));
    // Next to the first: one box for both.
    XFillRectangle(display, window, gc, 3, 3, 10, 5);
    ASSERT_EQ(g.count, 2);
    // Far from everything and from each other: more boxes than the list
    // holds are merged, and every write stays covered.
    const int spots[][2] = {{120, 5}, {5, 150}, {120, 150}, {230, 5}, {60, 80}};
    for (const auto& s : spots) XFillRectangle(display, window, gc, s[0], s[1], 3, 3);
    EXPECT_LE(g.count, x11w::Damage::kMaxBoxes);
    EXPECT_EQ(mismatch(), "");
    // A clear marks everything in one box, and later writes add nothing.
    XClearWindow(display, window);
    ASSERT_EQ(g.count, 1);
    EXPECT_EQ(box(0), (std::vector<int>{0, 0, kW, kH}));
    XDrawPoint(display, window, gc, 7, 7);
    EXPECT_EQ(g.count, 1);
    XFlush(display);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(mismatch(), "");
}

TEST_F(Present, MarksAreCutToTheWindowAndToTheClipRectangles) {
    const x11w::Damage& g = win()->damage;
    const auto only_box = [&] {
        if (g.count != 1) return std::vector<int>{g.count};
        const x11w::Box& b = g.boxes[0];
        return std::vector<int>{b.x0, b.y0, b.x1, b.y1};
    };
    XFillRectangle(display, window, gc, -50, 100, 1000, 1000);
    EXPECT_EQ(only_box(), (std::vector<int>{0, 100, kW, kH}));
    XFlush(display);
    XRectangle r[] = {{10, 10, 20, 20}, {40, 5, 5, 5}};
    XSetClipRectangles(display, gc, 2, 1, r, 2, Unsorted);
    XFillRectangle(display, window, gc, 0, 0, kW, kH);
    EXPECT_EQ(only_box(), (std::vector<int>{12, 6, 47, 31}));
    XFlush(display);
    // An empty list lets nothing through, and marks nothing.
    XSetClipRectangles(display, gc, 0, 0, r, 0, Unsorted);
    XFillRectangle(display, window, gc, 0, 0, kW, kH);
    XDrawLine(display, window, gc, 0, 0, kW, kH);
    EXPECT_EQ(g.count, 0);
    // Wholly outside: nothing.
    XSetClipMask(display, gc, None);
    XFillRectangle(display, window, gc, kW + 5, 0, 10, 10);
    XCopyArea(display, pixmap, window, gc, 0, 0, 10, 10, -20, 0);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(mismatch(), "");
}

TEST_F(Present, DrawingIntoAPixmapMarksNothingAndItsCopyMarksTheDestination) {
    const x11w::Damage& g = win()->damage;
    XFillRectangle(display, pixmap, gc, 0, 0, 50, 50);
    XDrawString(display, pixmap, gc, 5, 20, "abc", 3);
    XClearArea(display, pixmap, 0, 0, 10, 10, False);
    x11w::fill_dib(*x11w::drawable(pixmap), 0x123456);
    EXPECT_EQ(g.count, 0);
    XCopyArea(display, pixmap, window, gc, 0, 0, 60, 50, 200, 20);
    ASSERT_EQ(g.count, 1);
    EXPECT_EQ((std::vector<int>{g.boxes[0].x0, g.boxes[0].y0, g.boxes[0].x1, g.boxes[0].y1}),
              (std::vector<int>{200, 20, kW, 70}));
    EXPECT_EQ(mismatch(), "");
    XFlush(display);
    EXPECT_EQ(screen()[30 * kW + 210], 0x123456u);
}

// ---------------------------------------------------------------------------
// WM_PAINT, map and resize

TEST_F(Present, APaintForgetsTheDamageItCoveredAndKeepsTheRest) {
    const x11w::Damage& g = win()->damage;
    XFillRectangle(display, window, gc, 5, 5, 10, 10);
    XFillRectangle(display, window, gc, 225, 145, 10, 10);
    ASSERT_EQ(g.count, 2);
    RECT corner = {0, 0, 50, 50};
    InvalidateRect(win()->hwnd, &corner, FALSE);
    UpdateWindow(win()->hwnd);
    ASSERT_EQ(g.count, 1);
    EXPECT_EQ(g.boxes[0].x0, 225);
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(screen()[10 * kW + 10], kInk);

    // Two rectangles make a region of more than one: the paint copies them,
    // and the damage stays for the next flush (which copies it again).
    XFillRectangle(display, window, gc, 5, 100, 10, 10);
    const int owed = g.count;
    RECT first = {0, 90, 30, 120}, second = {190, 110, 240, 160};
    InvalidateRect(win()->hwnd, &first, FALSE);
    InvalidateRect(win()->hwnd, &second, FALSE);
    UpdateWindow(win()->hwnd);
    EXPECT_EQ(g.count, owed);
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(screen()[105 * kW + 10], kInk);

    InvalidateRect(win()->hwnd, nullptr, FALSE);
    UpdateWindow(win()->hwnd);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(mismatch(), "");
    XSync(display, True);
}

TEST_F(Present, AFlushAfterAPartialPaintReachesTheWholeWindow) {
    // The window's DC is its own (the class has CS_OWNDC): the one that
    // BeginPaint clipped to the paint's rectangle is the one the next flush
    // copies through, and EndPaint must have left it unclipped.
    XFillRectangle(display, window, gc, 200, 120, 30, 30);
    RECT corner = {0, 0, 40, 40};
    InvalidateRect(win()->hwnd, &corner, FALSE);
    UpdateWindow(win()->hwnd);
    ASSERT_EQ(win()->damage.count, 1); // the far box is still owed
    XFlush(display);
    EXPECT_EQ(win()->damage.count, 0);
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(screen()[130 * kW + 210], kInk);
}

TEST_F(Present, AnUnmappedWindowKeepsItsDamageUntilMapped) {
    XUnmapWindow(display, window);
    XFillRectangle(display, window, gc, 20, 20, 30, 30);
    XFlush(display);
    EXPECT_EQ(win()->damage.count, 1); // not presented: still owed
    XMapWindow(display, window);
    XSync(display, True);
    EXPECT_EQ(win()->damage.count, 0);
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(screen()[30 * kW + 30], kInk);
}

TEST_F(Present, AResizedBufferReachesTheScreenWhole) {
    XSetWindowBackground(display, window, 0x00ff00);
    XResizeWindow(display, window, kW + 40, kH + 20);
    EXPECT_EQ(win()->width, kW + 40);
    EXPECT_EQ(mismatch(), "");
    XSync(display, True);
    EXPECT_EQ(win()->damage.count, 0);
    EXPECT_EQ(mismatch(), "");
    EXPECT_EQ(screen()[(kH + 10) * (kW + 40) + kW + 20], 0x00ff00u);
    XSetWindowBackground(display, window, kPaper);
    XResizeWindow(display, window, kW, kH);
    XSync(display, True);
    EXPECT_EQ(mismatch(), "");
}

} // namespace

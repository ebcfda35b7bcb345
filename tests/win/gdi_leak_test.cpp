// GDI objects: a storm of drawing calls leaves behind no more live objects
// than the caches may hold, the caches stop inserting at their limits while
// drawing goes on correctly past them, and what is written into the bits
// makes no object at all.
//
// Counting: gdi_count.h scans the handle table by type.
#include "canvas_fixture.h"
#include "gdi_count.h"

#include <cstdio>

namespace {

using x11w::g_brush_cache;
using x11w::g_clip_cache;
using x11w::g_pen_cache;
using x11w::kBrushCacheLimit;
using x11w::kClipCacheLimit;
using x11w::kPenCacheLimit;

struct CacheSizes {
    size_t pens, brushes, regions;
};
CacheSizes cache_sizes() {
    return CacheSizes{g_pen_cache.size(), g_brush_cache.size(), g_clip_cache.size()};
}

class GdiObjects : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // Masks: a checkerboard and a diagonal, 8 x 8.
        const unsigned char checker[] = {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa};
        const unsigned char diagonal[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
        masks[0] =
            XCreateBitmapFromData(display, canvas, reinterpret_cast<const char*>(checker), 8, 8);
        masks[1] =
            XCreateBitmapFromData(display, canvas, reinterpret_cast<const char*>(diagonal), 8, 8);
    }

    // Draws with distinct colours and mask origins until all three caches
    // are full; colours from `base` on have not been drawn before.
    void fill_caches(uint32_t base) {
        XSetClipMask(display, gc, masks[0]);
        for (uint32_t i = 0;
             g_pen_cache.size() < kPenCacheLimit || g_brush_cache.size() < kBrushCacheLimit ||
             g_clip_cache.size() < kClipCacheLimit;
             ++i) {
            XSetForeground(display, gc, base + i);
            XSetClipOrigin(display, gc, static_cast<int>(i % 64), static_cast<int>(i / 64));
            XDrawLine(display, canvas, gc, 0, 0, 5, 0);
            ASSERT_LT(i, 100000u);
        }
        XSetClipMask(display, gc, None);
    }

    Pixmap masks[2] = {0, 0};
};

TEST_F(GdiObjects, TheScanSeesObjectsComeAndGo) {
    const GdiCount before = count_gdi();
    HBRUSH b[5];
    for (HBRUSH& h : b) h = CreateSolidBrush(RGB(1, 2, 3));
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    const GdiCount during = count_gdi();
    EXPECT_EQ(during.brushes, before.brushes + 5);
    EXPECT_EQ(during.regions, before.regions + 1);
    for (HBRUSH h : b) DeleteObject(h);
    DeleteObject(r);
    EXPECT_EQ(count_gdi().total(), before.total());
}

TEST_F(GdiObjects, WritesIntoTheBitsMakeNoPenOrBrushAndGdisDrawingKeepsItsOwn) {
    // Fills, straight thin lines, thin outlines and arcs of whole quadrants
    // are written into the bits: the process holds no pen or brush for them.
    // (Before the storm, which fills the caches: here they have room.)
    const uint32_t fresh = 0x5a3c01; // a colour no other request draws with
    const CacheSizes cached = cache_sizes();
    const GdiCount base = count_gdi();
    XSetForeground(display, gc, fresh);
    XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
    XFillRectangle(display, canvas, gc, 1, 1, 10, 10);
    XDrawLine(display, canvas, gc, 0, 20, 30, 20);
    XDrawRectangle(display, canvas, gc, 2, 2, 20, 10);
    XFillArc(display, canvas, gc, 20, 5, 12, 12, 90 * 64, 90 * 64);
    XDrawArc(display, canvas, gc, 20, 5, 12, 12, 0, 90 * 64);
    EXPECT_EQ(at(5, 5), fresh);
    EXPECT_EQ(at(30, 20), fresh);
    const GdiCount direct = count_gdi();
    EXPECT_EQ(direct.pens, base.pens);
    EXPECT_EQ(direct.brushes, base.brushes);
    EXPECT_EQ(cache_sizes().pens, cached.pens);
    EXPECT_EQ(cache_sizes().brushes, cached.brushes);
    // A slope in that colour is GDI's: its pen and brush are made, and kept
    // in the caches while they have room.
    XDrawLine(display, canvas, gc, 0, 0, 30, 9);
    const int pen = cached.pens < kPenCacheLimit, brush = cached.brushes < kBrushCacheLimit;
    const GdiCount drawn = count_gdi();
    EXPECT_EQ(drawn.pens, base.pens + pen);
    EXPECT_EQ(drawn.brushes, base.brushes + brush);
    EXPECT_EQ(cache_sizes().pens, cached.pens + pen);
    EXPECT_EQ(cache_sizes().brushes, cached.brushes + brush);
}

TEST_F(GdiObjects, AStormOfDrawingLeavesOnlyWhatTheCachesHold) {
    XFontStruct* warm = XLoadQueryFont(display, "fixed"); // Wine loads its font files once
    XSetFont(display, gc, warm->fid);
    XDrawString(display, canvas, gc, 0, 10, "warm", 4);
    XFreeFont(display, warm);
    XImage* im = XGetImage(display, canvas, 0, 0, 16, 16, AllPlanes, ZPixmap);
    XRectangle rects[] = {{2, 2, 20, 10}, {10, 15, 5, 5}};
    const GdiCount base = count_gdi();
    const CacheSizes cached = cache_sizes();

    XFontStruct* font = nullptr;
    XPoint poly[] = {{1, 1}, {30, 4}, {20, 25}, {3, 20}};
    for (int i = 0; i < 30000; ++i) {
        if (i % 1000 == 0) { // a new font now and then, freed later
            if (font) XFreeFont(display, font);
            font = XLoadQueryFont(display, i % 2000 ? "helvetica" : "-*-courier-bold-r-*--11-*");
            XSetFont(display, gc, font->fid);
        }
        XSetForeground(display, gc, static_cast<uint32_t>(i * 7919) % 6007 * 0x0b0b);
        XSetLineAttributes(display, gc, static_cast<unsigned>(i % 7), i % 3, i % 4, i % 3);
        XSetFunction(display, gc, i % 11 == 0 ? GXxor : GXcopy);
        switch (i % 4) {
        case 0:
            XSetClipMask(display, gc, masks[i % 8 == 0]);
            XSetClipOrigin(display, gc, i % 37, i % 41);
            break;
        case 1: XSetClipRectangles(display, gc, i % 5, i % 3, rects, 2, Unsorted); break;
        default: XSetClipMask(display, gc, None); break;
        }
        switch (i % 10) {
        case 0: XDrawLine(display, canvas, gc, i % 40, 0, 39 - i % 40, 29); break;
        case 1: XDrawRectangle(display, canvas, gc, i % 20, i % 15, 10, 8); break;
        case 2: XFillRectangle(display, canvas, gc, i % 30, i % 20, 9, 9); break;
        case 3: XDrawArc(display, canvas, gc, 2, 2, 30, 20, i * 64, (i % 400) * 64); break;
        case 4: XFillArc(display, canvas, gc, 5, 5, 20, 20, i * 32, (i % 360) * 64); break;
        case 5: XFillPolygon(display, canvas, gc, poly, 4, Complex, CoordModeOrigin); break;
        case 6: XDrawString(display, canvas, gc, 1, 20, "Storm", 5); break;
        case 7: XPutImage(display, canvas, gc, im, 0, 0, i % 30, i % 20, 16, 16); break;
        case 8: XCopyArea(display, canvas, canvas, gc, 0, 0, 10, 10, i % 30, i % 20); break;
        default: XDrawPoint(display, canvas, gc, i % 40, i % 30); break;
        }
    }
    XFreeFont(display, font);
    XDestroyImage(im);

    const GdiCount after = count_gdi();
    const CacheSizes now = cache_sizes();
    // The storm went past every limit, and the caches stopped there.
    EXPECT_EQ(now.pens, kPenCacheLimit);
    EXPECT_EQ(now.brushes, kBrushCacheLimit);
    EXPECT_EQ(now.regions, kClipCacheLimit);
    // Every object that is not in a cache was deleted.
    EXPECT_EQ(after.pens, base.pens + static_cast<int>(now.pens - cached.pens));
    EXPECT_EQ(after.brushes, base.brushes + static_cast<int>(now.brushes - cached.brushes));
    EXPECT_EQ(after.regions, base.regions + static_cast<int>(now.regions - cached.regions));
    EXPECT_EQ(after.fonts, base.fonts);
    EXPECT_EQ(after.bitmaps, base.bitmaps);
    EXPECT_EQ(after.dcs, base.dcs);
    EXPECT_EQ(after.other, base.other);
}

TEST_F(GdiObjects, PastTheLimitsNewColoursAndMaskOriginsStillDrawRightAndLeaveNothing) {
    fill_caches(0x100000);
    const GdiCount base = count_gdi();

    // The 1025th brush colour and pen colour: made and deleted within the call.
    const uint32_t fresh = 0x7e5a01;
    ASSERT_EQ(g_brush_cache.count(fresh), 0u);
    XSetForeground(display, gc, fresh);
    EXPECT_EQ(XFillRectangle(display, canvas, gc, 2, 2, 3, 3), 1);
    EXPECT_EQ(XDrawLine(display, canvas, gc, 10, 10, 20, 10), 1);
    XSetLineAttributes(display, gc, 3, LineSolid, CapRound, JoinRound);
    EXPECT_EQ(XDrawLine(display, canvas, gc, 10, 20, 20, 20), 1);
    EXPECT_EQ(at(4, 4), fresh);
    EXPECT_EQ(at(20, 10), fresh);
    EXPECT_EQ(at(15, 21), fresh);
    EXPECT_EQ(g_brush_cache.size(), kBrushCacheLimit);
    EXPECT_EQ(g_pen_cache.size(), kPenCacheLimit);
    EXPECT_EQ(g_brush_cache.count(fresh), 0u);

    // The 257th mask region: built for the call, clipping as it should.
    fill(kBackground);
    XSetForeground(display, gc, kInk);
    XSetClipMask(display, gc, masks[1]);
    XSetClipOrigin(display, gc, 20, 10); // not among fill_caches' origins for this mask
    ASSERT_EQ(g_clip_cache.count(x11w::ClipKey{masks[1], buffer(masks[1])->generation, 20, 10}),
              0u);
    EXPECT_EQ(XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight), 1);
    EXPECT_EQ(picture(20, 10, 4, 4), "#...\n"
                                     ".#..\n"
                                     "..#.\n"
                                     "...#\n");
    EXPECT_EQ(touched().count, 8);
    EXPECT_EQ(g_clip_cache.size(), kClipCacheLimit);

    const GdiCount after = count_gdi();
    EXPECT_EQ(after.pens, base.pens);
    EXPECT_EQ(after.brushes, base.brushes);
    EXPECT_EQ(after.regions, base.regions);
}

TEST_F(GdiObjects, ClosingTheDisplayDeletesTheMaskRegionsAndKeepsPensAndBrushes) {
    fill_caches(0x200000);
    const GdiCount full = count_gdi();
    const CacheSizes cached = cache_sizes();
    ASSERT_EQ(cached.regions, kClipCacheLimit);
    XCloseDisplay(display);
    const GdiCount closed = count_gdi();
    EXPECT_EQ(g_clip_cache.size(), 0u);
    EXPECT_EQ(closed.regions, full.regions - static_cast<int>(kClipCacheLimit));
    EXPECT_EQ(cache_sizes().pens, cached.pens);
    EXPECT_EQ(closed.pens, full.pens);
    EXPECT_EQ(closed.brushes, full.brushes);
    display = XOpenDisplay(nullptr); // for TearDown
}

TEST_F(GdiObjects, FullCachesBesideAnApplicationWindowLeaveMostOfWindowsQuotaFree) {
    // Windows gives a process 10,000 GDI objects by default, and the caches
    // are what grows with the colours and masks a client draws with. Full,
    // next to a window of the application's size and a few fonts, they take
    // less than a third of it: the rest is the client's windows and pixmaps,
    // two objects each.
    const Window w = XCreateSimpleWindow(display, 1, 0, 0, 1200, 800, 1, 0, 0xffffff);
    ASSERT_NE(w, 0u);
    for (const char* name : {"fixed", "helvetica", "-*-helvetica-bold-r-normal--13-*"})
        ASSERT_NE(XLoadQueryFont(display, name), nullptr);
    fill_caches(0x300000);
    const GdiCount all = count_gdi();
    std::printf("GDI objects with full caches: %d\n", all.total());
    EXPECT_LT(all.total(), 10000 / 3);
}

TEST_F(GdiObjects, BypassingTheCachesDrawsTheSameAndKeepsNothing) {
    const CacheSizes cached = cache_sizes();
    const GdiCount base = count_gdi();
    x11w::g_fast_paths.bypass_caches = true;
    XSetForeground(display, gc, 0x3c3c01); // a colour the cache may not have
    XSetClipMask(display, gc, masks[0]);
    XSetClipOrigin(display, gc, 3, 3);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    XDrawLine(display, canvas, gc, 0, 20, 39, 20);
    const std::vector<uint32_t> bypassed = pixels();
    x11w::g_fast_paths.bypass_caches = false;
    // The fill came through the checkerboard's 8 x 8 at (3, 3); the line at
    // y = 20 lies outside the mask and draws nothing.
    EXPECT_EQ(picture(3, 3, 8, 8, 0x3c3c01), "#.#.#.#.\n"
                                             ".#.#.#.#\n"
                                             "#.#.#.#.\n"
                                             ".#.#.#.#\n"
                                             "#.#.#.#.\n"
                                             ".#.#.#.#\n"
                                             "#.#.#.#.\n"
                                             ".#.#.#.#\n");
    const Box drawn = touched();
    EXPECT_EQ(drawn, (Box{3, 3, 10, 10}));
    EXPECT_EQ(drawn.count, 32);
    const GdiCount after = count_gdi();
    EXPECT_EQ(after.total(), base.total());
    EXPECT_EQ(cache_sizes().pens, cached.pens);
    EXPECT_EQ(cache_sizes().regions, cached.regions);

    fill(kBackground);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    XDrawLine(display, canvas, gc, 0, 20, 39, 20);
    EXPECT_EQ(pixels(), bypassed);
}

} // namespace

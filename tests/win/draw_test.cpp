// Graphics contexts and the drawing requests, pixel by pixel in the back
// buffer of a pixmap under Wine's GDI.
#include "canvas_fixture.h"

#include <climits>
#include <functional>

namespace {

using x11w::g_clip_cache;
using x11w::g_pen_cache;

using Gc = CanvasTest;
using Coverage = CanvasTest;
using Lines = CanvasTest;
using Arcs = CanvasTest;
using RasterOps = CanvasTest;
using Clipping = CanvasTest;
using CopyAndClear = CanvasTest;

// ---------------------------------------------------------------------------
// GC records

TEST_F(Gc, CreateGivesTheDefaultsAndChangeCopiesOnlyTheHonouredBits) {
    // With a mask of 0 no field is requested, so a null values pointer is fine here and the checks
    // below see the record's own defaults.
    GC g = XCreateGC(display, canvas, 0, nullptr);
    EXPECT_EQ(g->foreground, 0u);
    EXPECT_EQ(g->background, 0xffffffu);
    // The width starts at 1, where the X protocol starts a GC at 0. Tests that set no line
    // attributes therefore draw with a one-pixel pen.
    EXPECT_EQ(g->line_width, 1);
    EXPECT_EQ(g->cap_style, CapButt);
    EXPECT_EQ(g->function, GXcopy);
    EXPECT_EQ(g->arc_mode, ArcPieSlice);
    EXPECT_FALSE(g->has_clip_rects);

    XGCValues v = {};
    v.function = GXxor;
    v.foreground = 0x112233;
    v.background = 0x445566;
    v.line_width = 4;
    v.line_style = LineOnOffDash;
    v.cap_style = CapRound;
    v.join_style = JoinBevel;
    v.font = 77;
    v.clip_x_origin = 5;
    v.clip_y_origin = 6;
    v.clip_mask = 9;
    v.arc_mode = ArcChord;
    v.fill_style = FillTiled; // not honoured, like every other bit
    // 0x7fffff sets bits 0 to 22, from GCFunction up to GCArcMode, which are all the value bits X
    // defines. Fields the record does not honour must be passed over without upsetting the others.
    GC all = XCreateGC(display, canvas, 0x7fffff, &v);
    EXPECT_EQ(all->function, GXxor);
    EXPECT_EQ(all->foreground, 0x112233u);
    EXPECT_EQ(all->background, 0x445566u);
    EXPECT_EQ(all->line_width, 4);
    EXPECT_EQ(all->line_style, LineOnOffDash);
    EXPECT_EQ(all->cap_style, CapRound);
    EXPECT_EQ(all->join_style, JoinBevel);
    EXPECT_EQ(all->font, 77u);
    EXPECT_EQ(all->clip_x_origin, 5);
    EXPECT_EQ(all->clip_y_origin, 6);
    EXPECT_EQ(all->clip_mask, 9u);
    EXPECT_EQ(all->arc_mode, ArcChord);

    // One bit at a time: only its field moves.
    XGCValues w = {};
    // Both fields differ from the record, but the mask below names the foreground alone, so the 9
    // must not reach line_width.
    w.foreground = 0xabcdef;
    w.line_width = 9;
    EXPECT_EQ(XChangeGC(display, g, GCForeground, &w), 1);
    EXPECT_EQ(g->foreground, 0xabcdefu);
    EXPECT_EQ(g->line_width, 1);
    // Bits that are not honoured still count as success: the answer is 1 and the record stays as
    // it was.
    EXPECT_EQ(XChangeGC(display, g, GCPlaneMask | GCFillStyle | GCTile | GCDashList, &w), 1);
    EXPECT_EQ(g->line_width, 1);
    // A missing GC or a missing value struct answers 0 here, unlike the single-field setters,
    // which answer 1 for a null GC.
    EXPECT_EQ(XChangeGC(display, nullptr, GCForeground, &w), 0);
    EXPECT_EQ(XChangeGC(display, g, GCForeground, nullptr), 0);
}

// A GC clips either by a mask or by a rectangle list, and has_clip_rects says which one is in
// force. Whichever was set last wins, through the setters and through XChangeGC alike.
TEST_F(Gc, ClipMaskAndRectanglesReplaceEachOther) {
    XRectangle r = {1, 2, 3, 4};
    XSetClipRectangles(display, gc, 7, 8, &r, 1, Unsorted);
    EXPECT_TRUE(gc->has_clip_rects);
    // The origin passed with the rectangles lands in the same fields that GCClipXOrigin and
    // XSetClipOrigin use, so both kinds of clip share one origin.
    EXPECT_EQ(gc->clip_x_origin, 7);
    ASSERT_EQ(gc->clip_rects.size(), 1u);
    XSetClipMask(display, gc, 5);
    EXPECT_FALSE(gc->has_clip_rects);
    EXPECT_EQ(gc->clip_rects.size(), 1u); // kept, without effect
    XSetClipRectangles(display, gc, 0, 0, &r, 1, Unsorted);
    // Mask 5 from above must be gone. If it stayed in the record beside the new rectangles, the
    // two clips would both look active.
    EXPECT_EQ(gc->clip_mask, 0u);
    XGCValues v = {};
    v.clip_mask = 3;
    // The same switch by way of the value mask: setting GCClipMask has to drop the rectangle flag
    // just as XSetClipMask does.
    XChangeGC(display, gc, GCClipMask, &v);
    EXPECT_FALSE(gc->has_clip_rects);
}

TEST_F(Gc, SettersAnswerOneForANullGcAndFreeFindsOnlyLiveRecords) {
    // The setters treat a null GC as nothing to do and still answer 1. The last one also passes a
    // null list, which must not be read.
    EXPECT_EQ(XSetForeground(display, nullptr, 1), 1);
    EXPECT_EQ(XSetBackground(display, nullptr, 1), 1);
    EXPECT_EQ(XSetFont(display, nullptr, 1), 1);
    EXPECT_EQ(XSetFunction(display, nullptr, GXxor), 1);
    EXPECT_EQ(XSetLineAttributes(display, nullptr, 2, 0, 0, 0), 1);
    EXPECT_EQ(XSetClipMask(display, nullptr, 1), 1);
    EXPECT_EQ(XSetClipOrigin(display, nullptr, 1, 1), 1);
    EXPECT_EQ(XSetClipRectangles(display, nullptr, 0, 0, nullptr, 0, 0), 1);

    GC g = XCreateGC(display, canvas, 0, nullptr);
    EXPECT_EQ(XFreeGC(display, g), 1);
    // The pointer is dangling by now, so XFreeGC may use it only as a key to look up among the
    // live records, without reading through it.
    EXPECT_EQ(XFreeGC(display, g), 0);
    // This record lives on the stack and was not made by XCreateGC. XFreeGC must not find it,
    // since deleting it would corrupt the heap.
    _XGC stranger;
    EXPECT_EQ(XFreeGC(display, &stranger), 0);
}

TEST_F(Gc, ANullGcDrawsWithTheDefaultGcUntilThatIsFreed) {
    GC def = PVXDefaultGC(display, 0);
    ASSERT_NE(def, nullptr);
    // The default GC gets the ink colour so that the point drawn with a null GC shows which record
    // supplied its colour.
    XSetForeground(display, def, kInk);
    EXPECT_EQ(XDrawPoint(display, canvas, nullptr, 1, 1), 1);
    EXPECT_EQ(at(1, 1), kInk);
    EXPECT_EQ(XFreeGC(display, def), 1);
    EXPECT_EQ(PVXDefaultGC(display, 0), nullptr);
    // With the default GC gone there is nothing to fall back on, so a null GC makes the request
    // fail and leaves the pixels alone.
    EXPECT_EQ(XDrawPoint(display, canvas, nullptr, 2, 2), 0);
    EXPECT_EQ(XFillRectangle(display, canvas, nullptr, 0, 0, 5, 5), 0);
    EXPECT_EQ(at(2, 2), kBackground);
}

// ---------------------------------------------------------------------------
// Coverage: which pixels each request touches

struct CoverageCase {
    const char* name;
    // Takes the target and GC as arguments and passes on the request's own return value, which the
    // loop below expects to be 1 even when nothing is drawn.
    std::function<int(Display*, Drawable, GC)> draw;
    Box box; // left, top, right, bottom inclusive, and the pixel count
};

TEST_F(Coverage, EachRequestTouchesThePixelsXWould) {
    // An outline of width w spans w + 1 columns and a fill spans w. The 5x5 outline is thus the
    // rim of a 6x6 square, 36 - 16 = 20 pixels, while the 5x5 fill is 25. Where nothing is drawn,
    // the expected box is -1 on all sides with a count of 0.
    const CoverageCase cases[] = {
        {"outline 10,10 5x5 covers 10..15",
         [](Display* dp, Drawable d, GC g) { return XDrawRectangle(dp, d, g, 10, 10, 5, 5); },
         {10, 10, 15, 15, 20}},
        {"fill 10,10 5x5 covers 10..14",
         [](Display* dp, Drawable d, GC g) { return XFillRectangle(dp, d, g, 10, 10, 5, 5); },
         {10, 10, 14, 14, 25}},
        {"outline 0x0 is nothing, in X as in GDI",
         [](Display* dp, Drawable d, GC g) { return XDrawRectangle(dp, d, g, 3, 3, 0, 0); },
         {-1, -1, -1, -1, 0}},
        {"outline 0x4 is a vertical line",
         [](Display* dp, Drawable d, GC g) { return XDrawRectangle(dp, d, g, 3, 3, 0, 4); },
         {3, 3, 3, 7, 5}},
        {"outline 4x0 is a horizontal line",
         [](Display* dp, Drawable d, GC g) { return XDrawRectangle(dp, d, g, 3, 3, 4, 0); },
         {3, 3, 7, 3, 5}},
        {"outline 1x1 is four pixels",
         [](Display* dp, Drawable d, GC g) { return XDrawRectangle(dp, d, g, 3, 3, 1, 1); },
         {3, 3, 4, 4, 4}},
        {"fill 0x0 is nothing",
         [](Display* dp, Drawable d, GC g) { return XFillRectangle(dp, d, g, 3, 3, 0, 0); },
         {-1, -1, -1, -1, 0}},
        {"line 0,0 to 4,0 includes its end",
         [](Display* dp, Drawable d, GC g) { return XDrawLine(dp, d, g, 0, 0, 4, 0); },
         {0, 0, 4, 0, 5}},
        {"line drawn backwards",
         [](Display* dp, Drawable d, GC g) { return XDrawLine(dp, d, g, 4, 0, 0, 0); },
         {0, 0, 4, 0, 5}},
        {"vertical line",
         [](Display* dp, Drawable d, GC g) { return XDrawLine(dp, d, g, 7, 2, 7, 9); },
         {7, 2, 7, 9, 8}},
        {"diagonal line",
         [](Display* dp, Drawable d, GC g) { return XDrawLine(dp, d, g, 2, 2, 6, 6); },
         {2, 2, 6, 6, 5}},
        {"line of one point",
         [](Display* dp, Drawable d, GC g) { return XDrawLine(dp, d, g, 5, 5, 5, 5); },
         {5, 5, 5, 5, 1}},
        {"point",
         [](Display* dp, Drawable d, GC g) { return XDrawPoint(dp, d, g, 39, 29); },
         {39, 29, 39, 29, 1}},
        {"point outside the buffer",
         [](Display* dp, Drawable d, GC g) { return XDrawPoint(dp, d, g, 40, 0); },
         {-1, -1, -1, -1, 0}},
        {"polyline, relative mode, ends on its last point",
         [](Display* dp, Drawable d, GC g) {
             // The steps add up to (2,2), (7,2), (7,7). That is 6 pixels across and 6 down with
             // the corner shared, so 11.
             XPoint p[] = {{2, 2}, {5, 0}, {0, 5}};
             return XDrawLines(dp, d, g, p, 3, CoordModePrevious);
         },
         {2, 2, 7, 7, 11}},
        {"polyline, absolute mode",
         [](Display* dp, Drawable d, GC g) {
             // The same corners as the relative case written out in full, so the box and the count
             // must match it.
             XPoint p[] = {{2, 2}, {7, 2}, {7, 7}};
             return XDrawLines(dp, d, g, p, 3, CoordModeOrigin);
         },
         {2, 2, 7, 7, 11}},
        {"points, relative mode",
         [](Display* dp, Drawable d, GC g) {
             // The running sum gives (1,1), (3,1) and (3,4): three separate pixels with nothing
             // drawn between them.
             XPoint p[] = {{1, 1}, {2, 0}, {0, 3}};
             return XDrawPoints(dp, d, g, p, 3, CoordModePrevious);
         },
         {1, 1, 3, 4, 3}},
        {"points, relative mode, a running sum past 2^32 stays far away",
         [](Display* dp, Drawable d, GC g) {
             // 131076 steps of 32767 add up to 2^32 - 4: in 32 bits the last
             // point would wrap back to (6, 3).
             std::vector<XPoint> p(131078, XPoint{32767, 0});
             // The first point is the one visible pixel. The next is already at x = 32777, and a
             // sum kept in 32 bits would come round to 10 - 4 = 6 at the end.
             p.front() = XPoint{10, 3};
             // A zero step repeats the last far position, so a wrapped sum would show up as a
             // second pixel in the count.
             p.back() = XPoint{0, 0};
             return XDrawPoints(dp, d, g, p.data(), static_cast<int>(p.size()), CoordModePrevious);
         },
         {10, 3, 10, 3, 1}},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean buffer, since touched() reports whatever differs from the
        // background, whoever drew it.
        fill(kBackground);
        EXPECT_EQ(c.draw(display, canvas, gc), 1);
        const Box box = touched();
        EXPECT_EQ(box, c.box);
        // The count gets its own check because a matching box says nothing about holes inside it.
        // Other tests compare boxes without giving a count.
        EXPECT_EQ(box.count, c.box.count);
    }
}

TEST_F(Coverage, OutlinesLeaveTheirInsideAndFillsTheirOutsideAlone) {
    // Width 4 and height 3 from (1,1) give columns 1 to 5 and rows 1 to 4. The 7x6 picture leaves
    // a margin of one pixel round them, so a spill on any side would show.
    XDrawRectangle(display, canvas, gc, 1, 1, 4, 3);
    EXPECT_EQ(picture(0, 0, 7, 6), ".......\n"
                                   ".#####.\n"
                                   ".#...#.\n"
                                   ".#...#.\n"
                                   ".#####.\n"
                                   ".......\n");
}

TEST_F(Coverage, PolygonsAgreeInBothCoordinateModesAndFillTheirInside) {
    XPoint absolute[] = {{10, 5}, {20, 5}, {20, 15}, {10, 15}};
    // After the first point each entry is an offset from the one before: (10,5), then (20,5),
    // (20,15) and (10,15), the same square as above.
    XPoint relative[] = {{10, 5}, {10, 0}, {0, 10}, {-10, 0}};
    EXPECT_EQ(XFillPolygon(display, canvas, gc, absolute, 4, Convex, CoordModeOrigin), 1);
    // The absolute form is the reference. It is saved before the buffer is wiped for the relative
    // one.
    const std::vector<uint32_t> first = pixels();
    EXPECT_EQ(at(15, 10), kInk);
    EXPECT_EQ(at(9, 10), kBackground);
    fill(kBackground);
    EXPECT_EQ(XFillPolygon(display, canvas, gc, relative, 4, Convex, CoordModePrevious), 1);
    EXPECT_EQ(pixels(), first);
    // The pen draws the outline too, so the box includes its far edges.
    EXPECT_EQ(touched(), (Box{10, 5, 20, 15}));
}

TEST_F(Coverage, BatchFormsDrawWhatTheirSingleFormsDraw) {
    XSegment segs[] = {{1, 1, 30, 1}, {2, 3, 2, 20}, {5, 5, 25, 25}};
    // The last rectangle is 0x0 and draws nothing, in the batch as well as alone. A batch must
    // cope with such a member among the others.
    XRectangle rects[] = {{3, 4, 5, 6}, {20, 2, 10, 3}, {0, 25, 0, 0}};
    // The second arc has a negative extent, so the batch has to pass the signed angles through
    // unchanged.
    XArc arcs[] = {{5, 5, 20, 10, 0, 90 * 64}, {10, 10, 8, 8, 45 * 64, -180 * 64}};
    struct Batch {
        const char* name;
        // Both closures draw the same shapes into the same canvas, once in one request and once by
        // a loop over the list.
        std::function<void()> batch, singles;
    };
    const Batch batches[] = {
        {"segments", [&] { XDrawSegments(display, canvas, gc, segs, 3); },
         [&] {
             for (const XSegment& s : segs) XDrawLine(display, canvas, gc, s.x1, s.y1, s.x2, s.y2);
         }},
        {"rectangles", [&] { XDrawRectangles(display, canvas, gc, rects, 3); },
         [&] {
             for (const XRectangle& r : rects)
                 XDrawRectangle(display, canvas, gc, r.x, r.y, r.width, r.height);
         }},
        {"filled rectangles", [&] { XFillRectangles(display, canvas, gc, rects, 3); },
         [&] {
             for (const XRectangle& r : rects)
                 XFillRectangle(display, canvas, gc, r.x, r.y, r.width, r.height);
         }},
        {"arcs", [&] { XDrawArcs(display, canvas, gc, arcs, 2); },
         [&] {
             for (const XArc& a : arcs)
                 XDrawArc(display, canvas, gc, a.x, a.y, a.width, a.height, a.angle1, a.angle2);
         }},
        {"filled arcs", [&] { XFillArcs(display, canvas, gc, arcs, 2); },
         [&] {
             for (const XArc& a : arcs)
                 XFillArc(display, canvas, gc, a.x, a.y, a.width, a.height, a.angle1, a.angle2);
         }},
    };
    for (const Batch& b : batches) {
        SCOPED_TRACE(b.name);
        fill(kBackground);
        b.batch();
        const std::vector<uint32_t> batch = pixels();
        // Without this, two forms that both draw nothing would count as equal.
        EXPECT_GT(touched().count, 0);
        // The batch's pixels must be gone before the single requests run, or they would hide
        // whatever the singles leave out.
        fill(kBackground);
        b.singles();
        EXPECT_EQ(pixels(), batch);
    }
}

TEST_F(Coverage, MissingTargetsAndShortListsDrawNothingAndAnswerZero) {
    XPoint p[3] = {{0, 0}, {5, 5}, {9, 0}};
    XSegment s[1] = {{0, 0, 5, 5}};
    XRectangle r[1] = {{0, 0, 5, 5}};
    XArc a[1] = {{0, 0, 5, 5, 0, 5760}};
    // A freed pixmap gives an identifier that was valid once, which a lookup must treat like one
    // that was never handed out.
    const Pixmap freed = XCreatePixmap(display, 0, 4, 4, 32);
    XFreePixmap(display, freed);
    // Three ways to have no target: the null identifier, one that names nothing, and one whose
    // pixmap is gone.
    for (Drawable d : {Drawable{0}, Drawable{999}, Drawable{freed}}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(XDrawPoint(display, d, gc, 0, 0), 0);
        EXPECT_EQ(XDrawLine(display, d, gc, 0, 0, 5, 5), 0);
        EXPECT_EQ(XDrawLines(display, d, gc, p, 3, 0), 0);
        EXPECT_EQ(XDrawRectangle(display, d, gc, 0, 0, 5, 5), 0);
        EXPECT_EQ(XFillRectangle(display, d, gc, 0, 0, 5, 5), 0);
        EXPECT_EQ(XDrawArc(display, d, gc, 0, 0, 5, 5, 0, 5760), 0);
        EXPECT_EQ(XFillArc(display, d, gc, 0, 0, 5, 5, 0, 5760), 0);
        EXPECT_EQ(XFillPolygon(display, d, gc, p, 3, 0, 0), 0);
        // The missing drawable is tried as the destination first and as the source next, since a
        // copy needs both.
        EXPECT_EQ(XCopyArea(display, canvas, d, gc, 0, 0, 5, 5, 0, 0), 0);
        EXPECT_EQ(XCopyArea(display, d, canvas, gc, 0, 0, 5, 5, 0, 0), 0);
        EXPECT_EQ(XDrawString(display, d, gc, 0, 10, "x", 1), 0);
    }
    // One point makes no line and two make no polygon. Such lists answer 0, as do null lists with
    // a count above zero.
    EXPECT_EQ(XDrawLines(display, canvas, gc, p, 1, 0), 0);
    EXPECT_EQ(XDrawLines(display, canvas, gc, nullptr, 3, 0), 0);
    EXPECT_EQ(XFillPolygon(display, canvas, gc, p, 2, 0, 0), 0);
    EXPECT_EQ(XFillPolygon(display, canvas, gc, nullptr, 3, 0, 0), 0);
    EXPECT_EQ(XDrawPoints(display, canvas, gc, nullptr, 3, 0), 0);
    EXPECT_EQ(XDrawSegments(display, canvas, gc, nullptr, 1), 0);
    EXPECT_EQ(XDrawRectangles(display, canvas, gc, nullptr, 1), 0);
    EXPECT_EQ(XFillRectangles(display, canvas, gc, nullptr, 1), 0);
    EXPECT_EQ(XDrawArcs(display, canvas, gc, nullptr, 1), 0);
    EXPECT_EQ(XFillArcs(display, canvas, gc, nullptr, 1), 0);
    // Covers the whole test up to here: neither the copy from a missing source nor the short lists
    // may have left a pixel on the canvas.
    EXPECT_EQ(touched().count, 0);
    // Empty batches are fine.
    EXPECT_EQ(XDrawSegments(display, canvas, gc, s, 0), 1);
    // A count of 0 is a valid request with nothing to do, so the answer is 1, in contrast to the
    // null lists above.
    EXPECT_EQ(XFillRectangles(display, canvas, gc, r, 0), 1);
    EXPECT_EQ(XFillArcs(display, canvas, gc, a, 0), 1);
}

TEST_F(Coverage, HugeSizesArePinnedInsteadOfWrapping) {
    // A 32-bit x + width wraps to x - 1 here and would draw nothing.
    EXPECT_EQ(XFillRectangle(display, canvas, gc, 5, 5, UINT_MAX, UINT_MAX), 1);
    // The size is cut down, not the position: the fill still starts at (5,5) and runs to the last
    // column and row of the canvas.
    EXPECT_EQ(touched(), (Box{5, 5, kWidth - 1, kHeight - 1}));
    fill(kBackground);
    // 0x80000000 is one more than INT_MAX and would turn negative if simply cast to int, which
    // would put the bottom edge above the top one.
    EXPECT_EQ(XDrawRectangle(display, canvas, gc, 2, 3, UINT_MAX, 0x80000000u), 1);
    EXPECT_EQ(at(2, 10), kInk); // the left edge, the others are far away
    EXPECT_EQ(at(20, 3), kInk); // the top edge
    EXPECT_EQ(at(20, 10), kBackground);
    fill(kBackground);
    // The distance between the ends is 2^32 - 1, too much for an int, so a length computed in 32
    // bits would overflow. The visible part of row 10 must still be complete.
    EXPECT_EQ(XDrawLine(display, canvas, gc, INT_MIN, 10, INT_MAX, 10), 1);
    EXPECT_EQ(touched(), (Box{0, 10, kWidth - 1, 10}));
    // For this arc and the copy after it just the answer is checked: such sizes must be accepted
    // and must not make the request fail.
    EXPECT_EQ(XFillArc(display, canvas, gc, -1000000000, -1000000000, UINT_MAX, UINT_MAX, 0, 23040),
              1);
    EXPECT_EQ(XCopyArea(display, canvas, canvas, gc, 0, 0, UINT_MAX, UINT_MAX, 1, 1), 1);
}

// ---------------------------------------------------------------------------
// Pens: widths, caps and dashes

HGDIOBJ cached_pen(uint32_t color, int width, uint32_t style) {
    // Looks for the exact colour, width and style. It uses find, because indexing the map would
    // insert an empty entry and change the cache under test.
    auto it = g_pen_cache.find(x11w::PenKey{color, width, style});
    return it == g_pen_cache.end() ? nullptr : it->second;
}

TEST_F(Lines, ThinWidthsUseACosmeticPenAndWideOnesAGeometricPen) {
    // The pen cache is global and may hold pens from earlier tests. A private colour makes a hit
    // below prove that this test's line made the pen.
    const uint32_t thin_ink = 0x010203; // a colour no other test draws with
    XSetForeground(display, gc, thin_ink);
    XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
    // A slope: GDI's pen draws it (a straight thin line is written directly).
    XDrawLine(display, canvas, gc, 0, 0, 9, 3);
    const std::vector<uint32_t> zero = pixels();
    // The key holds width 1 although the GC says 0. The style is PS_ENDCAP_FLAT | PS_JOIN_MITER,
    // with PS_SOLID and PS_COSMETIC both being 0.
    HGDIOBJ pen = cached_pen(thin_ink, 1, 0x2200);
    ASSERT_NE(pen, nullptr);
    // GDI reports OBJ_PEN for a plain pen and OBJ_EXTPEN for one made by ExtCreatePen, which tells
    // the two kinds apart without looking at pixels.
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    fill(kBackground);
    XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
    XDrawLine(display, canvas, gc, 0, 0, 9, 3);
    EXPECT_EQ(pixels(), zero); // widths 0 and 1 share the one-pixel pen

    XSetLineAttributes(display, gc, 3, LineSolid, CapRound, JoinMiter);
    XDrawLine(display, canvas, gc, 10, 10, 20, 10);
    // From here on the GC's cap and join are part of the key, so changing either one makes a
    // different pen.
    pen = cached_pen(thin_ink, 3, PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_MITER);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
    // Dashes take an extended pen even at width 1, so it is not the width alone that decides the
    // kind of pen.
    EXPECT_EQ(XSetLineAttributes(display, gc, 1, LineOnOffDash, CapButt, JoinMiter), 1);
    XDrawLine(display, canvas, gc, 0, 20, 30, 20);
    pen = cached_pen(thin_ink, 1, PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
}

TEST_F(Lines, CapsDecideHowFarAWideLineReachesPastItsEnds) {
    struct Case {
        int cap;
        // Only the left end is recorded, because the line runs from left to right and starts at x
        // = 10.
        bool past_start; // pixels left of x = 10 on the line's row
    };
    // CapNotLast is expected to reach no further than CapButt, while the other two extend the line
    // beyond its end point.
    for (Case c : {Case{CapButt, false}, Case{CapNotLast, false}, Case{CapRound, true},
                   Case{CapProjecting, true}}) {
        SCOPED_TRACE(c.cap);
        fill(kBackground);
        XSetLineAttributes(display, gc, 5, LineSolid, c.cap, JoinMiter);
        XDrawLine(display, canvas, gc, 10, 15, 25, 15);
        const Box box = touched();
        // Width 5 on row 15 means two rows on either side, 15 - 2 = 13 to 15 + 2 = 17, whatever
        // the cap.
        EXPECT_EQ(box.top, 13); // five rows centred on the line
        EXPECT_EQ(box.bottom, 17);
        EXPECT_EQ(box.left < 10, c.past_start) << box;
        // A pixel of the top row halfway along: the body has its full width too, and the box is
        // not stretched by the caps alone.
        EXPECT_EQ(at(17, 13), kInk);
    }
}

TEST_F(Lines, AnXorLineTouchesThePixelsACopyLineDoesEachOnce) {
    // Wide, dashed and capped lines are GDI polygons that may already cover
    // the end pixel; drawing it again would xor it back to the background.
    XPoint corner[] = {{4, 25}, {20, 25}, {34, 12}};
    // A level line, a sloped one, a line of a single point, and a polyline whose inner corner
    // belongs to two segments. The last two are where a pixel is most easily drawn twice.
    const std::function<void()> draws[] = {
        [&] { XDrawLine(display, canvas, gc, 10, 5, 25, 5); },
        [&] { XDrawLine(display, canvas, gc, 10, 10, 26, 13); },
        [&] { XDrawLine(display, canvas, gc, 30, 20, 30, 20); },
        [&] { XDrawLines(display, canvas, gc, corner, 3, CoordModeOrigin); },
    };
    struct Pen {
        int width, style, cap, join;
    };
    const Pen pens[] = {
        {0, LineSolid, CapButt, JoinMiter}, // the cosmetic pen
        {1, LineSolid, CapRound, JoinMiter},      {0, LineSolid, CapProjecting, JoinMiter},
        {1, LineOnOffDash, CapButt, JoinMiter},   {2, LineSolid, CapRound, JoinMiter},
        {3, LineSolid, CapButt, JoinMiter},       {3, LineSolid, CapRound, JoinRound},
        {3, LineSolid, CapProjecting, JoinBevel}, {3, LineOnOffDash, CapRound, JoinMiter},
        {5, LineSolid, CapButt, JoinRound},       {5, LineOnOffDash, CapProjecting, JoinMiter},
    };
    // Pairs each pen with each of the four shapes, so a failure needs the full trace message to
    // show which combination broke.
    for (const Pen& pen : pens)
        for (size_t i = 0; i < std::size(draws); ++i) {
            SCOPED_TRACE(testing::Message()
                         << "width " << pen.width << " style " << pen.style << " cap " << pen.cap
                         << " join " << pen.join << " draw " << i);
            XSetLineAttributes(display, gc, pen.width, pen.style, pen.cap, pen.join);
            fill(kBackground);
            XSetFunction(display, gc, GXcopy);
            draws[i]();
            // The copy run records the shape as text: '#' where the ink colour is, '.' elsewhere.
            // It is the reference for the xor run.
            const std::string copy = picture(0, 0, kWidth, kHeight);
            fill(kBackground);
            XSetFunction(display, gc, GXxor);
            draws[i]();
            // The last argument is the value to show as '#', here what a single xor leaves behind.
            // A pixel hit twice is back at the background and shows as '.', so the pictures
            // differ.
            EXPECT_EQ(picture(0, 0, kWidth, kHeight, kInk ^ kBackground), copy);
        }
}

TEST_F(Lines, DashedLinesHaveGaps) {
    XSetLineAttributes(display, gc, 1, LineOnOffDash, CapButt, JoinMiter);
    // The line spans the full width of the canvas, so each pixel of the row is either dash or gap.
    XDrawLine(display, canvas, gc, 0, 5, 39, 5);
    int ink = 0;
    for (int x = 0; x < kWidth; ++x) ink += at(x, 5) == kInk;
    // The bounds are loose on purpose, from 6 to 34 of the 40 pixels: enough to tell dashes from a
    // solid or an empty row without fixing GDI's dash pattern.
    EXPECT_GT(ink, 5);
    EXPECT_LT(ink, kWidth - 5);
}

// ---------------------------------------------------------------------------
// Arcs

TEST(ArcPoints, StartAndEndFollowXAnglesAndNeverCoincide) {
    struct Case {
        // The box, then the angles in 64ths of a degree as X counts them: from three o'clock,
        // counterclockwise when positive, with a2 relative to a1.
        int x, y, w, h, a1, a2;
        POINT start, end;
    };
    // The box 10,10 20x20 has its centre at (20,20) and radius 10, so 0 degrees is (30,20) and 90
    // degrees is (20,10), as y grows downwards. In the flat ellipse 0,0 40x4, 45 degrees gives 20
    // + 14.1 and 2 - 1.4, which round to (34,1).
    const Case cases[] = {
        {10, 10, 20, 20, 0, 90 * 64, {30, 20}, {20, 10}},       // right end, then top
        {10, 10, 20, 20, 90 * 64, 90 * 64, {20, 10}, {10, 20}}, // top, then left end
        {10, 10, 20, 20, 0, -90 * 64, {30, 20}, {20, 30}},      // clockwise to the bottom
        {0, 0, 40, 20, 180 * 64, 90 * 64, {0, 10}, {20, 20}},
        // Rounds onto the start: moved one pixel on in the direction of travel.
        {0, 0, 4, 4, 0, 1, {4, 2}, {4, 1}},
        {0, 0, 4, 4, 0, -1, {4, 2}, {4, 3}},
        {0, 0, 4, 4, 90 * 64, 1, {2, 0}, {1, 0}},
        {0, 0, 4, 4, 180 * 64, -1, {0, 2}, {0, 1}},
        {0, 0, 40, 4, 45 * 64, 1, {34, 1}, {33, 1}},   // along the flat ellipse's tangent
        {0, 0, 4, 4, 0, 360 * 64 - 1, {4, 2}, {4, 3}}, // nearly a full turn: moved back
        {0, 0, 4, 4, 0, 1 - 360 * 64, {4, 2}, {4, 1}},
        {0, 0, 4, 4, 0, 0, {4, 2}, {4, 2}}, // no extent: left alone
    };
    for (const Case& c : cases) {
        // GDI takes two equal points to mean the whole ellipse. A tiny extent must therefore not
        // round to its own start, nor a nearly full one run past it.
        const x11w::ArcPoints p = x11w::arc_points(c.x, c.y, c.w, c.h, c.a1, c.a2);
        SCOPED_TRACE(testing::Message() << c.a1 << "+" << c.a2);
        EXPECT_EQ(p.start.x, c.start.x);
        EXPECT_EQ(p.start.y, c.start.y);
        EXPECT_EQ(p.end.x, c.end.x);
        EXPECT_EQ(p.end.y, c.end.y);
    }
}

TEST_F(Arcs, AQuarterFromZeroIsTheUpperRightAndNegativeExtentsTurnClockwise) {
    // As X draws it in the GC's pen of 1 (arcs_test holds every such arc
    // against X): from the top of the circle to the row above its centre,
    // whose row belongs to the lower quarter.
    XDrawArc(display, canvas, gc, 10, 5, 20, 20, 0, 90 * 64);
    Box box = touched();
    EXPECT_EQ(at(20, 5), kInk); // the top of the vertical axis
    // The circle's box is 10..30 by 5..25 with its centre at (20,15). This quarter ends in row 14,
    // one short of the centre.
    EXPECT_EQ(box, (Box{20, 5, 30, 14})) << box;

    fill(kBackground);
    XDrawArc(display, canvas, gc, 10, 5, 20, 20, 0, -90 * 64);
    box = touched(); // the lower right quarter, from the horizontal axis down
    EXPECT_EQ(at(30, 15), kInk);
    // This quarter begins in row 15, where the upper one left off, so the two meet without sharing
    // a row.
    EXPECT_EQ(box, (Box{20, 15, 30, 25})) << box;
}

TEST_F(Arcs, ATinyExtentDrawsAShortArcAndANearlyFullOneNearlyTheWholeEllipse) {
    // The end point rounds onto the start for extents under a pixel's worth.
    for (int a1 = 0; a1 < 360 * 64; a1 += 45 * 64)
        for (int a2 : {1, 20, -1, -20}) {
            SCOPED_TRACE(testing::Message() << a1 / 64 << " degrees + " << a2);
            fill(kBackground);
            XDrawArc(display, canvas, gc, 10, 5, 20, 20, a1, a2);
            // An extent of 20 is under a third of a degree, about 0.05 pixels at radius 10. If the
            // end fell onto the start, the whole circle of some 60 pixels would appear instead.
            EXPECT_LE(touched().count, 2);
            fill(kBackground);
            XFillArc(display, canvas, gc, 10, 5, 20, 20, a1, a2);
            // A pie slice that thin is its two radii, about 10 pixels each.
            EXPECT_LE(touched().count, 24);
        }
    // An extent a hair short of a full turn draws as much as one a degree
    // short of it.
    for (int a1 = 0; a1 < 360 * 64; a1 += 45 * 64)
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << a1 / 64 << " degrees, sign " << sign);
            fill(kBackground);
            XDrawArc(display, canvas, gc, 10, 5, 20, 20, a1, sign * 359 * 64);
            const int degree_short = touched().count;
            // Makes sure the reference is itself a nearly whole circle. Against an empty one the
            // comparison below would hold for anything.
            EXPECT_GT(degree_short, 40);
            fill(kBackground);
            // 360 * 64 - 1 is 23039, one unit short of the full turn, so its end rounds onto the
            // start and must be moved back rather than on.
            XDrawArc(display, canvas, gc, 10, 5, 20, 20, a1, sign * (360 * 64 - 1));
            // One pixel of slack is allowed, for the step by which the end point is moved off the
            // start.
            EXPECT_GE(touched().count, degree_short - 1);
        }
}

TEST_F(Arcs, FullTurnsAndBeyondDrawTheWholeEllipseAndNoExtentDrawsNothing) {
    XDrawArc(display, canvas, gc, 10, 5, 20, 20, 0, 360 * 64);
    const std::vector<uint32_t> full = pixels();
    EXPECT_EQ(touched(), (Box{10, 5, 30, 25}));
    // Exactly one turn clockwise, and more than one turn in both directions. Each must count as a
    // full turn instead of being reduced to its remainder, 40 degrees in the case of 400.
    for (int extent : {-360 * 64, 400 * 64, -1000 * 64}) {
        SCOPED_TRACE(extent);
        fill(kBackground);
        // The start differs from the reference's 0 degrees, since on a whole ellipse the starting
        // angle must leave no trace.
        XDrawArc(display, canvas, gc, 10, 5, 20, 20, 45 * 64, extent);
        EXPECT_EQ(pixels(), full);
    }
    fill(kBackground);
    // No extent is a valid request that draws nothing and answers 1. Handed to GDI as two equal
    // points it would become a whole ellipse.
    EXPECT_EQ(XDrawArc(display, canvas, gc, 10, 5, 20, 20, 45 * 64, 0), 1);
    EXPECT_EQ(XFillArc(display, canvas, gc, 10, 5, 20, 20, 45 * 64, 0), 1);
    EXPECT_EQ(touched().count, 0);
}

TEST_F(Arcs, FilledArcsArePieSlicesOrChordsByArcMode) {
    XFillArc(display, canvas, gc, 10, 5, 20, 20, 0, 90 * 64);
    EXPECT_EQ(at(21, 14), kInk); // next to the centre: inside the slice
    // Six pixels right of the centre and six above it: 8.5 away, so inside the radius of 10.
    EXPECT_EQ(at(26, 9), kInk);
    EXPECT_EQ(at(14, 20), kBackground);

    fill(kBackground);
    XGCValues v = {};
    v.arc_mode = ArcChord;
    XChangeGC(display, gc, GCArcMode, &v);
    XFillArc(display, canvas, gc, 10, 5, 20, 20, 0, 90 * 64);
    // The chord runs from (30,15) to (20,5), where the steps right and up from the centre add up
    // to 10. This pixel has 1 + 1 = 2 and is cut off, while (26,9) has 6 + 6 = 12 and stays.
    EXPECT_EQ(at(21, 14), kBackground); // the chord cuts the centre off
    EXPECT_EQ(at(26, 9), kInk);

    // A full turn fills the pixels whose centres lie inside the circle,
    // which spans the box's 20 by 20 pixels as X fills a rectangle.
    fill(kBackground);
    XFillArc(display, canvas, gc, 10, 5, 20, 20, 0, 360 * 64);
    EXPECT_EQ(at(20, 15), kInk);
    // One column and one row less than the outline of the same box, which reaches 30 and 25.
    EXPECT_EQ(touched(), (Box{10, 5, 29, 24}));
}

// ---------------------------------------------------------------------------
// Raster operations

// Lines, their end pixels and points follow the function as in X; fills
// and copies always copy. GDI may set bits 24-31 (GXset, GXinvert), which no
// pixel reader looks at.
TEST_F(RasterOps, PenOutputAndPointsFollowTheFunctionAndFillsAlwaysCopy) {
    // Chosen so that the results differ: xor gives 0x12cb59 and invert 0xedcba9. For GXand a real
    // AND would give 0x003406, so getting fg shows that the function was copied.
    constexpr uint32_t bg = 0x123456, fg = 0x00ff0f;
    struct Case {
        int function;
        uint32_t line; // a line's pixels, its end pixel included
    };
    const Case cases[] = {
        {GXcopy, fg}, {GXxor, bg ^ fg}, {GXclear, 0}, {GXset, 0xffffff}, {GXinvert, ~bg & 0xffffff},
        {GXnoop, bg}, {GXand, fg}, // functions without a pen form copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The functions combine with what is already there, so each case needs the known
        // background again.
        fill(bg);
        XSetForeground(display, gc, fg);
        XSetFunction(display, gc, c.function);
        XDrawLine(display, canvas, gc, 2, 2, 12, 2);
        for (int x = 2; x <= 12; ++x) EXPECT_EQ(at(x, 2) & 0xffffff, c.line) << x;
        // The pixel after the end keeps its full value, which shows that adding the end pixel does
        // not overshoot.
        EXPECT_EQ(at(13, 2), bg);
        XFillRectangle(display, canvas, gc, 2, 5, 4, 4);
        // No mask is needed for this check: fills ignore the function, so the pixel is the plain
        // foreground for each case.
        EXPECT_EQ(at(3, 6), fg);
        XDrawPoint(display, canvas, gc, 20, 20);
        EXPECT_EQ(at(20, 20) & 0xffffff, c.line);
    }
}

TEST_F(RasterOps, DrawingTwiceWithXorRestoresEveryPixel) {
    // A background with a different value in every pixel.
    x11w::DrawableImpl* b = buffer();
    // The multiplier is odd, so its products stay distinct in the low 24 bits for all the pixels
    // here. The arithmetic is unsigned and may wrap. With distinct values, a pixel restored from
    // the wrong place would be noticed.
    for (int i = 0; i < kWidth * kHeight; ++i)
        b->bits[i] = static_cast<uint32_t>(i * 2654435761u) & 0xffffff;
    const std::vector<uint32_t> before = pixels();
    XSetFunction(display, gc, GXxor);
    // The outline is left open. Its two inner corners each belong to two segments and must be
    // inverted once per drawing, not twice.
    XPoint poly[] = {{3, 3}, {30, 3}, {30, 20}, {10, 25}};
    const std::function<void()> draws[] = {
        [&] { XDrawLine(display, canvas, gc, 1, 1, 35, 1); },
        [&] { XDrawLine(display, canvas, gc, 5, 28, 5, 2); },
        [&] { XDrawLine(display, canvas, gc, 0, 0, 29, 17); },
        [&] { XDrawLines(display, canvas, gc, poly, 4, CoordModeOrigin); },
        [&] { XDrawRectangle(display, canvas, gc, 4, 4, 20, 10); },
        [&] { XDrawArc(display, canvas, gc, 4, 4, 20, 20, 0, 200 * 64); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i);
        draws[i]();
        // The first pass must change something, otherwise the comparison after the second would
        // succeed without any drawing.
        EXPECT_NE(pixels(), before);
        // Xor is its own inverse, provided that both passes touch the same pixels, each of them
        // once.
        draws[i]();
        EXPECT_EQ(pixels(), before);
    }
    // Under xor a second fill would take the first one back. Fills copy, so the ink stays.
    XFillRectangle(display, canvas, gc, 0, 0, 3, 3);
    XFillRectangle(display, canvas, gc, 0, 0, 3, 3);
    EXPECT_EQ(at(1, 1), kInk); // solid, not xored back
}

// ---------------------------------------------------------------------------
// Clipping

TEST_F(Clipping, RectanglesClipAtTheirOriginAndAnEmptyListClipsEverything) {
    XRectangle r[] = {{0, 0, 3, 2}, {10, 10, 2, 2}};
    // The origin (5,4) is added to each rectangle. The first covers 5..7 by 4..5 and the second
    // 15..16 by 14..15, which makes 6 + 4 pixels.
    XSetClipRectangles(display, gc, 5, 4, r, 2, Unsorted);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(touched().count, 6 + 4);
    EXPECT_EQ(picture(4, 3, 5, 4), ".....\n"
                                   ".###.\n"
                                   ".###.\n"
                                   ".....\n");
    EXPECT_EQ(at(15, 14), kInk);
    EXPECT_EQ(at(16, 15), kInk);

    fill(kBackground);
    // A count of 0 is a clip that lets nothing through, not the absence of a clip. Fills, lines
    // and points all have to obey it.
    XSetClipRectangles(display, gc, 0, 0, r, 0, Unsorted);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    XDrawLine(display, canvas, gc, 0, 0, 20, 0);
    XDrawPoint(display, canvas, gc, 1, 1);
    EXPECT_EQ(touched().count, 0);
    XSetClipRectangles(display, gc, 0, 0, nullptr, 5, Unsorted); // no list is the empty list
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(touched().count, 0);

    // None takes away the empty list as well, so drawing is unclipped again.
    XSetClipMask(display, gc, None);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(touched().count, kWidth * kHeight);
}

TEST_F(Clipping, ABitmapMaskClipsToItsSetBitsAtTheClipOrigin) {
    // Two rows of 10: bits 0, 2, 3 and 9 in the first; 1 and 8 in the second.
    const char bits[] = {0x0d, 0x02, 0x02, 0x01};
    // In each byte the lowest bit is the leftmost pixel, and every row starts on a new byte. 0x0d
    // gives columns 0, 2 and 3, and the 0x02 after it is bit 1 of the second byte, column 9.
    const Pixmap mask = XCreateBitmapFromData(display, canvas, bits, 10, 2);
    ASSERT_NE(mask, 0u);
    XSetClipMask(display, gc, mask);
    XSetClipOrigin(display, gc, 3, 4);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(picture(3, 4, 10, 2), "#.##.....#\n"
                                    ".#......#.\n");
    EXPECT_EQ(touched().count, 6);

    // A mask that no longer has pixels, or never existed, clips nothing.
    for (Pixmap m : {Pixmap{mask}, Pixmap{9999}}) {
        // The mask is freed in the first pass while its identifier is still the one given to the
        // GC. The second pass uses an identifier that names nothing.
        if (m == mask) XFreePixmap(display, mask);
        fill(kBackground);
        XSetClipMask(display, gc, m);
        XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
        EXPECT_EQ(touched().count, kWidth * kHeight) << m;
    }
}

TEST_F(Clipping, AMaskOfManyRunsClipsToExactlyItsSetPixels) {
    // 50 x 40 pixels of noise, placed so that it overhangs the canvas on
    // every side: hundreds of runs, one pixel wide and wider.
    constexpr int w = 50, h = 40, ox = -5, oy = -4;
    // Rows are padded to whole bytes: 50 pixels take (50 + 7) / 8 = 7 bytes, so 40 rows take 280.
    std::vector<char> bits((w + 7) / 8 * h);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (char& byte : bits) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    const Pixmap mask = XCreateBitmapFromData(display, canvas, bits.data(), w, h);
    XSetClipMask(display, gc, mask);
    XSetClipOrigin(display, gc, ox, oy);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    const x11w::DrawableImpl* m = buffer(mask);
    std::string want;
    for (int y = 0; y < kHeight; ++y) {
        // Canvas pixel (x, y) lies over mask pixel (x + 5, y + 4). That runs from 5 to 44 and from
        // 4 to 33, inside the 50 x 40 mask, so no bounds check is needed.
        for (int x = 0; x < kWidth; ++x) want += m->bits[(y - oy) * w + (x - ox)] ? '#' : '.';
        want += '\n';
    }
    EXPECT_EQ(picture(0, 0, kWidth, kHeight), want);
}

TEST_F(Clipping, AMaskRegionIsRebuiltOnlyWhenTheMaskChanges) {
    const char bits[] = {0x01};
    const Pixmap mask = XCreateBitmapFromData(display, canvas, bits, 2, 1); // column 0 set
    XSetClipMask(display, gc, mask);
    XSetClipOrigin(display, gc, 1, 1);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    const uint32_t gen = buffer(mask)->generation;
    // The key is the mask, its generation and the origin. Finding it right after the fill shows
    // that the region was cached.
    ASSERT_EQ(g_clip_cache.count(x11w::ClipKey{mask, gen, 1, 1}), 1u);
    EXPECT_EQ(picture(1, 1, 2, 1), "#.\n");

    // Drawing into the mask through a GC gives it a new key, so the next
    // clip sees the new pixels.
    GC mask_gc = XCreateGC(display, mask, 0, nullptr);
    // A new GC draws with foreground 0, which would leave the bit unset, so 1 has to be chosen
    // first.
    XSetForeground(display, mask_gc, 1);
    XDrawPoint(display, mask, mask_gc, 1, 0);
    EXPECT_NE(buffer(mask)->generation, gen);
    fill(kBackground);
    // Mask and origin are the same as before. The new generation alone keeps this fill from using
    // the old region.
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(picture(1, 1, 2, 1), "##\n");

    // So does writing its pixels directly: a stale region would still show
    // column 0.
    const uint32_t gen2 = buffer(mask)->generation;
    // The pixels come from calloc because XDestroyImage releases them with the image. Two pixels
    // of 4 bytes start at zero, and a bytes_per_line of 0 lets XCreateImage work it out.
    XImage* im = XCreateImage(display, nullptr, 32, ZPixmap, 0, static_cast<char*>(calloc(2, 4)), 2,
                              1, 32, 0);
    // Pixel 0 stays zero, so the put clears column 0 and sets column 1. The picture differs from
    // both earlier ones.
    XPutPixel(im, 1, 0, 1);
    XPutImage(display, mask, nullptr, im, 0, 0, 0, 0, 2, 1);
    XDestroyImage(im);
    EXPECT_NE(buffer(mask)->generation, gen2);
    fill(kBackground);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(picture(1, 1, 2, 1), ".#\n");
    // Clearing is the third way to change the mask. With no bit left set it must clip everything,
    // unlike a mask that does not exist.
    XClearArea(display, mask, 0, 0, 2, 1, False);
    fill(kBackground);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(touched().count, 0);

    // Drawing into the canvas leaves the mask's key alone.
    const uint32_t gen3 = buffer(mask)->generation;
    // This fill goes through the mask, which only reads it. If reading changed the generation, the
    // region would be rebuilt for each request.
    XFillRectangle(display, canvas, gc, 0, 0, 1, 1);
    EXPECT_EQ(buffer(mask)->generation, gen3);
}

TEST_F(Clipping, AReopenedDisplaysMaskNeverMeetsTheRegionOfTheOldOne) {
    // Identifiers start again at 1 after a reopen, so the new display's first
    // bitmap has the old one's identifier and generation.
    const char left[] = {0x01}, right[] = {0x02};
    const Pixmap old_mask = XCreateBitmapFromData(display, canvas, left, 2, 1);
    XSetClipMask(display, gc, old_mask);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(picture(0, 0, 2, 1), "#.\n");

    XCloseDisplay(display);
    // Called by hand to open a new display with its own canvas and GC. The old ones went with the
    // closed display and must not be used after it.
    SetUp();
    const Pixmap new_mask = XCreateBitmapFromData(display, canvas, right, 2, 1);
    // The test depends on the identifiers being equal. With different ones the cache keys could
    // not collide and the checks below would prove nothing.
    ASSERT_EQ(new_mask, old_mask);
    XSetClipMask(display, gc, new_mask);
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    // The old region would let column 0 through and show "#." instead.
    EXPECT_EQ(picture(0, 0, 2, 1), ".#\n");
    EXPECT_EQ(touched().count, 1);
}

// ---------------------------------------------------------------------------
// Area copies and clearing

TEST_F(CopyAndClear, CopyAreaMovesPixelsBetweenAndWithinDrawablesUnderTheClip) {
    const Pixmap other = XCreatePixmap(display, canvas, 10, 10, 32);
    fill(0x00aa00, other);
    // One odd pixel in the corner shows that the copy starts at the source's origin and is not
    // shifted or mirrored.
    buffer(other)->bits[0] = 0x0000bb;
    EXPECT_EQ(XCopyArea(display, other, canvas, gc, 0, 0, 3, 2, 20, 20), 1);
    EXPECT_EQ(at(20, 20), 0x0000bbu);
    EXPECT_EQ(at(22, 21), 0x00aa00u);
    EXPECT_EQ(touched(), (Box{20, 20, 22, 21}));

    // Overlapping copy within one drawable keeps the source intact.
    fill(kBackground);
    for (int x = 0; x < 10; ++x) buffer()->bits[x] = static_cast<uint32_t>(x + 1);
    // The areas overlap by 8 pixels. A plain copy from left to right would overwrite the 3 in
    // column 2 before reading it and repeat 1, 2, 1, 2 along the row.
    XCopyArea(display, canvas, canvas, gc, 0, 0, 10, 1, 2, 0);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(at(x + 2, 0), static_cast<uint32_t>(x + 1)) << x;

    // The GC clips the destination; its function does not apply.
    fill(kBackground);
    // The single open pixel corresponds to (1,0) in the source, so it must come out in the fill
    // colour and not as the odd corner pixel.
    XRectangle r = {21, 20, 1, 1};
    XSetClipRectangles(display, gc, 0, 0, &r, 1, Unsorted);
    XSetFunction(display, gc, GXxor);
    XCopyArea(display, other, canvas, gc, 0, 0, 3, 2, 20, 20);
    EXPECT_EQ(touched(), (Box{21, 20, 21, 20}));
    EXPECT_EQ(at(21, 20), 0x00aa00u);
}

TEST_F(CopyAndClear, ClearAreaFillsTheBackgroundAndQueuesTheUnclippedExpose) {
    XSetWindowBackground(display, canvas, 0x445566);
    // Empties the queue, so the XPending checks below count nothing but the events made by this
    // test's own clears.
    XSync(display, True);
    struct Case {
        int x, y;
        unsigned w, h;
        Box box;
    };
    const Case cases[] = {
        {5, 6, 3, 2, {5, 6, 7, 7}},
        {-5, -5, 7, 8, {0, 0, 1, 2}},
        {38, 28, 100, 100, {38, 28, 39, 29}},
        {100, 100, 5, 5, {-1, -1, -1, -1}}, // entirely outside: nothing cleared, still exposed
        {3, 3, 0, 5, {-1, -1, -1, -1}},
        {3, 3, UINT_MAX, 1, {3, 3, kWidth - 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        fill(kBackground);
        EXPECT_EQ(XClearArea(display, canvas, c.x, c.y, c.w, c.h, True), 1);
        EXPECT_EQ(touched(), c.box);
        XEvent e;
        // Exactly one event per clear, even when no pixel was cleared. Taking it off the queue
        // keeps the next case's count right.
        ASSERT_EQ(XPending(display), 1);
        XNextEvent(display, &e);
        EXPECT_EQ(e.type, Expose);
        EXPECT_EQ(e.xexpose.window, canvas);
        // The event repeats the numbers of the request, not the part that was cleared: for the
        // second case x is -5 and the width 7.
        EXPECT_EQ(e.xexpose.x, c.x);
        EXPECT_EQ(e.xexpose.y, c.y);
        // The unsigned size is carried over by a cast, so UINT_MAX arrives as -1.
        EXPECT_EQ(e.xexpose.width, static_cast<int>(c.w));
        EXPECT_EQ(e.xexpose.height, static_cast<int>(c.h));
        EXPECT_EQ(e.xexpose.count, 0);
    }
    // With False the pixels are cleared but no event is queued. The XPending check below covers
    // this call and XClearWindow together.
    XClearArea(display, canvas, 0, 0, 4, 4, False);
    EXPECT_EQ(at(3, 3), 0x445566u);
    XClearWindow(display, canvas);
    EXPECT_EQ(touched().count, kWidth * kHeight);
    EXPECT_EQ(XPending(display), 0);
    // A target that does not exist answers 0 and queues no Expose, even though exposures were
    // asked for.
    EXPECT_EQ(XClearArea(display, 999, 0, 0, 4, 4, True), 0);
    EXPECT_EQ(XClearWindow(display, 999), 0);
    EXPECT_EQ(XPending(display), 0);
}

} // namespace

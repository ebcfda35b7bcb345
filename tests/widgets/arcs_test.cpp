// Arcs of whole quadrants against the pixels of X's rule (xlib_emulation's
// arcs.cpp, built into this test on both platforms). On Linux the arcs are
// drawn by the X server, so this holds the rule against X itself: every
// circle up to 64 pixels across in every quadrant, half and whole, filled
// and outlined, and every ellipse up to 64 by 64 filled. Under Wine they are
// drawn by the emulation, which must write the same pixels.
#include "widget_fixture.h"

#include "arcs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Style {
    const char* name;
    x11w::ArcKind kind;
    int line_width;
};
const Style kStyles[] = {{"pie", x11w::ArcKind::pie, 0},
                         {"chord", x11w::ArcKind::chord, 0},
                         {"thin", x11w::ArcKind::outline, 0},
                         {"pen of 1", x11w::ArcKind::outline, 1},
                         {"pen of 2", x11w::ArcKind::outline, 2}};

// The quadrants, halves and the whole, also clockwise, from other turns, of
// no extent and of more than a turn.
const int kAngles[][2] = {{0, 90},    {90, 90},    {180, 90},   {270, 90},   {0, 180},   {90, 180},
                          {180, 180}, {270, 180},  {0, 270},    {90, 270},   {180, 270}, {270, 270},
                          {0, 360},   {90, 360},   {0, -90},    {90, -90},   {180, -90}, {270, -90},
                          {0, -180},  {90, -180},  {180, -270}, {270, -270}, {0, -360},  {-90, 90},
                          {450, -90}, {-270, 180}, {360, -90},  {0, 400},    {90, -500}, {0, 0},
                          {90, 0},    {180, 0},    {270, 0},    {-180, 0}};

constexpr uint32_t kInk = 0xf0e060;

class Arcs : public DisplayTest {
  protected:
    // Draws the arcs of one style and pair of angles, laid out a few pixels
    // apart (a pen of 2 reaches a pixel past its box) as many at a time as
    // the canvas holds, and compares each batch with the rule's pixels.
    void compare(const Style& style, int angle1, int angle2,
                 const std::vector<std::pair<unsigned, unsigned>>& sizes) {
        XSetForeground(display, gc, pixel(kInk));
        XSetLineAttributes(display, gc, unsigned(style.line_width), LineSolid, CapButt, JoinMiter);
        XSetArcMode(display, gc, style.kind == x11w::ArcKind::chord ? ArcChord : ArcPieSlice);
        std::vector<x11w::ArcRequest> batch;
        int x = 3, y = 3, row = 0;
        for (size_t i = 0; i <= sizes.size(); ++i) {
            const bool last = i == sizes.size();
            const int w = last ? 0 : int(sizes[i].first), h = last ? 0 : int(sizes[i].second);
            if (!last && x + w + 3 > kWidth) {
                x = 3;
                y += row + 5;
                row = 0;
            }
            if (last || y + h + 3 > kHeight) {
                check_batch(style, batch);
                if (HasFatalFailure() || last) return;
                batch.clear();
                x = y = 3;
                row = 0;
            }
            x11w::ArcRequest r;
            r.x = x;
            r.y = y;
            r.width = w;
            r.height = h;
            r.angle1 = angle1 * 64;
            r.angle2 = angle2 * 64;
            r.kind = style.kind;
            r.line_width = style.line_width;
            batch.push_back(r);
            x += w + 5;
            row = std::max(row, h);
        }
    }

    void check_batch(const Style& style, const std::vector<x11w::ArcRequest>& batch) {
        clear(kPaper);
        for (const x11w::ArcRequest& r : batch)
            draw(style, int(r.x), int(r.y), unsigned(r.width), unsigned(r.height), int(r.angle1),
                 int(r.angle2));
        std::vector<uint32_t> want(size_t(kWidth) * kHeight, kPaper);
        std::vector<x11w::ArcSpan> spans;
        for (const x11w::ArcRequest& r : batch) {
            ASSERT_TRUE(x11w::x_arc_spans(r, 0, kHeight, spans));
            for (const x11w::ArcSpan& s : spans)
                for (int64_t c = std::max<int64_t>(s.x0, 0); c < std::min<int64_t>(s.x1, kWidth);
                     ++c)
                    want[size_t(s.y) * kWidth + size_t(c)] = kInk;
        }
        const Pixels got = grab();
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                if (got.at(px, py) == want[size_t(py) * kWidth + size_t(px)]) continue;
                for (const x11w::ArcRequest& r : batch) {
                    const int x0 = int(r.x) - 2, y0 = int(r.y) - 2;
                    const int x1 = int(r.x + r.width) + 3, y1 = int(r.y + r.height) + 3;
                    if (px < x0 || py < y0 || px >= x1 || py >= y1) continue;
                    ADD_FAILURE() << style.name << " " << r.width << "x" << r.height << " from "
                                  << r.angle1 / 64 << " over " << r.angle2 / 64 << " differs at ("
                                  << px - r.x << ", " << py - r.y << ") of its box; drawn ('#'):\n"
                                  << got.picture(x0, y0, x1 - x0, y1 - y0, kInk, kPaper);
                    return;
                }
                ADD_FAILURE() << style.name << ": a pixel at (" << px << ", " << py
                              << ") away from every arc";
                return;
            }
    }

    void draw(const Style& style, int x, int y, unsigned w, unsigned h, int angle1, int angle2) {
        if (style.kind == x11w::ArcKind::outline)
            XDrawArc(display, canvas, gc, x, y, w, h, angle1, angle2);
        else
            XFillArc(display, canvas, gc, x, y, w, h, angle1, angle2);
    }
};

std::vector<std::pair<unsigned, unsigned>> circles() {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (unsigned d = 0; d <= 64; ++d) out.push_back({d, d});
    return out;
}

TEST_F(Arcs, EveryCircleUpTo64AcrossInEveryQuadrantHalfAndWholeComesOutAsXDrawsIt) {
    for (const Style& style : kStyles)
        for (const auto& a : kAngles) {
            compare(style, a[0], a[1], circles());
            if (HasFailure()) return;
        }
}

TEST_F(Arcs, EveryEllipseUpTo64By64FilledComesOutAsXDrawsIt) {
    std::vector<std::pair<unsigned, unsigned>> ellipses;
    for (unsigned w = 0; w <= 64; ++w)
        for (unsigned h = 0; h <= 64; ++h) ellipses.push_back({w, h});
    for (const Style& style : {kStyles[0], kStyles[1]})
        for (const auto& a : kAngles) {
            if (a[1] == 0 || a[1] % 90 != 0) continue; // the quadrants, halves and wholes
            compare(style, a[0], a[1], ellipses);
            if (HasFailure()) return;
        }
}

// X draws no pixel of an arc twice: with GXxor an arc drawn twice leaves
// nothing, also where the canvas's edges or clip rectangles cut it.
TEST_F(Arcs, AnArcDrawnTwiceWithXorLeavesNothingAndEdgesAndClipsCutItAsTheyCutX) {
    XSetForeground(display, gc, pixel(kInk));
    const int cuts[][2] = {{-20, 300}, {kWidth - 25, 100}, {500, -30}, {700, kHeight - 20}};
    for (const Style& style : kStyles) {
        SCOPED_TRACE(style.name);
        XSetLineAttributes(display, gc, unsigned(style.line_width), LineSolid, CapButt, JoinMiter);
        XSetArcMode(display, gc, style.kind == x11w::ArcKind::chord ? ArcChord : ArcPieSlice);
        clear(kPaper);
        XSetFunction(display, gc, GXxor);
        for (int k = 0; k < 2; ++k)
            for (unsigned d = 0; d <= 64; d += 3) {
                draw(style, 20 + int(d) * 12, 40, d, d, 90 * 64, 270 * 64);
                draw(style, 20 + int(d) * 12, 140, d, d + 7, 0, 180 * 64);
            }
        XSetFunction(display, gc, GXcopy);
        EXPECT_EQ(grab(0, 0, kWidth, 260).differing(kPaper).count, 0);

        // Cut by the edges, and by two clip rectangles: the pixels of the
        // whole arc that lie inside.
        clear(kPaper);
        for (const auto& c : cuts) draw(style, c[0], c[1], 50, 50, 0, 360 * 64);
        XRectangle clip[] = {{300, 300, 30, 20}, {340, 330, 40, 40}};
        XSetClipRectangles(display, gc, 0, 0, clip, 2, Unsorted);
        draw(style, 290, 290, 64, 64, 90 * 64, 270 * 64);
        XSetClipMask(display, gc, None);
        std::vector<x11w::ArcSpan> spans;
        x11w::ArcRequest r;
        r.kind = style.kind;
        r.line_width = style.line_width;
        r.width = r.height = 50;
        r.angle2 = 360 * 64;
        const Pixels got = grab();
        for (const auto& c : cuts) {
            r.x = c[0];
            r.y = c[1];
            ASSERT_TRUE(x11w::x_arc_spans(r, 0, kHeight, spans));
            int inside = 0;
            for (const x11w::ArcSpan& s : spans)
                for (int64_t px = std::max<int64_t>(s.x0, 0); px < std::min<int64_t>(s.x1, kWidth);
                     ++px, ++inside)
                    ASSERT_EQ(got.at(int(px), int(s.y)), kInk) << c[0] << ", " << c[1];
            EXPECT_EQ(got.count(kInk, c[0] - 2, c[1] - 2, 55, 55), inside) << c[0] << ", " << c[1];
        }
        r.x = r.y = 290;
        r.width = r.height = 64;
        r.angle1 = 90 * 64;
        r.angle2 = 270 * 64;
        ASSERT_TRUE(x11w::x_arc_spans(r, 0, kHeight, spans));
        int inside = 0;
        for (const x11w::ArcSpan& s : spans)
            for (int64_t px = s.x0; px < s.x1; ++px) {
                const bool clipped = !((px >= 300 && px < 330 && s.y >= 300 && s.y < 320) ||
                                       (px >= 340 && px < 380 && s.y >= 330 && s.y < 370));
                if (clipped) continue;
                ++inside;
                ASSERT_EQ(got.at(int(px), int(s.y)), kInk) << px << ", " << s.y;
            }
        EXPECT_EQ(got.count(kInk, 280, 280, 90, 90), inside);
    }
}

// The rule knows only whole quadrants, and only circles for outlines, in
// pens of up to 2 pixels cut square; requests that would not reach an X
// server unchanged (coordinates and angles past 16 bits) are not its.
TEST(ArcRule, KnowsWholeQuadrantsCirclesForOutlinesAndWhatFitsTheProtocol) {
    const auto knows = [](x11w::ArcRequest r) {
        std::vector<x11w::ArcSpan> spans;
        return x11w::x_arc_spans(r, 0, 100, spans);
    };
    x11w::ArcRequest pie;
    pie.kind = x11w::ArcKind::pie;
    pie.width = pie.height = 12;
    pie.angle2 = 90 * 64;
    EXPECT_TRUE(knows(pie));
    x11w::ArcRequest r = pie;
    r.angle1 = 45 * 64;
    EXPECT_FALSE(knows(r));
    r = pie;
    r.angle2 = 100 * 64;
    EXPECT_FALSE(knows(r));
    r = pie;
    r.width = 20;
    EXPECT_TRUE(knows(r)); // a filled ellipse
    r.kind = x11w::ArcKind::outline;
    EXPECT_FALSE(knows(r)); // an outlined one
    r = pie;
    r.kind = x11w::ArcKind::outline;
    for (int lw : {0, 1, 2}) {
        r.line_width = lw;
        EXPECT_TRUE(knows(r)) << lw;
    }
    r.line_width = 3;
    EXPECT_FALSE(knows(r));
    r.line_width = 2;
    r.butt_caps = false;
    EXPECT_FALSE(knows(r));
    r.line_width = 0; // thin lines have no caps
    EXPECT_TRUE(knows(r));
    for (const int64_t far : {int64_t{32768}, int64_t{-32769}}) {
        r = pie;
        r.x = far;
        EXPECT_FALSE(knows(r)) << far;
        r = pie;
        r.angle1 = far > 0 ? 6 * 90 * 64 : -6 * 90 * 64; // whole quadrants past 16 bits
        EXPECT_FALSE(knows(r)) << far;
    }
    r = pie;
    r.width = 32768;
    EXPECT_FALSE(knows(r));
}

// The rows asked for are the rows given, whatever part of the arc they cut.
TEST(ArcRule, ARangeOfRowsGivesThoseRowsOfTheWholeArc) {
    for (const Style& style : kStyles) {
        x11w::ArcRequest r;
        r.x = -7;
        r.y = 3;
        r.width = r.height = 41;
        r.angle1 = 90 * 64;
        r.angle2 = -270 * 64;
        r.kind = style.kind;
        r.line_width = style.line_width;
        std::vector<x11w::ArcSpan> whole, part;
        ASSERT_TRUE(x11w::x_arc_spans(r, -100, 100, whole));
        ASSERT_FALSE(whole.empty());
        for (int64_t from = 0; from < 50; from += 7) {
            ASSERT_TRUE(x11w::x_arc_spans(r, from, from + 9, part));
            std::vector<x11w::ArcSpan> want;
            for (const x11w::ArcSpan& s : whole)
                if (s.y >= from && s.y < from + 9) want.push_back(s);
            ASSERT_EQ(part.size(), want.size()) << style.name << " " << from;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_TRUE(part[i].y == want[i].y && part[i].x0 == want[i].x0 &&
                            part[i].x1 == want[i].x1)
                    << style.name << " " << from;
        }
    }
}

} // namespace

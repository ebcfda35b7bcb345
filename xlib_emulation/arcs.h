// Arcs as an X server draws them: the pixels of XFillArc and XDrawArc for
// the arcs whose rule is known exactly, as rows of pixels. Plain C++ with no
// Win32 in it, so that the Linux tests can hold it against libX11 itself.
//
// X defines a filled arc by the ideal ellipse in its box: a pixel belongs to
// it when its centre lies inside the ellipse and inside the angles, and a
// centre on the boundary belongs to it when the inside lies just to its
// right (just below, where the boundary runs horizontally). A wide outline
// is the band between the two curves lw / 2 either side of the ellipse, cut
// square at its ends (CapButt), by the same rule. Pixel centres lie on whole
// coordinates, and the ellipse's centre on whole or half ones, so every test
// here is exact in integers: positions are doubled.
//
// GDI's Pie and Arc follow rules of their own (their boxes, their end
// points rounded to whole pixels), which leave gaps and stray pixels on
// small arcs. Arcs outside what this file knows (angles that are not whole
// quadrants, outlines of ellipses or in wider pens) are left to GDI.
#pragma once

#include <cstdint>
#include <vector>

namespace x11w {

// Pixels [x0, x1) of row y.
struct ArcSpan {
    int64_t y, x0, x1;
};

// What is drawn: the outline, or the inside as a pie slice or a chord.
enum class ArcKind { outline, pie, chord };

struct ArcRequest {
    int64_t x = 0, y = 0;           // the box's top-left corner
    int64_t width = 0, height = 0;  // the box
    int64_t angle1 = 0, angle2 = 0; // 1/64 degree, counter-clockwise from three o'clock
    ArcKind kind = ArcKind::outline;
    int line_width = 0;    // outlines: 0 is X's thin line
    bool butt_caps = true; // outlines: CapButt or CapNotLast
};

// The pixels X draws for the request in rows [row0, row1), row by row from
// the top, each row left to right, no pixel twice. False, with `out` empty,
// when the request is not one whose pixels this file knows; true with no
// spans when X draws nothing.
bool x_arc_spans(const ArcRequest& r, int64_t row0, int64_t row1, std::vector<ArcSpan>& out);

} // namespace x11w

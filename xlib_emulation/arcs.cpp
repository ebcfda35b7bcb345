// Arcs as an X server draws them (see arcs.h).
//
// Positions are doubled, so that the ellipse's centre, which lies on whole
// or half pixels, is a whole number: the box (x, y, w, h) has its centre at
// (CX, CY) = (2x + w, 2y + h), and pixel (px, py) lies at (Dx, Dy) =
// (2px - CX, 2py - CY) from it. The quadrants are numbered counter-clockwise
// from three o'clock, as X's angles turn: 0 upper right, 1 upper left,
// 2 lower left, 3 lower right; a pixel's quadrant is decided as its
// boundary is (a centre on the vertical axis belongs to the right, one on
// the horizontal axis to the bottom).
#include "arcs.h"

#include <algorithm>
#include <utility>

namespace x11w {

namespace {

constexpr int64_t kQuadrant = 90 * 64;
constexpr int64_t kFullTurn = 360 * 64;
// The protocol carries positions and angles in 16 bits and sizes in 16
// unsigned bits: what does not fit reaches an X server changed, so only
// requests that fit are known here. Boxes stop at 32767, which keeps the
// ellipse's products (size squared times offset squared) inside 64 bits.
constexpr int64_t kMaxPosition = 32767;
constexpr int64_t kMaxSize = 32767;

struct Quadrants {
    unsigned mask = 0; // bit q: quadrant q is drawn
    int start = 0;     // the quadrant the arc starts in, turning counter-clockwise
    int count = 0;     // 0 to 4
    int end() const { return (start + count) % 4; } // the axis it ends on, 0 for 0 degrees
};

// Whole quadrants only (or a full turn: X takes more than one as one).
bool quadrants_of(int64_t angle1, int64_t angle2, Quadrants& q) {
    if (angle2 >= kFullTurn || angle2 <= -kFullTurn) {
        q.mask = 0xf;
        q.count = 4;
        return true;
    }
    if (angle1 % kQuadrant != 0 || angle2 % kQuadrant != 0) return false;
    // A clockwise arc is the counter-clockwise one from its far end.
    const int64_t from = angle2 < 0 ? angle1 + angle2 : angle1;
    q.start = static_cast<int>(((from / kQuadrant) % 4 + 4) % 4);
    q.count = static_cast<int>((angle2 < 0 ? -angle2 : angle2) / kQuadrant);
    for (int i = 0; i < q.count; ++i) q.mask |= 1u << ((q.start + i) % 4);
    return true;
}

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// The boundary rule: inside when f < 0; on the boundary (f == 0) inside
// when the inside lies to the right, which for a convex shape is the left
// half of its boundary, and at its top and bottom, where the boundary runs
// horizontally, when the inside lies below: the top.
bool inside(int64_t f, int64_t dx, int64_t dy) {
    if (f != 0) return f < 0;
    if (dx != 0) return dx < 0;
    return dy < 0;
}

// The ellipse of the box w by h (whole sizes; doubled offsets).
bool in_ellipse(int64_t dx, int64_t dy, int64_t w, int64_t h) {
    if (w == 0 || h == 0) return false;
    return inside(dx * dx * h * h + dy * dy * w * w - w * w * h * h, dx, dy);
}

// The disc of diameter d.
bool in_disc(int64_t dx, int64_t dy, int64_t d) {
    return inside(dx * dx + dy * dy - d * d, dx, dy);
}

// Which side of the line from p to q (doubled offsets) the point lies on,
// by the boundary rule: a point on the line takes the side just to its
// right, or just below where the line runs horizontally. 1 and -1 for the
// two sides.
struct Point {
    int64_t x, y;
};
int side(int64_t dx, int64_t dy, Point p, Point q) {
    const int64_t ux = q.x - p.x, uy = q.y - p.y;
    const int64_t c = ux * (dy - p.y) - uy * (dx - p.x);
    if (c != 0) return c > 0 ? 1 : -1;
    // The point moved right by e and down by e * e: c changes by -uy * e,
    // or, on a horizontal line, by ux * e * e.
    if (uy != 0) return uy < 0 ? 1 : -1;
    return ux > 0 ? 1 : -1;
}

// Where an arc starts or ends: the end of an axis, doubled.
Point axis_end(int axis, int64_t w, int64_t h) {
    switch (axis) {
    case 0: return {w, 0};
    case 1: return {0, -h};
    case 2: return {-w, 0};
    default: return {0, h};
    }
}

// The pixels of one row inside a convex shape that is symmetric about the
// centre column (cx doubled), as [l, r]; false when none. `in` is false at
// lo and hi.
template <class In>
bool row_interval(In in, int64_t cx, int64_t lo, int64_t hi, int64_t& l, int64_t& r) {
    // A row that has pixels inside has one of the two next to its centre.
    const int64_t m0 = floor_half(cx), m1 = floor_half(cx + 1);
    int64_t m;
    if (in(m0))
        m = m0;
    else if (m1 != m0 && in(m1))
        m = m1;
    else
        return false;
    int64_t a = lo, b = m; // in(a) is false, in(b) true
    while (b - a > 1) {
        const int64_t mid = a + (b - a) / 2;
        (in(mid) ? b : a) = mid;
    }
    l = b;
    a = m, b = hi; // in(a) is true, in(b) false
    while (b - a > 1) {
        const int64_t mid = a + (b - a) / 2;
        (in(mid) ? a : b) = mid;
    }
    r = a;
    return true;
}

void add_span(std::vector<ArcSpan>& out, int64_t y, int64_t x0, int64_t x1) {
    if (x0 < x1) out.push_back(ArcSpan{y, x0, x1});
}

// Pixels [a, b] of row y, less the quadrants not drawn. `split` is the first
// column of the right half.
void add_quadrants(std::vector<ArcSpan>& out, const Quadrants& q, bool below, int64_t split,
                   int64_t y, int64_t a, int64_t b) {
    const bool left = q.mask & (1u << (below ? 2 : 1));
    const bool right = q.mask & (1u << (below ? 3 : 0));
    if (left && right) {
        add_span(out, y, a, b + 1);
        return;
    }
    if (left) add_span(out, y, a, std::min(b + 1, split));
    if (right) add_span(out, y, std::max(a, split), b + 1);
}

// Filled arcs, any ellipse.
void fill_spans(const ArcRequest& r, const Quadrants& q, int64_t row0, int64_t row1,
                std::vector<ArcSpan>& out) {
    const int64_t w = r.width, h = r.height;
    const int64_t cx = 2 * r.x + w, cy = 2 * r.y + h;
    const bool chord = r.kind == ArcKind::chord && (q.count == 1 || q.count == 3);
    const Point p = axis_end(q.start, w, h), e = axis_end(q.end(), w, h);
    const int centre_side = side(0, 0, p, e);
    // A chord of a quarter keeps what lies beyond it from the centre; a
    // chord of three quarters what lies on the centre's side.
    const bool beyond = q.count == 1;
    const int64_t first = std::max(row0, r.y - 1), last = std::min(row1, r.y + h + 2);
    for (int64_t py = first; py < last; ++py) {
        const int64_t dy = 2 * py - cy;
        int64_t l, rt;
        if (!row_interval([&](int64_t px) { return in_ellipse(2 * px - cx, dy, w, h); }, cx,
                          r.x - 2, r.x + w + 2, l, rt))
            continue;
        if (!chord) {
            add_quadrants(out, q, dy >= 0, floor_half(cx + 1), py, l, rt);
            continue;
        }
        // Within a row the side of the chord changes once at most.
        const auto kept = [&](int64_t px) {
            return (side(2 * px - cx, dy, p, e) == centre_side) != beyond;
        };
        const bool kl = kept(l), kr = kept(rt);
        if (kl && kr) {
            add_span(out, py, l, rt + 1);
        } else if (kl || kr) {
            int64_t a = l, b = rt; // kept(a) != kept(b)
            while (b - a > 1) {
                const int64_t mid = a + (b - a) / 2;
                (kept(mid) == kl ? a : b) = mid;
            }
            if (kl)
                add_span(out, py, l, a + 1);
            else
                add_span(out, py, b, rt + 1);
        }
    }
}

// Outlines of circles in a pen of one or two pixels: the band between the
// circles of diameters d - lw and d + lw, cut along the axes. In the row
// that touches the inner circle (where the band is not split), an X server
// counts the pixel just left of the centre to the right half.
void wide_spans(const ArcRequest& r, const Quadrants& q, int64_t row0, int64_t row1,
                std::vector<ArcSpan>& out) {
    const int64_t d = r.width, lw = r.line_width;
    const int64_t cx = 2 * r.x + d, cy = 2 * r.y + d;
    const bool hole = d > lw;
    const int64_t reach = lw + 2;
    const int64_t first = std::max(row0, r.y - reach), last = std::min(row1, r.y + d + reach + 1);
    for (int64_t py = first; py < last; ++py) {
        const int64_t dy = 2 * py - cy;
        int64_t l, rt;
        if (!row_interval([&](int64_t px) { return in_disc(2 * px - cx, dy, d + lw); }, cx,
                          r.x - reach, r.x + d + reach, l, rt))
            continue;
        const bool touching = hole && (dy == d - lw || dy == lw - d);
        const int64_t split = floor_half(cx + (touching ? 0 : 1));
        int64_t hl, hr;
        if (hole && row_interval([&](int64_t px) { return in_disc(2 * px - cx, dy, d - lw); }, cx,
                                 r.x - reach, r.x + d + reach, hl, hr)) {
            add_quadrants(out, q, dy >= 0, split, py, l, hl - 1);
            add_quadrants(out, q, dy >= 0, split, py, hr + 1, rt);
        } else {
            add_quadrants(out, q, dy >= 0, split, py, l, rt);
        }
    }
}

// A wide outline of no extent is the square cut of the band at one point,
// which has no inside: what an X server draws for it are the pixels its
// edges pass through at the left end of an even circle, and one pixel at
// the bottom of an odd one in a pen of two.
void no_extent_spans(const ArcRequest& r, const Quadrants& q, int64_t row0, int64_t row1,
                     std::vector<ArcSpan>& out) {
    const int64_t d = r.width, lw = r.line_width;
    const int64_t cx = 2 * r.x + d, cy = 2 * r.y + d;
    Point first, last; // doubled offsets of the first and the last pixel of one row
    if (!(d & 1) && q.start == 2)
        first = {-d - 2 * (lw - 1), 0}, last = {-d, 0};
    else if ((d & 1) && d > lw && lw == 2 && q.start == 3)
        first = last = {-1, d - 2};
    else
        return;
    const int64_t py = (first.y + cy) / 2;
    if (py >= row0 && py < row1) add_span(out, py, (first.x + cx) / 2, (last.x + cx) / 2 + 1);
}

// X's thin circle in the upper right quadrant, as doubled offsets (u, v)
// from the centre, both at least 0: from the top, a step right at a time
// while the curve is flatter than 45 degrees, choosing the row whose
// midpoint lies nearer the curve (the lower one where the midpoint lies on
// it), then a step down at a time, choosing the column likewise.
std::vector<Point> thin_quadrant(int64_t d) {
    // The circle of diameter 2 is drawn as the ring of 8 pixels around its
    // centre, corners included.
    if (d == 2) return {{0, 2}, {2, 2}, {2, 0}};
    std::vector<Point> pts;
    const auto f = [d](int64_t u, int64_t v) { return u * u + v * v - d * d; };
    int64_t u = d & 1, v = d;
    pts.push_back({u, v});
    while (u < v && u + 2 <= d && v >= 0) {
        const int64_t m = f(u + 2, v - 1);
        u += 2;
        if (m >= 0) v -= 2;
        pts.push_back({u, v});
    }
    while (v - 2 >= (d & 1)) {
        const int64_t m = f(u + 1, v - 2);
        v -= 2;
        if (m <= 0) u = std::min(u + 2, d);
        pts.push_back({u, v});
    }
    return pts;
}

// The thin circle of diameter 1, its four pixels by quadrant (bit q), for
// each start quadrant and number of quadrants: X draws these rather than
// the quadrants' own pixels.
constexpr unsigned char kThinOne[4][5] = {
    {0x0, 0x1, 0x6, 0x7, 0xf},
    {0x0, 0x6, 0x6, 0xf, 0xf},
    {0x0, 0x0, 0x9, 0x9, 0xf},
    {0x0, 0x9, 0x9, 0xf, 0xf},
};

void thin_spans(const ArcRequest& r, const Quadrants& q, int64_t row0, int64_t row1,
                std::vector<ArcSpan>& out) {
    const int64_t d = r.width;
    if (d == 0) return;
    static const int kSign[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    std::vector<Point> pts;
    if (d == 1) {
        const unsigned mask = kThinOne[q.start][q.count];
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k)) pts.push_back({kSign[k][0], kSign[k][1]});
    } else {
        const std::vector<Point> quarter = thin_quadrant(d);
        for (int k = 0; k < 4; ++k)
            if (q.mask & (1u << k))
                for (const Point& p : quarter)
                    pts.push_back({kSign[k][0] * p.x, kSign[k][1] * p.y});
        if (q.count < 4) {
            // Where the horizontal axis falls between two rows, an arc that
            // ends on it takes the first pixel past it too; one that ends
            // on an axis through pixels, and takes no quadrant, is its end
            // pixel alone.
            const int e = q.end();
            if (d & 1) {
                if (e == 0) pts.push_back({d, -1});
                if (e == 2) pts.push_back({-d, 1});
            } else if (q.count == 0) {
                pts.push_back(axis_end(e, d, d));
            }
        }
    }
    const int64_t cx = 2 * r.x + d, cy = 2 * r.y + d;
    std::vector<Point> pixels;
    pixels.reserve(pts.size());
    for (const Point& p : pts) {
        const int64_t py = (p.y + cy) / 2;
        if (py >= row0 && py < row1) pixels.push_back({(p.x + cx) / 2, py});
    }
    std::sort(pixels.begin(), pixels.end(),
              [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    pixels.erase(
        std::unique(pixels.begin(), pixels.end(),
                    [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
        pixels.end());
    for (const Point& p : pixels) {
        if (!out.empty() && out.back().y == p.y && out.back().x1 == p.x)
            ++out.back().x1;
        else
            out.push_back(ArcSpan{p.y, p.x, p.x + 1});
    }
}

} // namespace

bool x_arc_spans(const ArcRequest& r, int64_t row0, int64_t row1, std::vector<ArcSpan>& out) {
    out.clear();
    for (const int64_t v : {r.x, r.y, r.angle1, r.angle2})
        if (v < -kMaxPosition - 1 || v > kMaxPosition) return false;
    if (r.width < 0 || r.height < 0 || r.width > kMaxSize || r.height > kMaxSize) return false;
    Quadrants q;
    if (!quadrants_of(r.angle1, r.angle2, q)) return false;
    if (r.kind != ArcKind::outline) {
        fill_spans(r, q, row0, row1, out);
        return true;
    }
    // Outlines of circles only; wide ones cut square at their ends.
    if (r.width != r.height) return false;
    if (r.line_width == 0) {
        thin_spans(r, q, row0, row1, out);
        return true;
    }
    if (r.line_width > 2 || r.line_width < 0 || !r.butt_caps) return false;
    if (r.width == 0) return true;
    if (q.count == 0)
        no_extent_spans(r, q, row0, row1, out);
    else
        wide_spans(r, q, row0, row1, out);
    return true;
}

} // namespace x11w

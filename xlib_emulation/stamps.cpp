// Stamps: the pixels of pen and brush requests that GDI drew before. Arcs,
// pies, chords and ellipses (those that X's rule in arcs.cpp does not draw),
// polylines and wide lines cost GDI under Wine far more than filling in
// their pixels, and an interface draws the same few dozen of them at the
// same places frame after frame.
//
// Through R2_COPYPEN a solid pen, and a solid brush through PATCOPY, set
// each pixel they cover to their colour without reading it, so what such a
// request writes cannot depend on what the destination held: the same
// request, on a buffer of the same size with the same clipping, writes the
// same colour into the same pixels. The second time a request comes it is
// drawn by GDI where it stands, over its reach box filled for the while
// with a colour that is not the request's: the pixels that came out in the
// request's colour are its stamp, and every other pixel of the box gets
// back what it held, which leaves the buffer as GDI alone would have. From
// then on the same request (the same kind, coordinates, pen, colour, clip
// rectangles and buffer size) is drawn by filling its stamp's runs. A
// stamp is kept only if everything that changed is the request's colour
// and GDI's own bounds of what it drew lie inside the box looked at.
#include "x11_win32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace x11w {

Budget g_stamp_budget{kStampCacheBytes, 0, clear_stamps};

namespace {

// One run of set pixels of a row: [x0, x1) in row y of the buffer.
struct Run {
    int y, x0, x1;
};

struct Stamp {
    std::string key;
    bool usable = false; // false: GDI draws this request every time
    std::vector<Run> runs;
    // GDI drew past the box looked at: the next capture looks at this box
    // too (GDI's bounds), once.
    bool wider = false;
    RECT reached = {0, 0, 0, 0};
};

std::unordered_map<uint64_t, Stamp> g_stamps; // by the hash of the key

// Requests seen once, by their key's hash: a request's stamp is captured
// the second time it comes.
SeenTwice<4096> g_seen_requests;

size_t stamp_bytes(const Stamp& s) { return 96 + s.key.size() + s.runs.size() * sizeof(Run); }

// Around the reach box, pixels looked at too.
constexpr int kMargin = 2;
constexpr size_t kMaxRuns = 16384;
constexpr int64_t kMaxStampPixels = int64_t{1} << 18;

// Draws the request on d by GDI and keeps what it wrote as the stamp's
// runs (absolute, row by row) when it is sound: every pixel it changed is
// its colour, and GDI's own bounds of what it drew lie inside the box
// looked at (the reach box and a margin, and where GDI drew past them the
// time before). d ends as GDI alone leaves it either way.
void capture(Stamp& stamp, DrawableImpl& d, const StampShape& shape, const _XGC& gc, unsigned needs,
             StampDraw draw) {
    stamp.usable = false;
    int64_t x0 = shape.x0 - kMargin, y0 = shape.y0 - kMargin;
    int64_t x1 = shape.x1 + kMargin, y1 = shape.y1 + kMargin;
    if (stamp.wider) {
        x0 = std::min<int64_t>(x0, stamp.reached.left - kMargin);
        y0 = std::min<int64_t>(y0, stamp.reached.top - kMargin);
        x1 = std::max<int64_t>(x1, int64_t{stamp.reached.right} + kMargin);
        y1 = std::max<int64_t>(y1, int64_t{stamp.reached.bottom} + kMargin);
    }
    const bool second_look = stamp.wider;
    stamp.wider = false;
    const int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
    const int64_t r = std::min<int64_t>(x1, d.width), b = std::min<int64_t>(y1, d.height);
    const bool box = l < r && t < b && (r - l) * (b - t) <= kMaxStampPixels;
    const uint32_t ink = gc.foreground & 0xffffff, paper = ink ^ 0xffffff;
    std::vector<uint32_t> held;
    if (box) {
        sync_bits();
        const int64_t w = r - l;
        held.resize(static_cast<size_t>(w * (b - t)));
        for (int64_t y = t; y < b; ++y) {
            uint32_t* row = d.bits + y * d.width + l;
            copy_pixels(held.data() + (y - t) * w, row, static_cast<size_t>(w));
            fill_pixels(row, static_cast<size_t>(w), paper);
        }
    }
    bool sound = true;
    GdiBounds drawn;
    {
        Applied applied;
        apply_gc(applied, d, gc, needs);
        // GDI's own account of where it drew: Wine outlines some shapes of
        // no width in a wide pen with pixels far past the pen, which a look
        // at the box alone would not see.
        drawn = draw.run(draw.self, d, gc, d.hdc);
        g_gdi_pending = true;
        sound = applied.complete; // else GDI lacked an object it was to draw with
    }
    const UINT state = drawn.state;
    const RECT& reached = drawn.box;
    if (!box) return;
    // No answer: GDI every time. Pixels beyond what is looked at here: a
    // wider look the next time.
    if (state == 0) sound = false;
    if ((state & DCB_SET) == DCB_SET &&
        (reached.left < l || reached.top < t || reached.right > r || reached.bottom > b)) {
        sound = false;
        stamp.wider = !second_look;
        stamp.reached = reached;
    }
    GdiFlush();
    g_gdi_pending = false;
    stamp.runs.clear();
    const int64_t w = r - l;
    for (int64_t y = t; y < b; ++y) {
        uint32_t* row = d.bits + y * d.width + l;
        const uint32_t* before = held.data() + (y - t) * w;
        for (int64_t c = 0; c < w;) {
            if (row[c] == paper) {
                row[c] = before[c];
                ++c;
                continue;
            }
            const int64_t first = c;
            while (c < w && row[c] != paper) {
                if (row[c] != ink) sound = false;
                ++c;
            }
            if (stamp.runs.size() == kMaxRuns) sound = false;
            if (sound)
                stamp.runs.push_back(
                    Run{static_cast<int>(y), static_cast<int>(l + first), static_cast<int>(l + c)});
        }
    }
    if (!sound) {
        stamp.runs.clear();
        stamp.runs.shrink_to_fit();
        return;
    }
    stamp.runs.shrink_to_fit();
    stamp.usable = true;
}

// Fills the stamp's runs with the foreground.
void stamp_into(DrawableImpl& d, const _XGC& gc, const Stamp& stamp) {
    if (stamp.runs.empty()) return;
    const uint32_t pixel = gc.foreground & 0xffffff;
    sync_bits();
    int x0 = INT_MAX, x1 = INT_MIN;
    for (const Run& r : stamp.runs) {
        uint32_t* p = d.bits + static_cast<size_t>(r.y) * d.width + r.x0;
        const int n = r.x1 - r.x0;
        // Most runs of a stroke are a pixel or two: no call for those.
        if (n >= 8)
            fill_pixels(p, static_cast<size_t>(n), pixel);
        else
            for (int i = 0; i < n; ++i) p[i] = pixel;
        x0 = std::min(x0, r.x0);
        x1 = std::max(x1, r.x1);
    }
    damage(d, x0, stamp.runs.front().y, x1, stamp.runs.back().y + 1);
}

} // namespace

bool draw_stamp(DrawableImpl& d, const _XGC& gc, unsigned needs, const StampShape& shape,
                StampDraw draw) {
    const std::string_view key = shape.key();
    const uint64_t h = std::hash<std::string_view>{}(key);
    auto it = g_stamps.find(h);
    Stamp stamp;
    if (it == g_stamps.end()) {
        if (!g_seen_requests.again(h)) return false;
        stamp.key.assign(key.data(), key.size());
    } else {
        Stamp& kept = it->second;
        // Another request whose key has the same hash: GDI draws this one.
        if (kept.key != key) return false;
        if (kept.usable) {
            stamp_into(d, gc, kept);
            ++d.generation; // as apply_gc: drawn into with a GC
            return true;
        }
        if (!kept.wider) return false;
        // The second look, over where GDI drew the first time: the stamp
        // leaves the table while it is captured again.
        stamp = std::move(kept);
        g_stamp_budget.used -= stamp_bytes(stamp);
        g_stamps.erase(it);
    }
    capture(stamp, d, shape, gc, needs, draw); // drawn now, by GDI
    const size_t bytes = stamp_bytes(stamp);
    if (g_stamp_budget.admit(bytes)) {
        g_stamp_budget.used += bytes;
        g_stamps.emplace(h, std::move(stamp));
    }
    return true;
}

void clear_stamps() {
    g_stamps.clear();
    g_stamp_budget.used = 0;
}

void StampShape::add(int64_t v) {
    // Four bytes a number: callers pass coordinates inside GDI's range.
    const int32_t c = static_cast<int32_t>(v);
    if (size + sizeof c > kMaxKey) {
        full = true;
        return;
    }
    std::memcpy(bytes + size, &c, sizeof c);
    size += sizeof c;
}

} // namespace x11w

// The cache of rendered text runs: per font, each kept string's ink box
// and glyphs (its shape) and the pixels it came out as over each
// one-colour background it met, in each foreground; and single glyphs
// rendered over one colour, from which strings whose glyphs never share a
// pixel are put together. A hit checks that the destination is that one
// colour wherever the copy lands and copies the block in: no GDI call,
// which under Wine costs more per glyph than the copy per string. The cache
// is bounded by g_run_budget, as the stamps are by theirs; a freed font or
// a closed display takes its runs with it.
#include "x11_win32.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace x11w {

Budget g_run_budget{kRunCacheBytes, 0, clear_runs};

namespace {

// What a kept shape costs: counted so that shapes without pixels (strings
// only ever drawn over mixed backgrounds) cannot grow the cache without
// bound.
size_t shape_bytes(size_t n, const TextRuns::Layout& layout) {
    return TextRuns::Shapes::bytes_of(n) + layout.glyphs.size() * sizeof(TextRuns::Placed);
}
size_t rendering_bytes(size_t pixels) { return sizeof(TextRuns::Rendering) + 4 * pixels; }
constexpr size_t kMaxRenderings = 8;

// Keeps the ink box of the string drawn as `lookup` found it, in d, as its
// rendering in the lookup's colours.
void keep_block(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout,
                const DrawableImpl& d, const RunLookup& lookup);

// What clear_runs took from the fonts while a request may still read it.
std::vector<TextRuns::Shapes> g_dropped_shapes;
std::vector<decltype(TextRuns::glyph_pixels)> g_dropped_glyphs;

// A glyph's pixels cost this much besides the pixels: node and vector.
constexpr size_t kGlyphOverhead = 64;

void charge(TextRuns& runs, size_t bytes) {
    runs.bytes += bytes;
    g_run_budget.used += bytes;
}

// The parts of [x0, x1) x [y0, y1) that a request with gc may write in d:
// cut to the drawable, and to each clip rectangle. `whole` when one part is
// the whole box. False when there are more parts than are kept here (GDI
// then draws it).
struct Pieces {
    static constexpr int kMax = 8;
    Box box[kMax];
    int count = 0;
    bool whole = false;
};

bool visible_pieces(const DrawableImpl& d, const _XGC& gc, int64_t x0, int64_t y0, int64_t x1,
                    int64_t y1, Pieces& out) {
    const auto add = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        l = std::max<int64_t>(l, 0);
        t = std::max<int64_t>(t, 0);
        r = std::min<int64_t>(r, d.width);
        b = std::min<int64_t>(b, d.height);
        if (l >= r || t >= b) return true;
        if (out.count == Pieces::kMax) return false;
        out.box[out.count++] =
            Box{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
        if (l == x0 && t == y0 && r == x1 && b == y1) out.whole = true;
        return true;
    };
    if (!gc.has_clip_rects) return add(x0, y0, x1, y1);
    const int64_t ox = gc.clip_x_origin, oy = gc.clip_y_origin;
    for (const XRectangle& c : gc.clip_rects) {
        const int64_t cx = c.x + ox, cy = c.y + oy;
        if (!add(std::max(x0, cx), std::max(y0, cy), std::min(x1, cx + c.width),
                 std::min(y1, cy + c.height)))
            return false;
    }
    return true;
}

bool uniform(const DrawableImpl& d, const Pieces& p, uint32_t pixel) {
    for (int i = 0; i < p.count; ++i) {
        const Box& b = p.box[i];
        for (int row = b.y0; row < b.y1; ++row)
            if (!all_pixels(d.bits + static_cast<size_t>(row) * d.width + b.x0,
                            static_cast<size_t>(b.x1 - b.x0), pixel))
                return false;
    }
    return true;
}

} // namespace

TextRuns::~TextRuns() { g_run_budget.used -= bytes; }

void clear_runs() {
    for (auto& entry : g_fonts) {
        TextRuns* runs = entry.second.runs.get();
        if (!runs) continue;
        g_dropped_shapes.push_back(std::move(runs->shapes));
        g_dropped_glyphs.push_back(std::move(runs->glyph_pixels));
        runs->shapes = TextRuns::Shapes();
        runs->glyph_pixels.clear();
        g_run_budget.used -= runs->bytes;
        runs->bytes = 0;
    }
}

void release_dropped_runs() {
    g_dropped_shapes.clear();
    g_dropped_glyphs.clear();
}

uint64_t string_hash(const char* s, size_t n) {
    return std::hash<std::string_view>{}(std::string_view(s, n));
}

TextRuns::Shape* TextRuns::Shapes::find(const RunKey& k) const {
    if (count_ == 0) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = k.hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.shape) return nullptr; // at most half full: a free slot ends every probe
        const std::string& key = slot.shape->key;
        if (slot.hash == k.hash && key.size() == k.n && std::memcmp(key.data(), k.s, k.n) == 0)
            return slot.shape.get();
    }
}

TextRuns::Shape& TextRuns::Shapes::add(const RunKey& k, Layout layout) {
    const auto place = [this](uint64_t hash, std::unique_ptr<Shape> shape) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].shape) i = (i + 1) & mask;
        slots_[i] = Slot{hash, std::move(shape)};
    };
    if (2 * (count_ + 1) > slots_.size()) {
        // Twice as long, the shapes put back in their new places.
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (Slot& slot : old)
            if (slot.shape) place(slot.hash, std::move(slot.shape));
    }
    auto shape = std::make_unique<Shape>();
    shape->key.assign(k.s, k.n);
    shape->layout = std::move(layout);
    Shape& added = *shape;
    place(k.hash, std::move(shape));
    ++count_;
    return added;
}

// The record, the string's bytes, and between two and four slots a shape
// (the array is at most half full, and doubles when it grows).
size_t TextRuns::Shapes::bytes_of(size_t n) { return sizeof(Shape) + 4 * sizeof(Slot) + n; }

TextRuns::Shape* add_shape(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout) {
    const size_t bytes = shape_bytes(k.n, layout);
    if (!g_run_budget.admit(bytes)) return nullptr;
    TextRuns::Shape& shape = runs.shapes.add(k, layout);
    charge(runs, bytes);
    return &shape;
}

namespace {

uint64_t colour_pair(uint32_t fg, uint32_t bg) { return (uint64_t{fg} << 32) | bg; }

// The pixels of one glyph alone in fg over bg, as a string drawn by GDI
// left them; null when none is kept.
const std::vector<uint32_t>* glyph_pixels(const TextRuns& runs, WORD glyph, uint32_t fg,
                                          uint32_t bg) {
    auto outer = runs.glyph_pixels.find(colour_pair(fg, bg));
    if (outer == runs.glyph_pixels.end()) return nullptr;
    auto inner = outer->second.find(glyph);
    return inner == outer->second.end() ? nullptr : &inner->second;
}

// Copies the n pixels from `from` to `to` that are not `skip`, four at a
// time without a branch (which pixels of a glyph are ink is anyone's guess).
void copy_unless(const uint32_t* from, uint32_t* to, size_t n, uint32_t skip) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(skip));
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i keep = _mm_cmpeq_epi32(f, v); // where `to` stays
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(keep, t), _mm_andnot_si128(keep, f)));
    }
    for (; i < n; ++i) to[i] = from[i] != skip ? from[i] : to[i];
}

// Puts a string of a composable layout at (x, y) in fg together from its
// glyphs, straight into the parts p of d, which hold bg throughout: each
// pixel a glyph covers takes that glyph's pixel, the others stay bg. False
// (and nothing written) unless every glyph is kept in these colours.
bool compose_into(DrawableImpl& d, const Pieces& p, const TextRuns& runs,
                  const TextRuns::Layout& layout, int64_t x, int64_t y, uint32_t fg, uint32_t bg) {
    auto colours = runs.glyph_pixels.find(colour_pair(fg, bg));
    if (colours == runs.glyph_pixels.end()) return false;
    const size_t n = layout.glyphs.size();
    LocalBuffer<const std::vector<uint32_t>*, 64> buffer(n);
    const std::vector<uint32_t>** found = buffer.data();
    for (size_t i = 0; i < n; ++i) {
        const TextRuns::Placed& g = layout.glyphs[i];
        found[i] = nullptr;
        if (g.ink.x0 >= g.ink.x1 || g.ink.y0 >= g.ink.y1) continue;
        auto it = colours->second.find(g.glyph);
        if (it == colours->second.end()) return false;
        found[i] = &it->second;
    }
    for (int k = 0; k < p.count; ++k) {
        const Box& b = p.box[k];
        damage(d, b.x0, b.y0, b.x1, b.y1);
        for (size_t i = 0; i < n; ++i) {
            if (!found[i]) continue;
            const Box& g = layout.glyphs[i].ink;
            const int64_t gx = x + g.x0, gy = y + g.y0, gw = g.x1 - g.x0;
            const int64_t l = std::max<int64_t>(gx, b.x0), r = std::min<int64_t>(x + g.x1, b.x1);
            const int64_t t = std::max<int64_t>(gy, b.y0), btm = std::min<int64_t>(y + g.y1, b.y1);
            if (l >= r) continue; // the glyph lies beside this part
            for (int64_t row = t; row < btm; ++row)
                copy_unless(found[i]->data() + (row - gy) * gw + (l - gx),
                            d.bits + row * d.width + l, static_cast<size_t>(r - l), bg);
        }
    }
    ++d.generation; // as apply_gc: drawn into with a GC
    return true;
}

// Copies the parts of a rendering of the box at (x0, y0), w wide, into d.
void copy_in(DrawableImpl& d, const Pieces& p, const uint32_t* pixels, int64_t x0, int64_t y0,
             int64_t w) {
    for (int i = 0; i < p.count; ++i) {
        const Box& b = p.box[i];
        damage(d, b.x0, b.y0, b.x1, b.y1);
        for (int row = b.y0; row < b.y1; ++row)
            copy_pixels(d.bits + static_cast<size_t>(row) * d.width + b.x0,
                        pixels + (row - y0) * w + (b.x0 - x0), static_cast<size_t>(b.x1 - b.x0));
    }
    ++d.generation; // as apply_gc: drawn into with a GC
}

// Points the shape's front at one of its renderings.
void use(TextRuns::Shape& shape, const TextRuns::Rendering& r) {
    shape.front = TextRuns::Front{r.fg, r.bg, r.pixels.data()};
}

// Keeps a rendering of the string for its colours (in a shape made anew
// with a copy of its layout if the cache was emptied meanwhile).
void keep_rendering(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout,
                    TextRuns::Rendering r) {
    const size_t bytes = rendering_bytes(r.pixels.size());
    if (!g_run_budget.admit(bytes + shape_bytes(k.n, layout))) return;
    TextRuns::Shape* kept = runs.shapes.find(k);
    if (!kept) kept = add_shape(runs, k, layout);
    if (!kept) return;
    // A string drawn in many colours keeps its latest few: each lookup
    // reads them all.
    if (kept->renderings.size() == kMaxRenderings) {
        const size_t freed = rendering_bytes(kept->renderings.front().pixels.size());
        runs.bytes -= freed;
        g_run_budget.used -= freed;
        kept->renderings.erase(kept->renderings.begin());
    }
    // The newest is looked at first, which also leaves no front on pixels
    // the erase freed.
    kept->renderings.push_back(std::move(r));
    use(*kept, kept->renderings.back());
    charge(runs, bytes);
}

} // namespace

void lookup_run(DrawableImpl& d, const _XGC& gc, FontImpl& font, const RunKey& k,
                const TextRuns::Layout& layout, TextRuns::Shape* kept, int x, int y,
                RunLookup& out) {
    out.x0 = int64_t{x} + layout.ink.x0;
    out.y0 = int64_t{y} + layout.ink.y0;
    out.x1 = int64_t{x} + layout.ink.x1;
    out.y1 = int64_t{y} + layout.ink.y1;
    out.has_ink = true;
    Pieces p;
    if (!visible_pieces(d, gc, out.x0, out.y0, out.x1, out.y1, p)) return;
    if (p.count == 0) {
        // No glyph can leave ink where the request may write: GDI would
        // change nothing.
        ++d.generation;
        out.drawn = true;
        return;
    }
    sync_bits();
    const uint32_t bg = d.bits[static_cast<size_t>(p.box[0].y0) * d.width + p.box[0].x0];
    if (!uniform(d, p, bg)) return;
    out.fg = gc.foreground & 0xffffff; // GDI's text colour has no bits 24-31
    out.bg = bg;
    const int64_t w = layout.ink.x1 - layout.ink.x0;
    const uint32_t* pixels = nullptr;
    if (kept && kept->front.pixels && kept->front.fg == out.fg && kept->front.bg == bg) {
        pixels = kept->front.pixels;
    } else if (kept) {
        for (const TextRuns::Rendering& r : kept->renderings) {
            if (r.fg != out.fg || r.bg != bg) continue;
            use(*kept, r);
            pixels = r.pixels.data();
            break;
        }
    }
    if (pixels) {
        copy_in(d, p, pixels, out.x0, out.y0, w);
        out.drawn = true;
        return;
    }
    // Glyphs that share no pixel are put together from the glyphs, which
    // costs a copy per glyph and row: a string that is kept keeps the block
    // they made, whole, and is copied a row at a time the next time.
    if (layout.composable) {
        out.drawn = compose_into(d, p, *font.runs, layout, x, y, out.fg, bg);
        if (out.drawn && kept && p.whole) keep_block(*font.runs, k, layout, d, out);
        if (out.drawn) return;
    }
    // Kept only when GDI draws the whole ink box: a part clipped away holds
    // the old pixels, not the rendering.
    out.capture = p.whole;
}

bool has_glyph_pixels(const TextRuns& runs, WORD glyph, uint32_t fg, uint32_t bg) {
    return glyph_pixels(runs, glyph, fg, bg) != nullptr;
}

void keep_glyph_pixels(TextRuns& runs, WORD glyph, uint32_t fg, uint32_t bg,
                       std::vector<uint32_t> pixels) {
    const size_t bytes = kGlyphOverhead + 4 * pixels.size();
    if (!g_run_budget.admit(bytes)) return;
    runs.glyph_pixels[colour_pair(fg, bg)][glyph] = std::move(pixels);
    charge(runs, bytes);
}

void keep_run(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout, DrawableImpl& d,
              const RunLookup& lookup) {
    GdiFlush(); // GDI's pixels, read behind its back
    g_gdi_pending = false;
    if (layout.composable) return; // its glyphs are kept instead
    keep_block(runs, k, layout, d, lookup);
}

namespace {

void keep_block(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout,
                const DrawableImpl& d, const RunLookup& lookup) {
    const size_t w = static_cast<size_t>(lookup.x1 - lookup.x0),
                 h = static_cast<size_t>(lookup.y1 - lookup.y0);
    TextRuns::Rendering r;
    r.fg = lookup.fg;
    r.bg = lookup.bg;
    r.pixels.resize(w * h);
    for (size_t row = 0; row < h; ++row)
        copy_pixels(r.pixels.data() + row * w,
                    d.bits + static_cast<size_t>(lookup.y0 + static_cast<int64_t>(row)) * d.width +
                        lookup.x0,
                    w);
    keep_rendering(runs, k, layout, std::move(r));
}

} // namespace

} // namespace x11w

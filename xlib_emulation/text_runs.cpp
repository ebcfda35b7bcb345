// The cache of rendered text runs: per font, each string's ink box (its
// shape) and the pixels it came out as over each one-colour background it
// met, in each foreground; and single glyphs rendered over one colour, from
// which strings whose glyphs never share a pixel are put together. A hit
// checks that the destination is that one colour wherever the copy lands
// and copies the block in: no GDI call, which under Wine costs more per
// glyph than the copy per string. The cache is bounded in bytes and emptied
// wholesale when full, like the emulation's other caches; a freed font or a
// closed display takes its runs with it.
#include "x11_win32.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace x11w {

size_t g_run_cache_limit = kRunCacheBytes;
size_t g_run_bytes = 0;
bool g_no_run_cache = false;

namespace {

// What a kept shape costs besides its pixels: the node, its key, the
// record and its index slots (between two and four a shape), rounded up.
// Counted so that shapes without pixels (strings only ever drawn over mixed
// backgrounds) cannot grow the cache without bound.
size_t shape_bytes(size_t n) { return 96 + 4 * sizeof(TextRuns::Slot) + n; }
size_t rendering_bytes(size_t pixels) { return sizeof(TextRuns::Rendering) + 4 * pixels; }
constexpr size_t kMaxRenderings = 8;

// Keeps the ink box of the string drawn as `lookup` found it, in d, as its
// rendering in the lookup's colours.
void keep_block(TextRuns& runs, const char* s, size_t n, const TextRuns::Shape& shape,
                const DrawableImpl& d, const RunLookup& lookup);

// What clear_runs took from the fonts while a request may still read it.
std::vector<std::unordered_map<std::string, TextRuns::Shape>> g_dropped_shapes;
std::vector<decltype(TextRuns::glyph_pixels)> g_dropped_glyphs;

// A glyph's pixels cost this much besides the pixels: node and vector.
constexpr size_t kGlyphOverhead = 64;

void charge(TextRuns& runs, size_t bytes) {
    runs.bytes += bytes;
    g_run_bytes += bytes;
}

// Makes room for `bytes` more: when they would pass the limit, every font's
// runs go.
void make_room(size_t bytes) {
    if (g_run_bytes + bytes > g_run_cache_limit) clear_runs();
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

TextRuns::~TextRuns() { g_run_bytes -= bytes; }

void clear_runs() {
    for (auto& entry : g_fonts) {
        TextRuns* runs = entry.second.runs.get();
        if (!runs) continue;
        g_dropped_shapes.push_back(std::move(runs->shapes));
        g_dropped_glyphs.push_back(std::move(runs->glyph_pixels));
        runs->shapes.clear();
        std::vector<TextRuns::Slot>().swap(runs->index); // its memory too
        runs->indexed = 0;
        runs->glyph_pixels.clear();
        g_run_bytes -= runs->bytes;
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

namespace {

// Puts an entry in the index, which has a free slot.
void index_entry(TextRuns& runs, uint64_t h, std::pair<const std::string, TextRuns::Shape>* e) {
    const size_t mask = runs.index.size() - 1;
    size_t i = h & mask;
    while (runs.index[i].entry) i = (i + 1) & mask;
    runs.index[i] = TextRuns::Slot{h, e};
    ++runs.indexed;
}

} // namespace

TextRuns::Shape* find_shape(TextRuns& runs, const char* s, size_t n) {
    return find_shape(runs, s, n, string_hash(s, n));
}

TextRuns::Shape* find_shape(TextRuns& runs, const char* s, size_t n, uint64_t h) {
    if (runs.indexed == 0) return nullptr;
    const size_t mask = runs.index.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const TextRuns::Slot& slot = runs.index[i];
        if (!slot.entry) return nullptr; // at most half full: a free slot ends every probe
        const std::string& key = slot.entry->first;
        if (slot.hash == h && key.size() == n && std::memcmp(key.data(), s, n) == 0)
            return &slot.entry->second;
    }
}

TextRuns::Shape* add_shape(TextRuns& runs, const char* s, size_t n, uint64_t h,
                           TextRuns::Shape shape) {
    const size_t bytes = shape_bytes(n) + shape.glyphs.size() * sizeof(TextRuns::Placed);
    make_room(bytes);
    auto [it, added] = runs.shapes.try_emplace(std::string(s, n));
    it->second = std::move(shape);
    if (added) {
        if (2 * (runs.indexed + 1) > runs.index.size()) {
            // Twice as long, the entries put back in their new places.
            std::vector<TextRuns::Slot> old(std::max<size_t>(64, 2 * runs.index.size()));
            old.swap(runs.index);
            runs.indexed = 0;
            for (const TextRuns::Slot& slot : old)
                if (slot.entry) index_entry(runs, slot.hash, slot.entry);
        }
        index_entry(runs, h, &*it);
    }
    charge(runs, bytes);
    return &it->second;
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

// Puts the string of a composable shape at (x, y) in fg together from its
// glyphs, straight into the parts p of d, which hold bg throughout: each
// pixel a glyph covers takes that glyph's pixel, the others stay bg. False
// (and nothing written) unless every glyph is kept in these colours.
bool compose_into(DrawableImpl& d, const Pieces& p, const TextRuns& runs,
                  const TextRuns::Shape& shape, int64_t x, int64_t y, uint32_t fg, uint32_t bg) {
    auto colours = runs.glyph_pixels.find(colour_pair(fg, bg));
    if (colours == runs.glyph_pixels.end()) return false;
    const size_t n = shape.glyphs.size();
    const std::vector<uint32_t>* local[64];
    std::vector<const std::vector<uint32_t>*> heap(n > 64 ? n : 0);
    const std::vector<uint32_t>** found = n > 64 ? heap.data() : local;
    for (size_t i = 0; i < n; ++i) {
        const TextRuns::Placed& g = shape.glyphs[i];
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
            const Box& g = shape.glyphs[i].ink;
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

// Keeps a rendering of the string for its colours (a copy of `shape`'s
// record if the cache was emptied meanwhile).
void keep_rendering(TextRuns& runs, const char* s, size_t n, const TextRuns::Shape& shape,
                    TextRuns::Rendering r) {
    const size_t bytes = rendering_bytes(r.pixels.size());
    if (bytes > g_run_cache_limit / 4) return; // a huge string would push out all the rest
    make_room(bytes + shape_bytes(n) + shape.glyphs.size() * sizeof(TextRuns::Placed));
    const uint64_t h = string_hash(s, n);
    TextRuns::Shape* kept = find_shape(runs, s, n, h);
    if (!kept) {
        TextRuns::Shape copy;
        copy.cacheable = shape.cacheable;
        copy.composable = shape.composable;
        copy.ink = shape.ink;
        copy.glyphs = shape.glyphs;
        kept = add_shape(runs, s, n, h, std::move(copy));
    }
    // A string drawn in many colours keeps its latest few: each lookup
    // reads them all.
    if (kept->renderings.size() == kMaxRenderings) {
        const size_t freed = rendering_bytes(kept->renderings.front().pixels.size());
        runs.bytes -= freed;
        g_run_bytes -= freed;
        kept->renderings.erase(kept->renderings.begin());
    }
    // The newest is looked at first, which also leaves no front on pixels
    // the erase freed.
    kept->renderings.push_back(std::move(r));
    kept->front.use(kept->renderings.back());
    charge(runs, bytes);
}

} // namespace

void lookup_run(DrawableImpl& d, const _XGC& gc, FontImpl& font, const TextRuns::Shape& shape,
                const char* s, size_t n, bool kept, int x, int y, RunLookup& out) {
    out.x0 = int64_t{x} + shape.ink.x0;
    out.y0 = int64_t{y} + shape.ink.y0;
    out.x1 = int64_t{x} + shape.ink.x1;
    out.y1 = int64_t{y} + shape.ink.y1;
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
    const int64_t w = shape.ink.x1 - shape.ink.x0;
    const uint32_t* pixels = nullptr;
    if (shape.front.pixels && shape.front.fg == out.fg && shape.front.bg == bg) {
        pixels = shape.front.pixels;
    } else {
        for (const TextRuns::Rendering& r : shape.renderings) {
            if (r.fg != out.fg || r.bg != bg) continue;
            shape.front.use(r);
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
    if (shape.composable) {
        out.drawn = compose_into(d, p, *font.runs, shape, x, y, out.fg, bg);
        if (out.drawn && kept && p.whole) keep_block(*font.runs, s, n, shape, d, out);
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
    make_room(bytes);
    runs.glyph_pixels[colour_pair(fg, bg)][glyph] = std::move(pixels);
    charge(runs, bytes);
}

void keep_run(TextRuns& runs, const char* s, size_t n, const TextRuns::Shape& shape,
              DrawableImpl& d, const RunLookup& lookup) {
    GdiFlush(); // GDI's pixels, read behind its back
    g_gdi_pending = false;
    if (shape.composable) return; // its glyphs are kept instead
    keep_block(runs, s, n, shape, d, lookup);
}

namespace {

void keep_block(TextRuns& runs, const char* s, size_t n, const TextRuns::Shape& shape,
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
    keep_rendering(runs, s, n, shape, std::move(r));
}

} // namespace

} // namespace x11w

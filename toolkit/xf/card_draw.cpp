// Cards onto drawables.
//
// draw_card reads as its steps: refuse what cannot take a card, find or
// render the straight-alpha raster, clip it to the drawable, then blend the
// card onto what the drawable holds and put it there. Only where the
// drawable cannot be read back is the opaque raster over a flat backdrop put
// instead.
//
// The blend is planned from the raster's layout (found once per card): its
// face between the edges is opaque and one colour a row, so it is filled,
// one rectangle per colour, without reading what lies under it; what is left
// of the overlap (the shadow margin, the corners and the edge ramp), less
// the rows and columns where the raster is wholly transparent, is read back
// in at most four rectangles, blended and put again as images. On an X
// server every read is a round trip, so a card whose face would save less
// than a read's worth of pixels is read back in one rectangle.
//
// The pixels handed to XCreateImage stay draw_card's own (a scratch buffer
// kept between draws, or the opaque raster): the image's data pointer is
// cleared before XDestroyImage, so the image never frees them, and no path,
// a failed one included, leaves them behind.
#include "card_draw.h"

#include "toolkit/xf/card.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace xf {
namespace {

uint64_t fnv_step(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

uint32_t packed(Srgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

CardKey key_of(const CardSpec& s) {
    return CardKey{s.width,       s.height,       s.radius, s.border_px, s.shadow_dy,
                   s.shadow_blur, s.shadow_alpha, s.top,    s.bottom,    s.border};
}

// The cached straight-alpha raster of the card, rendered on a miss. The
// reference stays valid until the next insert.
CachedCard& cached(const CardSpec& desc) {
    auto& cache = card_cache();
    CardDrawCounters& counters = card_draw_counters();
    const CardKey key = key_of(desc);
    auto it = cache.find(key);
    if (it != cache.end()) {
        ++counters.cache_hits;
        return it->second;
    }
    ++counters.cache_misses;
    CachedCard card;
    card.pixels = render_card_rgba(desc, card.width, card.height);
    // A raster refused for its size is empty, and its margin then means
    // nothing (and may not fit an int).
    card.margin = card.width > 0 ? int(card_margin(desc)) : 0;
    if (cache.size() > kCardCacheLimit) cache.clear();
    return cache.emplace(key, std::move(card)).first->second;
}

// ---- The layout of a raster ----

// A rectangle of raster (or drawable) pixels.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    int64_t pixels() const { return empty() ? 0 : int64_t(w) * h; }
};

Area intersect(const Area& a, const Area& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return x1 > x0 && y1 > y0 ? Area{x0, y0, x1 - x0, y1 - y0} : Area{};
}

// What draw_card needs to know of a raster: its core, a rectangle whose
// every row is one opaque colour (the card's face between its edges), and
// for every row the columns outside which the row is transparent. A pure
// function of the raster, so of its CardKey.
struct CardLayout {
    Area core;                    // empty when the card has no face worth filling
    std::vector<uint32_t> colour; // of each core row, 0x00RRGGBB
    std::vector<int> lo, hi;      // per raster row: [lo, hi) holds its visible pixels
};

// A core smaller than this is not worth its fill rectangles.
constexpr int64_t kMinCore = 1024;
// How many left edges the core search tries at most.
constexpr size_t kCoreCandidates = 64;

// The core: the largest rectangle found over the rows' longest runs of one
// opaque colour [sa, sb). For each candidate left edge v (the runs' own
// starts) every maximal stretch of rows whose run covers v is a rectangle
// from v to the stretch's nearest run end. A card's runs widen towards its
// middle rows and narrow again, so the stretches are the cores worth
// having: the face between the corner columns over the card's full height,
// or between the side edges over the straight rows.
Area find_core(const std::vector<int>& sa, const std::vector<int>& sb) {
    const int H = int(sa.size());
    std::vector<int> starts;
    for (int y = 0; y < H; ++y)
        if (sb[size_t(y)] > sa[size_t(y)]) starts.push_back(sa[size_t(y)]);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.size() > kCoreCandidates) {
        std::vector<int> sampled;
        for (size_t i = 0; i < kCoreCandidates; ++i)
            sampled.push_back(starts[i * (starts.size() - 1) / (kCoreCandidates - 1)]);
        starts.swap(sampled);
    }
    Area best;
    for (int v : starts) {
        for (int y = 0; y < H;) {
            if (!(sa[size_t(y)] <= v && sb[size_t(y)] > v)) {
                ++y;
                continue;
            }
            const int top = y;
            int end = INT_MAX;
            for (; y < H && sa[size_t(y)] <= v && sb[size_t(y)] > v; ++y)
                end = std::min(end, sb[size_t(y)]);
            const Area a{v, top, end - v, y - top};
            if (a.pixels() > best.pixels()) best = a;
        }
    }
    return best.pixels() >= kMinCore ? best : Area{};
}

CardLayout layout_of(const CachedCard& card) {
    CardLayout L;
    const int W = card.width, H = card.height;
    if (W <= 0 || H <= 0 || card.pixels.size() < size_t(W) * size_t(H)) return L;
    L.lo.assign(size_t(H), 0);
    L.hi.assign(size_t(H), 0);
    std::vector<int> sa(size_t(H), 0), sb(size_t(H), 0);
    for (int y = 0; y < H; ++y) {
        const uint32_t* row = card.pixels.data() + size_t(y) * size_t(W);
        int lo = 0, hi = W;
        while (lo < W && (row[lo] >> 24) == 0) ++lo;
        while (hi > lo && (row[hi - 1] >> 24) == 0) --hi;
        L.lo[size_t(y)] = lo;
        L.hi[size_t(y)] = lo < hi ? hi : lo;
        for (int x = lo; x < hi;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            int e = x + 1;
            while (e < hi && row[e] == row[x]) ++e;
            if (e - x > sb[size_t(y)] - sa[size_t(y)]) {
                sa[size_t(y)] = x;
                sb[size_t(y)] = e;
            }
            x = e;
        }
    }
    L.core = find_core(sa, sb);
    for (int y = L.core.y; y < L.core.y + L.core.h; ++y)
        L.colour.push_back(card.pixels[size_t(y) * size_t(W) + size_t(L.core.x)] & 0xFFFFFFu);
    return L;
}

// Layouts by card, beside the card cache and emptied at the same limit.
const CardLayout& layout_for(const CardKey& key, const CachedCard& card) {
    static std::unordered_map<CardKey, CardLayout, CardKeyHash> layouts;
    auto it = layouts.find(key);
    if (it != layouts.end()) return it->second;
    if (layouts.size() > kCardCacheLimit) layouts.clear();
    return layouts.emplace(key, layout_of(card)).first->second;
}

// The part of `a` where the raster is not wholly transparent, as a
// rectangle (so perhaps with some transparent pixels in it).
Area visible_part(const CardLayout& L, const Area& a) {
    const auto touches = [&](int y) {
        const int lo = L.lo[size_t(y)], hi = L.hi[size_t(y)];
        return lo < hi && lo < a.x + a.w && hi > a.x;
    };
    if (a.empty()) return Area{};
    int top = a.y, bottom = a.y + a.h;
    while (top < bottom && !touches(top)) ++top;
    while (bottom > top && !touches(bottom - 1)) --bottom;
    int left = a.x + a.w, right = a.x;
    for (int y = top; y < bottom; ++y)
        if (touches(y)) {
            left = std::min(left, std::max(a.x, L.lo[size_t(y)]));
            right = std::max(right, std::min(a.x + a.w, L.hi[size_t(y)]));
        }
    return right > left ? Area{left, top, right - left, bottom - top} : Area{};
}

// About what one read costs beyond its pixels, in pixels: the round trip of
// an X server moves this many pixels on a local connection.
constexpr int64_t kReadCost = 16384;

// What one draw does over the overlap `clip` (raster coordinates): the
// areas read back, blended and put, and the part of the core filled.
struct Plan {
    Area reads[4];
    int count = 0;
    Area fill;
};

Plan plan_for(const CardLayout& L, const Area& clip, bool whole) {
    Plan p;
    const Area fill = whole ? Area{} : intersect(L.core, clip);
    if (fill.empty()) {
        const Area all = whole ? clip : visible_part(L, clip);
        // A clip that shows only transparent pixels is still read and put,
        // so that a drawable that cannot be read back gets the opaque
        // raster as with any other card.
        p.reads[p.count++] = all.empty() ? clip : all;
        return p;
    }
    const int cx1 = clip.x + clip.w, cy1 = clip.y + clip.h;
    const int fx1 = fill.x + fill.w, fy1 = fill.y + fill.h;
    const Area frame[4] = {
        {clip.x, clip.y, clip.w, fill.y - clip.y}, // above the face
        {clip.x, fy1, clip.w, cy1 - fy1},          // below
        {clip.x, fill.y, fill.x - clip.x, fill.h}, // left of it
        {fx1, fill.y, cx1 - fx1, fill.h},          // right of it
    };
    Plan split;
    split.fill = fill;
    int64_t split_pixels = 0;
    for (const Area& a : frame) {
        const Area v = visible_part(L, a);
        if (v.empty()) continue;
        split.reads[split.count++] = v;
        split_pixels += v.pixels();
    }
    if (split.count == 0 && fill.pixels() < clip.pixels()) {
        // Only the face and transparent pixels show: read as above.
        p.reads[p.count++] = clip;
        return p;
    }
    // One read of everything visible, the face included, unless the pixels
    // the face saves are worth the extra reads.
    const Area one = visible_part(L, clip);
    if (one.pixels() - split_pixels < kReadCost * (split.count - 1)) {
        p.reads[p.count++] = one;
        return p;
    }
    return split;
}

// ---- Images ----

// Wraps `pixels`, a width x height raster of 0x00RRGGBB words, in an image
// of the default visual; null when none can be made, or when the server's
// image for the default depth is not 32 bits a pixel, which the words would
// not fit. release() gives the pixels back before the image is destroyed.
XImage* wrap_pixels(Display* display, uint32_t* pixels, int width, int height) {
    if (card_draw_test_switches().fail_create_image) return nullptr;
    const int screen = PVXDefaultScreen(display);
    XImage* image = XCreateImage(
        display, PVXDefaultVisual(display, screen), unsigned(PVXDefaultDepth(display, screen)),
        ZPixmap, 0, reinterpret_cast<char*>(pixels), unsigned(width), unsigned(height), 32, 0);
    if (!image) return nullptr;
    image->byte_order = LSBFirst;
    if (image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

void release(XImage* image) {
    image->data = nullptr;
    XDestroyImage(image);
}

// Puts the (src_x, src_y, w, h) part of a width x height raster at (dst_x,
// dst_y); false when no image can be made.
bool put_pixels(Display* display, Drawable d, GC gc, uint32_t* pixels, int width, int height,
                int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
    XImage* image = wrap_pixels(display, pixels, width, height);
    if (!image) return false;
    XPutImage(display, d, gc, image, src_x, src_y, dst_x, dst_y, unsigned(w), unsigned(h));
    release(image);
    card_draw_counters().pixels_put += uint64_t(w) * uint64_t(h);
    return true;
}

// The pixels being blended, kept from one draw to the next: a fresh buffer
// of a window-sized card costs more in page faults than the blend itself. A
// buffer beyond kKeptScratch pixels is released after its draw.
constexpr size_t kKeptScratch = size_t(1) << 22;

struct Scratch {
    std::vector<uint32_t>& pixels;
    explicit Scratch(size_t n) : pixels(kept()) {
        if (pixels.size() < n) pixels.resize(n);
    }
    ~Scratch() {
        if (pixels.size() > kKeptScratch) std::vector<uint32_t>().swap(pixels);
    }
    static std::vector<uint32_t>& kept() {
        static std::vector<uint32_t> v;
        return v;
    }
};

// Whether the image's rows can be copied as 0x00RRGGBB words.
bool lsb_words(const XImage& im, int cw) {
    return im.data && im.bits_per_pixel == 32 && im.byte_order == LSBFirst &&
           im.bytes_per_line >= int64_t(cw) * 4;
}

// Blends the card's area `a` (raster coordinates) onto the pixels of `got`,
// the drawable's pixels under it, into dst (a.w words a row): the rows
// copied and composited where the image holds plain words, else pixel by
// pixel, reading the image only under pixels that are not opaque.
void blend_area(CachedCard& card, const Area& a, XImage* got, uint32_t* dst) {
    if (!card_draw_test_switches().per_pixel_blend && lsb_words(*got, a.w)) {
        for (int i = 0; i < a.h; ++i)
            std::memcpy(dst + size_t(i) * size_t(a.w), got->data + int64_t(i) * got->bytes_per_line,
                        size_t(a.w) * 4);
        composite_card(card, dst, a.w, a.x, a.y, a.w, a.h);
        return;
    }
    for (int i = 0; i < a.h; ++i) {
        const uint32_t* src = card.pixels.data() + size_t(a.y + i) * size_t(card.width) + a.x;
        uint32_t* out = dst + size_t(i) * size_t(a.w);
        for (int j = 0; j < a.w; ++j)
            out[j] = (src[j] >> 24) == 255 ? src[j] & 0xFFFFFFu
                                           : blend_pixel(src[j], uint32_t(XGetPixel(got, j, i)));
    }
}

// Fills the core's rows `fill` (raster coordinates, the raster's top-left
// corner at (ox, oy)), one rectangle for each stretch of rows of one colour.
void fill_face(Display* display, Drawable d, GC gc, const CardLayout& L, const Area& fill,
               int64_t ox, int64_t oy) {
    for (int y = fill.y; y < fill.y + fill.h;) {
        const uint32_t colour = L.colour[size_t(y - L.core.y)];
        int end = y + 1;
        while (end < fill.y + fill.h && L.colour[size_t(end - L.core.y)] == colour) ++end;
        XSetForeground(display, gc, colour);
        XFillRectangle(display, d, gc, int(ox + fill.x), int(oy + y), unsigned(fill.w),
                       unsigned(end - y));
        y = end;
    }
    card_draw_counters().pixels_filled += uint64_t(fill.pixels());
}

// ---- Drawable geometry ----

struct Geometry {
    unsigned width = 0, height = 0, depth = 0;
};

std::map<std::pair<Display*, Drawable>, Geometry>& remembered() {
    static std::map<std::pair<Display*, Drawable>, Geometry> drawables;
    return drawables;
}

bool ask_geometry(Display* display, Drawable d, Geometry& g) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0;
    return XGetGeometry(display, d, &root, &x, &y, &g.width, &g.height, &border, &g.depth) != 0;
}

bool geometry_of(Display* display, Drawable d, Geometry& g) {
    const auto& known = remembered();
    auto it = known.find({display, d});
    if (it == known.end()) return ask_geometry(display, d, g);
    g = it->second;
    return true;
}

} // namespace

bool operator==(const CardKey& a, const CardKey& b) {
    return a.width == b.width && a.height == b.height && a.radius == b.radius &&
           a.border_px == b.border_px && a.shadow_dy == b.shadow_dy &&
           a.shadow_blur == b.shadow_blur && a.shadow_alpha == b.shadow_alpha && a.top == b.top &&
           a.bottom == b.bottom && a.border == b.border;
}

size_t CardKeyHash::operator()(const CardKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int v : {k.width, k.height, k.radius, k.border_px, k.shadow_dy, k.shadow_blur})
        h = fnv_step(h, uint64_t(int64_t(v)));
    // Zero is hashed as 0 whatever the library does, so 0.0 and -0.0, which
    // compare equal, hash alike.
    h = fnv_step(h, k.shadow_alpha == 0 ? 0 : uint64_t(std::hash<double>()(k.shadow_alpha)));
    for (Srgb c : {k.top, k.bottom, k.border}) h = fnv_step(h, packed(c));
    return size_t(h);
}

std::unordered_map<CardKey, CachedCard, CardKeyHash>& card_cache() {
    static std::unordered_map<CardKey, CachedCard, CardKeyHash> cache;
    return cache;
}

CardDrawCounters& card_draw_counters() {
    static CardDrawCounters counters;
    return counters;
}

CardDrawTestSwitches& card_draw_test_switches() {
    static CardDrawTestSwitches switches;
    return switches;
}

bool remember_drawable(Display* display, Drawable d) {
    if (!display || d == None) return false;
    Geometry g;
    if (!ask_geometry(display, d, g)) return false;
    remembered()[{display, d}] = g;
    return true;
}

void forget_drawable(Display* display, Drawable d) { remembered().erase({display, d}); }

void forget_drawables(Display* display) {
    auto& known = remembered();
    for (auto it = known.begin(); it != known.end();)
        it = it->first.first == display ? known.erase(it) : std::next(it);
}

size_t remembered_drawables() { return remembered().size(); }

bool draw_card(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
               Srgb top, Srgb bottom, Srgb border, double shadow, const Srgb* backdrop) {
    // Refused before anything is cached: nothing could be drawn.
    if (!display || d == None) return false;
    const int64_t w = int64_t(x2) - x1, h = int64_t(y2) - y1;
    if (w <= 2 || h <= 2 || w > INT_MAX || h > INT_MAX) return false;
    const int screen = PVXDefaultScreen(display);
    const Visual* visual = PVXDefaultVisual(display, screen);
    const int depth = PVXDefaultDepth(display, screen);
    if (!visual || visual->c_class != TrueColor || depth < 24) return false;

    // The card, from the cache or rendered now; it stays cached whatever
    // happens below.
    const Design& rec = design_ref();
    CardSpec desc;
    desc.width = int(w);
    desc.height = int(h);
    desc.radius = std::min<int64_t>(radius, std::min(w, h) / 2);
    desc.border_px = rec.card_border_px;
    desc.shadow_dy = rec.card_shadow_dy;
    desc.shadow_blur = rec.card_shadow_blur;
    // NaN and negative strengths mean no shadow. A NaN in the key would never
    // compare equal to itself, and every draw would render the card again.
    const double alpha = shadow * rec.shadow_scale;
    desc.shadow_alpha = alpha > 0 ? alpha : 0.0;
    desc.top = top;
    desc.bottom = bottom;
    desc.border = border;
    desc.backdrop = backdrop ? *backdrop : rec.default_backdrop;
    CachedCard& card = cached(desc);
    CardDrawCounters& counters = card_draw_counters();
    ++counters.accel_fallback_draws;

    // The drawable's own depth decides what image it takes: one of the
    // default depth into a bitmap would be refused by the server, or turn
    // the card into garbage.
    Geometry geo;
    if (!geometry_of(display, d, geo)) return false;
    if (int64_t(geo.depth) != depth) return false;

    // The raster's top-left corner lands a margin above and left of the
    // card; only its overlap with the drawable is read and written.
    const int64_t ox = int64_t(x1) - card.margin, oy = int64_t(y1) - card.margin;
    const int64_t cx0 = std::max<int64_t>(ox, 0), cy0 = std::max<int64_t>(oy, 0);
    const int64_t cx1 = std::min<int64_t>(ox + card.width, geo.width);
    const int64_t cy1 = std::min<int64_t>(oy + card.height, geo.height);
    if (cx1 <= cx0 || cy1 <= cy0) return false;
    const int cw = int(cx1 - cx0), ch = int(cy1 - cy0);
    const int sx = int(cx0 - ox), sy = int(cy0 - oy);

    const CardDrawTestSwitches& seam = card_draw_test_switches();
    const auto opaque_instead = [&] {
        // Nothing to blend onto: the card over its backdrop, opaque.
        int W = 0, H = 0;
        std::vector<uint32_t> opaque = render_card(desc, W, H);
        if (W != card.width || H != card.height) return false;
        return put_pixels(display, d, gc, opaque.data(), W, H, sx, sy, int(cx0), int(cy0), cw, ch);
    };
    if (seam.fail_get_image) return opaque_instead();

    // Everything is read before anything is written, so that a read that
    // fails leaves the drawable as it was for the opaque raster.
    const CardLayout& layout = layout_for(key_of(desc), card);
    const Plan plan = plan_for(layout, Area{sx, sy, cw, ch}, seam.whole_raster);
    int64_t total = 0;
    for (int i = 0; i < plan.count; ++i) total += plan.reads[i].pixels();
    Scratch scratch{size_t(total)};
    uint32_t* buffers[4] = {};
    size_t at = 0;
    for (int i = 0; i < plan.count; ++i) {
        const Area& a = plan.reads[i];
        XImage* got = XGetImage(display, d, int(ox + a.x), int(oy + a.y), unsigned(a.w),
                                unsigned(a.h), AllPlanes, ZPixmap);
        if (!got) return opaque_instead();
        ++counters.images_fetched;
        counters.pixels_fetched += uint64_t(a.pixels());
        buffers[i] = scratch.pixels.data() + at;
        at += size_t(a.pixels());
        blend_area(card, a, got, buffers[i]);
        XDestroyImage(got);
    }
    counters.pixels_read += uint64_t(cw) * uint64_t(ch);

    // Every image is made before the first pixel is written: when one
    // cannot be, nothing is drawn and the caller draws its plain face.
    XImage* images[4] = {};
    for (int i = 0; i < plan.count; ++i) {
        images[i] = wrap_pixels(display, buffers[i], plan.reads[i].w, plan.reads[i].h);
        if (!images[i]) {
            for (int j = 0; j < i; ++j) release(images[j]);
            return false;
        }
    }
    if (!plan.fill.empty()) fill_face(display, d, gc, layout, plan.fill, ox, oy);
    for (int i = 0; i < plan.count; ++i) {
        const Area& a = plan.reads[i];
        XPutImage(display, d, gc, images[i], 0, 0, int(ox + a.x), int(oy + a.y), unsigned(a.w),
                  unsigned(a.h));
        counters.pixels_imaged += uint64_t(a.pixels());
        release(images[i]);
    }
    counters.pixels_put += uint64_t(cw) * uint64_t(ch);
    return true;
}

} // namespace xf

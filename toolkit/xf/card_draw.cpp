// Cards onto drawables.
//
// draw_card reads as its steps: refuse what cannot take a card, find or
// render the straight-alpha raster, clip it to the drawable, then read the
// overlap back, blend the card in and put it again. Only where the drawable
// cannot be read back is the opaque raster over a flat backdrop put instead.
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

// Wraps `pixels`, a width x height raster of 0x00RRGGBB words, in an image of
// the default visual and puts its (src_x, src_y, w, h) part at (dst_x,
// dst_y). False when no image can be made, or when the server's image for
// the default depth is not 32 bits a pixel, which the words would not fit.
bool put_pixels(Display* display, Drawable d, GC gc, uint32_t* pixels, int width, int height,
                int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
    if (card_draw_test_switches().fail_create_image) return false;
    const int screen = PVXDefaultScreen(display);
    XImage* image = XCreateImage(
        display, PVXDefaultVisual(display, screen), unsigned(PVXDefaultDepth(display, screen)),
        ZPixmap, 0, reinterpret_cast<char*>(pixels), unsigned(width), unsigned(height), 32, 0);
    if (!image) return false;
    const bool fits = image->bits_per_pixel == 32;
    if (fits) {
        image->byte_order = LSBFirst;
        XPutImage(display, d, gc, image, src_x, src_y, dst_x, dst_y, unsigned(w), unsigned(h));
        card_draw_counters().pixels_put += uint64_t(w) * uint64_t(h);
    }
    image->data = nullptr;
    XDestroyImage(image);
    return fits;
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
    ++card_draw_counters().accel_fallback_draws;

    // The drawable's own depth decides what image it takes: one of the
    // default depth into a bitmap would be refused by the server, or turn
    // the card into garbage.
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, gborder = 0, gdepth = 0;
    if (!XGetGeometry(display, d, &root, &gx, &gy, &gw, &gh, &gborder, &gdepth)) return false;
    if (int64_t(gdepth) != depth) return false;

    // The raster's top-left corner lands a margin above and left of the
    // card; only its overlap with the drawable is read and written.
    const int64_t ox = int64_t(x1) - card.margin, oy = int64_t(y1) - card.margin;
    const int64_t cx0 = std::max<int64_t>(ox, 0), cy0 = std::max<int64_t>(oy, 0);
    const int64_t cx1 = std::min<int64_t>(ox + card.width, gw);
    const int64_t cy1 = std::min<int64_t>(oy + card.height, gh);
    if (cx1 <= cx0 || cy1 <= cy0) return false;
    const int cw = int(cx1 - cx0), ch = int(cy1 - cy0);
    const int sx = int(cx0 - ox), sy = int(cy0 - oy);

    const CardDrawTestSwitches& seam = card_draw_test_switches();
    XImage* got = seam.fail_get_image ? nullptr
                                      : XGetImage(display, d, int(cx0), int(cy0), unsigned(cw),
                                                  unsigned(ch), AllPlanes, ZPixmap);
    if (!got) {
        // Nothing to blend onto: the card over its backdrop, opaque.
        int W = 0, H = 0;
        std::vector<uint32_t> opaque = render_card(desc, W, H);
        if (W != card.width || H != card.height) return false;
        return put_pixels(display, d, gc, opaque.data(), W, H, sx, sy, int(cx0), int(cy0), cw, ch);
    }

    card_draw_counters().pixels_read += uint64_t(cw) * uint64_t(ch);
    Scratch scratch(size_t(cw) * size_t(ch));
    uint32_t* buffer = scratch.pixels.data();
    if (!seam.per_pixel_blend && lsb_words(*got, cw)) {
        for (int i = 0; i < ch; ++i)
            std::memcpy(buffer + size_t(i) * cw, got->data + int64_t(i) * got->bytes_per_line,
                        size_t(cw) * 4);
        composite_card(card, buffer, cw, sx, sy, cw, ch);
    } else {
        for (int i = 0; i < ch; ++i) {
            const uint32_t* src = card.pixels.data() + size_t(sy + i) * card.width + sx;
            uint32_t* dst = buffer + size_t(i) * cw;
            for (int j = 0; j < cw; ++j)
                dst[j] = (src[j] >> 24) == 255
                             ? src[j] & 0xFFFFFFu
                             : blend_pixel(src[j], uint32_t(XGetPixel(got, j, i)));
        }
    }
    XDestroyImage(got);
    return put_pixels(display, d, gc, buffer, cw, ch, 0, 0, int(cx0), int(cy0), cw, ch);
}

} // namespace xf

// The card rasterizer and the corner-profile cache.
//
// Read the per-pixel model first (Shape::px, rgba_of, opaque_of): it defines
// every pixel. rasterize() then reaches the same values row by row:
//   - only the left half is evaluated; every value also goes to the mirrored
//     column, since the model is symmetric about the card's vertical axis;
//   - straight rows, between the corner rows, are two precomputed tables (the
//     shadow margin and the border ramp) around one fill;
//   - in the other rows the columns between the two corners are one value
//     (uniform interior span) whenever the geometry allows it;
//   - the corner columns come from a cached corner profile when the geometry
//     was asked for before, and are evaluated per pixel otherwise.
// Nothing of this may change a pixel; the tests compare every raster with the
// model.
#include "card.h"
#include "composite.h"
#include "design.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace xf {

int corner_cache_hits = 0;
int corner_cache_misses = 0;

namespace {

constexpr Srgb kBlack{0, 0, 0};
constexpr uint32_t kOpaque = 0xFF000000u;

double clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }

int32_t clamp_channel(int32_t c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

uint32_t pack(Srgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

// Signed distance to a rounded rectangle from the folded offsets (dx, dy) of
// a pixel centre beyond the straight part of the edges.
double sd(double dx, double dy, double r) {
    if (dx > 0) return dy > 0 ? std::sqrt(dx * dx + dy * dy) - r : dx - r;
    return std::max(dx, dy) - r;
}

// The colours of a card, each channel clamped to 0..255 so that every
// packed pixel is well formed whatever the caller passed.
struct Colours {
    Srgb top, bottom, border, backdrop;
    explicit Colours(const CardSpec& s)
        : top(clamped(s.top)), bottom(clamped(s.bottom)), border(clamped(s.border)),
          backdrop(clamped(s.backdrop)) {}
    static Srgb clamped(Srgb c) {
        return Srgb{clamp_channel(c.r), clamp_channel(c.g), clamp_channel(c.b)};
    }
};

// The row fill F(y): the vertical gradient, top colour in the first card row
// and in the margin above, bottom colour in the last row and below.
Srgb row_fill(const Colours& c, int height, int y) {
    const double v = height < 2 ? 0.0 : clamp01(double(y) / (double(height) - 1));
    return mix_rgb(c.top, c.bottom, v);
}

// The geometry of the model for one card, all as doubles.
struct Shape {
    double hw, hh, r;
    int border_px;
    double shadow_dy;
    double blur;     // max(shadow_blur, 1)
    bool shadow;     // shadow_alpha > 0 (false for NaN)
    double strength; // shadow_alpha, at most 1

    explicit Shape(const CardSpec& s)
        : hw(s.width / 2.0), hh(s.height / 2.0), r(s.radius), border_px(s.border_px),
          shadow_dy(s.shadow_dy), blur(std::max(s.shadow_blur, 1)), shadow(s.shadow_alpha > 0),
          // Above 1 the shadow's alpha would pass 255 and run into the colour
          // bits; +inf would not even convert to an integer.
          strength(shadow ? std::min(s.shadow_alpha, 1.0) : 0.0) {}

    double dx(int x) const { return std::abs(x + 0.5 - hw) - (hw - r); }
    double dy(int y) const { return std::abs(y + 0.5 - hh) - (hh - r); }
    // The shadow is the card's shape moved down by shadow_dy. Formed in
    // double: y - shadow_dy can overflow an int.
    double dys(int y) const { return std::abs(double(y) - shadow_dy + 0.5 - hh) - (hh - r); }

    double shadow_of(double ds) const {
        const double u = clamp01(0.5 - ds / blur);
        return (3 - 2 * u) * u * u * strength; // smoothstep times strength
    }

    CornerPx px(int x, int y) const {
        CornerPx p;
        const double dx_ = dx(x);
        const double d = sd(dx_, dy(y), r);
        p.coverage = clamp01(0.5 - d);
        if (border_px > 0 && d > -border_px) p.border_t = clamp01((d + border_px) / border_px);
        if (p.coverage < 1 && shadow) p.shadow = shadow_of(sd(dx_, dys(y), r));
        return p;
    }
};

Srgb tinted(Srgb fill, Srgb border, double border_t) {
    return border_t < 0 ? fill : mix_rgb(fill, border, border_t);
}

// The card colour over its black shadow, un-premultiplied.
uint32_t rgba_of(const CornerPx& p, Srgb fill, Srgb border) {
    const double L = p.coverage;
    if (L >= 1) return kOpaque | pack(tinted(fill, border, p.border_t));
    const double A = (1 - L) * p.shadow + L;
    if (A <= 0) return 0;
    const uint32_t alpha = uint32_t(round_half_away(255 * A)) << 24;
    if (L <= 0) return alpha;
    const Srgb C = tinted(fill, border, p.border_t);
    return alpha | uint32_t(round_half_away(C.r * L / A)) << 16 |
           uint32_t(round_half_away(C.g * L / A)) << 8 | uint32_t(round_half_away(C.b * L / A));
}

// The card composited over the backdrop darkened by the shadow.
uint32_t opaque_of(const CornerPx& p, Srgb fill, Srgb border, Srgb backdrop) {
    const double L = p.coverage;
    const Srgb C = tinted(fill, border, p.border_t);
    if (L >= 1) return pack(C);
    const Srgb base = p.shadow > 0 ? mix_rgb(backdrop, kBlack, p.shadow) : backdrop;
    return pack(L > 0 ? mix_rgb(base, C, L) : base);
}

// What the row structure of a card needs, in buffer columns.
struct Geometry {
    bool valid = false; // W and H within the limits
    int m = 0, W = 0, H = 0;
    int half = 0; // columns evaluated; the rest are mirrored
    int xa = 0;   // end of the left corner columns
    int xb = 0;   // start of the right corner columns
    // The row shortcuts are sound only with a non-negative margin and border
    // width: a negative margin puts the border columns left of the raster,
    // and a negative border width marks margin rows as card interior. Such
    // cards are evaluated per pixel.
    bool fast = false;
    bool straight = false;      // straight rows enabled
    int row_lo = 1, row_hi = 0; // straight rows; (1, 0) when there are none
    bool request = false;       // a corner profile may be requested
};

Geometry geometry_of(const CardSpec& s) {
    Geometry g;
    const int64_t m = card_margin(s);
    const int64_t W = int64_t(s.width) + 2 * m, H = int64_t(s.height) + 2 * m;
    if (W < 1 || H < 1 || W > kCardMaxSide || H > kCardMaxSide || W * H > kCardMaxPixels) return g;
    g.valid = true;
    // W is at least 1, so |m| is bounded by the int range of width plus W.
    g.m = int(m);
    g.W = int(W);
    g.H = int(H);
    g.half = int((W + 1) / 2);
    g.fast = m >= 0 && s.border_px >= 0;
    if (!g.fast) return g;

    const int64_t r = s.radius, bp = s.border_px, width = s.width, height = s.height;
    const int64_t corner = std::max(bp, r);
    g.xa = int(std::min(m + corner + 1, W));
    g.xb = int(std::max<int64_t>(0, std::min(m + width - corner - 1, W)));
    g.straight = r > 0 && r >= bp && m < g.half && g.half >= g.xa && g.xa < g.xb &&
                 2 * r + 1 < width && width >= 2 * bp && W - m - bp >= bp + m;
    if (g.straight) {
        const bool shadow = s.shadow_alpha > 0;
        const int64_t dy = s.shadow_dy;
        const int64_t lo = std::max({r, bp + 1, shadow ? r + dy : 0});
        const int64_t hi =
            std::min({height - 1 - r, height - bp - 2, shadow ? height - 1 + dy - r : height - 1});
        // Both lie within 1 .. height - 2 whenever lo <= hi.
        if (lo <= hi) {
            g.row_lo = int(lo);
            g.row_hi = int(hi);
        }
    }
    g.request =
        s.width > 0 && s.height > 0 && !std::isnan(s.shadow_alpha) && g.xa > 0 && g.xa < g.half;
    return g;
}

bool straight_row(const Geometry& g, int y) { return g.straight && g.row_lo <= y && y <= g.row_hi; }

// The interior-uniform test: the interior columns of row y all share the
// edge column's value.
bool span_ok(const CardSpec& s, const Shape& sh, int x_edge, int y, const CornerPx& edge) {
    if (edge.coverage >= 1 || s.shadow_alpha <= 0) return true;
    const double dx = sh.dx(x_edge), dys = sh.dys(y);
    if (dys >= dx) return true;
    // Deep inside the shadow it is at full strength, whatever the column.
    return sd(dx, dys, sh.r) <= -0.5 * sh.blur;
}

// --- Corner profiles

// Rows stored by a profile: those above top_end, then those below
// bottom_start.
void profile_rows(const CardSpec& s, const Geometry& g, int& top_end, int& bottom_start,
                  int64_t& count) {
    if (g.straight && g.row_lo <= g.row_hi) {
        top_end = g.row_lo;
        bottom_start = g.row_hi;
    } else {
        top_end = bottom_start = s.height + g.m; // every row, from the top
    }
    count =
        (int64_t(top_end) + g.m) + std::max<int64_t>(int64_t(s.height) + g.m - bottom_start - 1, 0);
}

int stored_row(const CornerProfile& p, int m, int y) {
    int64_t i;
    if (y < p.top_end)
        i = int64_t(y) + m;
    else if (y > p.bottom_start)
        i = (int64_t(p.top_end) + m) + (int64_t(y) - p.bottom_start - 1);
    else
        return -1;
    return i >= 0 && i < int64_t(p.rows.size()) ? int(i) : -1;
}

// A pure-shadow pixel depends only on its alpha, so each distinct alpha is
// kept once. An open-addressing table keyed by the alpha's bits finds the
// first 700; it is never filled beyond them, so probing always ends. A wide
// soft shadow has tens of thousands of distinct alphas, and searching the
// palette itself for those would cost seconds per profile (the square of
// their number), so a hash map takes over from there. Either finds an alpha
// by its bits, which for positive doubles is finding it by value.
struct PaletteSlot {
    uint64_t bits; // 0: empty (a palette alpha is positive, so never 0)
    int index;
};
constexpr size_t kPaletteSlots = 1024;
constexpr size_t kPaletteTableEntries = 699;

// The scratch table lives across builds rather than on the stack (16 KiB).
PaletteSlot* palette_scratch() {
    static PaletteSlot slots[kPaletteSlots];
    return slots;
}

uint64_t bits_of(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

class PaletteBuilder {
  public:
    explicit PaletteBuilder(CornerProfile& p) : p_(p), slots_(palette_scratch()) {
        std::memset(slots_, 0, kPaletteSlots * sizeof(PaletteSlot));
        p_.palette_alpha.reserve(128);
        p_.palette_pixel.reserve(128);
    }

    int index_of(double alpha) {
        const uint64_t bits = bits_of(alpha);
        if (p_.palette_alpha.size() > kPaletteTableEntries) {
            if (beyond_table_.empty())
                for (size_t i = 0; i < p_.palette_alpha.size(); ++i)
                    beyond_table_.emplace(bits_of(p_.palette_alpha[i]), int(i));
            const auto found = beyond_table_.emplace(bits, int(p_.palette_alpha.size()));
            if (found.second) append(alpha);
            return found.first->second;
        }
        size_t slot = size_t(((bits ^ (bits >> 33)) * 21) & (kPaletteSlots - 1));
        while (slots_[slot].bits != 0 && slots_[slot].bits != bits)
            slot = (slot + 1) & (kPaletteSlots - 1);
        if (slots_[slot].bits == bits) return slots_[slot].index;
        slots_[slot].bits = bits;
        return slots_[slot].index = append(alpha);
    }

  private:
    int append(double alpha) {
        p_.palette_alpha.push_back(alpha);
        p_.palette_pixel.push_back(uint32_t(round_half_away(255 * alpha)) << 24);
        return int(p_.palette_alpha.size() - 1);
    }

    CornerProfile& p_;
    PaletteSlot* slots_;
    std::unordered_map<uint64_t, int> beyond_table_;
};

CornerProfile build_profile(const CardSpec& s, const Geometry& g) {
    const Shape sh(s);
    CornerProfile p;
    const int xa = g.xa, m = g.m;
    int64_t count;
    profile_rows(s, g, p.top_end, p.bottom_start, count);
    p.columns = xa;
    p.rows.reserve(size_t(count));
    p.px.reserve(size_t(count) * size_t(xa));
    PaletteBuilder palette(p);

    auto add_row = [&](int y) {
        CornerRow row;
        row.edge = sh.px(xa - m, y);
        const size_t base = p.px.size();
        for (int i = 0; i < xa; ++i) p.px.push_back(sh.px(i - m, y));
        CornerPx* px = p.px.data() + base;
        int first = 0;
        while (first < xa && px[first].coverage <= 0 && px[first].shadow <= 0) ++first;
        int end = xa;
        while (end > first && px[end - 1].coverage >= 1 && px[end - 1].border_t < 0) --end;
        for (int i = first; i < end; ++i)
            if (px[i].coverage <= 0 && px[i].shadow > 0)
                px[i].palette_index = palette.index_of(px[i].shadow);
        row.first = first;
        row.end = end;
        row.interior_uniform = span_ok(s, sh, xa - m, y, row.edge);
        p.rows.push_back(row);
    };
    for (int y = -m; y < p.top_end; ++y) add_row(y);
    for (int y = p.bottom_start + 1; y < s.height + m; ++y) add_row(y);
    return p;
}

// --- The rasterizer

template <bool Rgba> std::vector<uint32_t> rasterize(const CardSpec& card, int& W_out, int& H_out) {
    const Geometry g = geometry_of(card);
    W_out = g.valid ? g.W : 0;
    H_out = g.valid ? g.H : 0;
    if (!g.valid) return {};
    const Shape sh(card);
    const Colours c(card);
    const int W = g.W, m = g.m, bp = card.border_px, height = card.height;
    // Rows are built in one reused buffer and appended: the raster is then
    // written once, without the zero fill a sized vector would start with,
    // and a straight row is built again only when its fill colour changes.
    std::vector<uint32_t> out;
    out.reserve(size_t(W) * size_t(g.H));
    std::vector<uint32_t> row_buffer(static_cast<size_t>(W));
    uint32_t* const row = row_buffer.data();
    bool holds_straight_row = false;
    uint32_t straight_fill = 0;
    auto put = [row, W](int col, uint32_t v) {
        row[col] = v;
        row[W - 1 - col] = v;
    };

    const uint32_t clear = Rgba ? 0 : pack(c.backdrop);
    const uint32_t opaque = Rgba ? kOpaque : 0;
    auto convert = [&](const CornerPx& p, Srgb fill) {
        return Rgba ? rgba_of(p, fill, c.border) : opaque_of(p, fill, c.border, c.backdrop);
    };

    // Straight rows: in the margin the shadow depends on the column only,
    // and across the border on the ramp position and the row fill.
    std::vector<uint32_t> margin;
    std::vector<double> ramp;
    if (g.straight) {
        margin.resize(size_t(m));
        for (int j = 0; j < m; ++j) {
            const double gs = sh.shadow ? sh.shadow_of(double(m - j) - 0.5) : 0.0;
            if (Rgba)
                margin[j] = gs > 0 ? uint32_t(round_half_away(255 * gs)) << 24 : 0;
            else
                margin[j] = pack(gs > 0 ? mix_rgb(c.backdrop, kBlack, gs) : c.backdrop);
        }
        ramp.resize(size_t(bp));
        for (int i = 0; i < bp; ++i) ramp[i] = clamp01((bp - i - 0.5) / bp);
    }

    const CornerProfile* profile =
        g.request ? corner_profile_for(card, m, g.straight, g.row_lo, g.row_hi, g.xa, g.half)
                  : nullptr;
    std::vector<uint32_t> opaque_palette;
    const uint32_t* palette = nullptr;
    if (profile && Rgba) palette = profile->palette_pixel.data();
    if (profile && !Rgba) {
        opaque_palette.reserve(profile->palette_alpha.size());
        for (double a : profile->palette_alpha)
            opaque_palette.push_back(pack(mix_rgb(c.backdrop, kBlack, a)));
        palette = opaque_palette.data();
    }

    for (int j = 0; j < g.H; ++j) {
        const int y = j - m;
        const Srgb F = row_fill(c, height, y);
        const uint32_t fill = opaque | pack(F);

        if (straight_row(g, y)) {
            if (!holds_straight_row || straight_fill != fill) {
                for (int k = 0; k < m; ++k) put(k, margin[k]);
                for (int i = 0; i < bp; ++i)
                    put(m + i, opaque | pack(mix_rgb(F, c.border, ramp[i])));
                fill_span(row + m + bp, uint64_t(W - 2 * m - 2 * bp), fill);
                holds_straight_row = true;
                straight_fill = fill;
            }
            out.insert(out.end(), row, row + W);
            continue;
        }
        holds_straight_row = false;

        const CornerRow* stored = nullptr;
        const CornerPx* stored_px = nullptr;
        CornerPx edge;
        bool uniform = false;
        if (profile) {
            const int i = stored_row(*profile, m, y);
            if (i >= 0) {
                stored = &profile->rows[size_t(i)];
                stored_px = profile->px.data() + size_t(i) * size_t(profile->columns);
                edge = stored->edge;
                uniform = stored->interior_uniform;
            }
        } else if (g.request) {
            // The first request of this geometry: no profile yet, the same
            // test on the spot.
            edge = sh.px(g.xa - m, y);
            uniform = span_ok(card, sh, g.xa - m, y, edge);
        }

        int limit = g.half; // columns 0 .. limit - 1 are still to be written
        const bool interior_row = g.fast && bp < y && y < height - bp - 1 && g.xa < g.xb;
        if (uniform) {
            fill_span(row + g.xa, uint64_t(W - 2 * g.xa), interior_row ? fill : convert(edge, F));
            limit = g.xa;
        } else if (interior_row) {
            fill_span(row + g.xa, uint64_t(g.xb - g.xa), fill);
            limit = std::min(g.xa, g.half);
        }

        int from = 0;
        if (stored) {
            int k = 0;
            for (; k < stored->first; ++k) put(k, clear);
            for (; k < stored->end; ++k) {
                const CornerPx& p = stored_px[k];
                put(k, p.palette_index >= 0 ? palette[p.palette_index] : convert(p, F));
            }
            for (; k < g.xa; ++k) put(k, fill);
            from = g.xa;
        }
        for (int k = from; k < limit; ++k) put(k, convert(sh.px(k - m, y), F));
        out.insert(out.end(), row, row + W);
    }
    return out;
}

} // namespace

// --- Model and rasterizers

int64_t card_margin(const CardSpec& s) {
    if (!(s.shadow_alpha > 0)) return 2;
    return std::llabs(int64_t(s.shadow_dy)) + int64_t(s.shadow_blur) + 2;
}

uint32_t card_model_rgba(const CardSpec& card, int x, int y) {
    const Colours c(card);
    return rgba_of(Shape(card).px(x, y), row_fill(c, card.height, y), c.border);
}

uint32_t card_model_opaque(const CardSpec& card, int x, int y) {
    const Colours c(card);
    return opaque_of(Shape(card).px(x, y), row_fill(c, card.height, y), c.border, c.backdrop);
}

std::vector<uint32_t> render_card_rgba(const CardSpec& card, int& W_out, int& H_out) {
    return rasterize<true>(card, W_out, H_out);
}

std::vector<uint32_t> render_card(const CardSpec& card, int& W_out, int& H_out) {
    return rasterize<false>(card, W_out, H_out);
}

// --- Corner profiles

bool operator==(const CornerKey& a, const CornerKey& b) {
    return a.width == b.width && a.height == b.height && a.radius == b.radius &&
           a.border_px == b.border_px && a.shadow_dy == b.shadow_dy &&
           a.shadow_blur == b.shadow_blur && a.shadow_alpha == b.shadow_alpha;
}

CornerKey corner_key(const CardSpec& s) {
    return CornerKey{s.width,     s.height,      s.radius,      s.border_px,
                     s.shadow_dy, s.shadow_blur, s.shadow_alpha};
}

uint64_t corner_key_hash64(const CornerKey& k) {
    uint64_t h = 1469598103934665603ull;
    auto step = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int32_t v : {k.width, k.height, k.radius, k.border_px, k.shadow_dy, k.shadow_blur})
        step(uint64_t(uint32_t(v)));
    // Equal keys must hash alike, and -0.0 equals 0.0 with other bits.
    const double a = k.shadow_alpha == 0 ? 0.0 : k.shadow_alpha;
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    step(bits);
    return h;
}

size_t CornerKeyHash::operator()(const CornerKey& k) const { return size_t(corner_key_hash64(k)); }

std::unordered_map<CornerKey, CornerProfile, CornerKeyHash>& corner_cache() {
    static std::unordered_map<CornerKey, CornerProfile, CornerKeyHash> cache;
    return cache;
}

std::unordered_map<CornerKey, int, CornerKeyHash>& corner_seen() {
    static std::unordered_map<CornerKey, int, CornerKeyHash> seen;
    return seen;
}

CornerPx corner_px_at(const CardSpec& card, int x, int y) { return Shape(card).px(x, y); }

bool corner_span_ok(const CardSpec& card, int m, int xa, int y, const CornerPx& edge) {
    return span_ok(card, Shape(card), int(int64_t(xa) - m), y, edge);
}

const CornerProfile* corner_profile_for(const CardSpec& card, int m, bool straight_rows_enabled,
                                        int row_lo, int row_hi, int xa, int half) {
    if (card.width <= 0 || card.height <= 0 || m < 0 || xa <= 0 || xa >= half ||
        std::isnan(card.shadow_alpha))
        return nullptr;
    // The key holds only the geometry, so a profile built from other derived
    // values would be handed to every later card of this geometry.
    const Geometry g = geometry_of(card);
    const bool rows = straight_rows_enabled && row_lo <= row_hi;
    if (!g.request || g.m != m || g.xa != xa || g.half != half ||
        g.straight != straight_rows_enabled || rows != (g.row_lo <= g.row_hi && g.straight) ||
        (rows && (g.row_lo != row_lo || g.row_hi != row_hi)))
        return nullptr;
    int top_end, bottom_start;
    int64_t count;
    profile_rows(card, g, top_end, bottom_start, count);
    if (count * xa > int64_t(kCornerCacheMaxPx)) return nullptr;

    const CornerKey key = corner_key(card);
    auto& cache = corner_cache();
    const auto hit = cache.find(key);
    if (hit != cache.end()) {
        ++corner_cache_hits;
        return &hit->second;
    }
    ++corner_cache_misses;
    // A profile is worth building only for a geometry asked for twice: a
    // card drawn once pays for its corners per pixel instead.
    auto& seen = corner_seen();
    if (++seen[key] == 1) {
        if (seen.size() > kCornerSeenLimit) seen.clear();
        return nullptr;
    }
    seen.erase(key);

    CornerProfile profile = build_profile(card, g);
    size_t held = 0;
    for (const auto& entry : cache) held += entry.second.px.size();
    if (cache.size() >= kCornerCacheLimit || held + profile.px.size() > kCornerCacheMaxPx)
        cache.clear();
    return &cache.emplace(key, std::move(profile)).first->second;
}

} // namespace xf

#include "cache.h"

#include "toolkit/xf/card_draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

namespace xf {
namespace {

struct ColorSlot {
    Display* display = nullptr;
    int screen = 0;
    uint32_t packed = 0;
    uint32_t pixel = 0;
    bool used = false;
};

struct ColorTable {
    ColorSlot slots[kColorCacheSlots];
    size_t used = 0;
};

ColorTable& color_table() {
    static ColorTable table;
    return table;
}

// Every font loaded through load_font_cached, by display and name, so that
// close_display frees each one. With the caches on a key is looked up first
// and holds one font; with them off nothing is looked up and each load is
// kept under its key beside the others of that name.
// Ordered by display, then name; std::less gives unrelated pointers a total
// order, which the built-in < does not promise.
using FontKey = std::pair<Display*, std::string>;
struct FontKeyLess {
    bool operator()(const FontKey& a, const FontKey& b) const {
        if (a.first != b.first) return std::less<Display*>()(a.first, b.first);
        return a.second < b.second;
    }
};
using FontCache = std::multimap<FontKey, XFontStruct*, FontKeyLess>;

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

CacheCalls& calls() {
    static CacheCalls in_force;
    return in_force;
}

Status alloc_on_default_colormap(Display* display, int screen, XColor* c) {
    return XAllocColor(display, PVXDefaultColormap(display, screen), c);
}

int clamp_channel(int v) { return std::min(255, std::max(0, v)); }

// The home slot: the display's address, the screen and the colour, each
// scrambled by a multiply so that neighbouring colours land apart.
size_t home_slot(const Display* display, int screen, uint32_t packed) {
    const uint64_t addr = uint64_t(reinterpret_cast<uintptr_t>(display)) >> 4;
    // The screen's product is taken in 32 bits and sign-extended, the
    // colour's zero-extended; unsigned arithmetic keeps both defined.
    const int64_t screen_mix = int32_t(uint32_t(screen) * 0x9E37u);
    const uint64_t color_mix = uint32_t(packed * 0x9E3779B1u);
    const uint64_t h = addr ^ uint64_t(screen_mix) ^ color_mix;
    return size_t(h & (kColorCacheSlots - 1));
}

void store(ColorTable& t, const ColorSlot& entry) {
    size_t i = home_slot(entry.display, entry.screen, entry.packed);
    while (t.slots[i].used) i = (i + 1) & (kColorCacheSlots - 1);
    t.slots[i] = entry;
    t.slots[i].used = true;
    ++t.used;
}

} // namespace

bool no_cache() {
    static int decided = -1;
    if (decided < 0) {
        const char* v = std::getenv("PAVLUNE_NO_CACHE");
        decided = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "on") == 0) ? 1 : 0;
    }
    return decided == 1;
}

CacheCounters& cache_counters() {
    static CacheCounters counters;
    return counters;
}

size_t color_cache_used() { return color_table().used; }

CacheCalls set_cache_calls(const CacheCalls& c) { return std::exchange(calls(), c); }

unsigned long alloc_color_cached(Display* display, int screen, int r, int g, int b) {
    if (!display) return 0;
    // A caller's arithmetic gone wrong is clamped here, once, so the packed
    // key and the allocation agree and no negative value is ever shifted.
    r = clamp_channel(r);
    g = clamp_channel(g);
    b = clamp_channel(b);
    const uint32_t packed = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    const size_t home = home_slot(display, screen, packed);
    ColorTable& t = color_table();
    CacheCounters& n = cache_counters();
    const bool bypass = no_cache();

    if (!bypass) {
        for (size_t probe = 0, i = home; probe < kColorCacheSlots;
             ++probe, i = (i + 1) & (kColorCacheSlots - 1)) {
            const ColorSlot& s = t.slots[i];
            if (!s.used) break;
            if (s.display == display && s.screen == screen && s.packed == packed) {
                ++n.color_cache_hits;
                return s.pixel;
            }
        }
    }

    ++n.color_cache_misses;
    XColor c = {};
    c.red = static_cast<unsigned short>(r << 8);
    c.green = static_cast<unsigned short>(g << 8);
    c.blue = static_cast<unsigned short>(b << 8);
    c.flags = DoRed | DoGreen | DoBlue;
    const auto alloc = calls().alloc_color ? calls().alloc_color : alloc_on_default_colormap;
    if (!alloc(display, screen, &c)) return PVXBlackPixel(display, screen);
    if (bypass) return c.pixel;

    if (t.used > kColorCacheFull) {
        for (ColorSlot& s : t.slots) s.used = false;
        t.used = 0;
    }
    store(t, ColorSlot{display, screen, packed, uint32_t(c.pixel), true});
    return c.pixel;
}

XFontStruct* load_font_cached(Display* display, const std::string& name) {
    if (name.empty()) return nullptr;
    CacheCounters& n = cache_counters();
    const bool bypass = no_cache();
    FontKey key{display, name};
    if (!bypass) {
        const auto it = font_cache().find(key);
        if (it != font_cache().end()) {
            ++n.font_cache_hits;
            return it->second;
        }
    }
    ++n.font_cache_misses;
    const auto load = calls().load_font ? calls().load_font : pv_text_load_font;
    XFontStruct* font = load(display, name.c_str());
    if (font) font_cache().emplace(std::move(key), font);
    return font;
}

void forget_display(Display* display) {
    forget_drawables(display);
    FontCache& fonts = font_cache();
    auto it = fonts.lower_bound(FontKey{display, std::string()});
    while (it != fonts.end() && it->first.first == display) it = fonts.erase(it);

    // Pixels are plain values, but a display opened later at the same
    // address may have another visual: its colours must be allocated anew.
    // The other displays' entries are stored again, since removing entries
    // from the middle of a probe chain would cut the chain.
    ColorTable& t = color_table();
    ColorSlot kept[kColorCacheSlots];
    size_t count = 0;
    for (const ColorSlot& s : t.slots)
        if (s.used && s.display != display) kept[count++] = s;
    for (ColorSlot& s : t.slots) s.used = false;
    t.used = 0;
    for (size_t i = 0; i < count; ++i) store(t, kept[i]);
}

void close_display(Display* display) {
    if (!display) return;
    FontCache& fonts = font_cache();
    const auto free_font = calls().free_font ? calls().free_font : XFreeFont;
    for (auto it = fonts.lower_bound(FontKey{display, std::string()});
         it != fonts.end() && it->first.first == display; ++it)
        free_font(display, it->second);
    forget_display(display);
    XCloseDisplay(display);
}

} // namespace xf

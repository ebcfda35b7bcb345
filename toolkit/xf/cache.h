// Colour and font caches: process-wide tables in front of XAllocColor and
// XLoadQueryFont, so that a repaint costs lookups instead of allocations.
//
// Both are keyed by the display's address. A display is closed through
// close_display: otherwise a display opened later at the same address would
// be handed fonts that died with the old one.
#pragma once

#include "toolkit/xlib.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace xf {

// The colour table: open addressing over a fixed number of slots, emptied
// wholesale before an insert once more than kColorCacheFull are used.
constexpr size_t kColorCacheSlots = 2048;
constexpr size_t kColorCacheFull = 1536;

// The pixel of an RGB colour on a screen's default colormap. Channels are
// clamped to 0..255. When the allocation fails the screen's black pixel is
// returned and nothing is cached; without a display, 0.
unsigned long alloc_color_cached(Display* display, int screen, int r, int g, int b);

// The font of that name, loaded once per display; null for an empty name or
// a font that cannot be loaded (failures are not cached). Every font it
// returns, with the caches bypassed too, is freed by close_display, and not
// before: a style holds its font as a bare pointer. The toolkit asks for
// fonts only as styles are registered (SStyle_Manager), never to draw, so
// the bypass holds one font a registered style.
XFontStruct* load_font_cached(Display* display, const std::string& name);

// Drops every entry of the display from both caches, and the drawables
// remembered for draw_card (card_draw.h); the fonts stay loaded.
void forget_display(Display* display);

// How a display that used the caches closes: its cached fonts are freed,
// its entries dropped, then XCloseDisplay.
void close_display(Display* display);

// PAVLUNE_NO_CACHE: "1" or "on" (exactly) bypasses both caches. Read once,
// at the first call, for the rest of the process.
bool no_cache();

// Used slots of the colour table.
size_t color_cache_used();

// Counters of both caches, for tests and benchmarks; nothing else reads them.
struct CacheCounters {
    uint64_t color_cache_hits = 0;
    uint64_t color_cache_misses = 0;
    uint64_t font_cache_hits = 0;
    uint64_t font_cache_misses = 0;
};
CacheCounters& cache_counters();

// The Xlib calls behind the caches. Tests replace them to count calls or to
// make them fail; a null member means the real call (XAllocColor on the
// screen's default colormap, XLoadQueryFont, XFreeFont). set_cache_calls
// returns what was in force before.
struct CacheCalls {
    Status (*alloc_color)(Display*, int screen, XColor*) = nullptr;
    XFontStruct* (*load_font)(Display*, const char*) = nullptr;
    int (*free_font)(Display*, XFontStruct*) = nullptr;
};
CacheCalls set_cache_calls(const CacheCalls& calls);

} // namespace xf

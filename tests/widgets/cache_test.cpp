// The colour and font caches: hits and misses, the colour table's emptying
// at its limit, failures never cached, displays forgotten when they close,
// and the PAVLUNE_NO_CACHE switch (this program runs again under several
// values of it; see CMakeLists.txt).
#include "widget_fixture.h"

#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/notebook.h"
#include "toolkit/widgets/spreadsheet.h"
#include "toolkit/widgets/toolbar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace {

// Counting stand-ins for the Xlib calls behind the caches.
int g_allocs = 0;
bool g_alloc_fails = false;
XColor g_last_request;
int g_loads = 0;
std::vector<std::string> g_loaded_names;

Status counting_alloc(Display*, int, XColor* c) {
    ++g_allocs;
    g_last_request = *c;
    if (g_alloc_fails) return 0;
    c->pixel = (c->red >> 8) << 16 | (c->green >> 8) << 8 | (c->blue >> 8);
    return 1;
}

XFontStruct* counting_load(Display* display, const char* name) {
    ++g_loads;
    g_loaded_names.push_back(name);
    return XLoadQueryFont(display, "fixed");
}

static_assert(std::is_unsigned<decltype(xf::CacheCounters::color_cache_hits)>::value &&
                  std::is_unsigned<decltype(xf::CacheCounters::font_cache_misses)>::value,
              "the counters must not overflow into undefined behaviour");

class CacheTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // The fixture's own clear() allocated one colour; start from nothing.
        xf::forget_display(display);
        ASSERT_EQ(xf::color_cache_used(), 0u) << "another display's colours are still cached";
        g_allocs = g_loads = 0;
        g_alloc_fails = false;
        g_loaded_names.clear();
        saved = xf::set_cache_calls({counting_alloc, counting_load});
        before = xf::cache_counters();
    }
    void TearDown() override {
        xf::set_cache_calls(saved);
        DisplayTest::TearDown();
    }
    uint64_t color_misses() const {
        return xf::cache_counters().color_cache_misses - before.color_cache_misses;
    }
    uint64_t color_hits() const {
        return xf::cache_counters().color_cache_hits - before.color_cache_hits;
    }

    xf::CacheCalls saved;
    xf::CacheCounters before;
};

bool bypassed_by_environment() {
    const char* v = std::getenv("PAVLUNE_NO_CACHE");
    return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "on") == 0);
}

TEST_F(CacheTest, ColourHitAfterMiss) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 0x12, 0x34, 0x56), 0x123456u);
    EXPECT_EQ(g_allocs, 1);
    EXPECT_EQ(color_misses(), 1u);
    EXPECT_EQ(color_hits(), 1u);
    EXPECT_EQ(xf::color_cache_used(), 1u);
    // The request carries each channel in the high byte, all three flags set.
    EXPECT_EQ(g_last_request.red, 0x1200);
    EXPECT_EQ(g_last_request.green, 0x3400);
    EXPECT_EQ(g_last_request.blue, 0x5600);
    EXPECT_EQ(g_last_request.flags, DoRed | DoGreen | DoBlue);
}

TEST_F(CacheTest, RealAllocationGivesThePackedPixel) {
    xf::set_cache_calls({});
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 160, 160, 160), 0xa0a0a0u);
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 0, 0, 0), 0u);
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 255, 255, 255), 0xffffffu);
    EXPECT_EQ(xf::alloc_color_cached(nullptr, 0, 1, 2, 3), 0u); // no display
}

// Channels outside 0..255 are clamped once, before the key is formed and
// before the allocation, so a stray value is the same colour as its clamp.
TEST_F(CacheTest, ChannelsAreClamped) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 300, -5, 128), 0xff0080u);
    EXPECT_EQ(g_last_request.red, 0xff00);
    EXPECT_EQ(g_last_request.green, 0);
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 255, 0, 128), 0xff0080u);
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 1 << 30, -(1 << 30), 128), 0xff0080u);
    EXPECT_EQ(g_allocs, 1);
}

TEST_F(CacheTest, FailureGivesBlackAndIsNotCached) {
    g_alloc_fails = true;
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 9, 9, 9), PVXBlackPixel(display, screen));
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 9, 9, 9), PVXBlackPixel(display, screen));
    EXPECT_EQ(g_allocs, 2);
    EXPECT_EQ(xf::color_cache_used(), 0u);
    g_alloc_fails = false;
    EXPECT_EQ(xf::alloc_color_cached(display, screen, 9, 9, 9), 0x090909u);
}

TEST_F(CacheTest, EachScreenHasItsOwnSlot) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    xf::alloc_color_cached(display, 0, 7, 7, 7);
    xf::alloc_color_cached(display, 1, 7, 7, 7);
    EXPECT_EQ(g_allocs, 2);
    EXPECT_EQ(xf::color_cache_used(), 2u);
    xf::alloc_color_cached(display, 1, 7, 7, 7);
    xf::alloc_color_cached(display, 0, 7, 7, 7);
    EXPECT_EQ(g_allocs, 2);
}

// With 1536 slots used the next new colour is stored (1537); the one after
// empties the table first, so it is the only colour left.
TEST_F(CacheTest, TableEmptiesPastItsLimit) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    const auto colour = [](int i) { return std::make_tuple(i & 0xFF, i >> 8 & 0xFF, 77); };
    int i = 0;
    for (; i < int(xf::kColorCacheFull); ++i) {
        auto [r, g, b] = colour(i);
        xf::alloc_color_cached(display, screen, r, g, b);
    }
    ASSERT_EQ(xf::color_cache_used(), 1536u);
    for (int k = 0; k < int(xf::kColorCacheFull); ++k) { // all of them still hit
        auto [r, g, b] = colour(k);
        xf::alloc_color_cached(display, screen, r, g, b);
    }
    EXPECT_EQ(g_allocs, 1536);

    auto [r1, g1, b1] = colour(i++);
    xf::alloc_color_cached(display, screen, r1, g1, b1);
    EXPECT_EQ(xf::color_cache_used(), 1537u);
    auto [r2, g2, b2] = colour(i++);
    xf::alloc_color_cached(display, screen, r2, g2, b2);
    EXPECT_EQ(xf::color_cache_used(), 1u);

    const int allocs = g_allocs;
    xf::alloc_color_cached(display, screen, r2, g2, b2); // the survivor hits
    EXPECT_EQ(g_allocs, allocs);
    auto [r0, g0, b0] = colour(0); // the first colour was dropped
    xf::alloc_color_cached(display, screen, r0, g0, b0);
    EXPECT_EQ(g_allocs, allocs + 1);
}

TEST_F(CacheTest, EmptyFontNameIsNeverLoaded) {
    const xf::CacheCounters start = xf::cache_counters();
    EXPECT_EQ(xf::load_font_cached(display, ""), nullptr);
    EXPECT_EQ(g_loads, 0);
    EXPECT_EQ(xf::cache_counters().font_cache_misses, start.font_cache_misses);
}

TEST_F(CacheTest, FontLoadedOncePerDisplayAndName) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    XFontStruct* a = xf::load_font_cached(display, kAppFont);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(xf::load_font_cached(display, kAppFont), a);
    XFontStruct* b = xf::load_font_cached(display, "fixed");
    EXPECT_NE(b, a);
    EXPECT_EQ(g_loads, 2);

    // Another display's entries are its own, and forgetting it leaves these.
    // (The emulation has one display at a time, so the other is only a key
    // here, with a stand-in font.)
    static XFontStruct stand_in = {};
    xf::set_cache_calls({counting_alloc, [](Display*, const char*) {
                             ++g_loads;
                             return &stand_in;
                         }});
    Display* other = reinterpret_cast<Display*>(&stand_in);
    EXPECT_EQ(xf::load_font_cached(other, kAppFont), &stand_in);
    EXPECT_EQ(xf::load_font_cached(other, kAppFont), &stand_in);
    EXPECT_EQ(g_loads, 3);
    xf::forget_display(other);
    EXPECT_EQ(xf::load_font_cached(display, kAppFont), a);
    EXPECT_EQ(xf::load_font_cached(other, kAppFont), &stand_in);
    EXPECT_EQ(g_loads, 4);
    xf::forget_display(other);
}

TEST_F(CacheTest, FailedFontIsNotCached) {
    xf::set_cache_calls({counting_alloc, [](Display*, const char*) -> XFontStruct* {
                             ++g_loads;
                             return nullptr;
                         }});
    EXPECT_EQ(xf::load_font_cached(display, "x"), nullptr);
    EXPECT_EQ(xf::load_font_cached(display, "x"), nullptr);
    EXPECT_EQ(g_loads, 2);
}

// A display that closed is forgotten: one opened later, even at the same
// address, loads its fonts and allocates its colours anew and gets a font
// that is alive (its id draws).
TEST_F(CacheTest, ReopenedDisplayNeverGetsAStaleFont) {
    if (xf::no_cache()) GTEST_SKIP() << "caches bypassed by PAVLUNE_NO_CACHE";
    DisplayTest::TearDown(); // the emulation has one display at a time
    for (int round = 0; round < 3; ++round) {
        Display* d = open_display();
        ASSERT_NE(d, nullptr);
        const int loads = g_loads, allocs = g_allocs;
        XFontStruct* f = xf::load_font_cached(d, kAppFont);
        ASSERT_NE(f, nullptr);
        xf::alloc_color_cached(d, 0, 1, 2, 3);
        EXPECT_EQ(g_loads, loads + 1) << "round " << round;
        EXPECT_EQ(g_allocs, allocs + 1) << "round " << round;
        EXPECT_GT(XTextWidth(f, "abc", 3), 0);
        xf::close_display(d);
    }
}

// close_display frees each font that load_font_cached returned for that
// display exactly once, with the caches on or bypassed, and no other
// display's: a font the bypass loaded is otherwise never freed.
TEST_F(CacheTest, CloseFreesEveryFontLoadedThroughTheCache) {
    static std::vector<XFontStruct*> freed;
    freed.clear();
    const auto counting_free = [](Display* d, XFontStruct* f) {
        freed.push_back(f);
        return XFreeFont(d, f);
    };
    DisplayTest::TearDown(); // the emulation has one display at a time
    Display* d = open_display();
    ASSERT_NE(d, nullptr);
    xf::set_cache_calls({counting_alloc, counting_load, counting_free});
    std::vector<XFontStruct*> loaded;
    for (const char* name : {kAppFont, "fixed", kAppFont})
        loaded.push_back(xf::load_font_cached(d, name));
    for (XFontStruct* f : loaded) ASSERT_NE(f, nullptr);
    static XFontStruct stand_in = {};
    Display* other = reinterpret_cast<Display*>(&stand_in);
    xf::set_cache_calls(
        {counting_alloc, [](Display*, const char*) { return &stand_in; }, counting_free});
    ASSERT_EQ(xf::load_font_cached(other, kAppFont), &stand_in);
    xf::set_cache_calls({counting_alloc, counting_load, counting_free});

    xf::close_display(d);
    if (!xf::no_cache()) loaded.pop_back(); // the second kAppFont was a hit
    std::sort(loaded.begin(), loaded.end());
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, loaded);
    xf::forget_display(other);
}

// Run under PAVLUNE_NO_CACHE unset, "on", "1" and "ON": only "1" and "on"
// bypass, and then every call reaches Xlib: no colour is stored, and a font
// is kept only so that close_display frees it.
TEST_F(CacheTest, NoCacheSwitchFollowsTheEnvironment) {
    const bool bypass = bypassed_by_environment();
    EXPECT_EQ(xf::no_cache(), bypass);
    for (int k = 0; k < 3; ++k) xf::alloc_color_cached(display, screen, 40, 50, 60);
    std::vector<XFontStruct*> fonts;
    for (int k = 0; k < 3; ++k) fonts.push_back(xf::load_font_cached(display, kAppFont));
    for (XFontStruct* f : fonts) EXPECT_NE(f, nullptr);
    EXPECT_EQ(g_allocs, bypass ? 3 : 1);
    EXPECT_EQ(g_loads, bypass ? 3 : 1);
    EXPECT_EQ(xf::color_cache_used(), bypass ? 0u : 1u);
    EXPECT_EQ(color_misses(), bypass ? 3u : 1u);
}

// Fonts are loaded when a style is registered, never by a repaint: with
// the caches bypassed every load is held until close_display, so the
// fonts held stay those of the registration however many repaints follow.
TEST_F(CacheTest, RepaintsLoadNoFont) {
    SStyle_Manager m(display, canvas, screen, gc);
    ASSERT_EQ(m.add_theme_style("default", 6, 1, kAppFont), 0);
    ASSERT_EQ(m.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240},
                             6, 1, kAppFont),
              0);
    const int registered = g_loads;
    EXPECT_EQ(registered, xf::no_cache() ? 2 : 1);

    GtkMenuBar menu(display, screen, canvas, gc, &m, 0, 0, 600, 28);
    GtkToolbar toolbar(display, screen, canvas, gc, &m, 0, 28, 600, 36);
    GtkLabel label(display, screen, canvas, gc, &m, 0, 64, 300, 28);
    GtkEntry entry(display, screen, canvas, gc, &m, 300, 64, 300, 28);
    XSpreadsheet grid(display, screen, canvas, gc, &m, 0, 92, 600, 300);
    XGraph chart(display, screen, canvas, gc, &m, 600, 92, 400, 300);
    GtkNotebook tabs(display, screen, canvas, gc, &m, 0, 400, 600, 26);
    menu.open = 0;
    menu.hot = 1;
    toolbar.hover = 2;
    label.text = "Z\xc3\xbcrich";
    entry.text = "=A1*2";
    grid.set_cell_text(0, 0, "2.5");
    grid.set_cell_text(1, 0, "=A1*2");
    grid.set_cell_text(0, 1, "a text");
    grid.recalculate();
    tabs.tabs = {"Sheet1", "Sheet2"};
    for (int round = 0; round < 100; ++round) {
        menu.draw();
        toolbar.draw();
        label.draw();
        entry.draw();
        grid.draw();
        chart.draw();
        tabs.draw();
    }
    XSync(display, False);
    EXPECT_EQ(g_loads, registered);
}

} // namespace

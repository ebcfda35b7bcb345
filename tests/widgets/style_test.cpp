// The style manager: registration, the font fallback chain and its failure
// line, finding by name (scan up to 16 styles, the index beyond), resolve's
// fallback.
#include "widget_fixture.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Font loading under the test's control: `loadable` decides by name, and
// every name asked for is recorded.
std::function<bool(const std::string&)> g_loadable;
std::vector<std::string> g_asked;
std::vector<XFontStruct*> g_loaded;

XFontStruct* controlled_load(Display* display, const char* name) {
    g_asked.push_back(name);
    // Whatever the name, a loadable one gets "fixed", which every X server
    // has: the cases do not depend on the fonts installed.
    XFontStruct* f = g_loadable(name) ? XLoadQueryFont(display, "fixed") : nullptr;
    if (f) g_loaded.push_back(f);
    return f;
}

class StyleTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        g_asked.clear();
        g_loaded.clear();
        g_loadable = [](const std::string&) { return true; };
        saved_calls = xf::set_cache_calls({nullptr, controlled_load});
    }
    void TearDown() override {
        xf::set_cache_calls(saved_calls);
        DisplayTest::TearDown();
    }

    SStyle_Manager make() { return SStyle_Manager(display, canvas, screen, gc); }

    // Registers styles named after `names`, each with its own bg red channel
    // equal to its position.
    void fill(SStyle_Manager& m, const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(m.add_style_ex(names[i], {int(i), 0, 0}, {}, {}, {}, 0, 1, kAppFont), 0);
    }

    xf::CacheCalls saved_calls;
};

TEST_F(StyleTest, RegistrationFillsEveryField) {
    SStyle_Manager m = make();
    ASSERT_EQ(m.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240},
                             6, 2, kAppFont),
              0);
    ASSERT_EQ(m.styles.size(), 1u);
    const SStyle& s = m.styles[0];
    EXPECT_EQ(s.name, "dark");
    EXPECT_TRUE(s.has_rgb);
    EXPECT_EQ(s.bg, (Srgb{45, 45, 48}));
    EXPECT_EQ(s.shade, (Srgb{20, 20, 22}));
    EXPECT_EQ(s.border, (Srgb{200, 200, 200}));
    EXPECT_EQ(s.fg, (Srgb{240, 240, 240}));
    EXPECT_EQ(s.bg_pixel, pixel(0x2d2d30));
    EXPECT_EQ(s.shade_pixel, pixel(0x141416));
    EXPECT_EQ(s.border_pixel, pixel(0xc8c8c8));
    EXPECT_EQ(s.fg_pixel, pixel(0xf0f0f0));
    EXPECT_EQ(s.radius, 6);
    EXPECT_EQ(s.border_width, 2);
    ASSERT_NE(s.font, nullptr);
    EXPECT_EQ(s.font, xf::load_font_cached(display, kAppFont));
    EXPECT_EQ(m.index.at("dark"), 0);
}

// The theme's surface, border and fg, or the greys without a theme.
TEST_F(StyleTest, ThemeStyleColours) {
    struct Case {
        const char* theme;
        Srgb bg, shade, border, fg;
    } cases[] = {
        {nullptr, {225, 225, 225}, {120, 120, 120}, {60, 60, 60}, {20, 20, 20}},
        {"nord", {59, 66, 82}, {76, 86, 106}, {236, 239, 244}, {236, 239, 244}},
    };
    for (const Case& c : cases) {
        ThemeScope theme(c.theme);
        SStyle_Manager m = make();
        ASSERT_EQ(m.add_theme_style("default", 6, 1, kAppFont), 0);
        const SStyle s = m.resolve("default");
        SCOPED_TRACE(c.theme ? c.theme : "no theme");
        EXPECT_EQ(s.bg, c.bg);
        EXPECT_EQ(s.shade, c.shade);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.fg, c.fg);
        EXPECT_EQ(s.bg_pixel, pixel(rgb_of(c.bg)));
    }
}

TEST_F(StyleTest, ResolveFallsBack) {
    SStyle_Manager m = make();
    fill(m, {"default", "dark"});
    struct Case {
        const char* ask;
        int default_index;
        const char* got;
        int default_after;
    } cases[] = {
        {"", 0, "default", 0},
        {"dark", 0, "dark", 0},
        {"never-registered", 0, "default", 0},
        {"never-registered", 1, "dark", 1},
        {"", 2, "default", 0},      // past the end: reset to 0
        {"nope", -1, "default", 0}, // negative: reset to 0
        {"dark", 7, "dark", 7},     // found by name: the index is not consulted
        {"Dark", 1, "dark", 1},     // names match byte for byte
    };
    for (const Case& c : cases) {
        m.default_index = c.default_index;
        SCOPED_TRACE(std::string("resolve '") + c.ask + "'");
        EXPECT_EQ(m.resolve(c.ask).name, c.got);
        EXPECT_EQ(m.default_index, c.default_after);
    }
}

TEST_F(StyleTest, EmptyManagerResolvesTheEmptyStyle) {
    SStyle_Manager m = make();
    for (const char* name : {"", "default"}) {
        const SStyle s = m.resolve(name);
        EXPECT_EQ(s.border_width, 1);
        EXPECT_FALSE(s.has_rgb);
        EXPECT_EQ(s.font, nullptr);
        EXPECT_EQ(s.radius, 0);
        EXPECT_EQ(s.bg_pixel, 0u);
        EXPECT_TRUE(s.name.empty());
    }
    EXPECT_EQ(m.default_index, 0);
}

TEST_F(StyleTest, SetDefault) {
    SStyle_Manager m = make();
    fill(m, {"default", "dark"});
    m.set_default("dark");
    EXPECT_EQ(m.default_index, 1);
    m.set_default("unknown");
    EXPECT_EQ(m.default_index, 1);
    EXPECT_EQ(m.resolve("").name, "dark");
}

TEST_F(StyleTest, DuplicateNameKeepsTheFirst) {
    SStyle_Manager m = make();
    ASSERT_EQ(m.add_style_ex("default", {1, 0, 0}, {}, {}, {}, 0, 1, kAppFont), 0);
    ASSERT_EQ(m.add_style_ex("default", {2, 0, 0}, {}, {}, {}, 0, 1, kAppFont), 0);
    EXPECT_EQ(m.styles.size(), 2u);
    EXPECT_EQ(m.index.at("default"), 0);
    EXPECT_EQ(m.resolve("default").bg.r, 1);
    // Beyond the scan the index answers, and it too holds the first.
    std::vector<std::string> more;
    for (int i = 0; i < 16; ++i) more.push_back("s" + std::to_string(i));
    fill(m, more);
    EXPECT_EQ(m.resolve("default").bg.r, 1);
}

// Up to 16 styles a name is found by scanning, beyond by the index: an
// index entry pointed elsewhere shows which one answered.
TEST_F(StyleTest, SixteenStylesScanSeventeenUseTheIndex) {
    for (int count : {16, 17}) {
        SStyle_Manager m = make();
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("s" + std::to_string(i));
        fill(m, names);
        m.index["s3"] = 7;
        SCOPED_TRACE(count);
        EXPECT_EQ(m.resolve("s3").name, count > 16 ? "s7" : "s3");
        EXPECT_EQ(m.resolve("s" + std::to_string(count - 1)).bg.r, count - 1);
        // The set_default lookup follows the same rule.
        m.set_default("s3");
        EXPECT_EQ(m.default_index, count > 16 ? 7 : 3);
    }
}

// A font that cannot be loaded falls back to "fixed", then "helvetica",
// silently; with none at all the style is not registered and one line goes
// to standard output.
TEST_F(StyleTest, FontFallbackChain) {
    struct Case {
        const char* font_name;
        std::vector<std::string> loadable;
        int result;
        const char* printed;
        std::vector<std::string> asked;
        const char* font; // the name of the font the style got
    } cases[] = {
        {kAppFont, {kAppFont, "fixed"}, 0, "", {kAppFont}, kAppFont},
        {"no-such-font", {"fixed"}, 0, "", {"no-such-font", "fixed"}, "fixed"},
        {"", {"fixed"}, 0, "", {"fixed"}, "fixed"},
        {"no-such-font", {"helvetica"}, 0, "", {"no-such-font", "fixed", "helvetica"}, "helvetica"},
        {"",
         {},
         -1,
         "Failed to load any font (tried: fixed, helvetica)\n",
         {"fixed", "helvetica"},
         nullptr},
        {"no-such-font",
         {},
         -1,
         "Failed to load any font (tried: no-such-font, fixed, helvetica)\n",
         {"no-such-font", "fixed", "helvetica"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("font '") + c.font_name + "'");
        xf::forget_display(display); // every case starts from an empty font cache
        for (XFontStruct* f : g_loaded) XFreeFont(display, f);
        g_loaded.clear();
        g_asked.clear();
        g_loadable = [&c](const std::string& n) {
            return std::find(c.loadable.begin(), c.loadable.end(), n) != c.loadable.end();
        };
        SStyle_Manager m = make();
        testing::internal::CaptureStdout();
        const int result = m.add_style_ex("s", {}, {}, {}, {}, 0, 1, c.font_name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_asked, c.asked);
        if (c.font) {
            ASSERT_EQ(m.styles.size(), 1u);
            EXPECT_EQ(m.styles[0].font, xf::load_font_cached(display, c.font));
        } else {
            EXPECT_TRUE(m.styles.empty());
            EXPECT_TRUE(m.index.empty());
            EXPECT_EQ(m.resolve("s").font, nullptr); // nothing to fall back to
        }
    }
}

} // namespace

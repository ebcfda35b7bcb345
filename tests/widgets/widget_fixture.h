// Shared set-up of the widget and drawing tests, the same source on both
// platforms: libX11 against an X server on Linux (the test run's Xvfb), our
// emulation under Wine on Windows. Each test gets a fresh display, a canvas
// pixmap the size of the application's window filled with a known colour,
// a GC on it, and a style manager holding the application's two styles.
// Pixels are read back with XGetImage on both platforms.
//
// Geometry and key handling that need no pixels are tested without a font:
// `bare` is an empty style manager, whose resolve gives the empty style, and
// widgets then measure text at 8 pixels a byte.
#pragma once

// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "pixel_box.h"
#include "toolkit/style.h"
#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xlib.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The font the application's styles ask for.
inline const char* const kAppFont = "-misc-fixed-medium-r-normal--13-*";

// Pixels read back from a drawable, as 0xRRGGBB, addressed in the
// drawable's own coordinates.
struct Pixels {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at(int x, int y) const {
        if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return 0xFF000000u;
        return rgb[size_t(y - y0) * size_t(width) + size_t(x - x0)];
    }
    // Pixels of the area that differ from `colour`.
    Box differing(uint32_t colour, int x, int y, int w, int h) const {
        return box_where(x, y, w, h, [&](int c, int r) { return at(c, r) != colour; });
    }
    Box differing(uint32_t colour) const { return differing(colour, x0, y0, width, height); }
    // How many pixels of the area are `colour`.
    int count(uint32_t colour, int x, int y, int w, int h) const {
        int n = 0;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) n += at(c, r) == colour;
        return n;
    }
    // The area as text (picture_of): what a failing pixel test prints.
    std::string picture(int x, int y, int w, int h, uint32_t ink, uint32_t paper) const {
        return picture_of([&](int c, int r) { return at(c, r); }, x, y, w, h, ink, paper);
    }
};

inline uint32_t rgb_of(Srgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }
inline Srgb srgb_of(uint32_t rgb) {
    return Srgb{int(rgb >> 16), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
}

// A highlight drawn as `fill` on `face`: it shows there at the fill floor,
// and where the widget's own colour already met both floors (carrying
// `text`), it is that colour exactly. Returns whether it was moved.
inline bool check_highlight(uint32_t fill, Srgb own, Srgb face, Srgb text) {
    EXPECT_GE(xf::contrast_ratio(srgb_of(fill), face), xf::kFillContrast);
    const bool meets = xf::contrast_ratio(own, face) >= xf::kFillContrast &&
                       xf::contrast_ratio(text, own) >= xf::kTextContrast;
    if (meets) {
        EXPECT_EQ(fill, rgb_of(own)) << "kept exactly";
    }
    return !meets;
}

// Makes a theme active for the scope (null: no theme) and restores the one
// before. Components read the theme in their constructors.
class ThemeScope {
  public:
    explicit ThemeScope(const char* name) : saved_(pv_theme_active_ref()) {
        const PvTheme* chosen = nullptr;
        for (const PvTheme& t : kPvThemes)
            if (name && std::string(t.name) == name) chosen = &t;
        pv_theme_active_ref() = chosen;
    }
    ~ThemeScope() { pv_theme_active_ref() = saved_; }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

  private:
    const PvTheme* saved_;
};

// XOpenDisplay, tried a few times: with many test programs connecting to one
// X server at once, a connection now and then fails in its handshake
// (EAGAIN or a reset) and succeeds when tried again.
inline Display* open_display() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (Display* d = XOpenDisplay(nullptr)) return d;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

class DisplayTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;
    static constexpr uint32_t kPaper = 0x102030;

    void SetUp() override {
        display = open_display();
        ASSERT_NE(display, nullptr)
            << "no X display: the tests need DISPLAY (scripts/test sets one)";
        screen = PVXDefaultScreen(display);
        canvas = XCreatePixmap(display, PVXRootWindow(display, screen), kWidth, kHeight,
                               unsigned(PVXDefaultDepth(display, screen)));
        ASSERT_NE(canvas, 0u);
        gc = XCreateGC(display, canvas, 0, nullptr);
        paper_gc = XCreateGC(display, canvas, 0, nullptr);
        ASSERT_NE(gc, nullptr);
        ASSERT_NE(paper_gc, nullptr);
        clear(kPaper);
    }
    void TearDown() override {
        if (!display) return;
        if (gc) XFreeGC(display, gc);
        if (paper_gc) XFreeGC(display, paper_gc);
        if (canvas) XFreePixmap(display, canvas);
        xf::close_display(display);
        display = nullptr;
    }

    unsigned long pixel(uint32_t rgb) {
        return xf::alloc_color_cached(display, screen, int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF),
                                      int(rgb & 0xFF));
    }

    // Fills the whole canvas with one colour, through a GC of its own so
    // that the state a test gave `gc` stays.
    void clear(uint32_t rgb) {
        XSetForeground(display, paper_gc, pixel(rgb));
        XFillRectangle(display, canvas, paper_gc, 0, 0, kWidth, kHeight);
    }

    Pixels grab(int x = 0, int y = 0, int w = kWidth, int h = kHeight, Drawable d = 0) {
        Pixels p;
        XImage* im =
            XGetImage(display, d ? d : canvas, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!im) {
            ADD_FAILURE() << "XGetImage failed";
            return p;
        }
        p.x0 = x;
        p.y0 = y;
        p.width = w;
        p.height = h;
        p.rgb.resize(size_t(w) * size_t(h));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                p.rgb[size_t(r) * size_t(w) + size_t(c)] =
                    uint32_t(XGetPixel(im, c, r)) & 0xFFFFFFu;
        XDestroyImage(im);
        return p;
    }

    Display* display = nullptr;
    int screen = 0;
    Pixmap canvas = 0;
    GC gc = nullptr;
    GC paper_gc = nullptr;
};

// DisplayTest with the application's style manager: "default" from the
// active theme and "dark", both in the application's font, "default" the
// fallback; and `bare`, an empty manager for tests without a font. The
// manager is made in SetUp, after a test's own ThemeScope member.
class WidgetTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        manager = std::make_unique<SStyle_Manager>(display, canvas, screen, gc);
        manager->add_theme_style("default", 6, 1, kAppFont);
        manager->add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240},
                              6, 1, kAppFont);
        manager->set_default("default");
        bare = std::make_unique<SStyle_Manager>(display, canvas, screen, gc);
    }
    void TearDown() override {
        manager.reset();
        bare.reset();
        DisplayTest::TearDown();
    }

    // Runs check(theme name or null, styles) without a theme and then in
    // each theme, with a manager holding the application's "default" style
    // made in that theme.
    template <class Check> void in_every_theme(Check&& check) {
        std::vector<const char*> themes = {nullptr};
        for (const PvTheme& t : kPvThemes) themes.push_back(t.name);
        for (const char* name : themes) {
            SCOPED_TRACE(name ? name : "no theme");
            ThemeScope theme(name);
            SStyle_Manager styles(display, canvas, screen, gc);
            styles.add_theme_style("default", 6, 1, kAppFont);
            check(name, styles);
        }
    }

    std::unique_ptr<SStyle_Manager> manager;
    std::unique_ptr<SStyle_Manager> bare;
};

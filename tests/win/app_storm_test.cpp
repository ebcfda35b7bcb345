// The application under a storm of random input, in process under Wine:
// keys, presses, releases, wheel steps and motion anywhere in the window,
// routed as the loop routes them, with the window repainted as the loop
// repaints it. Nothing may crash, and the live GDI objects stay bounded by
// the emulation's caches: each kind grows by what its cache holds, and the
// second half of the storm adds (next to) nothing to what the first half
// left.

// GoogleTest first, and Windows' headers (through the emulation's) before
// the Xlib header's macros.
#include <gtest/gtest.h>

#include "gdi_count.h"
#include "x11_win32.h"

#include "app_fixture.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

namespace {

// Keys a person might press, printable ones as their text.
struct Key {
    KeySym keysym;
    const char* text;
};
const Key kKeys[] = {
    {XK_a, "a"},          {XK_Z, "Z"},         {XK_0, "0"},        {XK_7, "7"},
    {XK_equal, "="},      {XK_plus, "+"},      {XK_asterisk, "*"}, {XK_parenleft, "("},
    {XK_parenright, ")"}, {XK_colon, ":"},     {XK_period, "."},   {XK_space, " "},
    {XK_Return, "\r"},    {XK_KP_Enter, "\r"}, {XK_Tab, "\t"},     {XK_Escape, "\x1b"},
    {XK_BackSpace, "\b"}, {XK_Delete, "\x7f"}, {XK_Left, ""},      {XK_Right, ""},
    {XK_Up, ""},          {XK_Down, ""},       {XK_Home, ""},      {XK_End, ""},
    {XK_Prior, ""},       {XK_Next, ""},       {XK_F2, ""},        {XK_F5, ""},
};

class AppStorm : public AppWindowTest {
  protected:
    // One random event; true when the loop would repaint.
    bool random_event(std::mt19937& rng) {
        std::uniform_int_distribution<int> kind(0, 9), x(-20, 1220), y(-20, 820);
        XEvent e = {};
        switch (kind(rng)) {
        case 0:
        case 1:
        case 2: {
            const Key& k =
                kKeys[std::uniform_int_distribution<size_t>(0, std::size(kKeys) - 1)(rng)];
            return app->key(k.keysym, k.text);
        }
        case 3:
        case 4:
        case 5:
            e.type = MotionNotify;
            e.xmotion.x = x(rng);
            e.xmotion.y = y(rng);
            break;
        default: {
            static const unsigned kButtons[] = {1, 1, 1, 2, 3, 4, 5};
            e.type = std::bernoulli_distribution(0.5)(rng) ? ButtonPress : ButtonRelease;
            e.xbutton.x = x(rng);
            e.xbutton.y = y(rng);
            e.xbutton.button = kButtons[std::uniform_int_distribution<int>(0, 6)(rng)];
            break;
        }
        }
        e.xany.window = window;
        return app->route(e);
    }
};

TEST_F(AppStorm, HundredThousandEventsLeaveGdiObjectsBounded) {
    std::mt19937 rng(20261225);
    const int kEvents = 100000;
    // Every change is routed; the window is repainted after a change at most
    // every 16th event, and always at the end, so that the storm paints
    // thousands of frames in every state it reaches without taking minutes.
    // A first repaint makes what every repaint shares (the window's buffer
    // and its DC, the fonts of the styles), and the pointer over a column
    // border and away from it loads the system's two pointers, which the
    // process keeps; from then on only the caches may keep objects.
    app->redraw();
    for (const int x : {46 + 84, 300}) {
        XEvent e = {};
        e.type = MotionNotify;
        e.xmotion.window = window;
        e.xmotion.x = x;
        e.xmotion.y = 100;
        app->route(e);
    }
    const GdiCount start = count_gdi();
    const size_t pens = x11w::g_pen_cache.size(), brushes = x11w::g_brush_cache.size(),
                 regions = x11w::g_clip_cache.size();
    GdiCount half;
    int frames = 0, since_paint = 0;
    bool dirty = false;
    for (int i = 1; i <= kEvents; ++i) {
        dirty |= random_event(rng);
        if (dirty && ++since_paint >= 16) {
            app->redraw();
            ++frames;
            dirty = false;
            since_paint = 0;
        }
        if (i == kEvents / 2) half = count_gdi();
    }
    app->redraw();
    const GdiCount end = count_gdi();
    std::printf("storm: %d events, %d frames; GDI objects %d at start, %d halfway, %d at the end\n",
                kEvents, frames, start.total(), half.total(), end.total());
    std::printf("storm: cached text runs %zu KiB at the end (bound %zu KiB)\n",
                x11w::g_run_budget.used / 1024, x11w::g_run_budget.limit / 1024);
    EXPECT_LE(x11w::g_run_budget.used, x11w::g_run_budget.limit);
    EXPECT_GT(frames, 1000);
    // Each kind of object grew exactly as much as the cache that keeps it
    // (a cache stops at its limit); nothing else was left behind.
    EXPECT_EQ(end.pens - start.pens, int(x11w::g_pen_cache.size() - pens));
    EXPECT_EQ(end.brushes - start.brushes, int(x11w::g_brush_cache.size() - brushes));
    EXPECT_EQ(end.regions - start.regions, int(x11w::g_clip_cache.size() - regions));
    EXPECT_EQ(end.fonts, start.fonts);
    EXPECT_EQ(end.bitmaps, start.bitmaps);
    EXPECT_EQ(end.dcs, start.dcs);
    EXPECT_EQ(end.other, start.other);
    EXPECT_LE(end.total() - half.total(), 64) << "the second half of the storm kept adding objects";
    // The application is still whole: the workbook has its two sheets and
    // the grid answers.
    EXPECT_EQ(app->book.sheets.size(), 2u);
    EXPECT_EQ(app->widgets.tabs.tabs.size(), 2u);
    EXPECT_GE(app->widgets.grid.cur_col, 0);
    EXPECT_LT(app->widgets.grid.cur_col, app->widgets.grid.cols);
    EXPECT_GE(app->widgets.grid.cur_row, 0);
    EXPECT_LT(app->widgets.grid.cur_row, app->widgets.grid.rows);
}

} // namespace

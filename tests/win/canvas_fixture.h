// Shared set-up of the drawing tests under Wine: an open display, one 32-bit
// pixmap filled with a known background and a fresh GC on it, all torn down
// after every test. Pixmaps are drawables like windows (the same back buffer
// and memory DC) without the cost of a real window.
#pragma once

// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "pixel_box.h"
#include "x11_win32.h"

#include <string>
#include <vector>

class CanvasTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 30;
    static constexpr uint32_t kBackground = 0x203040;
    static constexpr uint32_t kInk = 0xff8000;

    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        canvas = XCreatePixmap(display, PVXRootWindow(display, 0), kWidth, kHeight, 32);
        ASSERT_NE(canvas, 0u);
        gc = XCreateGC(display, canvas, 0, nullptr);
        ASSERT_NE(gc, nullptr);
        XSetForeground(display, gc, kInk);
        fill(kBackground);
    }
    void TearDown() override { XCloseDisplay(display); }

    x11w::DrawableImpl* buffer(Drawable d = 0) const { return x11w::drawable(d ? d : canvas); }
    uint32_t at(int x, int y, Drawable d = 0) const {
        const x11w::DrawableImpl* b = buffer(d);
        return b->bits[y * b->width + x];
    }
    void fill(uint32_t pixel, Drawable d = 0) { x11w::fill_dib(*buffer(d), pixel); }
    std::vector<uint32_t> pixels(Drawable d = 0) const {
        const x11w::DrawableImpl* b = buffer(d);
        return std::vector<uint32_t>(b->bits, b->bits + b->width * b->height);
    }

    // The pixels of an area as text (picture_of), '.' for the background.
    std::string picture(int x, int y, int w, int h, uint32_t ink = kInk) const {
        return picture_of([&](int c, int r) { return at(c, r); }, x, y, w, h, ink, kBackground);
    }

    // The pixels that are not the background.
    Box touched(Drawable d = 0) const {
        const x11w::DrawableImpl* b = buffer(d);
        return box_where(0, 0, b->width, b->height,
                         [&](int x, int y) { return b->bits[y * b->width + x] != kBackground; });
    }

    Display* display = nullptr;
    Pixmap canvas = 0;
    GC gc = nullptr;
};

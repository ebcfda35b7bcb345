// Shared set-up of the drawing tests under Wine: an open display, one 32-bit
// pixmap filled with a known background and a fresh GC on it, all torn down
// after every test. Pixmaps are drawables like windows (the same back buffer
// and memory DC) without the cost of a real window.
#pragma once

// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "x11_win32.h"

#include <string>
#include <vector>

// The smallest box holding every pixel that is not the background.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 when nothing
    int count = 0;                                    // pixels changed
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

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

    // The pixels of an area as text, one line per row: '#' where the pixel
    // is `ink`, '.' where it is the background, '?' for anything else.
    std::string picture(int x, int y, int w, int h, uint32_t ink = kInk) const {
        std::string out;
        for (int r = y; r < y + h; ++r) {
            for (int c = x; c < x + w; ++c) {
                const uint32_t p = at(c, r);
                out += p == ink ? '#' : p == kBackground ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }

    Box touched(Drawable d = 0) const {
        const x11w::DrawableImpl* b = buffer(d);
        Box box;
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x) {
                if (b->bits[y * b->width + x] == kBackground) continue;
                if (box.count++ == 0) {
                    box.left = box.right = x;
                    box.top = box.bottom = y;
                }
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        return box;
    }

    Display* display = nullptr;
    Pixmap canvas = 0;
    GC gc = nullptr;
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << "," << b.top << ".." << b.right << "," << b.bottom
              << " n=" << b.count << "}";
}

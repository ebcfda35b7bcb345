// Shared set-up of the application tests, the same on both platforms: a
// display, a 1200 x 800 window made as the program makes its own (the input
// it selects, the delete request registered; shown only where a test needs
// it) and the App on it, all closed after every test: the display first,
// then the widgets, as the program shuts down.
#pragma once

// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "app/app.h"
#include "toolkit/xf/cache.h"

#include <memory>

class AppWindowTest : public ::testing::Test {
  protected:
    // Where things are in the 1200 x 800 layout, and the middle of cell
    // (col, row), while nothing is scrolled or resized.
    static constexpr int kGridX = 0, kGridY = 92, kRowHeader = 46, kColHeader = 22;
    static constexpr int kRowHeight = 20, kColWidth = 84;
    static int cell_x(int col) { return kGridX + kRowHeader + col * kColWidth + kColWidth / 2; }
    static int cell_y(int row) { return kGridY + kColHeader + row * kRowHeight + kRowHeight / 2; }

    // Shown only where a test needs it: closing a shown window under Wine
    // without a window manager waits for the manager to withdraw it.
    explicit AppWindowTest(bool shown = false) : shown_(shown) {}

    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr)
            << "no X display: the tests need DISPLAY (scripts/test sets one)";
        screen = PVXDefaultScreen(display);
        window =
            XCreateSimpleWindow(display, PVXRootWindow(display, screen), 100, 100, 1200, 800, 1,
                                PVXBlackPixel(display, screen), PVXWhitePixel(display, screen));
        ASSERT_NE(window, 0u);
        XSelectInput(display, window, App::kInputMask);
        wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &wm_delete, 1);
        if (shown_) XMapWindow(display, window);
        app = std::make_unique<App>(display, screen, window, PVXDefaultGC(display, screen));
    }
    void TearDown() override {
        if (!display) return;
        xf::close_display(display);
        app.reset();
    }

    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    Atom wm_delete = 0;
    std::unique_ptr<App> app;

  private:
    bool shown_;
};

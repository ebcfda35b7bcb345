// The application on a window of its own, for the benchmarks that run the
// whole App: a mapped and exposed 1200 x 800 window, the App the program
// builds on it, and the display closed again when the record goes. One at a
// time: the emulation has one display.
#pragma once

#include "app/app.h"
#include "toolkit/xf/cache.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

struct AppWindow {
    Display* display = nullptr;
    Window window = 0;
    std::unique_ptr<App> app;

    explicit AppWindow(const char* who) {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "%s: cannot open the display\n", who);
            std::exit(1);
        }
        const int s = PVXDefaultScreen(display);
        window = XCreateSimpleWindow(display, PVXRootWindow(display, s), 0, 0, 1200, 800, 1,
                                     PVXBlackPixel(display, s), PVXWhitePixel(display, s));
        XSelectInput(display, window, App::kInputMask);
        XMapWindow(display, window);
        XEvent e = {};
        while (e.type != Expose) XNextEvent(display, &e); // mapped and exposed
        app = std::make_unique<App>(display, s, window, PVXDefaultGC(display, s));
    }
    ~AppWindow() {
        app.reset();
        xf::close_display(display);
    }
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
};

} // namespace bench

// What the widget benchmarks share: the application's window (1200 x 800,
// mapped and exposed, so drawing reaches real pixels on an X server too),
// the shared GC, and the style manager with the application's two styles.
// The same program is built in both trees; ui_compare.py runs the Linux
// build (libX11 on an X server) and the Windows build (the emulation under
// Wine) side by side and prints the ratios.
//
// A case is one draw (or call) followed by XSync: on an X server that waits
// until the server has executed every request, on the emulation it presents
// the back buffer, so each side pays for its pixels. Every case prints one
// line "case_us NAME MICROSECONDS", the median of interleaved rounds.
#pragma once

#include "app/app_widgets.h"
#include "bench/bench_util.h"
#include "toolkit/style.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xlib.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct UiBench {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    std::unique_ptr<SStyle_Manager> manager;

    UiBench() {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "cannot open the display\n");
            std::exit(1);
        }
        screen = PVXDefaultScreen(display);
        window = XCreateSimpleWindow(display, PVXRootWindow(display, screen), 0, 0, 1200, 800, 0, 0,
                                     0xffffff);
        XSelectInput(display, window, ExposureMask);
        XMapWindow(display, window);
        XEvent e;
        XNextEvent(display, &e); // mapped and exposed
        gc = PVXDefaultGC(display, screen);
        manager = std::make_unique<SStyle_Manager>(make_app_styles(display, window, screen, gc));
    }
    ~UiBench() {
        manager.reset();
        xf::close_display(display);
    }

    // A case: `draw`, then XSync.
    Candidate frame(std::string name, std::function<void()> draw) {
        Display* d = display;
        return Candidate{std::move(name), [d, draw] {
                             draw();
                             XSync(d, False);
                         }};
    }
};

// Times the cases side by side and prints their lines.
inline void report_cases(std::vector<Candidate>& cases, int rounds = 15, double round_s = 0.05) {
    measure(cases, rounds, round_s);
    for (const Candidate& c : cases)
        std::printf("case_us %s %.3f\n", c.name.c_str(), c.seconds * 1e6);
}

} // namespace bench

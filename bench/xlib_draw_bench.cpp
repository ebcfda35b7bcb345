// Per-frame cost of one repaint (xlib_draw_frame.h) in whichever tree this is
// built: the emulation under Wine with its GDI object caches warm and with
// them bypassed, or libX11 against an X server. xlib_draw_compare.py runs
// both builds in one go and prints the ratios.
//
//   xlib_draw_bench [frames per round] [rounds]
//
// A frame is done when its pixels are: the calls of the frame, then XSync,
// which on the emulation presents the back buffer (a whole-window BitBlt)
// and against an X server waits until it has executed every request.
// Prints one line per mode, "frame_us MODE TOTAL CALLS SYNC": the median
// round's microseconds per frame in all, in the calls, and in the XSync.
#ifdef _WIN32
// The switch that bypasses the caches; first, because <windows.h> must come
// before the Xlib names that it also uses.
#include "x11_win32.h"
#endif

#include "bench/xlib_draw_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Round {
    double total, calls, sync; // microseconds per frame
};

Round run_round(Display* dpy, Window w, GC gc, XFontStruct* font, int frames) {
    using clock = std::chrono::steady_clock;
    std::chrono::duration<double, std::micro> calls{0}, sync{0};
    for (int f = 0; f < frames; ++f) {
        const auto start = clock::now();
        bench::draw_frame(dpy, w, gc, font, f);
        const auto drawn = clock::now();
        XSync(dpy, False);
        calls += drawn - start;
        sync += clock::now() - drawn;
    }
    return Round{(calls + sync).count() / frames, calls.count() / frames, sync.count() / frames};
}

void report(const char* mode, std::vector<Round> rounds) {
    std::sort(rounds.begin(), rounds.end(),
              [](const Round& a, const Round& b) { return a.total < b.total; });
    const Round& m = rounds[rounds.size() / 2];
    std::printf("frame_us %s %.1f %.1f %.1f\n", mode, m.total, m.calls, m.sync);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xlib_draw_bench: cannot open the display\n");
        return 1;
    }
    const int screen = PVXDefaultScreen(dpy);
    Window w = XCreateSimpleWindow(dpy, PVXRootWindow(dpy, screen), 0, 0, bench::kFrameWidth,
                                   bench::kFrameHeight, 0, 0, 0xffffff);
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    XEvent e;
    XNextEvent(dpy, &e); // mapped and exposed: drawing now reaches real pixels
    GC gc = XCreateGC(dpy, w, 0, nullptr);
    XFontStruct* font = XLoadQueryFont(dpy, "fixed");
    if (!font) {
        std::fprintf(stderr, "xlib_draw_bench: no font \"fixed\"\n");
        return 1;
    }

    run_round(dpy, w, gc, font, 10); // warm: caches, fonts, the server's glyphs
    std::vector<Round> warm, bypassed;
    for (int r = 0; r < rounds; ++r) {
        warm.push_back(run_round(dpy, w, gc, font, frames));
#ifdef _WIN32
        x11w::g_bypass_caches = true;
        bypassed.push_back(run_round(dpy, w, gc, font, frames));
        x11w::g_bypass_caches = false;
#endif
    }
    report("warm", warm);
    if (!bypassed.empty()) report("bypassed", bypassed);
    XFreeFont(dpy, font);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}

// Per-frame and per-call costs of repaints (xlib_draw_frame.h) in whichever
// tree this is built: the emulation under Wine, or libX11 against an X
// server. xlib_draw_compare.py runs both builds in one go and prints the
// ratios.
//
//   xlib_draw_bench [frames per round] [rounds] [calls per case]
//
// The emulation runs everything in six modes, interleaved round by round,
// each a setting of its switches x11w::g_fast_paths: "fast" (all on: its
// direct paths, advance tables, cached text runs, stamps and the state its
// DCs keep, and flushes that copy only the damage), "nostamps" (fast, but
// every arc and wide line drawn by GDI, no_stamps), "nocache" (fast, but
// every string drawn by GDI, no_run_cache), "whole" (fast, but every flush
// copies the whole buffer, present_whole), "plain" (every request on plain
// GDI, plain_gdi, with the GDI object caches) and "bypassed" (plain, and
// the caches bypassed too, bypass_caches). libX11 runs once per round, as
// "x11".
//
// A frame is done when its pixels are: the calls of the frame, then XSync,
// which on the emulation presents the back buffer's damage (BitBlts to the
// window) and against an X server waits until it has executed every
// request. The "repaint" frame flushes eight times besides. A
// call's cost is that of a run of the same call and its XSync, less an idle
// XSync (on the emulation both present the whole window), divided by the
// run's length. Two cases draw into a pixmap as tall as their run, cleared
// before it, each call in a cell of its own: XDrawString of one string
// again and again over the same colour (on the emulation a hit of the
// cache of runs after the first), and of a string never drawn before (a
// miss); a third draws the string in the cells' own colour, in turns in
// the first row of cells, which it leaves as it found them (a hit on a
// destination in the processor's cache). Prints the median round of each
// figure:
//   frame_us FRAME MODE TOTAL CALLS SYNC   microseconds per frame
//   call_us CASE MODE US                   microseconds per call
// On the emulation three more cases, mode "gdi", time TextOutW, the glyph run
// that XDrawString hands GDI, and FillRect on the window's DC alone: the
// floor that GDI itself sets. And mode "present" times one XFlush that
// presents damage of the widgets' sizes (the whole window, the grid, the
// chart, the menu bar, the label; two label-sized boxes at opposite
// corners; none), and the whole window's with the message check after it
// that puts it on the X server under Wine.
#ifdef _WIN32
// The switches and the DCs; first, because <windows.h> must come before the
// Xlib names that it also uses.
#include "x11_win32.h"
#endif

#include "bench/xlib_draw_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kCellsAcross = 14;
constexpr int kCellsWidth = kCellsAcross * 84;
int cells_height(int count) { return (count + kCellsAcross - 1) / kCellsAcross * 20; }

#ifdef _WIN32
// A mode is the emulation's switches of its fast paths.
using Paths = x11w::FastPaths;
Paths with(bool Paths::*on, bool Paths::*also = nullptr) {
    Paths p;
    p.*on = true;
    if (also) p.*also = true;
    return p;
}
struct Mode {
    const char* name;
    Paths paths;
};
const Mode kModes[] = {{"fast", Paths{}},
                       {"nostamps", with(&Paths::no_stamps)},
                       {"nocache", with(&Paths::no_run_cache)},
                       {"whole", with(&Paths::present_whole)},
                       {"plain", with(&Paths::plain_gdi)},
                       {"bypassed", with(&Paths::plain_gdi, &Paths::bypass_caches)}};
void set_mode(const Mode& m) { x11w::g_fast_paths = m.paths; }
#else
struct Mode {
    const char* name;
};
const Mode kModes[] = {{"x11"}};
void set_mode(const Mode&) {}
#endif

struct Round {
    double total, calls, sync; // microseconds per frame
};

struct Bench {
    Display* dpy;
    Window w;
    GC gc;
    XFontStruct* font;
    Pixmap cells; // kCellsAcross cells of 84 x 20 a row, a cell for each call of a run
    GC paper;     // the font, and the cells' own colour as foreground

    void damage_all() const {
#ifdef _WIN32
        x11w::damage_all(*x11w::drawable(w));
#endif
    }

    using Frame = void (*)(Display*, Window, GC, XFontStruct*, int);
    Round frames(Frame draw, int count) const {
        Micros calls{0}, sync{0};
        for (int f = 0; f < count; ++f) {
            const auto start = Clock::now();
            draw(dpy, w, gc, font, f);
            const auto drawn = Clock::now();
            XSync(dpy, False);
            calls += drawn - start;
            sync += Clock::now() - drawn;
        }
        return Round{(calls + sync).count() / count, calls.count() / count, sync.count() / count};
    }

    // The run and its XSync, less an XSync with nothing to wait for (a
    // round trip to the server; on the emulation a whole-window present,
    // which the run's XSync makes too, whatever the run's damage).
    double calls(const std::function<void(int)>& call, int count, bool fresh_cells = false) const {
        if (fresh_cells) {
            XSetForeground(dpy, gc, 0xffffff);
            XFillRectangle(dpy, cells, gc, 0, 0, kCellsWidth, cells_height(count));
            XSetForeground(dpy, gc, 0x202020);
        }
        XSync(dpy, False);
        damage_all();
        auto start = Clock::now();
        XSync(dpy, False);
        const Micros idle = Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < count; ++i) call(i);
        damage_all();
        XSync(dpy, False);
        return std::max(0.0, (Micros(Clock::now() - start) - idle).count()) / count;
    }
};

// The single calls of a repaint: 10 characters measured, 10 and 3 drawn, a
// cell-sized fill and outline, a rounded corner, and a one-pixel grid line,
// across the window; and 10
// characters drawn into cells of their own, the same string (a hit) or a
// new one each time (a miss).
struct Case {
    const char* name;
    std::function<void(int)> call;
    bool fresh_cells;
};
std::vector<Case> cases(const Bench& b) {
    Display* dpy = b.dpy;
    const Window w = b.w;
    GC gc = b.gc;
    XFontStruct* font = b.font;
    const auto x_at = [](int i) { return 10 + (i * 97) % 1080; };
    const auto y_at = [](int i) { return 20 + (i * 61) % 760; };
    const Pixmap cells = b.cells;
    GC paper = b.paper;
    const auto cell_x = [](int i) { return 3 + (i % kCellsAcross) * 84; };
    const auto cell_y = [font](int i) { return (i / kCellsAcross) * 20 + 3 + font->ascent; };
    return {
        {"text_width_10", [=](int) { XTextWidth(font, "12345.6789", 10); }, false},
        {"draw_string_10",
         [=](int i) { XDrawString(dpy, w, gc, x_at(i), y_at(i), "12345.6789", 10); }, false},
        {"draw_string_3", [=](int i) { XDrawString(dpy, w, gc, x_at(i), y_at(i), "123", 3); },
         false},
        {"string_10_hit",
         [=](int i) { XDrawString(dpy, cells, gc, cell_x(i), cell_y(i), "12345.6789", 10); }, true},
        // The same, in the cells' own colour: the string leaves its cell as
        // it found it, so the calls can take turns in the first row of
        // cells, which stays in the processor's cache as a cell does
        // between its fill and its text. The hit above finds each of its
        // cells in memory: a run's 2000 cells are 13 MB, cleared before it.
        {"string_10_hit_warm",
         [=](int i) {
             XDrawString(dpy, cells, paper, cell_x(i % kCellsAcross), cell_y(0), "12345.6789", 10);
         },
         true},
        {"string_10_miss",
         [=](int i) {
             // Ten digits never drawn before in this process.
             static unsigned long long next = 1000000000ull;
             char text[16];
             std::snprintf(text, sizeof text, "%010llu", next++ % 10000000000ull);
             XDrawString(dpy, cells, gc, cell_x(i), cell_y(i), text, 10);
         },
         true},
        {"fill_84x20", [=](int i) { XFillRectangle(dpy, w, gc, x_at(i), y_at(i), 84, 20); }, false},
        {"line_1px",
         [=](int i) {
             if (i % 2)
                 XDrawLine(dpy, w, gc, x_at(i), y_at(i), x_at(i) + 84, y_at(i));
             else
                 XDrawLine(dpy, w, gc, x_at(i), y_at(i), x_at(i), y_at(i) + 20);
         },
         false},
        {"rect_84x20", [=](int i) { XDrawRectangle(dpy, w, gc, x_at(i), y_at(i), 84, 20); }, false},
        // A rounded face's corners, filled and outlined, at 40 places that
        // come round again and again.
        {"corner_arcs",
         [=](int i) {
             const int x = x_at(i % 40), y = y_at(i % 40);
             XFillArc(dpy, w, gc, x, y, 12, 12, 90 * 64, 90 * 64);
             XDrawArc(dpy, w, gc, x, y, 12, 12, 90 * 64, 90 * 64);
         },
         false},
    };
}

#ifdef _WIN32
// GDI alone on the window's back buffer, with the font selected around the
// whole run and the DC's colours and alignment as the emulation left them:
// what TextOutW, ExtTextOutW of the same text as glyph indices with their
// advances (what XDrawString hands GDI), and FillRect cost without the
// emulation around them.
double gdi_calls(const Bench& b, const std::string& name, int count) {
    HDC hdc = x11w::drawable(b.w)->hdc;
    HGDIOBJ old = SelectObject(hdc, x11w::g_fonts.at(b.font->fid).hfont);
    HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
    const wchar_t text[] = L"12345.6789";
    WORD glyphs[10];
    INT dx[10];
    GetGlyphIndicesW(hdc, text, 10, glyphs, 0);
    for (int i = 0; i < 10; ++i) {
        SIZE size;
        GetTextExtentPoint32W(hdc, text + i, 1, &size);
        dx[i] = size.cx;
    }
    const double us = b.calls(
        [&](int i) {
            const int x = 10 + (i * 97) % 1080, y = 20 + (i * 61) % 760;
            if (name == "textout_10") {
                TextOutW(hdc, x, y, text, 10);
            } else if (name == "glyphs_10") {
                ExtTextOutW(hdc, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs),
                            10, dx);
            } else if (name == "glyphs_10_flushed") {
                ExtTextOutW(hdc, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs),
                            10, dx);
                GdiFlush();
            } else {
                const RECT box = {x, y, x + 84, y + 20};
                FillRect(hdc, &box, brush);
            }
        },
        count);
    SelectObject(hdc, old);
    DeleteObject(brush);
    return us;
}

// One flush that presents damage of the given boxes, per call; with
// `shown`, and the message check after it (XPending), in which Wine's X11
// driver hands what the flush copied to the window on to the X server: the
// part of a frame's XSync that is Wine's, not ours.
double present_calls(const Bench& b, const std::vector<x11w::Box>& boxes, bool shown, int count) {
    x11w::DrawableImpl* d = x11w::drawable(b.w);
    XSync(b.dpy, False);
    XPending(b.dpy);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        for (const x11w::Box& box : boxes) x11w::damage(*d, box.x0, box.y0, box.x1, box.y1);
        XFlush(b.dpy);
        if (shown) XPending(b.dpy);
    }
    return Micros(Clock::now() - start).count() / count;
}

struct Present {
    const char* name;
    std::vector<x11w::Box> boxes;
    bool shown;
};
const Present kPresents[] = {
    {"present_whole", {{0, 0, 1200, 800}}, false},
    {"present_whole_shown", {{0, 0, 1200, 800}}, true},
    {"present_grid", {{0, 92, 1200, 774}}, false},
    {"present_chart", {{600, 92, 1200, 774}}, false},
    {"present_menu", {{0, 0, 1200, 28}}, false},
    {"present_label", {{0, 64, 60, 92}}, false},
    {"present_two_labels", {{0, 0, 60, 28}, {1140, 772, 1200, 800}}, false},
    {"present_none", {}, false},
};
#endif

template <class T> T median(std::vector<T> v, bool (*less)(const T&, const T&)) {
    std::sort(v.begin(), v.end(), less);
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // "profile NAME MODE SECONDS [CALLS]": that one frame (its 20 frames in
    // turn, as a round draws them) or that one call in that one mode, over
    // and over, for a profiler (perf on the Wine process) to sample.
    const bool profiling = argc > 4 && std::string(argv[1]) == "profile";
    const int frames = profiling ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int per_case = profiling  ? (argc > 5 ? std::max(1, std::atoi(argv[5])) : 2000)
                         : argc > 3 ? std::max(1, std::atoi(argv[3]))
                                    : 2000;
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
    // The application's font, as the toolkit loads it: Consolas 13 on the
    // emulation, misc-fixed 13 on an X server.
    XFontStruct* font = pv_text_load_font(dpy, "-misc-fixed-medium-r-normal--13-*");
    if (!font) {
        std::fprintf(stderr, "xlib_draw_bench: no font \"-misc-fixed-medium-r-normal--13-*\"\n");
        return 1;
    }
    const Pixmap cells =
        XCreatePixmap(dpy, w, kCellsWidth, cells_height(per_case), PVXDefaultDepth(dpy, screen));
    XGCValues paper_values;
    paper_values.foreground = 0xffffff;
    paper_values.font = font->fid;
    GC paper = XCreateGC(dpy, w, GCForeground | GCFont, &paper_values);
    const Bench b{dpy, w, gc, font, cells, paper};
    const std::pair<const char*, Bench::Frame> frame_kinds[] = {
        {"grid", bench::draw_frame},
        {"sheet", bench::draw_sheet_frame},
        {"repaint", bench::draw_repaint_frame},
        {"words", bench::draw_words_frame},
        {"words_utf8", bench::draw_words_utf8_frame}};

    if (profiling) {
        for (const Mode& m : kModes)
            if (m.name == std::string(argv[3])) set_mode(m);
        for (const auto& f : frame_kinds) {
            if (f.first != std::string(argv[2])) continue;
            const auto end = Clock::now() + std::chrono::duration<double>(std::atof(argv[4]));
            int count = 0;
            for (; Clock::now() < end; count += 20) b.frames(f.second, 20);
            std::printf("profiled %d frames\n", count);
        }
        // Or one of the single calls, per_case of them a round (the fifth
        // argument, 2000 if none), measured as the report measures it.
        XSetForeground(dpy, gc, 0x202020);
        XSetFont(dpy, gc, font->fid);
        for (const Case& c : cases(b)) {
            if (c.name != std::string(argv[2])) continue;
            const auto end = Clock::now() + std::chrono::duration<double>(std::atof(argv[4]));
            int count = 0;
            double us = 0;
            for (; Clock::now() < end; ++count) us += b.calls(c.call, per_case, c.fresh_cells);
            std::printf("profiled %d rounds, %.3f us a call\n", count, us / count);
        }
        XCloseDisplay(dpy);
        return 0;
    }
    // Warm: caches, advance tables, fonts, the server's glyphs.
    for (const Mode& m : kModes) {
        set_mode(m);
        for (const auto& f : frame_kinds) b.frames(f.second, 5);
    }
    std::map<std::string, std::vector<Round>> frame_rounds;
    std::map<std::string, std::vector<double>> call_rounds;
    for (int r = 0; r < rounds; ++r) {
#ifdef _WIN32
        set_mode(kModes[0]);
        for (const char* name : {"textout_10", "glyphs_10", "glyphs_10_flushed", "fillrect_84x20"})
            call_rounds[std::string(name) + " gdi"].push_back(gdi_calls(b, name, per_case));
        for (const Present& p : kPresents)
            call_rounds[std::string(p.name) + " present"].push_back(
                present_calls(b, p.boxes, p.shown, std::max(1, per_case / 10)));
#endif
        for (const Mode& m : kModes) {
            set_mode(m);
            for (const auto& f : frame_kinds)
                frame_rounds[std::string(f.first) + " " + m.name].push_back(
                    b.frames(f.second, frames));
            XSetForeground(dpy, gc, 0x202020);
            XSetFont(dpy, gc, font->fid);
            XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);
            for (const Case& c : cases(b))
                call_rounds[std::string(c.name) + " " + m.name].push_back(
                    b.calls(c.call, per_case, c.fresh_cells));
        }
    }
    set_mode(kModes[0]);

    for (const auto& f : frame_rounds) {
        const Round m = median<Round>(
            f.second, [](const Round& a, const Round& c) { return a.total < c.total; });
        std::printf("frame_us %s %.1f %.1f %.1f\n", f.first.c_str(), m.total, m.calls, m.sync);
    }
    for (const auto& c : call_rounds)
        std::printf(
            "call_us %s %.3f\n", c.first.c_str(),
            median<double>(c.second, [](const double& a, const double& d) { return a < d; }));
#ifdef _WIN32
    std::printf("run_cache_bytes %zu\n", x11w::g_run_budget.used);
#endif
    XFreeFont(dpy, font);
    XFreePixmap(dpy, cells);
    XFreeGC(dpy, paper);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}

// The unit of cost: one full repaint of the application's window (clear,
// the seven widgets in paint order, flush), then XSync so that each side
// pays for its pixels: against an X server the server has drawn them, on the
// emulation they are on screen. The same App the program runs, on a mapped
// 1200 x 800 window; bench/ui_compare.py app_bench runs both trees.
//
// Cases: the start screen; a frame with a menu open and a column selected
// (the drop-down over the grid, the highlights); the dark theme "nord".
#include "bench/app_window.h"
#include "bench/bench_util.h"
#include "toolkit/theme.h"

#include <cstdio>
#include <cstring>

namespace {

bench::Candidate repaint(const char* name, bench::AppWindow& w) {
    App* app = w.app.get();
    Display* d = w.display;
    return bench::Candidate{name, [app, d] {
                                app->redraw();
                                XSync(d, False);
                            }};
}

} // namespace

int main() {
    const PvTheme* nord = nullptr;
    for (const PvTheme& t : kPvThemes)
        if (std::strcmp(t.name, "nord") == 0) nord = &t;

    // One window at a time: the emulation has one display.
    std::vector<std::pair<std::string, double>> figures;
    for (int variant = 0; variant < 3; ++variant) {
        pv_theme_active_ref() = variant == 2 ? nord : nullptr;
        bench::AppWindow w("app_bench");
        const char* name = variant == 0   ? "repaint_start"
                           : variant == 1 ? "repaint_menu_open"
                                          : "repaint_nord";
        if (variant == 1) {
            w.app->widgets.menu.open = 4; // "Format", over the grid
            w.app->widgets.menu.hot = 2;
            w.app->widgets.grid.cur_col = w.app->widgets.grid.sel_col = 2;
            w.app->widgets.grid.cur_row = 0;
            w.app->widgets.grid.sel_row = w.app->widgets.grid.rows - 1;
        }
        std::vector<bench::Candidate> cases = {repaint(name, w)};
        bench::measure(cases, 15, 0.1);
        figures.emplace_back(name, cases[0].seconds);
    }
    for (const auto& [name, seconds] : figures)
        std::printf("case_us %s %.3f\n", name.c_str(), seconds * 1e6);
    for (const auto& [name, seconds] : figures)
        std::printf("%-20s %8.1f frames per second\n", name.c_str(), 1.0 / seconds);
    return 0;
}

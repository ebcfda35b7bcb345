// One draw of the menu bar, the toolbar and the notebook at the sizes and
// with the content the application gives them: the 1200 x 28 menu strip
// closed and with the File list open (a row hot), the 1200 x 36 toolbar with
// a button hovered, the 1200 x 26 sheet tabs. Each case is a draw and XSync;
// sync_only is XSync alone.
// bench/ui_compare.py menus_bench puts both builds side by side.
#include "app/app_widgets.h"
#include "bench/ui_bench.h"

int main() {
    bench::UiBench ui;
    AppWidgets widgets(ui.display, ui.screen, ui.window, ui.gc, ui.manager.get());
    GtkMenuBar& menu = widgets.menu;
    GtkToolbar& toolbar = widgets.toolbar;
    toolbar.hover = 2;
    GtkNotebook& tabs = widgets.tabs;
    tabs.tabs = {"Sheet1", "Sheet2"};

    std::vector<bench::Candidate> cases = {
        // XSync alone: the floor under every case (on the emulation it
        // presents the back buffer).
        ui.frame("sync_only", [] {}),
        ui.frame("menu_bar_closed",
                 [&] {
                     menu.open = menu.hot = -1;
                     menu.draw();
                 }),
        ui.frame("menu_bar_open",
                 [&] {
                     menu.open = 0;
                     menu.hover = 0;
                     menu.hot = 2;
                     menu.draw();
                 }),
        ui.frame("toolbar", [&] { toolbar.draw(); }),
        ui.frame("notebook", [&] { tabs.draw(); }),
    };
    bench::report_cases(cases);
    return 0;
}

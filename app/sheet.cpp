// Tabrisk: a small spreadsheet on the Pavlune toolkit.
//
// Start reading at main: it parses the command line (which also fixes the
// active theme), opens the display, creates the one window, builds what the
// window shows (app.h: the styles, the seven widgets, the workbook), runs
// the event loop until the window is closed or destroyed, and ends with the
// exit status.
//
//   0  normal end, and --help, --version, bare --theme
//   1  the display cannot be opened
//   2  a command-line usage error
#include "app/app.h"
#include "toolkit/desktop.h"
#include "toolkit/options.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xinput.h"
#include "toolkit/xsystem.h"
#include "toolkit/xlib.h"

#include "tabrisk_version.h"
#include "tabrisk_window_icon.h"

#include <string>
#include <vector>

namespace {

// The window: 1200 x 800 unless --geometry or --fullscreen says otherwise,
// made smaller on a screen without room for it (a 1366 x 768 laptop): a
// window taller than the room would hide its sheet tabs below the screen's
// edge. Whatever height the window gets later, maximised or resized, the
// widgets follow (App::fit_height).
const PvWindowSpec kWindow = {
    "Tabrisk - Spreadsheet",
    "tabrisk",
    "Tabrisk",
    kTabriskWindowIcon,
    kTabriskWindowIconLength,
    App::kInputMask,
    1200,
    800,
    true // fit_screen
};

} // namespace

int main(int argc, char** argv) {
    PvOptions options;
    {
        const std::vector<std::string> app_options;
        const std::vector<std::string> log_fields = {"width", "height", "theme"};
        const int r = pv_options_parse(argc, argv, "Tabrisk", TABRISK_VERSION,
                                       "Tabrisk spreadsheet demo for Pavlune", app_options,
                                       log_fields, options);
        if (r == 1) return 0;
        if (r == 2) return 2;
    }

    Display* const display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const PvMainWindow w = pv_open_main_window(display, options, kWindow);
    if (!w.window) { // no window could be made: nothing would ever close it
        XCloseDisplay(display);
        return 1;
    }
    // Keys give their text through the input method, where there is one.
    pv_input_open(display, w.window);
    {
        App app(w.display, w.screen, w.window, w.gc, pv_user_decimal_separator());
        app.fit_height(static_cast<int>(w.height));
        app.redraw();
        app.run(w.wm_delete);
        // Closing the display releases the window, its buffer, the fonts and
        // the GCs; the widgets, destroyed after it, only free memory.
        pv_input_close(w.display);
        xf::close_display(w.display);
    }
    return 0;
}

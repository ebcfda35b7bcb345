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
#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xinput.h"
#include "toolkit/xsystem.h"
#include "toolkit/xlib.h"
#include "tools/icon/window_icon.h"

#include "tabrisk_version.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kTitle[] = "Tabrisk - Spreadsheet";

// The classes of events the loop handles: keys, presses and releases, pointer
// motion and the pointer leaving the window (hover ends), exposures, and
// structure changes (the window's destruction ends the loop; the others it
// ignores, but selecting them keeps the window's size reported as on any X
// client).
constexpr long kInputMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | ExposureMask | StructureNotifyMask;

// What main owns for the window: the display, the window and its GC, the
// delete request's atom.
struct MainWindow {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Window window = 0;
    GC gc = nullptr;
    Atom wm_delete = 0;
    unsigned int width = 0, height = 0; // the size asked for
};

// What a window's frame and the desktop's own bars (a title bar, a task
// bar, a panel) may take of the screen, in pixels: the window's inside is
// made no larger than the screen less this.
constexpr int kDesktopWidth = 40, kDesktopHeight = 100;

// The theme's background as a pixel; white without a theme or when the
// colour cannot be allocated.
unsigned long background_pixel(Display* display, int screen) {
    const PvTheme* theme = pv_theme_active_ref();
    if (!theme) return PVXWhitePixel(display, screen);
    XColor c = {};
    c.red = static_cast<unsigned short>(theme->bg.r * 257);
    c.green = static_cast<unsigned short>(theme->bg.g * 257);
    c.blue = static_cast<unsigned short>(theme->bg.b * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, PVXDefaultColormap(display, screen), &c))
        return PVXWhitePixel(display, screen);
    return c.pixel;
}

// Creates, names and maps the window (w.window stays 0 on failure).
// --fullscreen leaves room for the one-pixel border on each side; otherwise
// the size is --geometry's, or 1200 x 800 made smaller on a screen without
// room for it (a 1366 x 768 laptop): a window taller than the room would
// hide its sheet tabs below the screen's edge. Whatever height the window
// gets later, maximised or resized, the widgets follow (App::fit_height).
void create_window(MainWindow& w, const PvOptions& options) {
    w.screen = PVXDefaultScreen(w.display);
    w.root = PVXRootWindow(w.display, w.screen);
    auto fitting = [](int wanted, int screen, int desktop) {
        return static_cast<unsigned int>(std::clamp(screen - desktop, 1, wanted));
    };
    unsigned int width = options.width > 0
                             ? static_cast<unsigned int>(options.width)
                             : fitting(1200, PVXDisplayWidth(w.display, w.screen), kDesktopWidth);
    unsigned int height = options.height > 0
                              ? static_cast<unsigned int>(options.height)
                              : fitting(800, PVXDisplayHeight(w.display, w.screen), kDesktopHeight);
    if (options.fullscreen) {
        width = static_cast<unsigned int>(PVXDisplayWidth(w.display, w.screen) - 2);
        height = static_cast<unsigned int>(PVXDisplayHeight(w.display, w.screen) - 2);
    }
    w.width = width;
    w.height = height;
    w.window = XCreateSimpleWindow(w.display, w.root, 100, 100, width, height, 1,
                                   PVXBlackPixel(w.display, w.screen),
                                   background_pixel(w.display, w.screen));
    XStoreName(w.display, w.window, kTitle);
    pv_set_window_class(w.display, w.window, "tabrisk", "Tabrisk");
    pv_set_window_icon(w.display, w.window, kTabriskWindowIcon, kTabriskWindowIconLength);
    XSelectInput(w.display, w.window, kInputMask);
    // With the protocol registered, the close box asks instead of destroying.
    w.wm_delete = XInternAtom(w.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(w.display, w.window, &w.wm_delete, 1);
    XMapWindow(w.display, w.window);
    w.gc = PVXDefaultGC(w.display, w.screen);
    // Keys give their text through the input method, where there is one.
    pv_input_open(w.display, w.window);
}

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

    MainWindow w;
    w.display = XOpenDisplay(nullptr);
    if (!w.display) return 1;
    create_window(w, options);
    if (!w.window) { // no window could be made: nothing would ever close it
        XCloseDisplay(w.display);
        return 1;
    }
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

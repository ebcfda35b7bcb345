// gallery: every widget of the application in one window, the left half in
// the toolkit's plain look and the right half in its rounded look, for
// comparing the two. It takes the toolkit's common options (--theme picks
// the colours, --geometry the window's size) and runs until its window is
// closed.
//
// Start reading at main: parse the options, open the display, create and
// map the window, build the scene (gallery_scene.h), paint it once the
// window is first exposed, then copy the picture to the window on every
// exposure until the delete request arrives.
//
//   0  normal end, and --help, --version, bare --theme
//   1  the display or the window cannot be opened
//   2  a command-line usage error
#include "gallery_scene.h"

#include "toolkit/desktop.h"
#include "toolkit/options.h"
#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xlib.h"
#include "tools/icon/window_icon.h"

#include "tabrisk_version.h"

#include <string>
#include <vector>

namespace {

const char kTitle[] = "Pavlune - Widget Gallery";

struct MainWindow {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    Atom wm_delete = 0;
};

unsigned long background_pixel(Display* display, int screen) {
    const PvTheme* theme = pv_theme_active_ref();
    if (!theme) return PVXWhitePixel(display, screen);
    return xf::alloc_color_cached(display, screen, theme->bg.r, theme->bg.g, theme->bg.b);
}

// The window is the picture's size unless --geometry or --fullscreen says
// otherwise; the picture is drawn at its top-left corner either way.
void create_window(MainWindow& w, const PvOptions& options) {
    w.screen = PVXDefaultScreen(w.display);
    unsigned width = options.width > 0 ? unsigned(options.width) : unsigned(kGalleryWidth);
    unsigned height = options.height > 0 ? unsigned(options.height) : unsigned(kGalleryHeight);
    if (options.fullscreen) {
        width = unsigned(PVXDisplayWidth(w.display, w.screen) - 2);
        height = unsigned(PVXDisplayHeight(w.display, w.screen) - 2);
    }
    w.window = XCreateSimpleWindow(w.display, PVXRootWindow(w.display, w.screen), 100, 100, width,
                                   height, 1, PVXBlackPixel(w.display, w.screen),
                                   background_pixel(w.display, w.screen));
    if (!w.window) return;
    XStoreName(w.display, w.window, kTitle);
    pv_set_window_class(w.display, w.window, "gallery", "Gallery");
    pv_set_window_icon(w.display, w.window, kTabriskWindowIcon, kTabriskWindowIconLength);
    XSelectInput(w.display, w.window, ExposureMask | StructureNotifyMask);
    w.wm_delete = XInternAtom(w.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(w.display, w.window, &w.wm_delete, 1);
    XMapWindow(w.display, w.window);
    w.gc = PVXDefaultGC(w.display, w.screen);
}

// Paints the scene on the first exposure, then copies what each exposure
// uncovers; returns at the delete request.
void run_loop(const MainWindow& w, Gallery& gallery) {
    bool painted = false;
    XEvent event;
    for (;;) {
        XNextEvent(w.display, &event);
        switch (event.type) {
        case Expose: {
            if (!painted) {
                gallery.paint();
                painted = true;
            }
            const XExposeEvent& e = event.xexpose;
            gallery.present(e.x, e.y, e.width, e.height);
            break;
        }
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == w.wm_delete) return;
            break;
        default: break; // structure changes and copy notices change nothing
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    PvOptions options;
    {
        const std::vector<std::string> app_options;
        const std::vector<std::string> no_log;
        const int r = pv_options_parse(argc, argv, "gallery", TABRISK_VERSION,
                                       "The Pavlune widgets in the plain and the rounded look",
                                       app_options, no_log, options);
        if (r == 1) return 0;
        if (r == 2) return 2;
    }

    MainWindow w;
    w.display = XOpenDisplay(nullptr);
    if (!w.display) return 1;
    create_window(w, options);
    if (!w.window) {
        XCloseDisplay(w.display);
        return 1;
    }
    int status = 0;
    {
        // The scene frees its pixmap before the display closes.
        Gallery gallery(w.display, w.screen, w.window, w.gc);
        if (gallery.canvas)
            run_loop(w, gallery);
        else
            status = 1;
    }
    xf::close_display(w.display);
    return status;
}

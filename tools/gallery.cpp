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
#include "toolkit/xf/cache.h"
#include "toolkit/xlib.h"

#include "tabrisk_version.h"
#include "tabrisk_window_icon.h"

#include <string>
#include <vector>

namespace {

// The window is the picture's size unless --geometry or --fullscreen says
// otherwise; the picture is drawn at its top-left corner either way.
const PvWindowSpec kWindow = {
    "Pavlune - Widget Gallery",
    "gallery",
    "Gallery",
    kTabriskWindowIcon,
    kTabriskWindowIconLength,
    ExposureMask | StructureNotifyMask,
    kGalleryWidth,
    kGalleryHeight,
};

// Paints the scene on the first exposure, then copies what each exposure
// uncovers; returns at the delete request.
void run_loop(const PvMainWindow& w, Gallery& gallery) {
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

    Display* const display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const PvMainWindow w = pv_open_main_window(display, options, kWindow);
    if (!w.window) {
        XCloseDisplay(display);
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

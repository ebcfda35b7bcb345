#include "toolkit/desktop.h"

#include "toolkit/options.h"
#include "toolkit/theme.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// What a window's frame and the desktop's own bars (a title bar, a task
// bar, a panel) may take of the screen, in pixels.
constexpr int kDesktopWidth = 40, kDesktopHeight = 100;

// The theme's background as a pixel, allocated as X allocates any colour
// (8-bit channels widened to 16); white without a theme or when the colour
// cannot be allocated.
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

// A side of the window: the one asked for, else the PvWindowSpec's, made to fit
// the room when it asks for that (fit_screen).
unsigned int side(int asked, unsigned int wanted, bool fit, int screen, int desktop) {
    if (asked > 0) return static_cast<unsigned int>(asked);
    if (!fit) return wanted;
    const int room = std::max(screen - desktop, 1);
    return static_cast<unsigned int>(std::min<long long>(room, wanted));
}

} // namespace

PvMainWindow pv_open_main_window(Display* display, const PvOptions& options,
                                 const PvWindowSpec& spec) {
    PvMainWindow w;
    w.display = display;
    w.screen = PVXDefaultScreen(display);
    w.root = PVXRootWindow(display, w.screen);
    const int screen_width = PVXDisplayWidth(display, w.screen);
    const int screen_height = PVXDisplayHeight(display, w.screen);
    w.width = side(options.width, spec.width, spec.fit_screen, screen_width, kDesktopWidth);
    w.height = side(options.height, spec.height, spec.fit_screen, screen_height, kDesktopHeight);
    if (options.fullscreen) {
        w.width = static_cast<unsigned int>(screen_width - 2);
        w.height = static_cast<unsigned int>(screen_height - 2);
    }
    w.window =
        XCreateSimpleWindow(display, w.root, 100, 100, w.width, w.height, 1,
                            PVXBlackPixel(display, w.screen), background_pixel(display, w.screen));
    if (!w.window) return w;
    XStoreName(display, w.window, spec.title);
    pv_set_window_class(display, w.window, spec.name, spec.class_name);
    pv_set_window_icon(display, w.window, spec.icon, spec.icon_length);
    XSelectInput(display, w.window, spec.event_mask);
    w.wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, w.window, &w.wm_delete, 1);
    XMapWindow(display, w.window);
    w.gc = PVXDefaultGC(display, w.screen);
    return w;
}

void pv_set_window_class(Display* display, Window window, const char* name,
                         const char* class_name) {
    // XClassHint's fields are not const; Xlib only reads them.
    std::string n = name ? name : "", c = class_name ? class_name : "";
    XClassHint hint;
    hint.res_name = &n[0];
    hint.res_class = &c[0];
    XSetClassHint(display, window, &hint);
}

void pv_set_window_icon(Display* display, Window window, const unsigned long* data, size_t length) {
    if (!data || length == 0 || length > INT_MAX) return;
    // Format 32: Xlib takes the list as longs, whatever their width.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False),
                    XInternAtom(display, "CARDINAL", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), static_cast<int>(length));
}

#include "toolkit/desktop.h"

#include <climits>
#include <string>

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

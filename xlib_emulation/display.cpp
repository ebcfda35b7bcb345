// The display record. One per process.
#include <windows.h>

#include <X11/Xlib.h>

struct _XDisplay {
    int unused;
};

namespace {
_XDisplay* g_display = nullptr;
}

extern "C" Display* XOpenDisplay(const char*) {
    if (!g_display) g_display = new _XDisplay{};
    return g_display;
}

extern "C" int XCloseDisplay(Display*) {
    delete g_display;
    g_display = nullptr;
    return 0;
}

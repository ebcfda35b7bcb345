// The one place where the platform shows: everything above includes this
// header for the Xlib interface. On Windows it is our own emulation over
// Win32; elsewhere it is the system's libX11, with the PVX screen queries as
// thin wrappers over the Xlib macros, so toolkit and application code never
// know which platform they run on. Its neighbour toolkit/xtext.h measures
// and draws UTF-8 text, which the two platforms take differently.
#pragma once

#ifdef _WIN32

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <pvx.h>

#else

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

inline int PVXDefaultScreen(Display* d) { return DefaultScreen(d); }
inline Window PVXRootWindow(Display* d, int s) { return RootWindow(d, s); }
inline unsigned long PVXBlackPixel(Display* d, int s) { return BlackPixel(d, s); }
inline unsigned long PVXWhitePixel(Display* d, int s) { return WhitePixel(d, s); }
inline int PVXDefaultDepth(Display* d, int s) { return DefaultDepth(d, s); }
inline Visual* PVXDefaultVisual(Display* d, int s) { return DefaultVisual(d, s); }
inline GC PVXDefaultGC(Display* d, int s) { return d ? DefaultGC(d, s) : nullptr; }
inline Colormap PVXDefaultColormap(Display* d, int s) { return DefaultColormap(d, s); }
inline int PVXDisplayWidth(Display* d, int s) { return DisplayWidth(d, s); }
inline int PVXDisplayHeight(Display* d, int s) { return DisplayHeight(d, s); }

#endif

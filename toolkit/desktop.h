// What a top-level window tells the desktop about itself: its class, by
// which window managers and task bars group it and find its launcher, and
// its icon for the title bar and the task switcher. On X these are the
// WM_CLASS and _NET_WM_ICON properties; the Windows emulation accepts both
// and takes the icon from the executable instead (its window class carries
// the program's icon group).
#pragma once

#include "toolkit/xlib.h"

#include <cstddef>

// WM_CLASS: the program's instance name ("tabrisk") and its class
// ("Tabrisk").
void pv_set_window_class(Display* display, Window window, const char* name, const char* class_name);

// _NET_WM_ICON: `length` CARDINALs, for each size its width, its height and
// its pixels as 0xAARRGGBB (tools/icon/window_icon.h).
void pv_set_window_icon(Display* display, Window window, const unsigned long* data, size_t length);

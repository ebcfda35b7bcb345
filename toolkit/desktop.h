// A program's main window on the desktop: the one top-level window a
// program of the toolkit opens, sized from the common options and coloured
// by the active theme, and what it tells the desktop about itself: its
// class, by which window managers and task bars group it and find its
// launcher, and its icon for the title bar and the task switcher. On X
// these are the WM_CLASS and _NET_WM_ICON properties; the Windows emulation
// accepts both and takes the icon from the executable instead (its window
// class carries the program's icon group).
#pragma once

#include "toolkit/xlib.h"

#include <cstddef>

struct PvOptions;

// What makes a program's main window its own.
struct PvWindowSpec {
    const char* title;
    const char* name;                    // WM_CLASS: the program's instance name ("tabrisk")
    const char* class_name;              // and its class ("Tabrisk")
    const unsigned long* icon = nullptr; // _NET_WM_ICON's list (pv_set_window_icon)
    size_t icon_length = 0;
    long event_mask = 0;                // the event classes the program handles
    unsigned int width = 0, height = 0; // the size without --geometry
    // Without --geometry, the window is made no larger than the screen less
    // what a window's frame and the desktop's own bars may take of it.
    bool fit_screen = false;
};

// The main window as the program's main owns it.
struct PvMainWindow {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Window window = 0;                  // 0 when no window could be made
    GC gc = nullptr;                    // the screen's default GC, which every widget shares
    Atom wm_delete = 0;                 // WM_DELETE_WINDOW, the close box's request
    unsigned int width = 0, height = 0; // the size it was made with
};

// Creates the main window on the display's default screen at (100, 100)
// with a one-pixel black border, its background the active theme's bg
// (white without a theme, or when the colour cannot be allocated); sets its
// title, class and icon; selects the PvWindowSpec's events; registers the delete
// request as its only protocol, so that the close box asks instead of
// destroying; maps it. Its size is --geometry's, --fullscreen's (the
// screen less the border on each side), or the PvWindowSpec's. With no window
// made, nothing else is done and the record's window is 0.
PvMainWindow pv_open_main_window(Display* display, const PvOptions& options,
                                 const PvWindowSpec& spec);

// WM_CLASS: the program's instance name ("tabrisk") and its class
// ("Tabrisk").
void pv_set_window_class(Display* display, Window window, const char* name, const char* class_name);

// _NET_WM_ICON: `length` CARDINALs, for each size its width, its height and
// its pixels as 0xAARRGGBB (the build's tabrisk_window_icon.h).
void pv_set_window_icon(Display* display, Window window, const unsigned long* data, size_t length);

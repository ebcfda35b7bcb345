// GtkMenuBar: the strip of menu titles along the top of a window, with one
// drop-down list per title hanging below it.
//
// Geometry. Title i's cell starts at item_x(i) and is its text width + 20
// wide, the first at x1 + 4, without gaps. The open list spans from
// item_x(open) to item_x(open) + drop_width() and from y2 to
// y2 + 4 + item_height * items: two padding rows above the first row and two
// below the last. Text is measured in the resolved style's font, or at 8
// pixels a character without one (and then none is drawn).
//
// Callers write titles, menus, open, hover, hot and item_height directly, so
// every index is checked where it is used: an index outside the titles or
// items highlights nothing, an open title without an item list has no list,
// and item_height below 1 counts as 1.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

#include <functional>
#include <string>
#include <vector>

struct GtkMenuBar {
    using Menu = std::vector<std::string>; // the item texts of one menu

    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2;
    std::string class_name = "GtkMenuBar";
    std::string text = "MenuBar"; // not displayed
    std::string style_name;       // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // set by the first accepted press, never cleared here

    std::vector<std::string> titles; // left to right
    std::vector<Menu> menus;         // one item list per title
    int open = -1;                   // the open menu, -1 for none
    int hover = -1;                  // the title under the pointer
    int hot = -1;                    // the highlighted item of the open menu
    int item_height = 24;            // one row of the list
    Srgb highlight;                  // fill of highlighted titles and items
    Srgb highlight_text;             // text on that fill
    std::function<void(int menu, int item)> on_activate;

    // Titles "File", "Edit", "View", "Help" with their items; the colours
    // from the active theme, read once here.
    GtkMenuBar(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
               int y, int w, int h);

    // ---- Geometry ----

    // Left edge of title i's cell; indexes past the last title add nothing.
    int item_x(int i) const;
    // The title whose cell holds px (start inclusive, end exclusive), or -1.
    int top_at(int px) const;
    // Width of the open menu's list: at least 120, else its widest item + 28;
    // 0 when `open` names no menu.
    int drop_width() const;
    // Whether the point lies in the open list (right and bottom exclusive).
    bool in_dropdown(int px, int py) const;
    // The row of the open list under the point: (py - y2 - 2) / item_height,
    // truncated, so the top padding belongs to row 0 and the bottom padding
    // to no item (the result is the item count there). -1 outside the list.
    int item_at(int px, int py) const;

    // ---- Input ----

    // Button 1 on an enabled, visible bar. In the open list: closes it and
    // calls on_activate(menu, item) for a row of the menu. On the strip: a
    // title other than the open one opens it; the open title, or the strip
    // beside the titles, closes the list. Anywhere else: not taken, though
    // the bar has the focus now. A press of any button outside the strip
    // and the list closes the open list and is not taken: the caller hands
    // it on to what lies there.
    bool on_button_press(int px, int py, int button);
    // With a menu open on a focused, enabled bar: Escape closes it, Right and
    // Left open the next or previous menu, wrapping around (hot stays when
    // the new list has that row, else it becomes -1).
    // Other keys, and Left and Right without titles, are not taken.
    bool on_key(KeySym keysym);
    // Pointer motion: on the strip, hover follows the title under the pointer
    // and an open list switches to it; off the strip hover is cleared. Over
    // the open list hot follows the item under the pointer, elsewhere (the
    // list's bottom padding included) it is -1. True when any of them
    // changed. A hidden bar takes no motion.
    bool on_motion(int px, int py);

    // ---- Painting ----

    // The strip, the highlighted title (the open one, else the one under the
    // pointer), then the open list on top.
    void draw();
};

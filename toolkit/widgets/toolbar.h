// GtkToolbar: a row of buttons, each a small accent-coloured icon square
// optionally followed by its label. Buttons that do not fit are dropped from
// the right, and an overflow arrow in the last 26 pixels says so.
//
// Geometry. Button i is item_width(i) wide (button_width when positive, else
// 34, plus the label's width when labels are shown) and starts at
// item_left(i), the first at x1 + 3, without gaps. The first button always
// counts as fitting, however narrow the bar. Text is measured in the
// resolved style's font, or at 8 pixels a character without one (and then
// none is drawn). Only fitting buttons are drawn and hit-tested, so a
// pressed or hover index beyond them highlights nothing.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

#include <functional>
#include <string>
#include <vector>

struct GtkToolbar {
    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2;
    std::string class_name = "GtkToolbar";
    std::string text = "Toolbar"; // not displayed
    std::string style_name;       // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // set by the first accepted press, never cleared here

    std::vector<std::string> items; // button labels, left to right
    int pressed = -1;               // the button held down by button 1
    int hover = -1;                 // the button under the pointer
    bool show_labels = true;
    int button_width = 0;  // fixed width; 0 or less: from the label
    int button_height = 0; // fixed height of the button box; 0 or less: the bar's less 6
    Srgb highlight;        // fill of pressed and hovered buttons
    Srgb accent;           // the icon squares
    std::function<void(int button)> on_activate;

    // The ten buttons "New" ... "Help"; the colours from the active theme,
    // read once here.
    GtkToolbar(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
               int y, int w, int h);

    // ---- Geometry ----

    // Width of button i (0 for an index outside the items) and its left
    // edge (indexes past the last button add nothing).
    int item_width(int i) const;
    int item_left(int i) const;
    // How many buttons, from the left, fit beside the overflow arrow; at
    // least 1 when there are items.
    int fitting_count() const;
    // The fitting button whose column holds px (left inclusive, right
    // exclusive), or -1. The y coordinate plays no part.
    int zone_at(int px) const;
    // Whether the point lies on the visible bar, edges included.
    bool contains(int px, int py) const;
    // The button box: its top and height (centred when button_height is set).
    int box_top() const;
    int box_height() const;

    // ---- Input ----

    // Button 1 on the visible, enabled bar: takes the focus and holds the
    // button under the pointer (-1 between buttons).
    bool on_button_press(int px, int py, int button);
    // Button 1 let go while a button is held: releases it, and calls
    // on_activate(index) when the pointer is still on that button and on
    // the bar. Not taken when nothing was held.
    bool on_button_release(int px, int py, int button);
    // hover follows the button under the pointer while it is on the bar and
    // is -1 elsewhere; true when it changed.
    bool on_motion(int px, int py);

    // ---- Painting ----

    // The bar, each fitting button (highlight, icon, label), the arrow.
    void draw();
};

// GtkNotebook: a row (or column) of tabs over a page area, which shows the
// current tab's label, or "(no pages)" without tabs.
//
// Geometry. Top and bottom tabs are tab_width wide (when positive) or their
// label's width + 24, the first at x1 + 4, without gaps; side tabs are
// tab_width or 96 wide and tab_height high, the first at y1 + 4. Every tab
// is painted 4 pixels past its own bottom, over the page area's edge. A
// press hits a tab with all four edges inclusive, so where two tabs share a
// pixel the left one wins.
//
// Callers edit tabs and current directly: a current outside the tabs counts
// as no current tab, and a tab or page area of no size is neither drawn nor
// hit.
//
// In dark themes the light tab fills carry the theme's light text, which
// cannot be read on them; with readable_labels set, a label whose contrast
// against its fill is below 3:1 is drawn in black or white instead. Disabled
// labels keep their deliberately dim colour.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

#include <functional>
#include <string>
#include <vector>

struct GtkNotebook {
    struct Rect {
        int left, top, right, bottom;
        bool operator==(const Rect& o) const {
            return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
    };

    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2;
    std::string class_name = "GtkNotebook";
    std::string text = "Notebook"; // not displayed
    std::string style_name;        // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // set by the first accepted press, never cleared here

    std::vector<std::string> tabs{"General", "Advanced", "About"};
    int current = 0;
    int tab_height = 26;  // a tab's height, or a side tab's slot
    int tab_width = 0;    // fixed width; 0 or less: from the label (side tabs: 96)
    int tab_position = 0; // 0 top, 1 bottom, 2 left, 3 right
    Srgb disabled_fg{140, 140, 140};
    Srgb current_bg{245, 245, 245};
    Srgb tab_bg{195, 195, 195};
    Srgb tab_fg;
    std::function<void(int index)> on_change; // a press chose a different tab
    bool readable_labels;                     // set when the active theme is dark

    // The colours that depend on the theme are read once, here.
    GtkNotebook(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
                int y, int w, int h)
        : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
          x2(x + w), y2(y + h), tab_fg(pv_theme_color(&PvTheme::muted, {70, 70, 70})),
          readable_labels(pv_theme_active_ref() && pv_theme_active_ref()->dark) {}

    // ---- Geometry ----

    // Tab i's rectangle, before the 4 pixels it reaches over the page. Top
    // and bottom tabs: indexes outside the tabs are 0 wide, and indexes past
    // the last start where the last ends.
    Rect tab_rect(int i) const;
    // What the tabs leave of the widget.
    Rect page_rect() const;
    // The first tab holding the point, edges included; -1 for none.
    int tab_at(int px, int py) const;

    // ---- Input ----

    // Button 1 on the visible, enabled notebook: takes the focus and makes
    // the tab under the pointer current, calling on_change when it was not.
    // Taken anywhere inside, also between tabs.
    bool on_button_press(int px, int py, int button);

    // ---- Painting ----

    // The page area, the tabs, the page text, the focus rectangle.
    void draw();
};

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
// Colours. Without a theme the tabs are light greys; a theme gives the
// current tab its background (the colour of the sheet it shows) and the
// others its surface moved 15 % towards its text, as the greys lie around
// the page's. A label that would not read at 4.5:1 on its tab is drawn in
// the nearest colour that does; disabled labels keep their deliberately
// dim colour.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xf/design.h"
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
    Srgb current_bg;                          // theme bg, else (245, 245, 245)
    Srgb tab_bg;                              // theme surface 15 % towards fg, else (195, 195, 195)
    Srgb tab_fg;                              // theme muted, else (70, 70, 70)
    std::function<void(int index)> on_change; // a press chose a different tab

    // The colours that depend on the theme are read once, here.
    GtkNotebook(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
                int y, int w, int h)
        : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
          x2(x + w), y2(y + h), current_bg(pv_theme_color(&PvTheme::bg, {245, 245, 245})),
          tab_bg(pv_theme_active_ref() ? xf::mix_rgb(pv_theme_color(&PvTheme::surface, {}),
                                                     pv_theme_color(&PvTheme::fg, {}), 0.15)
                                       : Srgb{195, 195, 195}),
          tab_fg(pv_theme_color(&PvTheme::muted, {70, 70, 70})) {}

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

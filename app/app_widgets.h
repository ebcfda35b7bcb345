// The application's widgets, in one place: the seven of them, built and set
// up as the application shows them, and painted in the one order every
// repaint uses. The application's window holds one set (app.h); the widget
// gallery holds one in each of its two looks, and the tests build one
// wherever they need the window's widgets, so that all of them show what
// the application shows.
//
// Members are constructed in declaration order, which is the order the
// widgets are built in (menu bar, toolbar, label, entry, notebook, grid,
// chart), and destroyed in reverse.
#pragma once

#include "app/workbook.h"
#include "toolkit/style.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/notebook.h"
#include "toolkit/widgets/spreadsheet.h"
#include "toolkit/widgets/toolbar.h"
#include "toolkit/xlib.h"

// The application's two styles, "default" from the active theme (the
// fallback of every widget) and "dark", in its font.
SStyle_Manager make_app_styles(Display* display, Drawable target, int screen, GC gc);

// Where a widget lies: its left and top edges, its width and height.
struct WidgetBox {
    int x, y, w, h;
};

// Where each of the seven widgets lies.
struct AppLayout {
    WidgetBox menu, toolbar, label, entry, tabs, grid, chart;
};

// The application's window, laid out for 1200 x 800: the menu bar, the
// toolbar, the cell name beside the formula line, the grid with the chart
// over its right half, the sheet tabs along the bottom.
constexpr AppLayout kAppLayout{
    {0, 0, 1200, 28},   {0, 28, 1200, 36},  {0, 64, 60, 28},     {60, 64, 1140, 28},
    {0, 774, 1200, 26}, {0, 92, 1200, 682}, {600, 92, 600, 682},
};

struct AppWidgets {
    GtkMenuBar menu;
    GtkToolbar toolbar;
    GtkLabel label;
    GtkEntry entry;
    GtkNotebook tabs;
    XSpreadsheet grid;
    XGraph chart;

    // Builds the widgets at the layout's places, drawing into `target`, and
    // gives them the application's texts, menus and colours: the eight
    // menus, "A1" for the cell name, the formula line's placeholder, no
    // tabs yet, the same grey grid lines in every theme, the chart's title.
    AppWidgets(Display* display, int screen, Drawable target, GC gc, SStyle_Manager* manager,
               const AppLayout& layout = kAppLayout);
    AppWidgets(const AppWidgets&) = delete;
    AppWidgets& operator=(const AppWidgets&) = delete;

    // Shows a workbook as the application starts with it: its current sheet
    // in the grid, A1's text in the formula line, the sheet's rows in the
    // chart, one tab per sheet.
    void show_workbook(const Workbook& book);

    // Every widget in paint order: toolbar, label, entry, grid, tabs,
    // chart, menu bar. The chart lies over the grid, and the menu bar comes
    // last: its open list hangs over the widgets below it.
    void draw();
};

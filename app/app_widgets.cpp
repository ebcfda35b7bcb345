#include "app/app_widgets.h"

#include <string>

namespace {

const char kFont[] = "-misc-fixed-medium-r-normal--13-*";

// A widget of the set at its box.
template <class W>
W placed(Display* d, int s, Drawable t, GC g, SStyle_Manager* m, const WidgetBox& at) {
    return W(d, s, t, g, m, at.x, at.y, at.w, at.h);
}

// None of their entries has an effect: choosing one only closes the menu.
void set_app_menus(GtkMenuBar& menu) {
    menu.titles = {"File", "Edit", "View", "Insert", "Format", "Data", "Tools", "Help"};
    menu.menus = {
        {"New", "Open...", "Save", "Save As...", "Close", "Exit"},
        {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete"},
        {"Zoom In", "Zoom Out", "Chart", "Grid Lines"},
        {"Row", "Column", "Chart", "Function"},
        {"Bold", "Italic", "Underline", "Number", "Currency", "Percent"},
        {"Sort A-Z", "Sort Z-A", "Filter", "Sum", "Average"},
        {"Options", "Macro"},
        {"About Tabrisk"},
    };
}

} // namespace

// Registered before any widget exists. Results are not checked: a style
// that could not be registered falls back like any unknown name.
SStyle_Manager make_app_styles(Display* display, Drawable target, int screen, GC gc) {
    SStyle_Manager m(display, target, screen, gc);
    m.add_theme_style("default", 6, 1, kFont);
    m.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                   kFont);
    m.set_default("default");
    return m;
}

AppWidgets::AppWidgets(Display* d, int s, Drawable t, GC g, SStyle_Manager* m,
                       const AppLayout& layout)
    : menu(placed<GtkMenuBar>(d, s, t, g, m, layout.menu)),
      toolbar(placed<GtkToolbar>(d, s, t, g, m, layout.toolbar)),
      label(placed<GtkLabel>(d, s, t, g, m, layout.label)),
      entry(placed<GtkEntry>(d, s, t, g, m, layout.entry)),
      tabs(placed<GtkNotebook>(d, s, t, g, m, layout.tabs)),
      grid(placed<XSpreadsheet>(d, s, t, g, m, layout.grid)),
      chart(placed<XGraph>(d, s, t, g, m, layout.chart)) {
    set_app_menus(menu);
    label.text = "A1";
    entry.placeholder = "Cell contents or formula...";
    // The notebook's own pages go; the sheets' tabs come with the workbook.
    tabs.tabs.clear();
    tabs.current = 0;
    grid.grid_color = Srgb{160, 160, 160}; // the same grey in every theme
    // The chart lies over the grid's right half, so an editor left of it
    // has the room up to the chart.
    grid.covered_x = chart.x1;
    chart.text = "Quarterly Sales";
}

void AppWidgets::show_workbook(const Workbook& book) {
    const SheetData& sheet = book.sheets[size_t(book.current_sheet)];
    sync_sheet_to_widget(grid, sheet);
    entry.set_text(grid.cols > 0 && grid.rows > 0 ? grid.cells[0][0].text : std::string());
    rebuild_graph(chart, grid);
    for (const SheetData& s : book.sheets) tabs.tabs.push_back(s.name);
}

void AppWidgets::draw() {
    toolbar.draw();
    label.draw();
    entry.draw();
    grid.draw();
    tabs.draw();
    chart.draw();
    menu.draw();
}

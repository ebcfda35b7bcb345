#include "app.h"

#include "toolkit/xf/draw.h"

#include <X11/cursorfont.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char kFont[] = "-misc-fixed-medium-r-normal--13-*";

// Whether a button-1 press at (x, y) lands on a widget's face, as every
// clickable widget tests it.
template <class W> bool on_face(const W& w, int x, int y) {
    return xf::rounded_contains(x, y, w.x1, w.y1, w.x2, w.y2,
                                xf::radius_for(w.x2 - w.x1, w.y2 - w.y1, 0));
}

} // namespace

// Registered before any widget exists. Results are not checked: a style
// that could not be registered falls back like any unknown name.
SStyle_Manager make_app_styles(Display* display, Window window, int screen, GC gc) {
    SStyle_Manager m(display, window, screen, gc);
    m.add_theme_style("default", 6, 1, kFont);
    m.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                   kFont);
    m.set_default("default");
    return m;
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

App::App(Display* d, int s, Window w, GC g)
    : display(d), screen(s), window(w), gc(g), manager(make_app_styles(d, w, s, g)),
      menu(d, s, w, g, &manager, 0, 0, 1200, 28), toolbar(d, s, w, g, &manager, 0, 28, 1200, 36),
      label(d, s, w, g, &manager, 0, 64, 60, 28), entry(d, s, w, g, &manager, 60, 64, 1140, 28),
      tabs(d, s, w, g, &manager, 0, 774, 1200, 26), grid(d, s, w, g, &manager, 0, 92, 1200, 682),
      chart(d, s, w, g, &manager, 600, 92, 600, 682), book(make_workbook()) {
    set_app_menus(menu);
    label.text = "A1";
    entry.placeholder = "Cell contents or formula...";
    // The notebook's own pages go; the sheets' tabs come below.
    tabs.current = 0;
    while (!tabs.tabs.empty()) {
        tabs.tabs.erase(tabs.tabs.begin());
        const int count = int(tabs.tabs.size());
        if (tabs.current >= count) tabs.current = count > 0 ? count - 1 : 0;
    }
    grid.grid_color = Srgb{160, 160, 160}; // the same grey in every theme
    chart.text = "Quarterly Sales";

    sync_sheet_to_widget(grid, current_sheet());
    entry.set_text(grid.cols > 0 && grid.rows > 0 ? grid.cells[0][0].text : std::string());
    rebuild_graph(chart, current_sheet());
    for (const SheetData& sheet : book.sheets) tabs.tabs.push_back(sheet.name);

    grid.on_change = [this](int col, int row) { on_grid_change(col, row); };
    grid.on_select = [this](int col, int row) { show_cell(col, row); };
    tabs.on_change = [this](int index) { on_tab_change(index); };
}

// ---- Callbacks ----

void App::show_cell(int col, int row) {
    label.text = cell_name(col, row);
    label.sel_start = label.sel_end = -1;
    const bool inside = col >= 0 && row >= 0 && col < grid.cols && row < grid.rows;
    entry.set_text(inside ? grid.cells[size_t(col)][size_t(row)].text : std::string());
}

void App::on_grid_change(int col, int row) {
    sync_widget_to_sheet(grid, current_sheet());
    show_cell(col, row);
    rebuild_graph(chart, current_sheet());
}

// An edit still open belongs to the sheet it was opened on: it is committed
// there before the other sheet is shown. Then the label, the formula line
// and the chart follow the newly shown sheet.
void App::on_tab_change(int index) {
    if (index < 0 || size_t(index) >= book.sheets.size()) return;
    grid.commit_edit();
    book.current_sheet = index;
    sync_sheet_to_widget(grid, current_sheet());
    show_cell(grid.cur_col, grid.cur_row);
    rebuild_graph(chart, current_sheet());
}

// ---- Repaint ----

void App::redraw() {
    XClearWindow(display, window);
    // The menu bar last: its open list hangs over the widgets below it.
    toolbar.draw();
    label.draw();
    entry.draw();
    grid.draw();
    tabs.draw();
    chart.draw();
    menu.draw();
    XFlush(display);
}

// ---- The loop ----

void App::run(Atom wm_delete) {
    // The last core event type; anything above (extension events) is skipped.
    constexpr int kLastCoreEvent = ClientMessage;
    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type > kLastCoreEvent) continue;
        switch (event.type) {
        case KeyPress:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case LeaveNotify:
            if (route(event)) redraw();
            break;
        case Expose: redraw(); break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete) return;
            break;
        // Destroyed under us (a window manager's kill, `xdotool
        // windowclose`): nothing is left to show or to close, and no other
        // event will come.
        case DestroyNotify:
            if (event.xdestroywindow.window == window) return;
            break;
        default: break; // KeyRelease, ConfigureNotify and the rest change nothing
        }
    }
}

// ---- Input ----

bool App::route(XEvent& event) {
    switch (event.type) {
    case KeyPress: {
        char text[32];
        KeySym keysym = NoSymbol;
        const int n = XLookupString(&event.xkey, text, 31, &keysym, nullptr);
        text[n > 0 && n < 32 ? n : 0] = '\0';
        return key(keysym, text);
    }
    case ButtonPress: return button_press(event.xbutton);
    case ButtonRelease: return button_release(event.xbutton);
    case MotionNotify: return motion(event.xmotion);
    case LeaveNotify: return pointer_left();
    default: return false;
    }
}

// An open menu takes Escape, Left and Right; every other key goes to the
// formula line first and to the grid when the line declines it.
bool App::key(KeySym keysym, const char* text) {
    if (menu.on_key(keysym)) return true;
    return entry.on_key(keysym, text) || grid.on_key(keysym, text);
}

bool App::button_press(const XButtonEvent& b) {
    const int x = b.x, y = b.y;
    bool changed = false;
    if (b.button == 1) {
        // A press of button 1 means that the release of the one before never
        // came (it was let go outside the window): whatever that press began
        // is over, whichever widget takes this one.
        changed = toolbar.pressed >= 0;
        toolbar.pressed = -1;
        grid.dragging = false;
        grid.resize_col = -1;
    }
    // Keyboard focus follows the pointer: a click anywhere but the formula
    // line gives the keys back to the grid.
    if (b.button == 1 && entry.focused && !on_face(entry, x, y)) {
        entry.focused = false;
        changed = true;
    }
    const int button = int(b.button);
    if (menu.on_button_press(x, y, button)) return true;
    if (toolbar.on_button_press(x, y, button)) return true;
    if (entry.visible && entry.enabled && b.button == 1 && on_face(entry, x, y)) {
        entry.focused = true;
        entry.caret_on = true;
        entry.place_cursor(x);
        return true;
    }
    if (grid.on_button_press(x, y, b.button)) return true;
    return tabs.on_button_press(x, y, b.button) || changed;
}

// A release completes the gesture its press started: a toolbar click, a
// drag selection or a column resize.
bool App::button_release(const XButtonEvent& b) {
    if (b.button != 1) return false;
    if (toolbar.on_button_release(b.x, b.y, int(b.button))) return true;
    return grid.on_button_release(b.button);
}

bool App::motion(const XMotionEvent& m) {
    const int x = m.x, y = m.y;
    show_pointer_shape(x, y);
    if (menu.on_motion(x, y)) return true;
    if (toolbar.on_motion(x, y)) return true;
    return grid.on_motion(x, y); // a column resize (24 px at least) or a drag selection
}

bool App::pointer_left() {
    const bool changed = menu.hover >= 0 || toolbar.hover >= 0;
    menu.hover = -1;
    toolbar.hover = -1;
    return changed;
}

void App::show_pointer_shape(int x, int y) {
    const bool resize = grid.resize_col >= 0 || grid.resize_border_at(x, y) >= 0;
    if (resize == resize_shape) return;
    Cursor& shape = resize ? resize_cursor : arrow_cursor;
    if (shape == None)
        shape = XCreateFontCursor(display, resize ? XC_sb_h_double_arrow : XC_left_ptr);
    XDefineCursor(display, window, shape);
    resize_shape = resize;
}

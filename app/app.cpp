#include "app.h"

#include "toolkit/widgets/number_text.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xinput.h"

#include <X11/cursorfont.h>

#include <algorithm>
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

// A key that only modifies others: Shift, Control, Alt, AltGr and the
// locks (the keysyms Shift_L 0xffe1 to Hyper_R 0xffee, Mode_switch,
// Num_Lock, and the ISO lock, level and group keys 0xfe01 to 0xfe13).
bool modifier_only(KeySym k) {
    return (k >= XK_Shift_L && k <= 0xffee) || k == 0xff7e || k == XK_Num_Lock ||
           (k >= 0xfe01 && k <= 0xfe13);
}

// The sheet tabs' height along the window's bottom.
constexpr int kTabsHeight = 26;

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

App::App(Display* d, int s, Window w, GC g, const std::string& decimal_separator)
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
    grid.decimal_separator = chart.decimal_separator = pv_usable_separator(decimal_separator);

    sync_sheet_to_widget(grid, current_sheet());
    entry.set_text(grid.cols > 0 && grid.rows > 0 ? grid.cells[0][0].text : std::string());
    rebuild_graph(chart, current_sheet());
    for (const SheetData& sheet : book.sheets) tabs.tabs.push_back(sheet.name);

    grid.on_change = [this](int col, int row) { on_grid_change(col, row); };
    grid.on_select = [this](int col, int row) { show_cell(col, row); };
    tabs.on_change = [this](int index) { on_tab_change(index); };

    // The grid has the keys from the start, A1 current, as in any
    // spreadsheet: what is typed before the first click edits A1. The
    // chart lies over its right half, so an editor left of it has the room
    // up to the chart.
    grid.focused = true;
    grid.covered_x = chart.x1;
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

bool App::switch_sheet(int index) {
    if (index < 0 || size_t(index) >= tabs.tabs.size() || index == tabs.current) return false;
    tabs.current = index;
    on_tab_change(index);
    return true;
}

// The line shows the edit's text with its view at the editor's caret, whose
// own caret is not shown: the line does not have the keys. When the line
// has them (clicked during an edit) what is typed there stays.
void App::follow_editor(bool was_editing) {
    if (grid.editing) {
        if (entry.focused) return;
        entry.set_text(grid.edit_text);
        entry.cursor = entry.anchor = grid.edit_cursor;
        entry.ensure_cursor_visible();
    } else if (was_editing) {
        show_cell(grid.cur_col, grid.cur_row); // the stored text, or after Escape the old
    }
}

void App::give_keys_to_entry(bool entry_has_them) {
    entry.focused = entry_has_them;
    grid.caret_on = !entry_has_them;
}

// ---- Layout ----

// The grid keeps at least its header and one row above the tabs.
bool App::fit_height(int height) {
    const int lowest = grid.y1 + grid.col_header_height + grid.row_height + kTabsHeight;
    const int bottom = std::max(height, lowest), top = bottom - kTabsHeight;
    if (tabs.y1 == top && tabs.y2 == bottom) return false;
    tabs.y1 = top;
    tabs.y2 = bottom;
    grid.y2 = chart.y2 = top;
    return true;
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
        if (pv_input_filter(&event)) continue; // a dead key, or a key being composed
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
        // The window's new size (a window manager's, a maximise): the
        // widgets follow its height. X sends no exposure for a window made
        // smaller, so the move is painted here.
        case ConfigureNotify:
            if (event.xconfigure.window == window && fit_height(event.xconfigure.height)) redraw();
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete) return;
            break;
        // Destroyed under us (a window manager's kill, `xdotool
        // windowclose`): nothing is left to show or to close, and no other
        // event will come.
        case DestroyNotify:
            if (event.xdestroywindow.window == window) return;
            break;
        default: break; // KeyRelease and the rest change nothing
        }
    }
}

// ---- Input ----

bool App::route(XEvent& event) {
    switch (event.type) {
    case KeyPress: {
        KeySym keysym = NoSymbol;
        const std::string text = pv_key_text(&event.xkey, &keysym);
        return key(keysym, text.c_str(), event.xkey.state);
    }
    case ButtonPress: {
        const bool was_editing = grid.editing;
        const bool changed = button_press(event.xbutton);
        follow_editor(was_editing);
        return changed;
    }
    case ButtonRelease: return button_release(event.xbutton);
    case MotionNotify: return motion(event.xmotion);
    case LeaveNotify: return pointer_left();
    default: return false;
    }
}

// An open menu takes Escape, Left and Right; every other key goes to the
// formula line first and to the grid when the line declines it.
bool App::key(KeySym keysym, const char* text, unsigned int state) {
    // A key held with Ctrl or with Alt is a command: its text types nothing.
    // Windows reports AltGr as Ctrl and Alt together, with the character it
    // makes as the text, and that character types.
    const bool ctrl = (state & ControlMask) != 0, alt = (state & Mod1Mask) != 0;
    if (ctrl != alt) text = "";
    keysym = pv_plain_key(keysym); // the keypad's keys, NumLock off, as the keys they stand for
    if (menu.on_key(keysym)) return true;
    // Any other key but a lone modifier closes an open list, as a press
    // outside it does, and then does what it does anyway: nothing is typed
    // under a list left open.
    const bool closed = menu.open >= 0 && !modifier_only(keysym);
    if (closed) menu.open = menu.hot = -1;
    if (ctrl && !alt && (keysym == XK_Next || keysym == XK_Prior))
        return switch_sheet(book.current_sheet + (keysym == XK_Next ? 1 : -1)) || closed;
    const bool was_editing = grid.editing;
    bool taken = entry.on_key(keysym, text);
    if (!taken && grid.on_key(keysym, text, state)) {
        taken = true;
        // F2 declined by the formula line opens the editor: the keys go there.
        if (grid.editing && !was_editing) give_keys_to_entry(false);
    }
    follow_editor(was_editing);
    return taken || closed;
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
        give_keys_to_entry(false);
        changed = true;
    }
    const int button = int(b.button);
    // A press outside the menu bar and its list closes an open list and
    // then does what it does anyway.
    const bool menu_open = menu.open >= 0;
    if (menu.on_button_press(x, y, button)) return true;
    if (menu_open && menu.open < 0) changed = true;
    if (toolbar.on_button_press(x, y, button)) return true;
    if (entry.visible && entry.enabled && b.button == 1 && on_face(entry, x, y)) {
        give_keys_to_entry(true);
        entry.caret_on = true;
        entry.place_cursor(x);
        return true;
    }
    // The chart lies on top of the grid's right half: its presses select
    // nothing beneath it. The wheel over it scrolls the sheet, as over a
    // chart in any spreadsheet.
    const bool wheel = b.button == 4 || b.button == 5;
    if (chart.visible && !wheel && x >= chart.x1 && x < chart.x2 && y >= chart.y1 && y < chart.y2)
        return changed;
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
    // The window keeps the cursor it was given: freed at once, it lives as
    // long as the window uses it, and nothing is left to free later.
    const Cursor shape = XCreateFontCursor(display, resize ? XC_sb_h_double_arrow : XC_left_ptr);
    XDefineCursor(display, window, shape);
    XFreeCursor(display, shape);
    resize_shape = resize;
}

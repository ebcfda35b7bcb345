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

// A key that only modifies others: Shift, Control, Alt, AltGr and the
// locks (the keysyms Shift_L to Hyper_R, Mode_switch, Num_Lock, and the ISO
// lock, level and group keys).
bool modifier_only(KeySym k) {
    return (k >= XK_Shift_L && k <= XK_Hyper_R) || k == XK_Mode_switch || k == XK_Num_Lock ||
           (k >= XK_ISO_Lock && k <= XK_ISO_Level5_Lock);
}

} // namespace

App::App(Display* d, int s, Window w, GC g, const std::string& decimal_separator)
    : display(d), screen(s), window(w), gc(g), manager(make_app_styles(d, w, s, g)),
      widgets(d, s, w, g, &manager), book(make_workbook()) {
    XSpreadsheet& grid = widgets.grid;
    grid.decimal_separator = widgets.chart.decimal_separator =
        pv_usable_separator(decimal_separator);
    widgets.show_workbook(book);

    grid.on_change = [this](int col, int row) { on_grid_change(col, row); };
    grid.on_select = [this](int col, int row) { show_cell(col, row); };
    widgets.tabs.on_change = [this](int index) { on_tab_change(index); };

    // The grid has the keys from the start, A1 current, as in any
    // spreadsheet: what is typed before the first click edits A1.
    grid.focused = true;
}

// ---- Callbacks ----

void App::show_cell(int col, int row) {
    GtkLabel& label = widgets.label;
    label.text = cell_name(col, row);
    label.sel_start = label.sel_end = -1;
    const XSpreadsheet::Cell* cell = widgets.grid.cell_ref(col, row);
    widgets.entry.set_text(cell ? cell->text : std::string());
}

void App::on_grid_change(int col, int row) {
    sync_widget_to_sheet(widgets.grid, current_sheet());
    show_cell(col, row);
    rebuild_graph(widgets.chart, widgets.grid);
}

// An edit still open belongs to the sheet it was opened on: it is committed
// there before the other sheet is shown. Then the label, the formula line
// and the chart follow the newly shown sheet.
void App::on_tab_change(int index) {
    if (index < 0 || size_t(index) >= book.sheets.size()) return;
    widgets.grid.commit_edit();
    book.current_sheet = index;
    sync_sheet_to_widget(widgets.grid, current_sheet());
    show_cell(widgets.grid.cur_col, widgets.grid.cur_row);
    rebuild_graph(widgets.chart, widgets.grid);
}

bool App::switch_sheet(int index) {
    if (index < 0 || size_t(index) >= widgets.tabs.tabs.size() || index == widgets.tabs.current)
        return false;
    widgets.tabs.current = index;
    on_tab_change(index);
    return true;
}

// The line shows the edit's text with its view at the editor's caret, whose
// own caret is not shown: the line does not have the keys. When the line
// has them (clicked during an edit) what is typed there stays.
void App::follow_editor(bool was_editing) {
    if (widgets.grid.editing) {
        if (widgets.entry.focused) return;
        widgets.entry.set_text(widgets.grid.edit_text);
        widgets.entry.cursor = widgets.entry.anchor = widgets.grid.edit_cursor;
        widgets.entry.ensure_cursor_visible();
    } else if (was_editing) {
        // The stored text, or after Escape the old.
        show_cell(widgets.grid.cur_col, widgets.grid.cur_row);
    }
}

void App::give_keys_to_entry(bool entry_has_them) {
    widgets.entry.focused = entry_has_them;
    widgets.grid.caret_on = !entry_has_them;
}

// ---- Layout ----

// The grid keeps at least its header and one row above the tabs.
bool App::fit_height(int height) {
    XSpreadsheet& grid = widgets.grid;
    GtkNotebook& tabs = widgets.tabs;
    const int tabs_height = kAppLayout.tabs.h;
    const int lowest = grid.y1 + grid.col_header_height + grid.row_height + tabs_height;
    const int bottom = std::max(height, lowest), top = bottom - tabs_height;
    if (tabs.y1 == top && tabs.y2 == bottom) return false;
    tabs.y1 = top;
    tabs.y2 = bottom;
    grid.y2 = widgets.chart.y2 = top;
    return true;
}

// ---- Repaint ----

void App::redraw() {
    XClearWindow(display, window);
    widgets.draw();
    XFlush(display);
}

// ---- The loop ----

void App::run(Atom wm_delete) {
    XEvent event;
    do XNextEvent(display, &event);
    while (handle(event, wm_delete));
}

bool App::handle(XEvent& event, Atom wm_delete) {
    // The last core event type; anything above (extension events) is skipped.
    constexpr int kLastCoreEvent = ClientMessage;
    if (pv_input_filter(&event)) return true; // a dead key, or a key being composed
    if (event.type > kLastCoreEvent) return true;
    switch (event.type) {
    case KeyPress:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case LeaveNotify:
        if (route(event)) redraw();
        break;
    case Expose: redraw(); break;
    // The window's new size (a window manager's, a maximise): the widgets
    // follow its height. X sends no exposure for a window made smaller, so
    // the move is painted here.
    case ConfigureNotify:
        if (event.xconfigure.window == window && fit_height(event.xconfigure.height)) redraw();
        break;
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete) return false;
        break;
    // Destroyed under us (a window manager's kill, `xdotool windowclose`):
    // nothing is left to show or to close, and no other event will come.
    case DestroyNotify:
        if (event.xdestroywindow.window == window) return false;
        break;
    default: break; // KeyRelease and the rest change nothing
    }
    return true;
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
        const bool was_editing = widgets.grid.editing;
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
    if (widgets.menu.on_key(keysym)) return true;
    // Any other key but a lone modifier closes an open list, as a press
    // outside it does, and then does what it does anyway: nothing is typed
    // under a list left open.
    const bool closed = widgets.menu.open >= 0 && !modifier_only(keysym);
    if (closed) widgets.menu.open = widgets.menu.hot = -1;
    if (ctrl && !alt && (keysym == XK_Next || keysym == XK_Prior))
        return switch_sheet(book.current_sheet + (keysym == XK_Next ? 1 : -1)) || closed;
    const bool was_editing = widgets.grid.editing;
    bool taken = widgets.entry.on_key(keysym, text);
    if (!taken && widgets.grid.on_key(keysym, text, state)) {
        taken = true;
        // F2 declined by the formula line opens the editor: the keys go there.
        if (widgets.grid.editing && !was_editing) give_keys_to_entry(false);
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
        changed = widgets.toolbar.pressed >= 0;
        widgets.toolbar.pressed = -1;
        widgets.grid.dragging = false;
        widgets.grid.resize_col = -1;
    }
    // Keyboard focus follows the pointer: a click anywhere but the formula
    // line gives the keys back to the grid.
    if (b.button == 1 && widgets.entry.focused && !xf::on_face(widgets.entry, x, y)) {
        give_keys_to_entry(false);
        changed = true;
    }
    const int button = int(b.button);
    // A press outside the menu bar and its list closes an open list and
    // then does what it does anyway.
    const bool menu_open = widgets.menu.open >= 0;
    if (widgets.menu.on_button_press(x, y, button)) return true;
    if (menu_open && widgets.menu.open < 0) changed = true;
    if (widgets.toolbar.on_button_press(x, y, button)) return true;
    if (widgets.entry.visible && widgets.entry.enabled && b.button == 1 &&
        xf::on_face(widgets.entry, x, y)) {
        give_keys_to_entry(true);
        widgets.entry.caret_on = true;
        widgets.entry.place_cursor(x);
        return true;
    }
    // The chart lies on top of the grid's right half: its presses select
    // nothing beneath it. The wheel over it scrolls the sheet, as over a
    // chart in any spreadsheet.
    const bool wheel = b.button == 4 || b.button == 5;
    const XGraph& chart = widgets.chart;
    if (chart.visible && !wheel && x >= chart.x1 && x < chart.x2 && y >= chart.y1 && y < chart.y2)
        return changed;
    if (widgets.grid.on_button_press(x, y, b.button)) return true;
    return widgets.tabs.on_button_press(x, y, b.button) || changed;
}

// A release completes the gesture its press started: a toolbar click, a
// drag selection or a column resize.
bool App::button_release(const XButtonEvent& b) {
    if (b.button != 1) return false;
    if (widgets.toolbar.on_button_release(b.x, b.y, int(b.button))) return true;
    return widgets.grid.on_button_release(b.button);
}

bool App::motion(const XMotionEvent& m) {
    const int x = m.x, y = m.y;
    show_pointer_shape(x, y);
    if (widgets.menu.on_motion(x, y)) return true;
    if (widgets.toolbar.on_motion(x, y)) return true;
    return widgets.grid.on_motion(x, y); // a column resize (24 px at least) or a drag selection
}

bool App::pointer_left() {
    const bool changed = widgets.menu.hover >= 0 || widgets.toolbar.hover >= 0;
    widgets.menu.hover = -1;
    widgets.toolbar.hover = -1;
    return changed;
}

void App::show_pointer_shape(int x, int y) {
    const bool resize = widgets.grid.resize_col >= 0 || widgets.grid.resize_border_at(x, y) >= 0;
    if (resize == resize_shape) return;
    // The window keeps the cursor it was given: freed at once, it lives as
    // long as the window uses it, and nothing is left to free later.
    const Cursor shape = XCreateFontCursor(display, resize ? XC_sb_h_double_arrow : XC_left_ptr);
    XDefineCursor(display, window, shape);
    XFreeCursor(display, shape);
    resize_shape = resize;
}

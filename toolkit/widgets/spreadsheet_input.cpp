// Pointer and key input of XSpreadsheet, and its in-cell editor.
//
// A key types when its text is one or more whole UTF-8 characters, none of
// them a control character (pv_utf8_typable); that text goes in whole. The
// caret steps over whole characters, so that moving and deleting never
// split one in two.
//
// Two modes, switched by `editing`. In navigation mode keys move the
// current cell (collapsing the selection onto it, or with Shift keeping its
// other corner, scrolling to it and telling on_select), clear it, or open
// the editor; in edit mode they edit edit_text at the caret until Return or
// Tab store it (commit_edit; with Shift the move goes up or left) or Escape
// drops it. A press selects a cell (and starts a drag selection), a
// whole column or row from the headers, or starts a column resize near a
// header border; a second press on the current cell opens the editor.
// These methods change state and return whether they took the event; the
// application repaints after every taken one.
#include "toolkit/widgets/spreadsheet.h"

#include "toolkit/utf8.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xinput.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int to_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

void XSpreadsheet::begin_edit(bool clear) {
    editing = true;
    focused = true;
    const Cell* cell = cell_ref(cur_col, cur_row);
    edit_text = clear || !cell ? std::string() : cell->text;
    edit_cursor = to_int(int64_t(edit_text.size()));
    edit_scroll = 0;
    ensure_edit_caret_visible();
}

void XSpreadsheet::commit_edit() {
    if (!editing) return;
    editing = false;
    set_cell_text(cur_col, cur_row, edit_text);
    recalculate();
    if (on_change) on_change(cur_col, cur_row);
}

// ---- Pointer ---------------------------------------------------------------

// The displayed columns in their order on screen, frozen first, until
// `take` says it is done.
template <class Take> void XSpreadsheet::each_displayed_col(Take&& take) const {
    const int frozen = frozen_col_count(), first = first_scroll_col();
    const int last = last_displayed_col();
    for (int k = 0; k < frozen; ++k)
        if (take(k)) return;
    for (int k = first; k <= last; ++k)
        if (take(k)) return;
}

int XSpreadsheet::resize_border_at(int x, int y) const {
    if (!visible || !enabled || x >= x2 || y >= y2 || !xf::on_face(*this, x, y)) return -1;
    if (y >= int64_t(y1) + col_header_height || x < int64_t(x1) + row_header_width) return -1;
    int found = -1;
    each_displayed_col([&](int k) {
        const int64_t border = int64_t(col_left(k)) + col_width(k);
        if (std::abs(x - border) > resize_zone) return false;
        found = k;
        return true;
    });
    return found;
}

bool XSpreadsheet::on_button_press(int x, int y, unsigned button) {
    // A new press of button 1 means its last release never reached us
    // (released outside the window): that drag or resize is over.
    if (button == 1) {
        dragging = false;
        resize_col = -1;
    }
    // The right and bottom edges are exclusive: the row of pixels at y2 is
    // the widget below (the notebook's top row), not a hidden grid row.
    if (!visible || !enabled || x >= x2 || y >= y2 || !xf::on_face(*this, x, y)) return false;
    focused = true;

    if (button == 4) {
        scroll_row = to_int(std::max<int64_t>(0, int64_t(scroll_row) - 3));
        return true;
    }
    if (button == 5) {
        scroll_row = to_int(std::min<int64_t>(int64_t(scroll_row) + 3, std::max(0, rows - 1)));
        return true;
    }
    if (button != 1) return false;

    const int64_t cells_left = int64_t(x1) + row_header_width;
    const int64_t cells_top = int64_t(y1) + col_header_height;
    if (y < cells_top && x >= cells_left) { // the column header band
        const int border = resize_border_at(x, y);
        if (border >= 0) {
            resize_col = border;
            resize_start_x = x;
            resize_start_width = col_width(border);
            return true;
        }
        each_displayed_col([&](int k) {
            const int64_t left = col_left(k);
            if (x < left || x >= left + col_width(k)) return false;
            commit_edit();
            cur_col = sel_col = k;
            cur_row = 0;
            sel_row = rows - 1;
            if (on_select) on_select(cur_col, cur_row);
            return true;
        });
        return true;
    }
    if (y < cells_top) return true; // the corner
    if (x < cells_left) {           // the row header
        int col, row;
        if (cell_at(to_int(cells_left + 1), y, col, row)) {
            commit_edit();
            cur_row = sel_row = row;
            cur_col = 0;
            sel_col = cols - 1;
            if (on_select) on_select(cur_col, cur_row);
        }
        return true;
    }

    int col, row;
    if (!cell_at(x, y, col, row)) return true; // beyond the last column or row
    const bool on_current = col == cur_col && row == cur_row;
    if (editing && !on_current) commit_edit(); // for the old current cell
    if (on_current && !editing) {
        begin_edit(false);
        return true;
    }
    // A press on the current cell while editing lands here and keeps the
    // edit open.
    cur_col = sel_col = col;
    cur_row = sel_row = row;
    dragging = true;
    if (on_select) on_select(col, row);
    return true;
}

bool XSpreadsheet::on_motion(int x, int y) {
    if (resize_col >= 0) {
        if (size_t(resize_col) >= col_widths.size()) return false;
        col_widths[size_t(resize_col)] =
            to_int(std::max<int64_t>(24, int64_t(x) - resize_start_x + resize_start_width));
        return true;
    }
    int col, row;
    if (!dragging || !cell_at(x, y, col, row)) return false;
    sel_col = col;
    sel_row = row;
    ensure_visible(col, row);
    return true;
}

bool XSpreadsheet::on_button_release(unsigned button) {
    if (button != 1 || (!dragging && resize_col < 0)) return false;
    dragging = false;
    resize_col = -1;
    return true;
}

// ---- Keys ------------------------------------------------------------------

bool XSpreadsheet::on_key(unsigned long keysym, const char* key_text, unsigned int state) {
    if (!focused || !enabled) return false;
    keysym = pv_plain_key(keysym); // the keypad's arrows, NumLock off
    const bool shift = (state & ShiftMask) != 0;
    if (!editing) {
        int64_t col, row;
        if (!move_target(keysym, state, col, row)) return navigation_key(keysym, key_text);
        move_to(col, row, shift);
        return true;
    }
    // Shift+Tab (which X reports as ISO_Left_Tab) and Shift+Return store the
    // edit as Tab and Return do, and move the other way.
    const bool back_tab = keysym == XK_ISO_Left_Tab || (keysym == XK_Tab && shift);
    const bool back_return = shift && (keysym == XK_Return || keysym == XK_KP_Enter);
    if (back_tab || back_return) {
        commit_edit();
        move_to(int64_t(cur_col) - back_tab, int64_t(cur_row) - back_return);
        return true;
    }
    const bool taken = edit_key(keysym, key_text);
    // A key that edited the text or moved its caret shows where it did: the
    // wheel may have scrolled the cell away, and a text wider than the
    // editor scrolls sideways to keep the caret in sight.
    if (taken && editing) {
        ensure_visible(cur_col, cur_row);
        ensure_edit_caret_visible();
    }
    return taken;
}

void XSpreadsheet::move_to(int64_t col, int64_t row, bool extend) {
    cur_col = to_int(std::clamp<int64_t>(col, 0, std::max(cols - 1, 0)));
    cur_row = to_int(std::clamp<int64_t>(row, 0, std::max(rows - 1, 0)));
    if (!extend) {
        sel_col = cur_col;
        sel_row = cur_row;
    }
    ensure_visible(cur_col, cur_row);
    if (on_select) on_select(cur_col, cur_row);
}

bool XSpreadsheet::move_target(unsigned long keysym, unsigned int state, int64_t& col,
                               int64_t& row) const {
    const bool ctrl = (state & ControlMask) != 0;
    col = cur_col;
    row = cur_row;
    switch (keysym) {
    case XK_Left: --col; break;
    case XK_Right: ++col; break;
    case XK_Up: --row; break;
    case XK_Down: ++row; break;
    case XK_Prior: row -= 10; break;
    case XK_Next: row += 10; break;
    case XK_Home: // within the row; with Ctrl to A1
        col = 0;
        if (ctrl) row = 0;
        break;
    case XK_End: // within the row; with Ctrl to the end of what is filled
        col = cols - 1;
        if (ctrl) {
            int c, r;
            last_used(c, r);
            col = c;
            row = r;
        }
        break;
    default: return false;
    }
    return true;
}

void XSpreadsheet::last_used(int& col, int& row) const {
    col = row = 0;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const Cell* cell = cell_ref(c, r);
            if (!cell || cell->text.empty()) continue;
            col = std::max(col, c);
            row = std::max(row, r);
        }
}

bool XSpreadsheet::navigation_key(unsigned long keysym, const char* key_text) {
    // A key that changes the current cell or opens its editor first brings
    // the cell into view: the wheel or a header click may have left it
    // scrolled out, and an edit nobody sees would overwrite it blindly.
    const bool edits = keysym == XK_BackSpace || keysym == XK_Delete || keysym == XK_Return ||
                       keysym == XK_KP_Enter || keysym == XK_F2 || pv_utf8_typable(key_text);
    if (edits) ensure_visible(cur_col, cur_row);
    switch (keysym) {
    case XK_BackSpace:
    case XK_Delete:
        set_cell_text(cur_col, cur_row, std::string());
        recalculate();
        if (on_change) on_change(cur_col, cur_row);
        return true;
    case XK_Return:
    case XK_KP_Enter:
    case XK_F2: begin_edit(false); return true;
    default: break; // the movement keys are move_target's
    }
    if (!pv_utf8_typable(key_text)) return false; // Tab and Escape included
    begin_edit(true);
    edit_text = key_text;
    edit_cursor = to_int(int64_t(edit_text.size()));
    return true;
}

bool XSpreadsheet::edit_key(unsigned long keysym, const char* key_text) {
    // The application may have written either member; the caret stays in
    // the text, at the start of a character.
    const size_t caret =
        pv_utf8_floor(edit_text, std::min(size_t(std::max(edit_cursor, 0)), edit_text.size()));
    auto place = [this](size_t at) { edit_cursor = to_int(int64_t(at)); };
    switch (keysym) {
    case XK_Left: place(pv_utf8_prev(edit_text, caret)); return true;
    case XK_Right: place(pv_utf8_next(edit_text, caret)); return true;
    case XK_Home: place(0); return true;
    case XK_End: place(edit_text.size()); return true;
    case XK_BackSpace: {
        const size_t from = pv_utf8_prev(edit_text, caret);
        edit_text.erase(from, caret - from);
        place(pv_utf8_floor(edit_text, from)); // broken bytes either side may join
        return true;
    }
    case XK_Delete:
        edit_text.erase(caret, pv_utf8_next(edit_text, caret) - caret);
        place(pv_utf8_floor(edit_text, caret));
        return true;
    case XK_Escape: editing = false; return true; // the cell keeps its text
    case XK_Return:
    case XK_KP_Enter:
        commit_edit();
        move_to(cur_col, int64_t(cur_row) + 1);
        return true;
    case XK_Tab:
        commit_edit();
        move_to(int64_t(cur_col) + 1, cur_row);
        return true;
    default: break;
    }
    if (!pv_utf8_typable(key_text)) return false;
    const size_t added = std::strlen(key_text);
    edit_text.insert(caret, key_text, added);
    place(caret + added);
    return true;
}

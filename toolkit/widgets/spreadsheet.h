// XSpreadsheet: the grid widget of the main window, with its cell model and
// formula engine.
//
// The grid is a fixed block of cells addressed column first, then row, both
// 0-based. What a user types is classified once, when it is stored
// (set_cell_text): empty, a number (the whole text converts as the C
// library's strtod would in the C locale, or does with decimal_separator in
// place of its point), a formula (a leading "=") or text.
// recalculate evaluates every formula cell in one pass; a formula reached
// through a reference is evaluated on demand the first time it is met, so an
// acyclic sheet is consistent after one pass whatever the order. A formula
// that uses a cell in error, directly or through a range, is in error too.
//
// On screen: a column-letter band at the top, a row-number band at the left,
// frozen leading columns and rows, then the scrollable ones, scrolled by
// whole cells. The current cell (cur_col, cur_row) and the other corner
// (sel_col, sel_row) span the selection. The application routes events to
// on_button_press and on_key and completes drags itself (dragging,
// resize_col) or through on_motion and on_button_release.
//
// Files: spreadsheet_engine.cpp (cells and formulas; no display needed, and
// the default constructor makes a grid for programs without one),
// spreadsheet_view.cpp (geometry, scrolling, drawing), spreadsheet_input.cpp
// (pointer, keys, the in-cell editor). Start reading at recalculate and
// parse_expr for the engine, at draw for the view.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/xlib.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class PvTextWidths;
struct SStyle;
class SStyle_Manager;

class XSpreadsheet {
  public:
    struct Cell {
        std::string text;       // exactly as entered; a formula keeps its "="
        double value = 0;       // the number, or a formula's last result (0 in error)
        bool is_number = false; // the whole text converts as a number
        bool is_formula = false;
        bool error = false; // formula cells: the last evaluation failed
    };

    // A set of cell keys (column * 1000000 + row), the identity of a cell
    // during one evaluation pass. One flag per cell: a pass looks every
    // cell of every range up in it.
    class CellKeys {
      public:
        bool count(int32_t key) const {
            const size_t col = size_t(key / 1000000), row = size_t(key % 1000000);
            return key >= 0 && col < flags_.size() && row < flags_[col].size() &&
                   flags_[col][row] != 0;
        }
        void insert(int32_t key) {
            if (key < 0) return;
            const size_t col = size_t(key / 1000000), row = size_t(key % 1000000);
            if (col >= flags_.size()) flags_.resize(col + 1);
            if (row >= flags_[col].size()) flags_[col].resize(row + 1);
            flags_[col][row] = 1;
        }
        void erase(int32_t key) {
            if (count(key)) flags_[size_t(key / 1000000)][size_t(key % 1000000)] = 0;
        }

      private:
        std::vector<std::vector<unsigned char>> flags_;
    };

    // Parentheses and unary minus open at once in one formula. The parser
    // recurses once per level; a deeper formula fails like any bad formula.
    static constexpr int max_nesting = 256;

    // How near a press must come to a column's right border, in pixels, to
    // start resizing that column instead of selecting it.
    static constexpr int resize_zone = 3;

    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    SStyle_Manager* manager = nullptr;
    int x1 = 0, y1 = 0; // top-left corner in window pixels
    int x2 = 0, y2 = 0; // bottom-right corner, exclusive
    std::string class_name = "XSpreadsheet";
    std::string text = "Spreadsheet"; // not displayed
    std::string style_name;           // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // keys are taken only while set

    int cols = 12;
    int rows = 40;
    std::vector<std::vector<Cell>> cells; // cells[col][row]
    // The radix point of numbers typed and shown, besides the full stop,
    // which always reads: the application sets the user's (a comma in much
    // of Europe). It must be usable (pv_decimal_separator_usable), and it
    // is read when a cell's text is stored and when its formula is
    // evaluated.
    std::string decimal_separator = ".";

    std::vector<int> col_widths; // pixels per column; a missing entry is a column of width 0
    int row_height = 20;         // every row; rows are not resized
    int default_col_width = 84;
    int grid_line_width = 1;
    int row_header_width = 46;
    int col_header_height = 22;
    int cur_col = 0, cur_row = 0; // the current cell
    int sel_col = 0, sel_row = 0; // the selection's other corner
    bool dragging = false;        // a drag selection started by a cell click
    int scroll_col = 0;           // scrollable columns scrolled out at the left
    int scroll_row = 0;           // scrollable rows scrolled out at the top
    int frozen_cols = 1;          // leading columns that never scroll
    int frozen_rows = 0;
    bool editing = false;
    std::string edit_text;
    int edit_cursor = 0; // caret, a byte offset into edit_text
    // Pixels of the edit text scrolled out at the editor's left, so that a
    // text wider than the editor's room keeps its caret in sight.
    int edit_scroll = 0;
    // The editor's caret is painted; the application clears it while another
    // widget has the keys, so that only one caret shows.
    bool caret_on = true;
    // Where a widget lying over the grid's right part begins (the
    // application's chart), -1 for none: the editor of a cell left of it has
    // the room up to there, as what lies beyond is hidden.
    int covered_x = -1;
    int resize_col = -1;               // column whose border is dragged, -1 for none
    int resize_start_x = 0;            // pointer x when the resize started
    int resize_start_width = 0;        // and the column's width then
    Srgb cell_bg{255, 255, 255};       // cells, the editor, the shell
    Srgb grid_color{205, 205, 205};    // grid lines
    Srgb header_bg{232, 232, 232};     // header bands and corner
    Srgb header_sel_bg{198, 220, 245}; // headers of selected columns and rows; theme selection
    Srgb sel_bg{220, 235, 250};        // selected cells other than the current one

    // A cell's content was changed through the widget (even to the same
    // text); the current cell moved.
    std::function<void(int col, int row)> on_change;
    std::function<void(int col, int row)> on_select;

    // How deep, in nesting levels summed over the cells entered by
    // recursion from the cell being evaluated, a reference may still be
    // followed by plain recursion. Beyond it the evaluation is suspended and
    // later restarted from the top of an explicit stack, so a long chain of
    // deeply nested formulas cannot exhaust the thread's stack; the results
    // are the same either way (the tests compare both).
    int native_depth_limit = 256;

    // The grid alone, empty, with no display: for programs that only
    // calculate (sheetcalc). It must not be drawn.
    XSpreadsheet();

    // The widget at (x, y), w x h pixels, in the colours of the active theme,
    // holding a small parts list with its formulas already calculated.
    XSpreadsheet(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
                 int y, int w, int h);

    // ---- Cells and formulas (spreadsheet_engine.cpp) ----

    // Stores and classifies a cell's text; positions outside the grid are
    // ignored. Does not recalculate.
    void set_cell_text(int col, int row, const std::string& text);

    // Evaluates every formula cell once.
    void recalculate();

    // The two grammar levels. pos is the read position in text and moves past
    // what was consumed; ok is cleared on any failure and never set again.
    double parse_expr(const std::string& text, size_t& pos, CellKeys& visiting, CellKeys& done,
                      bool& ok);
    double parse_factor(const std::string& text, size_t& pos, CellKeys& visiting, CellKeys& done,
                        bool& ok);

    // SUM, AVG, MIN, MAX or COUNT over the rectangle spanned by two corners.
    double apply_function(const std::string& name, int c1, int r1, int c2, int r2,
                          CellKeys& visiting, CellKeys& done, bool& ok);

    // The value of a referenced cell: 0 outside the grid and for text, empty
    // and failed cells. It does not fail its caller; parse_factor fails a
    // formula whose referenced formula cell is in error.
    double eval_cell(int col, int row, CellKeys& visiting, CellKeys& done);

    // One reference such as B12 or aa3 at pos; false (pos unchanged) when
    // there is none. Runs too long for 32 bits saturate, which reads as
    // outside the grid.
    static bool parse_ref(const std::string& text, size_t& pos, int& col, int& row);

    // The letters parse_ref reads for a column, in bijective base 26: A to
    // Z, then AA, AB and so on (701 is ZZ, 702 AAA); empty for a negative
    // index. Every name of a column, on screen or in a message, is this.
    static std::string col_name(int col);

    // The text shown for a number: an integer when it is within 1e-9 of one
    // (and below 1e15), else the fixed form with six decimals, trailing zeros
    // and a bare point removed.
    static std::string format_number(double v);

    // What the grid shows for a cell: "#ERR" for a failed formula, the
    // formatted value of a formula or number with decimal_separator for its
    // point, other text unchanged; empty outside the grid.
    std::string display_text(int col, int row) const;

    // How a cell too narrow for a number's display text shows it: the
    // first form that `fits` accepts of the number rounded to nearest (on
    // its decimal digits, halves away from zero) with fewer and fewer
    // decimals, then in exponent form with fewer and fewer digits
    // (2733.333, 1.2E+15, -3.4E-07). Empty when none fits, and for 0 and
    // values that are not finite, which have no shorter form. The point is
    // always ".".
    static std::string fitted_number(double v, const std::function<bool(const std::string&)>& fits);

    // The cell at a position, or null outside the grid (and outside the
    // cells actually held, should the vectors have been resized).
    Cell* cell_ref(int col, int row);
    const Cell* cell_ref(int col, int row) const;

    // ---- Geometry and painting (spreadsheet_view.cpp) ----

    // Width of a column: 0 for a column without an entry in col_widths, and
    // never negative.
    int col_width(int col) const;

    // Left edge of a column. Columns scrolled out all report the left edge
    // of the scroll area.
    int col_left(int col) const;

    // Top edge of a row; a row scrolled out lies above the scroll area (and
    // may lie above the widget).
    int row_top(int row) const;

    // The cell under a point; false left of or above the cells, or beyond
    // the last column or row. There is no test against x2 and y2: a drag
    // below or right of the widget finds the hidden cells there, and the
    // caller scrolls to them.
    bool cell_at(int x, int y, int& col, int& row) const;

    // The last displayed scrollable column (row): every one whose left (top)
    // edge lies before x2 (y2), so the last may be cut off. Less than
    // frozen_cols + scroll_col (frozen_rows + scroll_row) when none is.
    int last_displayed_col() const;
    int last_displayed_row() const;

    // Whether a column (row) is painted: a frozen one, or one of the
    // displayed scrollable ones.
    bool col_displayed(int col) const;
    bool row_displayed(int row) const;

    // Scrolls so that the cell is displayed, never past the cell itself:
    // the target may still be cut off at the right or bottom edge.
    void ensure_visible(int col, int row);

    // Paints the whole widget, clipped to its rectangle; nothing unless
    // visible.
    void draw();

    // ---- Pointer, keys, editing (spreadsheet_input.cpp) ----

    // Opens the in-cell editor on the current cell: empty, or with its text
    // and the caret at the end.
    void begin_edit(bool clear);

    // Stores the editor's text in the current cell, recalculates and fires
    // on_change; nothing unless editing.
    void commit_edit();

    // Presses of the mouse (buttons 1, 4 and 5) and key presses; true when
    // taken. They change state and never draw. `state` is the key event's
    // modifier mask: Shift with a movement key extends the selection,
    // Ctrl+Home and Ctrl+End go to A1 and to the last row and column that
    // hold anything, and while editing Shift+Tab and Shift+Return store and
    // move left and up. Text the key carries is typed whatever the mask:
    // the caller drops the text of a key that is a command.
    bool on_button_press(int x, int y, unsigned button);
    bool on_key(unsigned long keysym, const char* text, unsigned int state = 0);

    // Scrolls the edit text sideways by the least that shows the caret
    // inside the editor's room (measured in the style's font, at 8 pixels a
    // byte without one).
    void ensure_edit_caret_visible();

    // The application's share of a drag, for its event loop: motion resizes
    // the column being resized (never below 24 pixels) or extends a drag
    // selection to the cell under the pointer and scrolls to it; the release
    // of button 1 ends either. True when something changed.
    bool on_motion(int x, int y);
    bool on_button_release(unsigned button);

    // The column whose right border a press at (x, y) would drag (within
    // resize_zone of it, in the column header band), or -1: where the
    // pointer shows the resize arrow.
    int resize_border_at(int x, int y) const;

  private:
    // Bookkeeping of the evaluation under way.
    struct Evaluation {
        bool driving = false; // run_evaluation's loop is running below us
        bool suspended = false;
        std::pair<int, int> wanted{-1, -1}; // the cell a suspended parse needs first
        int nesting = 0;                    // levels open in the formula being parsed
        int levels = 0;                     // levels held on the stack by the cells in progress
        int native_cells = 0;               // of those, cells entered by recursion
        int native_base = 0;                // levels when the first of them was entered
    };
    Evaluation eval_;
    std::vector<std::pair<int, int>> in_progress_; // cells begun and not yet finished

    double parse_term(const std::string& text, size_t& pos, CellKeys& visiting, CellKeys& done,
                      bool& ok);
    double parse_call(const std::string& name, const std::string& text, size_t& pos,
                      CellKeys& visiting, CellKeys& done, bool& ok);
    double formula_value(int col, int row, CellKeys& visiting, CellKeys& done);
    double run_evaluation(int col, int row, CellKeys& visiting, CellKeys& done);
    void begin_cell(int col, int row, CellKeys& visiting);
    bool parse_cell(int col, int row, CellKeys& visiting, CellKeys& done);

    // The frozen columns (rows) that exist, and the first scrollable one
    // displayed, cols (rows) when none is: the bounds of every loop over
    // the displayed cells, whatever the members hold.
    int frozen_col_count() const;
    int frozen_row_count() const;
    template <class Take> void each_displayed_col(Take&& take) const;
    int first_scroll_col() const;
    int first_scroll_row() const;

    // Painting steps of draw.
    //
    // The colours drawn where the members' own would not read (the floors
    // of xf::legible_on and xf::visible_on): the selection's fill and the
    // header highlight moved until they show on their faces and carry
    // their text, the texts moved until they read on every face they lie
    // on. A value has one colour on the cells and on the selection.
    struct Colours {
        Srgb sel_bg, cell_fg, header_fg, header_sel_bg, header_sel_fg;
    };
    Colours colours(const SStyle& s) const;
    struct Palette; // the colours as pixels
    struct Columns; // the displayed columns, in their order on screen
    void draw_cell(const SStyle& s, const Palette& px, const Columns& columns, int col, int row);
    void draw_hashes(const SStyle& s, int x, int w, int baseline);
    // Whether a cell shows something (a value, or the editor), which stops
    // a wider value beside it; and how far left of its cell a right-aligned
    // value may reach.
    bool shows_something(int col, int row) const;
    int64_t number_room(const SStyle& s, const Columns& columns, int col, int row) const;
    void draw_col_header(const SStyle& s, const Palette& px, int col);
    void draw_row_header(const SStyle& s, const Palette& px, int row);
    void draw_current_cell(const SStyle& s, const Palette& px);

    // The editor's geometry: the right edge of its room (the grid's, or the
    // covering widget's left edge for a cell left of it), and the sideways
    // scroll that keeps the caret inside the room, starting from
    // edit_scroll, for the widths of the edit text's prefixes.
    int64_t edit_room_right() const;
    int edit_scroll_for(const PvTextWidths& widths) const;
    void draw_edit_text(const SStyle& s, const PvTextWidths& widths, int64_t x, int y, int64_t left,
                        int64_t right);

    // The two key tables, and a move of the current cell: clamped to the
    // grid, the selection collapsed onto it (or, extending, its other
    // corner kept), scrolled to, on_select told.
    bool navigation_key(unsigned long keysym, const char* key_text);
    bool edit_key(unsigned long keysym, const char* key_text);
    void move_to(int64_t col, int64_t row, bool extend = false);
    // Where a movement key in navigation mode takes the current cell; false
    // for any other key.
    bool move_target(unsigned long keysym, unsigned int state, int64_t& col, int64_t& row) const;
    // The last column and row that hold a text, (0, 0) for an empty grid.
    void last_used(int& col, int& row) const;
};

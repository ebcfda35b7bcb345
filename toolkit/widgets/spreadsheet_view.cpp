// The view of XSpreadsheet: the widget's construction, its geometry (column
// edges, row tops, the displayed ranges, hit tests, scrolling) and draw.
//
// Columns run left to right from x1 + row_header_width: the frozen ones,
// then the scrollable ones from frozen_cols + scroll_col on; rows likewise
// from y1 + col_header_height. Every index that reaches col_widths or the
// cells goes through col_width and cell_ref, which answer for any index, so
// no member the application writes (widths, scroll offsets, the current
// cell) can make the view read outside a vector.
//
// draw paints in this order: the shell, the selection's fill, the cells
// (grid lines, values), the column and row header bands, the corner, the
// freeze line, the current cell's frame and the editor (its text scrolled
// sideways when wider than its room, so that the caret stays in sight), the
// outline. The fill lies under every value, a text spilling over selected
// cells from the left included. Everything after the shell is clipped to
// the widget's rectangle: a long text in the last column, or a cell cut off
// at the bottom, must not reach the widgets around the grid.
//
// A value wider than its cell uses the empty cells beside it, as in any
// spreadsheet: a text runs on to the right, clipped at the first cell that
// shows something (a value, or the editor); a number or formula result
// reaches left over empty cells, never into the row numbers. Where a
// number has not room enough it is rounded to the decimals that fit, or
// written in exponent form (fitted_number); only where not even that fits
// does the cell show "#" marks, never a cut-off number. A value that fits
// its cell is drawn with no clip of its own.
#include "toolkit/widgets/spreadsheet.h"

#include "toolkit/widgets/number_forms.h"
#include "toolkit/widgets/number_text.h"

#include "toolkit/style.h"
#include "toolkit/utf8.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

void fill_rect(Display* d, Window w, GC gc, int64_t x, int64_t y, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return;
    const short l = xf::to_x16(x), t = xf::to_x16(y);
    const int64_t r = std::clamp<int64_t>(x + width, SHRT_MIN, SHRT_MAX);
    const int64_t b = std::clamp<int64_t>(y + height, SHRT_MIN, SHRT_MAX);
    if (r > l && b > t) XFillRectangle(d, w, gc, l, t, unsigned(r - l), unsigned(b - t));
}

// An outline covering x .. x + width and y .. y + height, as XDrawRectangle
// draws it.
void outline_rect(Display* d, Window w, GC gc, int64_t x, int64_t y, int64_t width,
                  int64_t height) {
    if (width < 0 || height < 0) return;
    const short l = xf::to_x16(x), t = xf::to_x16(y);
    const int64_t r = std::clamp<int64_t>(x + width, SHRT_MIN, SHRT_MAX);
    const int64_t b = std::clamp<int64_t>(y + height, SHRT_MIN, SHRT_MAX);
    XDrawRectangle(d, w, gc, l, t, unsigned(r - l), unsigned(b - t));
}

// Clips the GC to the columns left .. right (exclusive) of the rows top ..
// bottom, pinned to X's 16-bit coordinates.
void clip_to(Display* d, GC gc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    XRectangle r = xf::rect16(left, top, std::max(left, right), std::max(top, bottom));
    XSetClipRectangles(d, gc, 0, 0, &r, 1, Unsorted);
}

void line_width(Display* d, GC gc, int width) {
    XSetLineAttributes(d, gc, unsigned(std::max(width, 0)), LineSolid, CapButt, JoinMiter);
}

int text_width(XFontStruct* font, const std::string& s) { return pv_text_width(font, s); }

// In the GC's font, which is `font`.
void draw_string(Display* d, Window w, GC gc, XFontStruct* font, int x, int y,
                 const std::string& s) {
    pv_draw_text(d, w, gc, font, x, y, s);
}

bool between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The surface moved 8 % towards the foreground, per channel, rounded.
Srgb header_from_theme(const PvTheme& t) {
    auto mix = [](int s, int f) { return int(s + (f - s) * 0.08 + 0.5); };
    return Srgb{mix(t.surface.r, t.fg.r), mix(t.surface.g, t.fg.g), mix(t.surface.b, t.fg.b)};
}

} // namespace

struct XSpreadsheet::Palette {
    unsigned long cell_bg, grid, header_bg, header_sel_bg, sel_bg;
    unsigned long header_fg, header_sel_fg; // labels on the band and on the highlight
};

// The displayed columns in the order they are drawn, which is their order
// on screen from the left: the frozen ones, then the scrolled ones from
// first to last (none when last < first).
struct XSpreadsheet::Columns {
    int frozen, first, last;

    // The column shown next to col, on its right (step > 0) or its left;
    // -1 at either end.
    int beside(int col, int step) const {
        if (step > 0) {
            if (col < frozen) return col + 1 < frozen ? col + 1 : first <= last ? first : -1;
            return col >= first && col < last ? col + 1 : -1;
        }
        if (col > first && col <= last) return col - 1;
        if (col == first) return frozen > 0 ? frozen - 1 : -1;
        return col > 0 && col < frozen ? col - 1 : -1;
    }
};

XSpreadsheet::XSpreadsheet(Display* display_, int screen_, Window window_, GC gc_,
                           SStyle_Manager* manager_, int x, int y, int w, int h)
    : XSpreadsheet() {
    display = display_;
    screen = screen_;
    window = window_;
    gc = gc_;
    manager = manager_;
    x1 = x;
    y1 = y;
    x2 = clamp_int(int64_t(x) + w);
    y2 = clamp_int(int64_t(y) + h);
    cell_bg = pv_theme_color(&PvTheme::bg, cell_bg);
    grid_color = pv_theme_color(&PvTheme::border, grid_color);
    sel_bg = pv_theme_color(&PvTheme::selection, sel_bg);
    header_sel_bg = pv_theme_color(&PvTheme::selection, header_sel_bg);
    if (const PvTheme* t = pv_theme_active_ref()) header_bg = header_from_theme(*t);

    static const char* const sample[8][4] = {
        {"Part", "Qty", "Price", "Total"},      {"Widget", "12", "9.50", nullptr},
        {"Gadget", "5", "24.00", nullptr},      {"Sprocket", "40", "3.75", nullptr},
        {"Gizmo", "8", "15.20", nullptr},       {"Doohickey", "3", "49.99", nullptr},
        {"Grand total", "", "", "=SUM(D2:D6)"}, {"Average line", "", "", "=AVG(D2:D6)"},
    };
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 4; ++c) {
            const std::string n = std::to_string(r + 1);
            set_cell_text(c, r, sample[r][c] ? sample[r][c] : "=B" + n + "*C" + n);
        }
    }
    recalculate();
}

// ---- Geometry ----------------------------------------------------------------

int XSpreadsheet::col_width(int col) const {
    if (col < 0 || size_t(col) >= col_widths.size()) return 0;
    return std::max(col_widths[size_t(col)], 0);
}

int XSpreadsheet::frozen_col_count() const { return std::clamp(frozen_cols, 0, std::max(cols, 0)); }
int XSpreadsheet::frozen_row_count() const { return std::clamp(frozen_rows, 0, std::max(rows, 0)); }

int XSpreadsheet::first_scroll_col() const {
    return int(std::clamp<int64_t>(int64_t(frozen_cols) + scroll_col, frozen_col_count(),
                                   std::max(cols, frozen_col_count())));
}

int XSpreadsheet::first_scroll_row() const {
    return int(std::clamp<int64_t>(int64_t(frozen_rows) + scroll_row, frozen_row_count(),
                                   std::max(rows, frozen_row_count())));
}

int XSpreadsheet::col_left(int col) const {
    int64_t x = int64_t(x1) + row_header_width;
    const int frozen = frozen_col_count();
    if (col < frozen) {
        for (int c = 0; c < col; ++c) x += col_width(c);
        return clamp_int(x);
    }
    for (int c = 0; c < frozen; ++c) x += col_width(c);
    const int stop = std::min(col, cols);
    for (int c = first_scroll_col(); c < stop; ++c) x += col_width(c);
    return clamp_int(x);
}

int XSpreadsheet::row_top(int row) const {
    const int64_t top = int64_t(y1) + col_header_height;
    if (row < frozen_rows) return clamp_int(top + int64_t(row) * row_height);
    return clamp_int(top + (int64_t(row) - scroll_row) * row_height);
}

bool XSpreadsheet::cell_at(int x, int y, int& col, int& row) const {
    const int64_t left = int64_t(x1) + row_header_width, top = int64_t(y1) + col_header_height;
    if (x < left || y < top) return false;
    // The first of the frozen, then of the displayable scrollable ones whose
    // far edge lies beyond the point.
    auto scan = [](int64_t edge, int64_t p, int frozen, int first, int count, auto&& size) {
        for (int i = 0; i < frozen; ++i)
            if (p < (edge += size(i))) return i;
        for (int i = first; i < count; ++i)
            if (p < (edge += size(i))) return i;
        return -1;
    };
    const int c = scan(left, x, frozen_col_count(), first_scroll_col(), cols,
                       [this](int i) { return col_width(i); });
    const int r = scan(top, y, frozen_row_count(), first_scroll_row(), rows,
                       [this](int) { return row_height; });
    if (c < 0 || r < 0) return false;
    col = c;
    row = r;
    return true;
}

int XSpreadsheet::last_displayed_col() const {
    const int first = first_scroll_col();
    int last = first - 1;
    int64_t x = col_left(first);
    for (int c = first; c < cols && x < x2; ++c) {
        last = c;
        x += col_width(c);
    }
    return last;
}

int XSpreadsheet::last_displayed_row() const {
    const int first = first_scroll_row();
    int last = first - 1;
    int64_t y = int64_t(y1) + col_header_height + int64_t(frozen_row_count()) * row_height;
    for (int r = first; r < rows && y < y2; ++r) {
        last = r;
        y += row_height;
    }
    return last;
}

bool XSpreadsheet::col_displayed(int col) const {
    if (col < 0 || col >= cols) return false;
    if (col < frozen_cols) return true;
    return col >= first_scroll_col() && col <= last_displayed_col();
}

bool XSpreadsheet::row_displayed(int row) const {
    if (row < 0 || row >= rows) return false;
    if (row < frozen_rows) return true;
    return row >= first_scroll_row() && row <= last_displayed_row();
}

// Scrolling right stops once the target is the first scrollable column: a
// column wider than the space left beside the frozen ones is then as
// visible as it can be, and scrolling on would only hide it (and run the
// scroll offset off the end of the grid).
void XSpreadsheet::ensure_visible(int col, int row) {
    if (col >= frozen_cols && col < cols) {
        if (col < first_scroll_col()) scroll_col = col - frozen_cols;
        while (!col_displayed(col) && first_scroll_col() < col) ++scroll_col;
    }
    if (row >= frozen_rows && row < rows) {
        if (row < first_scroll_row()) scroll_row = row - frozen_rows;
        while (!row_displayed(row) && first_scroll_row() < row) ++scroll_row;
    }
}

// ---- Painting ----------------------------------------------------------------

void XSpreadsheet::draw() {
    if (!visible || !display || !manager || !gc) return;
    // 1. Style and colours.
    const SStyle s = xf::style_of(*this);
    auto pixel = [this](Srgb c) { return xf::pixel_of(*this, c); };
    const Colours c = colours(s);
    const Palette px{pixel(cell_bg),
                     pixel(grid_color),
                     pixel(header_bg),
                     pixel(c.header_sel_bg),
                     pixel(c.sel_bg),
                     s.has_rgb ? pixel(c.header_fg) : s.fg_pixel,
                     s.has_rgb ? pixel(c.header_sel_fg) : s.fg_pixel};
    // Values are drawn in one colour on the cells and on the selection.
    SStyle values = s;
    if (s.has_rgb && c.cell_fg != s.fg) {
        values.fg = c.cell_fg;
        values.fg_pixel = pixel(c.cell_fg);
    }
    XSetFunction(display, gc, GXcopy);
    line_width(display, gc, 1);

    // 2. The shell, in cell_bg on the plain path.
    XSetForeground(display, gc, px.cell_bg);
    xf::draw_shell(display, window, gc, s, cell_bg, true, 1.0, x1, y1, x2, y2, true);

    clip_to(display, gc, x1, y1, x2, y2);

    const int frozen_c = frozen_col_count(), frozen_r = frozen_row_count();
    const int first_c = first_scroll_col(), first_r = first_scroll_row();
    const int last_c = last_displayed_col(), last_r = last_displayed_row();
    auto each_col = [&](auto&& paint) {
        for (int c = 0; c < frozen_c; ++c) paint(c);
        for (int c = first_c; c <= last_c; ++c) paint(c);
    };
    auto each_row = [&](auto&& paint) {
        for (int r = 0; r < frozen_r; ++r) paint(r);
        for (int r = first_r; r <= last_r; ++r) paint(r);
    };

    // 3. Cells: the selection's fill first, under every text drawn after
    // it (a text spilling from the left included), then each cell's grid
    // lines and value.
    if (cur_col != sel_col || cur_row != sel_row) {
        XSetForeground(display, gc, px.sel_bg);
        each_col([&](int col) {
            each_row([&](int row) {
                const bool current = col == cur_col && row == cur_row;
                if (!current && between(col, cur_col, sel_col) && between(row, cur_row, sel_row))
                    fill_rect(display, window, gc, col_left(col), row_top(row), col_width(col),
                              row_height);
            });
        });
    }
    const Columns columns{frozen_c, first_c, last_c};
    each_col(
        [&](int col) { each_row([&](int row) { draw_cell(values, px, columns, col, row); }); });

    // 4. Column header band.
    XSetForeground(display, gc, px.header_bg);
    fill_rect(display, window, gc, x1, y1, int64_t(x2) - x1, col_header_height);
    each_col([&](int c) { draw_col_header(s, px, c); });

    // 5. Row header band.
    XSetForeground(display, gc, px.header_bg);
    fill_rect(display, window, gc, x1, int64_t(y1) + col_header_height, row_header_width,
              int64_t(y2) - y1 - col_header_height);
    each_row([&](int r) { draw_row_header(s, px, r); });

    // 6. Corner.
    XSetForeground(display, gc, px.header_bg);
    fill_rect(display, window, gc, x1, y1, row_header_width, col_header_height);
    XSetForeground(display, gc, px.grid);
    line_width(display, gc, 1);
    outline_rect(display, window, gc, x1, y1, row_header_width, col_header_height);

    // 7. Freeze line under the frozen rows; frozen columns get none.
    if (frozen_rows > 0) {
        const int64_t y = int64_t(y1) + col_header_height + int64_t(frozen_rows) * row_height;
        XSetForeground(display, gc, s.border_pixel);
        line_width(display, gc, 2);
        XDrawLine(display, window, gc, xf::to_x16(x1), xf::to_x16(y), xf::to_x16(x2),
                  xf::to_x16(y));
        line_width(display, gc, 1);
    }

    // 8, 9. The current cell's frame and the editor, only where the cell is
    // displayed: a cell scrolled out has its row top above the grid.
    if (col_displayed(cur_col) && row_displayed(cur_row)) draw_current_cell(s, px);

    // 10. Outline, inside the rectangle (its right and bottom lines on the
    // last column and row), unless the shell was a card with its own.
    if (xf::shell_rounded_flag()) {
        xf::shell_rounded_flag() = false;
    } else {
        XSetForeground(display, gc, s.border_pixel);
        line_width(display, gc, 1);
        outline_rect(display, window, gc, x1, y1, int64_t(x2) - x1 - 1, int64_t(y2) - y1 - 1);
    }

    XSetClipMask(display, gc, None);
    // 11.
    XFlush(display);
}

// Without RGB values in the style nothing can be judged, and the members
// are drawn as they are.
XSpreadsheet::Colours XSpreadsheet::colours(const SStyle& s) const {
    Colours c{sel_bg, s.fg, s.fg, header_sel_bg, s.fg};
    if (!s.has_rgb) return c;
    c.sel_bg = xf::visible_on(sel_bg, cell_bg, s.fg);
    c.cell_fg = xf::legible_on(s.fg, {cell_bg, c.sel_bg});
    c.header_fg = xf::legible_on(s.fg, {header_bg});
    c.header_sel_bg = xf::visible_on(header_sel_bg, header_bg, c.header_fg);
    c.header_sel_fg = xf::legible_on(c.header_fg, {c.header_sel_bg});
    return c;
}

bool XSpreadsheet::shows_something(int col, int row) const {
    if (editing && col == cur_col && row == cur_row) return true;
    const Cell* cell = cell_ref(col, row);
    return cell && !cell->text.empty(); // exactly the cells with a display text
}

// Empty cells to the left, up to the first that shows something and never
// into the row numbers. A text spilling into them from that cell keeps
// them as far as it reaches, and a gap: both values stay readable.
int64_t XSpreadsheet::number_room(const SStyle& s, const Columns& columns, int col, int row) const {
    const int64_t own = col_left(col);
    int64_t room = own;
    for (int k = columns.beside(col, -1); k >= 0; k = columns.beside(k, -1)) {
        if (shows_something(k, row)) {
            const Cell* cell = cell_ref(k, row);
            const bool editor = editing && k == cur_col && row == cur_row;
            if (!editor && cell && !cell->is_number && !cell->is_formula) {
                const int64_t end = int64_t(col_left(k)) + 4 + text_width(s.font, cell->text);
                room = std::max(room, std::min(end + 4, own));
            }
            break;
        }
        room = col_left(k);
    }
    return std::max(room, int64_t(x1) + row_header_width);
}

void XSpreadsheet::draw_cell(const SStyle& s, const Palette& px, const Columns& columns, int col,
                             int row) {
    const int x = col_left(col), y = row_top(row), w = col_width(col);
    // 1. Grid lines (the selection's fill lies under them, drawn before).
    XSetForeground(display, gc, px.grid);
    line_width(display, gc, grid_line_width);
    outline_rect(display, window, gc, x, y, w, row_height);
    line_width(display, gc, 1);
    // 2. The value: numbers and formula results against the right edge,
    // text from the left. A value wider than its cell may run over the
    // empty cells beside it (a text to the right, a number to the left),
    // never over one that shows something.
    if (editing && col == cur_col && row == cur_row) return;
    const std::string shown = display_text(col, row);
    if (shown.empty() || !s.font) return; // without a font no value is drawn
    const Cell* cell = cell_ref(col, row);
    const int baseline = y + row_height - 5;
    if (cell && (cell->is_number || cell->is_formula)) {
        // The room a number may use: its own cell, and the empty cells on
        // its left, looked at only when its own cell is too narrow. Widths
        // are those of the text drawn.
        const int64_t right = int64_t(x) + w - 4;
        int64_t room = -1;
        // Whether a number's '.' form fits once shown with decimal_separator.
        auto fits = [&](const std::string& t) {
            const int64_t left =
                right - text_width(s.font, pv_localize_number(t, decimal_separator));
            if (left >= x) return true;
            if (room < 0) room = number_room(s, columns, col, row);
            return left >= room;
        };
        // Too wide as it is: rounded to what fits; a failed formula's
        // "#ERR" has no shorter form.
        const std::string drawn =
            fits(shown)   ? shown
            : cell->error ? std::string()
                          : pv_localize_number(fitted_number(cell->value, fits), decimal_separator);
        if (drawn.empty()) {
            draw_hashes(s, x, w, baseline);
            return;
        }
        XSetFont(display, gc, s.font->fid);
        XSetForeground(display, gc, s.fg_pixel);
        draw_string(display, window, gc, s.font, clamp_int(right - text_width(s.font, drawn)),
                    baseline, drawn);
        return;
    }
    if (int64_t(4) + text_width(s.font, shown) <= w) { // it fits its cell: no clip
        xf::draw_text_at(display, window, gc, s, x + 4, baseline, shown);
        return;
    }
    int64_t limit = x2;
    for (int k = columns.beside(col, 1); k >= 0; k = columns.beside(k, 1)) {
        if (shows_something(k, row)) {
            limit = std::min<int64_t>(limit, col_left(k));
            break;
        }
    }
    clip_to(display, gc, std::max(x, x1), y1, limit, y2);
    xf::draw_text_at(display, window, gc, s, x + 4, baseline, shown);
    clip_to(display, gc, x1, y1, x2, y2);
}

// The decimals a narrow cell takes away first: the six the full form shows
// at most, then fewer; past the integer digits, the exponent form with
// fewer and fewer digits of its mantissa (15 at most, all a double holds
// for certain). Fixed forms are tried only below 1e15, where the full form
// writes the number itself rather than its nearest fixed-point rendering,
// and only while they keep a significant digit: 0.000123 in five
// characters is 1E-04, not 0.
std::string XSpreadsheet::fitted_number(double v,
                                        const std::function<bool(const std::string&)>& fits) {
    if (!std::isfinite(v) || v == 0) return std::string();
    std::string last;
    auto first_fitting = [&](const std::string& t) {
        if (t.empty() || t == last) return false;
        last = t;
        return fits(t);
    };
    if (std::fabs(v) < 1e15)
        for (int decimals = 6; decimals >= 0; --decimals)
            if (first_fitting(pv_fixed_form(v, decimals))) return last;
    for (int decimals = 14; decimals >= 0; --decimals)
        if (first_fitting(pv_exponent_form(v, decimals))) return last;
    return std::string();
}

// A number cut off would read as another number: the cell shows "#"
// across its width instead, inside the same 4-pixel margins, right-aligned
// as numbers are. Only the marks left of x2 are drawn, so that a column
// wider than the screen costs no more than the screen.
void XSpreadsheet::draw_hashes(const SStyle& s, int x, int w, int baseline) {
    const int64_t mark = text_width(s.font, "#");
    if (mark <= 0) return;
    const int64_t count = (int64_t(w) - 8) / mark;
    if (count <= 0) return;
    const int64_t start = int64_t(x) + w - 4 - count * mark;
    const int64_t shown = std::min(count, std::max<int64_t>(0, (int64_t(x2) - start) / mark + 1));
    XSetFont(display, gc, s.font->fid);
    XSetForeground(display, gc, s.fg_pixel);
    draw_string(display, window, gc, s.font, clamp_int(start), baseline,
                std::string(size_t(shown), '#'));
}

void XSpreadsheet::draw_col_header(const SStyle& s, const Palette& px, int col) {
    const int x = col_left(col), w = col_width(col);
    if (between(col, cur_col, sel_col)) {
        XSetForeground(display, gc, px.header_sel_bg);
        fill_rect(display, window, gc, x, y1, w, col_header_height);
    }
    XSetForeground(display, gc, px.grid);
    line_width(display, gc, grid_line_width);
    outline_rect(display, window, gc, x, y1, w, col_header_height);
    line_width(display, gc, 1);
    if (!s.font) return;
    const std::string label = col_name(col);
    XSetFont(display, gc, s.font->fid);
    XSetForeground(display, gc, between(col, cur_col, sel_col) ? px.header_sel_fg : px.header_fg);
    draw_string(display, window, gc, s.font, x + (w - text_width(s.font, label)) / 2,
                y1 + col_header_height - 6, label);
}

void XSpreadsheet::draw_row_header(const SStyle& s, const Palette& px, int row) {
    const int y = row_top(row);
    if (between(row, cur_row, sel_row)) {
        XSetForeground(display, gc, px.header_sel_bg);
        fill_rect(display, window, gc, x1, y, row_header_width, row_height);
    }
    XSetForeground(display, gc, px.grid);
    line_width(display, gc, grid_line_width);
    outline_rect(display, window, gc, x1, y, row_header_width, row_height);
    line_width(display, gc, 1);
    if (!s.font) return;
    const std::string label = std::to_string(row + 1);
    XSetFont(display, gc, s.font->fid);
    XSetForeground(display, gc, between(row, cur_row, sel_row) ? px.header_sel_fg : px.header_fg);
    draw_string(display, window, gc, s.font,
                x1 + (row_header_width - text_width(s.font, label)) / 2, y + row_height - 5, label);
}

void XSpreadsheet::draw_current_cell(const SStyle& s, const Palette& px) {
    const int x = col_left(cur_col), y = row_top(cur_row), w = col_width(cur_col);
    XSetForeground(display, gc, s.border_pixel);
    line_width(display, gc, 2);
    outline_rect(display, window, gc, x, y, w, row_height);
    line_width(display, gc, 1);
    if (!editing) return;

    // Every position below is measured from these, found in one pass. The
    // scroll a key left is kept good for a layout that changed since.
    const PvTextWidths widths(s.font, edit_text);
    const int64_t sx = edit_scroll_for(widths);
    const int64_t room = edit_room_right();
    const size_t before = std::min(size_t(std::max(edit_cursor, 0)), edit_text.size());
    const int64_t caret = int64_t(x) + 4 + widths.at(before) - sx;
    // The editor's background covers the cell's inside and, for a text
    // longer than that, the whole text and the caret with a margin, up to
    // the end of its room: typed text never mixes with a neighbour's.
    const int64_t inside = int64_t(x) + w - 1;
    const int64_t text_end = int64_t(x) + 4 + widths.at(edit_text.size()) - sx + 1;
    const int64_t right =
        text_end > inside ? std::max(inside, std::min(text_end + 3, room)) : inside;
    XSetForeground(display, gc, px.cell_bg);
    fill_rect(display, window, gc, int64_t(x) + 1, int64_t(y) + 1, right - x - 1,
              int64_t(row_height) - 2);
    // Scrolled, the text starts left of the cell: it shows only inside the
    // editor.
    const int64_t shown_left = std::max<int64_t>(int64_t(x) + 1, x1);
    const int64_t shown_right = std::min<int64_t>(right, x2);
    clip_to(display, gc, shown_left, y1, shown_right, y2);
    draw_edit_text(s, widths, int64_t(x) + 4 - sx, y + row_height - 5, shown_left, shown_right);
    clip_to(display, gc, x1, y1, x2, y2);
    if (!caret_on) return; // the keys are another widget's: its caret shows
    XSetForeground(display, gc, s.fg_pixel);
    XDrawLine(display, window, gc, xf::to_x16(caret), xf::to_x16(int64_t(y) + 3), xf::to_x16(caret),
              xf::to_x16(int64_t(y) + row_height - 3));
}

// ---- The editor's sideways scroll ----------------------------------------------

int64_t XSpreadsheet::edit_room_right() const {
    if (covered_x >= 0 && col_left(cur_col) < covered_x) return std::min(x2, covered_x);
    return x2;
}

// The edit text with the left end of its baseline at (x, y), of which the
// columns left .. right show. Where its widths add up, only the characters
// whose ink may fall there are drawn, from where the whole text puts them:
// those within two character cells of the columns (no glyph reaches that
// far from its place), so that a key costs the same in a long text as in a
// short one. A text that the platform lays out whole is drawn whole.
void XSpreadsheet::draw_edit_text(const SStyle& s, const PvTextWidths& widths, int64_t x, int y,
                                  int64_t left, int64_t right) {
    if (!s.font) return;
    if (!widths.adds_up() || x != clamp_int(x)) {
        xf::draw_text_at(display, window, gc, s, clamp_int(x), y, edit_text);
        return;
    }
    const int64_t reach =
        2 * std::max<int64_t>(int64_t(s.font->ascent) + s.font->descent, s.font->max_bounds.width) +
        2;
    const size_t first = widths.last_within(left - reach - x);
    const size_t end = pv_utf8_next(edit_text, widths.last_within(right + reach - x));
    XSetFont(display, gc, s.font->fid);
    XSetForeground(display, gc, s.fg_pixel);
    if (first < end)
        pv_draw_text(display, window, gc, s.font, clamp_int(x + widths.at(first)), y,
                     edit_text.data() + first, int(end - first));
}

// As the entry scrolls its text: the least change of the scroll that puts
// the caret between 4 pixels in from the cell's left edge and 4 pixels short
// of the room's right edge. Home, or Left to the start, brings it back to 0.
// A caret the application put inside a character stands at its start.
int XSpreadsheet::edit_scroll_for(const PvTextWidths& widths) const {
    const size_t before = std::min(size_t(std::max(edit_cursor, 0)), edit_text.size());
    const int64_t c = widths.at(before);
    const int64_t inner = std::max<int64_t>(edit_room_right() - col_left(cur_col) - 8, 0);
    int64_t scroll = std::clamp<int64_t>(edit_scroll, 0, widths.at(edit_text.size()));
    if (c - scroll > inner) scroll = c - inner;
    if (scroll > c) scroll = c;
    return clamp_int(std::max<int64_t>(scroll, 0));
}

void XSpreadsheet::ensure_edit_caret_visible() {
    const SStyle s = xf::style_of(*this);
    edit_scroll = edit_scroll_for(PvTextWidths(s.font, edit_text));
}

// Values wider than their cells, read back as pixels in the application's
// font: a text runs on over empty cells and stops at the first that shows
// something, a number reaches left over empty cells or shows "#" marks, the
// editor covers its whole text; and a sheet whose values all fit (or run
// over empty cells only) comes out exactly as a reference painter that
// draws every value whole, without fitting it to its neighbours.
#include "spreadsheet_fixture.h"

#include "toolkit/style.h"
#include "toolkit/widgets/number_text.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xffffff;

struct Entry {
    int col, row;
    const char* text;
};

class SpreadsheetOverflowTest : public SpreadsheetTest {
  protected:
    void SetUp() override {
        SpreadsheetTest::SetUp();
        if (HasFatalFailure()) return;
        add_probe_style();
        if (HasFatalFailure()) return;
        s = manager->resolve("probe");
        ASSERT_NE(s.font, nullptr);
        mark = XTextWidth(s.font, "#", 1);
    }

    // The application's grid in the probe style, emptied, holding only
    // `entries`, with the current cell far from them.
    std::unique_ptr<XSpreadsheet> sheet(const std::vector<Entry>& entries) {
        auto g = make(manager.get());
        g->style_name = "probe";
        for (int c = 0; c < g->cols; ++c)
            for (int r = 0; r < g->rows; ++r) g->set_cell_text(c, r, "");
        for (const Entry& e : entries) g->set_cell_text(e.col, e.row, e.text);
        g->recalculate();
        g->cur_col = g->sel_col = 10;
        g->cur_row = g->sel_row = 30;
        return g;
    }

    Pixels drawn(XSpreadsheet& g) {
        clear(kPaper);
        g.draw();
        XSync(display, False);
        return grab();
    }

    int width(const std::string& t) const { return XTextWidth(s.font, t.data(), int(t.size())); }

    // The reference painter: every value drawn whole where its alignment
    // puts it, not fitted to its neighbours, with nothing clipped but to the
    // widget. Plain Xlib calls in the documented
    // painting order (shell, selection fill, cells, column and row headers,
    // corner, freeze line, current cell and editor, outline), in the plain
    // look and the colours the contrast floors give.
    Pixels painted_whole(const XSpreadsheet& g) {
        clear(kPaper);
        auto px = [this](Srgb c) { return pixel(rgb_of(c)); };
        auto lines = [this](int w) {
            XSetLineAttributes(display, gc, unsigned(w), LineSolid, CapButt, JoinMiter);
        };
        auto fill = [&](unsigned long p, int x, int y, int w, int h) {
            if (w <= 0 || h <= 0) return;
            XSetForeground(display, gc, p);
            XFillRectangle(display, canvas, gc, x, y, unsigned(w), unsigned(h));
        };
        auto frame = [&](unsigned long p, int line, int x, int y, int w, int h) {
            XSetForeground(display, gc, p);
            lines(line);
            XDrawRectangle(display, canvas, gc, x, y, unsigned(w), unsigned(h));
            lines(1);
        };
        auto text = [&](unsigned long p, int x, int y, const std::string& t) {
            if (t.empty()) return;
            XSetFont(display, gc, s.font->fid);
            XSetForeground(display, gc, p);
            XDrawString(display, canvas, gc, x, y, t.data(), int(t.size()));
        };
        auto in = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
        const int rh = g.row_height;
        std::vector<int> columns, rows; // the displayed ones, in drawing order
        for (int c = 0; c < g.cols; ++c)
            if (g.col_displayed(c)) columns.push_back(c);
        for (int r = 0; r < g.rows; ++r)
            if (g.row_displayed(r)) rows.push_back(r);

        XSetFunction(display, gc, GXcopy);
        lines(1);
        fill(px(g.cell_bg), g.x1, g.y1, g.x2 - g.x1, g.y2 - g.y1);
        XRectangle clip{short(g.x1), short(g.y1), (unsigned short)(g.x2 - g.x1),
                        (unsigned short)(g.y2 - g.y1)};
        XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
        const Srgb sel = xf::visible_on(g.sel_bg, g.cell_bg, s.fg);
        const unsigned long value_fg = px(xf::legible_on(s.fg, {g.cell_bg, sel}));
        const Srgb header_fg = xf::legible_on(s.fg, {g.header_bg});
        const Srgb header_sel = xf::visible_on(g.header_sel_bg, g.header_bg, header_fg);
        for (int c : columns)
            for (int r : rows) {
                const bool current = c == g.cur_col && r == g.cur_row;
                if (!current && in(c, g.cur_col, g.sel_col) && in(r, g.cur_row, g.sel_row))
                    fill(px(sel), g.col_left(c), g.row_top(r), g.col_width(c), rh);
            }
        for (int c : columns) {
            for (int r : rows) {
                const int x = g.col_left(c), y = g.row_top(r), w = g.col_width(c);
                const bool current = c == g.cur_col && r == g.cur_row;
                frame(px(g.grid_color), g.grid_line_width, x, y, w, rh);
                const std::string shown = g.display_text(c, r);
                if (g.editing && current) continue;
                const XSpreadsheet::Cell& cell = g.cells[size_t(c)][size_t(r)];
                const bool right = cell.is_number || cell.is_formula;
                text(value_fg, right ? x + w - width(shown) - 4 : x + 4, y + rh - 5, shown);
            }
        }
        const unsigned long on_band = px(header_fg);
        const unsigned long on_highlight = px(xf::legible_on(header_fg, {header_sel}));
        fill(px(g.header_bg), g.x1, g.y1, g.x2 - g.x1, g.col_header_height);
        for (int c : columns) {
            const int x = g.col_left(c), w = g.col_width(c);
            const bool lit = in(c, g.cur_col, g.sel_col);
            if (lit) fill(px(header_sel), x, g.y1, w, g.col_header_height);
            frame(px(g.grid_color), g.grid_line_width, x, g.y1, w, g.col_header_height);
            const std::string label = name(c, 0).substr(0, name(c, 0).size() - 1);
            text(lit ? on_highlight : on_band, x + (w - width(label)) / 2,
                 g.y1 + g.col_header_height - 6, label);
        }
        fill(px(g.header_bg), g.x1, g.y1 + g.col_header_height, g.row_header_width,
             g.y2 - g.y1 - g.col_header_height);
        for (int r : rows) {
            const int y = g.row_top(r);
            const bool lit = in(r, g.cur_row, g.sel_row);
            if (lit) fill(px(header_sel), g.x1, y, g.row_header_width, rh);
            frame(px(g.grid_color), g.grid_line_width, g.x1, y, g.row_header_width, rh);
            const std::string label = std::to_string(r + 1);
            text(lit ? on_highlight : on_band, g.x1 + (g.row_header_width - width(label)) / 2,
                 y + rh - 5, label);
        }
        fill(px(g.header_bg), g.x1, g.y1, g.row_header_width, g.col_header_height);
        frame(px(g.grid_color), 1, g.x1, g.y1, g.row_header_width, g.col_header_height);
        if (g.frozen_rows > 0) {
            const int y = g.y1 + g.col_header_height + g.frozen_rows * rh;
            XSetForeground(display, gc, s.border_pixel);
            lines(2);
            XDrawLine(display, canvas, gc, g.x1, y, g.x2, y);
            lines(1);
        }
        if (g.col_displayed(g.cur_col) && g.row_displayed(g.cur_row)) {
            const int x = g.col_left(g.cur_col), y = g.row_top(g.cur_row);
            const int w = g.col_width(g.cur_col);
            frame(s.border_pixel, 2, x, y, w, rh);
            if (g.editing) {
                fill(px(g.cell_bg), x + 1, y + 1, w - 2, rh - 2);
                text(s.fg_pixel, x + 4, y + rh - 5, g.edit_text);
                const int t = width(g.edit_text.substr(0, size_t(g.edit_cursor)));
                XSetForeground(display, gc, s.fg_pixel);
                XDrawLine(display, canvas, gc, x + 4 + t, y + 3, x + 4 + t, y + rh - 3);
            }
        }
        XSetForeground(display, gc, s.border_pixel);
        XDrawRectangle(display, canvas, gc, g.x1, g.y1, unsigned(g.x2 - g.x1 - 1),
                       unsigned(g.y2 - g.y1 - 1));
        XSetClipMask(display, gc, None);
        XSync(display, False);
        return grab();
    }

    // The band of a row right of the row numbers, from column `from`'s left
    // edge to the widget's right edge, between its grid lines.
    static Box band(const XSpreadsheet& g, int from, int row) {
        const int x = g.col_left(from), y = g.row_top(row);
        return Box{x, y + 1, g.x2 - 2, y + g.row_height - 1};
    }
    // Whether two drawings agree over a box; the first difference otherwise.
    static ::testing::AssertionResult same(const Pixels& a, const Pixels& b, const Box& box) {
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if (a.at(x, y) != b.at(x, y))
                    return ::testing::AssertionFailure()
                           << "first difference at " << x << "," << y << ": " << std::hex
                           << a.at(x, y) << " against " << b.at(x, y);
        return ::testing::AssertionSuccess();
    }

    SStyle s;
    int mark = 0; // the width of "#"
};

// ---- Nothing changes where everything fits -----------------------------------

// Values that fit their cells, texts running on over empty cells (to the
// right edge of the widget), numbers reaching left over empty cells, the
// selection, the editor, frozen and scrolled rows, narrow columns and a dark
// theme: the grid paints exactly what the reference painter paints.
TEST_F(SpreadsheetOverflowTest, SheetsThatFitDrawAsEveryValueWhole) {
    const std::string long_text = "A description running well past its cell";
    struct Case {
        const char* what;
        const char* theme;
        std::function<void(XSpreadsheet&)> set_up;
    } cases[] = {
        {"the sample", nullptr, nullptr},
        {"values, a selection and an open editor", nullptr,
         [](XSpreadsheet& g) {
             g.set_cell_text(0, 2, "Widget");
             g.set_cell_text(1, 2, "12");
             g.set_cell_text(2, 2, "=B3*2");
             g.set_cell_text(3, 2, "=1/0");
             g.set_cell_text(4, 2, "short");
             g.set_cell_text(0, 5, "Average line");
             g.recalculate();
             g.cur_col = 2;
             g.cur_row = 6;
             g.sel_col = 4;
             g.sel_row = 9;
             g.begin_edit(true);
             g.edit_text = "=B3";
             g.edit_cursor = 1;
         }},
        {"texts and numbers over empty cells", nullptr,
         [&](XSpreadsheet& g) {
             g.set_cell_text(0, 11, long_text);          // over B and C
             g.set_cell_text(11, 12, long_text);         // past the last column to x2
             g.set_cell_text(5, 13, "12345678901234");   // left over E
             g.set_cell_text(2, 14, "=12345678901*1e6"); // left over B and A
             g.set_cell_text(3, 14, "x");
             g.recalculate();
             g.cur_col = 1; // the spilled text runs through the current cell
             g.cur_row = g.sel_row = 11;
             g.sel_col = 2; // and over a selection
         }},
        {"frozen and scrolled rows, narrow columns, a dark theme", "nord",
         [&](XSpreadsheet& g) {
             g.frozen_rows = 1;
             g.scroll_row = 4;
             for (int c = 3; c < 8; ++c) g.col_widths[size_t(c)] = 40;
             g.set_cell_text(0, 0, "Head");
             g.set_cell_text(3, 9, "1234");
             g.set_cell_text(4, 9, "abc");
             g.set_cell_text(5, 10, long_text);
             g.set_cell_text(7, 12, "123456789");
             g.recalculate();
             g.cur_col = g.sel_col = 4;
             g.cur_row = g.sel_row = 7;
             g.begin_edit(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThemeScope theme(c.theme);
        auto g = c.set_up ? sheet({}) : make(manager.get()); // no set-up: the sample as it is
        g->style_name = "probe";
        if (c.set_up) c.set_up(*g);
        const Pixels now = drawn(*g);
        const Pixels whole = painted_whole(*g);
        EXPECT_EQ(now.differing(kPaper).count, whole.differing(kPaper).count);
        EXPECT_TRUE(same(now, whole, Box{0, 0, kWidth - 1, kHeight - 1}));
    }
}

// ---- A text stops at a neighbour that shows something -------------------------

// The neighbour's pixels, and everything right of them, are what they are
// with the neighbour drawn alone; the long text still shows in its own cell.
TEST_F(SpreadsheetOverflowTest, TextStopsAtTheFirstCellThatShowsSomething) {
    const char* const long_text = "Quarterly figures for the northern region";
    struct Case {
        const char* what;
        std::vector<Entry> neighbours;
        int text_col, stop_col; // where the long text is, and the cell it must stop at
        std::function<void(XSpreadsheet&)> set_up;
    } cases[] = {
        {"a formula", {{1, 13, "=AVG(B2:E4)"}}, 0, 1, nullptr},
        {"a text", {{1, 13, "x"}}, 0, 1, nullptr},
        {"a number two cells on", {{3, 13, "7"}}, 0, 3, nullptr},
        {"an error", {{2, 13, "=1/0"}}, 1, 2, nullptr},
        {"the cell being edited",
         {},
         0,
         1,
         [](XSpreadsheet& g) {
             g.cur_col = g.sel_col = 1;
             g.cur_row = g.sel_row = 13;
             g.begin_edit(true);
         }},
        {"the first scrolled column beside the frozen one",
         {{5, 13, "5"}},
         0,
         5,
         [](XSpreadsheet& g) { g.scroll_col = 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alone = sheet(c.neighbours);
        auto both = sheet(c.neighbours);
        both->set_cell_text(c.text_col, 13, long_text);
        both->recalculate();
        for (XSpreadsheet* g : {alone.get(), both.get()})
            if (c.set_up) c.set_up(*g);
        const Pixels a = drawn(*alone);
        const Pixels b = drawn(*both);
        EXPECT_TRUE(same(a, b, band(*both, c.stop_col, 13)));
        const int x = both->col_left(c.text_col);
        EXPECT_GT(
            b.differing(kWhite, x + 1, both->row_top(13) + 1, both->col_width(c.text_col) - 2, 18)
                .count,
            0)
            << "the long text shows in its own cell";
    }
}

// The smear that fitting prevents: drawn whole (the reference painter), the
// long text runs into its neighbour's value.
TEST_F(SpreadsheetOverflowTest, DrawnWholeTheTextsMix) {
    auto g = sheet({{0, 13, "Quarterly figures for the northern region"}, {1, 13, "=AVG(B2:E4)"}});
    const Pixels now = drawn(*g);
    const Pixels whole = painted_whole(*g);
    EXPECT_FALSE(same(now, whole, band(*g, 1, 13)));
}

// ---- Numbers wider than their cells ------------------------------------------

// Where a number has not room enough even in its shortest form (one digit
// in exponent form), its cell shows "#" marks across its width (4-pixel
// margins, right-aligned as numbers are) and its neighbours keep their
// pixels; the row numbers are never written over. The room (the cell
// less its 4-pixel right margin, or two cells where the number may reach
// over the empty one on its left) is a pixel narrower than that form.
TEST_F(SpreadsheetOverflowTest, ANumberWithoutRoomShowsMarks) {
    struct Case {
        const char* what;
        std::vector<Entry> others;
        Entry number;
        const char* shortest; // what would fit one pixel more
    } cases[] = {
        {"a filled neighbour on the left",
         {{0, 8, "Average"}},
         {1, 8, "12345678901234567"},
         "1E+16"},
        {"the first column: the row numbers on its left", {}, {0, 8, "12345678901234567"}, "1E+16"},
        {"more than the empty cells beside it",
         {},
         {1, 8, "123456789012345678901234567890"},
         "1E+29"},
        {"a formula result", {{0, 8, "x"}}, {1, 8, "=99999999999999*99"}, "1E+16"},
        {"a small number", {{0, 8, "x"}}, {1, 8, "0.000123456"}, "1E-04"},
        {"an error in a column at its narrowest", {{0, 8, "x"}}, {1, 8, "=1/0"}, "#ERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alone = sheet(c.others);
        auto g = sheet(c.others);
        g->set_cell_text(c.number.col, c.number.row, c.number.text);
        g->recalculate();
        const int narrow = width(c.shortest) + 4 - 1; // a number may start at the cell's edge
        const bool two = c.others.empty() && c.number.col == 1;
        for (XSpreadsheet* grid : {alone.get(), g.get()}) {
            grid->col_widths[size_t(c.number.col)] = two ? (narrow + 1) / 2 : narrow;
            if (two) grid->col_widths[0] = narrow / 2;
        }
        const Pixels a = drawn(*alone);
        const Pixels p = drawn(*g);
        const int x = g->col_left(c.number.col), y = g->row_top(c.number.row);
        const int w = g->col_width(c.number.col);
        // Left of the number's cell, the row numbers included: untouched.
        EXPECT_TRUE(same(a, p, Box{0, y + 1, x, y + 19}));
        // The cell: white but for marks drawn where the convention puts them.
        const int count = (w - 8) / mark;
        clear(kWhite);
        XSetFont(display, gc, s.font->fid);
        XSetForeground(display, gc, s.fg_pixel);
        XSetClipMask(display, gc, None);
        const std::string marks(size_t(std::max(count, 0)), '#');
        XDrawString(display, canvas, gc, x + w - 4 - count * mark, y + 15, marks.data(),
                    int(marks.size()));
        XSync(display, False);
        const Pixels want = grab();
        EXPECT_TRUE(same(want, p, Box{x + 1, y + 1, x + w - 1, y + 19}));
        if (count > 0) {
            EXPECT_GT(want.differing(kWhite, x + 1, y + 1, w - 1, 19).count, 0);
        }
    }
}

// A result too wide for its column is rounded to what fits, as any
// spreadsheet shows it: the cell holds exactly the rounded text, right-
// aligned as numbers are, in place of "#" marks. Text in the cell on the
// left keeps the number to its own cell. Each column is as wide as the
// expected text needs (the cell less its right margin); 84 pixels is the
// application's width, where the expected text is the widest of its
// roundings that fits in this font.
TEST_F(SpreadsheetOverflowTest, ATooWideNumberIsRoundedToWhatFits) {
    auto widest_fitting = [&](std::vector<std::string> candidates) {
        for (const std::string& c : candidates)
            if (width(c) + 4 <= 84) return c;
        return std::string();
    };
    struct Case {
        const char* typed;
        std::string expected;
        int column;                  // 0: as wide as the expected text needs
        const char* separator = "."; // the user's decimal separator
    } cases[] = {
        {"=8200/3", "2733.333", 0},
        {"=8200/3",
         widest_fitting({"2733.333333", "2733.33333", "2733.3333", "2733.333", "2733.33"}), 84},
        {"-0.000123456", "-0.00012", 0},
        {"-0.000123456", "-1E-04", 0},
        {"1e20", "1E+20", 84},
        {"1e20", "1E+20", 0},
        {"=-1e20/3", "-3.33E+19", 0},
        {"9999.9996", "10000", 0},
        {"=99999.9999*1", "1E+05", 0},
        {"12345678901234567", "1.2346E+16", 0},
        // Measured and drawn as shown with the user's separator.
        {"=8200/3", "2733,333", 0, ","},
        {"-0,000123456", "-0,00012", 0, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as " + c.expected);
        ASSERT_FALSE(c.expected.empty());
        const int w = c.column ? c.column : width(c.expected) + 4;
        auto alone = sheet({{0, 8, "x"}});
        auto g = sheet({{0, 8, "x"}});
        g->decimal_separator = c.separator;
        g->set_cell_text(1, 8, c.typed);
        g->recalculate();
        alone->col_widths[1] = g->col_widths[1] = w;
        const std::string full = g->display_text(1, 8);
        // In a narrow font the full text may fit 84 pixels: then it is drawn.
        if (c.expected != full) {
            ASSERT_GT(width(full) + 4, w) << "too wide as it is";
        }
        const Pixels p = drawn(*g);
        // What is drawn is the row without the number, with the rounded text
        // where a number ends.
        clear(kPaper);
        alone->draw();
        const int x = g->col_left(1), y = g->row_top(8);
        XSetFont(display, gc, s.font->fid);
        XSetForeground(display, gc, s.fg_pixel);
        XDrawString(display, canvas, gc, x + w - 4 - width(c.expected), y + 15, c.expected.data(),
                    int(c.expected.size()));
        XSync(display, False);
        EXPECT_TRUE(same(grab(), p, Box{kCellsLeft, y, kW - 2, y + 20}));
        EXPECT_EQ(
            g->display_text(1, 8),
            pv_localize_number(XSpreadsheet::format_number(g->cells[1][8].value), c.separator))
            << "the value's own text is unchanged";
    }
}

// A text spilling from A over selected cells is drawn over the selection's
// fill: each of its ink pixels has the colour it has without the selection,
// and around them the cells are the selection's colour. The selection as
// the cells B8:D9 and as the whole of column C.
TEST_F(SpreadsheetOverflowTest, TextSpillingOverASelectionStaysReadable) {
    const std::string long_text = "Quarterly figures for the northern region";
    struct Case {
        const char* what;
        int cur_col, cur_row, sel_col, sel_row;
        int first, last; // the selected columns the text runs over
    } cases[] = {
        {"B8:D9, the current cell at D9", 3, 8, 1, 7, 1, 2},
        {"column C", 2, 0, 2, 39, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plain = sheet({{0, 7, long_text.c_str()}});
        auto selected = sheet({{0, 7, long_text.c_str()}});
        selected->cur_col = c.cur_col;
        selected->cur_row = c.cur_row;
        selected->sel_col = c.sel_col;
        selected->sel_row = c.sel_row;
        const Pixels a = drawn(*plain);
        const Pixels b = drawn(*selected);
        const uint32_t ink = rgb_of(s.fg),
                       fill = b.at(selected->col_left(c.first) + 2, selected->row_top(7) + 2);
        EXPECT_NE(fill, kWhite) << "the cells are selected";
        const int y = selected->row_top(7);
        int inked = 0;
        for (int col = c.first; col <= c.last; ++col) {
            const int x = selected->col_left(col);
            // Inside the grid lines, clear of the current cell's frame.
            for (int py = y + 2; py < y + 19; ++py)
                for (int px = x + 2; px < x + selected->col_width(col) - 1; ++px) {
                    if (a.at(px, py) == ink) {
                        ++inked;
                        EXPECT_EQ(b.at(px, py), ink) << px << "," << py;
                    } else if (a.at(px, py) == kWhite) {
                        EXPECT_EQ(b.at(px, py), fill) << px << "," << py;
                    }
                }
        }
        EXPECT_GT(inked, 20) << "the text runs over the selected cells";
    }
}

// A number reaching left and a text running right into the same empty
// cells: each keeps its own pixels, as when drawn alone, while the number
// has room beside the text (and a 4-pixel gap); without room for all its
// digits the number is shown in the shorter form that fits there, and the
// text keeps its pixels up to the gap.
TEST_F(SpreadsheetOverflowTest, ANumberAndATextShareTheEmptyCellsBetweenThem) {
    const Entry text{0, 20, "Twenty characters.."}; // ends in B
    auto probe = sheet({text});
    const int text_end = probe->col_left(0) + 4 + width(text.text);
    const int right = probe->col_left(2) + probe->col_width(2) - 4; // where C's numbers end
    const int digit = width("0");
    ASSERT_GT(digit, 0);
    const int most = (right - (text_end + 4)) / digit; // digits that fit beside the text
    ASSERT_GT(most, 4);
    struct Case {
        int digits;
        bool fits;
    } cases[] = {{most - 3, true}, {most, true}, {most + 1, false}};
    for (const Case& c : cases) {
        std::string number = "9";
        while (int(number.size()) < c.digits) number += char('0' + number.size() % 10);
        SCOPED_TRACE(number);
        auto text_alone = sheet({text});
        auto number_alone = sheet({{2, 20, number.c_str()}});
        auto both = sheet({text, {2, 20, number.c_str()}});
        const Pixels t = drawn(*text_alone);
        const Pixels n = drawn(*number_alone);
        const Pixels b = drawn(*both);
        const int y = both->row_top(20);
        const std::string shown = both->display_text(2, 20);
        ASSERT_EQ(shown.size(), number.size());
        ASSERT_EQ(right - width(shown) >= text_end + 4, c.fits) << "the case is what it says";
        const Box row{kCellsLeft + 1, y + 1, both->col_left(3) - 1, y + 19};
        // Every pixel is the text's or the number's, as each drew it alone.
        EXPECT_TRUE(same(t, b, Box{row.left, row.top, text_end - 1, row.bottom}));
        if (c.fits) {
            EXPECT_TRUE(same(n, b, Box{text_end, row.top, row.right, row.bottom}));
        } else {
            const std::string fitted =
                XSpreadsheet::fitted_number(both->cells[2][20].value, [&](const std::string& f) {
                    return right - width(f) >= text_end + 4;
                });
            ASSERT_FALSE(fitted.empty());
            EXPECT_LT(fitted.size(), shown.size());
            // The text alone, and the short form where a number ends.
            clear(kPaper);
            text_alone->draw();
            XSetFont(display, gc, s.font->fid);
            XSetForeground(display, gc, s.fg_pixel);
            XDrawString(display, canvas, gc, right - width(fitted), y + 15, fitted.data(),
                        int(fitted.size()));
            XSync(display, False);
            EXPECT_TRUE(same(grab(), b, row)) << fitted;
        }
    }
}

// ---- The editor -----------------------------------------------------------------

// A long edit text lies on its own background to its end: what the cells
// beside it hold makes no difference there, and the caret at its end shows.
TEST_F(SpreadsheetOverflowTest, TheEditorCoversItsWholeText) {
    const std::string typed = "a note typed into the cell, longer than it";
    auto edit = [&](XSpreadsheet& g) {
        g.cur_col = g.sel_col = 1;
        g.cur_row = g.sel_row = 13;
        g.begin_edit(true);
        g.edit_text = typed;
        g.edit_cursor = int(typed.size());
    };
    auto empty = sheet({});
    auto filled = sheet({{2, 13, "12345"}, {3, 13, "Gadget"}, {4, 13, "=1/0"}, {2, 12, "tall"}});
    edit(*empty);
    edit(*filled);
    const Pixels e = drawn(*empty);
    const Pixels f = drawn(*filled);
    const int x = filled->col_left(1), y = filled->row_top(13);
    const int end = x + 4 + width(typed);
    EXPECT_TRUE(same(e, f, Box{x + 1, y + 1, end + 3, y + 18}));
    // The caret: a vertical run of the text colour right after the text.
    const uint32_t fg = rgb_of(s.fg);
    EXPECT_EQ(f.count(fg, end, y + 3, 1, 14), 14);
    // Past the editor the row is drawn as without the edit.
    auto plain = sheet({{2, 13, "12345"}, {3, 13, "Gadget"}, {4, 13, "=1/0"}, {2, 12, "tall"}});
    const Pixels p = drawn(*plain);
    EXPECT_TRUE(same(p, f, Box{end + 4, y + 1, kW - 2, y + 18}));
}

// An edit text longer than the widget is wide: the background stops at the
// widget's right edge, where the outline stays.
TEST_F(SpreadsheetOverflowTest, TheEditorStopsAtTheWidgetsEdge) {
    auto g = make(manager.get(), 100, 120, 500, 300); // x2 = 600
    g->style_name = "probe";
    g->cur_col = g->sel_col = 3;
    g->cur_row = g->sel_row = 4;
    g->begin_edit(true);
    g->edit_text = std::string(120, 'w');
    const Pixels p = drawn(*g);
    const int y = g->row_top(4);
    EXPECT_EQ(p.at(599, y + 10), rgb_of(s.border)) << "the outline";
    EXPECT_EQ(p.at(600, y + 10), kPaper);
    EXPECT_EQ(p.count(rgb_of(g->grid_color), g->col_left(4), y + 1, 599 - g->col_left(4), 18), 0)
        << "no grid line of the cells under the editor";
}

} // namespace

// The grid's view: its members and sample, the geometry of frozen and
// scrolled columns and rows, hit tests at the edges, scrolling, and the
// painting read back as pixels (alignment of values, selection, headers,
// the current cell's frame, the editor's caret, grid lines, clipping).
#include "spreadsheet_fixture.h"

#include "toolkit/style.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xffffff, kGrid = 0xa0a0a0;
// The fallback selection (220, 235, 250) and header highlight (198, 220,
// 245) hardly differ from white and from the header band (1.21:1, 1.14:1):
// they are drawn 15 % towards the probe style's text (0, 0, 250).
constexpr uint32_t kSelBg = 0xbbc8fa, kHeaderBg = 0xe8e8e8, kHeaderSelBg = 0xa8bbf6;

class SpreadsheetViewTest : public SpreadsheetTest {
  protected:
    // Painting tests use the probe style.
    void SetUp() override {
        SpreadsheetTest::SetUp();
        if (HasFatalFailure()) return;
        add_probe_style();
    }
    std::unique_ptr<XSpreadsheet> make_probe(int x = kX, int y = kY, int w = kW, int h = kH) {
        auto g = make(manager.get(), x, y, w, h);
        g->style_name = "probe";
        return g;
    }
    // The application's grid, drawn with its font, and the pixels read back.
    Pixels draw(XSpreadsheet& g) {
        g.draw();
        XSync(display, False);
        return grab();
    }
    SStyle style() { return manager->resolve("probe"); }

    // The pixels of a cell's inside (its grid lines left out) that are not
    // the cell background: the glyphs of its value.
    static Box ink(const Pixels& p, const XSpreadsheet& g, int col, int row) {
        const int x = g.col_left(col), y = g.row_top(row);
        return p.differing(kWhite, x + 1, y + 1, g.col_width(col) - 1, g.row_height - 1);
    }
};

// ---- Members and sample ------------------------------------------------------

TEST_F(SpreadsheetViewTest, MembersStartAsDocumented) {
    ThemeScope none(nullptr);
    auto g = make(bare.get());
    EXPECT_EQ(g->display, display);
    EXPECT_EQ(g->window, canvas);
    EXPECT_EQ(g->gc, gc);
    EXPECT_EQ(g->manager, bare.get());
    EXPECT_EQ(g->x1, 0);
    EXPECT_EQ(g->y1, 92);
    EXPECT_EQ(g->x2, 1200);
    EXPECT_EQ(g->y2, 774);
    EXPECT_EQ(g->class_name, "XSpreadsheet");
    EXPECT_EQ(g->text, "Spreadsheet");
    EXPECT_EQ(g->style_name, "");
    EXPECT_TRUE(g->visible);
    EXPECT_TRUE(g->enabled);
    EXPECT_FALSE(g->focused);
    EXPECT_EQ(g->cols, 12);
    EXPECT_EQ(g->rows, 40);
    ASSERT_EQ(g->cells.size(), 12u);
    for (const auto& column : g->cells) EXPECT_EQ(column.size(), 40u);
    EXPECT_EQ(g->col_widths, std::vector<int>(12, 84));
    EXPECT_EQ(g->row_height, 20);
    EXPECT_EQ(g->default_col_width, 84);
    EXPECT_EQ(g->grid_line_width, 1);
    EXPECT_EQ(g->row_header_width, 46);
    EXPECT_EQ(g->col_header_height, 22);
    EXPECT_EQ(g->cur_col, 0);
    EXPECT_EQ(g->cur_row, 0);
    EXPECT_EQ(g->sel_col, 0);
    EXPECT_EQ(g->sel_row, 0);
    EXPECT_FALSE(g->dragging);
    EXPECT_EQ(g->scroll_col, 0);
    EXPECT_EQ(g->scroll_row, 0);
    EXPECT_EQ(g->frozen_cols, 1);
    EXPECT_EQ(g->frozen_rows, 0);
    EXPECT_FALSE(g->editing);
    EXPECT_EQ(g->edit_text, "");
    EXPECT_EQ(g->edit_cursor, 0);
    EXPECT_EQ(g->resize_col, -1);
    EXPECT_EQ(g->resize_start_x, 0);
    EXPECT_EQ(g->resize_start_width, 0);
    // Without a theme (the fixture overrode grid_color as the application
    // does; a grid made directly keeps the fallback).
    XSpreadsheet direct(display, screen, canvas, gc, bare.get(), 0, 0, 10, 10);
    EXPECT_EQ(direct.cell_bg, (Srgb{255, 255, 255}));
    EXPECT_EQ(direct.grid_color, (Srgb{205, 205, 205}));
    EXPECT_EQ(direct.header_bg, (Srgb{232, 232, 232}));
    EXPECT_EQ(direct.header_sel_bg, (Srgb{198, 220, 245}));
    EXPECT_EQ(direct.sel_bg, (Srgb{220, 235, 250}));
    EXPECT_FALSE(direct.on_change);
    EXPECT_FALSE(direct.on_select);
}

TEST_F(SpreadsheetViewTest, ColoursComeFromTheActiveTheme) {
    ThemeScope nord("nord");
    XSpreadsheet g(display, screen, canvas, gc, bare.get(), 0, 0, 10, 10);
    EXPECT_EQ(g.cell_bg, (Srgb{0x2e, 0x34, 0x40}));    // bg
    EXPECT_EQ(g.grid_color, (Srgb{0x4c, 0x56, 0x6a})); // border
    EXPECT_EQ(g.sel_bg, (Srgb{0x43, 0x4c, 0x5e}));     // selection
    // surface (59, 66, 82) moved 8 % towards fg (236, 239, 244):
    // 73.16, 79.84 and 94.96, rounded.
    EXPECT_EQ(g.header_bg, (Srgb{73, 80, 95}));
    EXPECT_EQ(g.header_sel_bg, (Srgb{0x43, 0x4c, 0x5e})); // selection too
    ThemeScope none(nullptr);
    EXPECT_EQ(XSpreadsheet(display, screen, canvas, gc, bare.get(), 0, 0, 10, 10).header_sel_bg,
              (Srgb{198, 220, 245}));
}

TEST_F(SpreadsheetViewTest, SampleContentIsCalculated) {
    auto g = make(bare.get());
    const char* const column_a[] = {"Part",  "Widget",    "Gadget",      "Sprocket",
                                    "Gizmo", "Doohickey", "Grand total", "Average line"};
    const char* const column_d[] = {"Total", "114",    "120",    "150",
                                    "121.6", "149.97", "655.57", "131.114"};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(g->display_text(0, r), column_a[r]);
        EXPECT_EQ(g->display_text(3, r), column_d[r]);
    }
    EXPECT_EQ(g->cells[3][1].text, "=B2*C2");
    EXPECT_EQ(g->cells[3][5].text, "=B6*C6");
    EXPECT_EQ(g->display_text(2, 1), "9.5");
    EXPECT_EQ(g->display_text(2, 2), "24");
    EXPECT_EQ(g->display_text(1, 6), "");
    EXPECT_EQ(g->display_text(0, 8), "");
    // The engine alone starts empty.
    XSpreadsheet engine;
    EXPECT_EQ(engine.display_text(0, 0), "");
    EXPECT_EQ(engine.col_widths.size(), 12u);
}

// ---- Geometry ---------------------------------------------------------------

TEST_F(SpreadsheetViewTest, ScrolledColumnsReportTheScrollAreasLeftEdge) {
    auto g = make(bare.get());
    g->scroll_col = 3; // B, C and D scrolled out beside the frozen A
    EXPECT_EQ(g->col_left(0), 46);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(g->col_left(c), 130) << c;
    EXPECT_EQ(g->col_left(5), 214);
    EXPECT_EQ(g->col_left(11), 130 + 7 * 84);
    EXPECT_FALSE(g->col_displayed(1));
    EXPECT_FALSE(g->col_displayed(3));
    EXPECT_TRUE(g->col_displayed(0));
    EXPECT_TRUE(g->col_displayed(4));
    EXPECT_EQ(g->last_displayed_col(), 11);
    int col = -1, row = -1;
    ASSERT_TRUE(g->cell_at(130, 200, col, row));
    EXPECT_EQ(col, 4);
    ASSERT_TRUE(g->cell_at(129, 200, col, row));
    EXPECT_EQ(col, 0);
}

TEST_F(SpreadsheetViewTest, RowTopsOfFrozenAndScrolledRows) {
    auto g = make(bare.get());
    g->frozen_rows = 2;
    g->scroll_row = 5; // rows 3 to 7 scrolled out
    EXPECT_EQ(g->row_top(0), 114);
    EXPECT_EQ(g->row_top(1), 134);
    EXPECT_EQ(g->row_top(7), 154);
    EXPECT_EQ(g->row_top(8), 174);
    EXPECT_LT(g->row_top(2), 114) << "a scrolled-out row lies above the grid";
    EXPECT_FALSE(g->row_displayed(2));
    EXPECT_FALSE(g->row_displayed(6));
    EXPECT_TRUE(g->row_displayed(1));
    EXPECT_TRUE(g->row_displayed(7));
    int col = -1, row = -1;
    ASSERT_TRUE(g->cell_at(60, 154, col, row));
    EXPECT_EQ(row, 7);
    ASSERT_TRUE(g->cell_at(60, 153, col, row));
    EXPECT_EQ(row, 1);
    // 2 frozen rows and the 31 rows from 8 on fill 660 pixels.
    EXPECT_EQ(g->last_displayed_row(), 37);
}

TEST_F(SpreadsheetViewTest, CellAtTheEdges) {
    auto g = make(bare.get());
    struct Case {
        int x, y;
        bool hit;
        int col, row;
    } cases[] = {
        {45, 114, false, 0, 0}, // the row numbers
        {46, 113, false, 0, 0}, // the column letters
        {46, 114, true, 0, 0},  // the first pixel of A1
        {129, 133, true, 0, 0}, // its last
        {130, 133, true, 1, 0}, // right edges are exclusive
        {130, 134, true, 1, 1}, // bottom edges too
        {1053, 114, true, 11, 0},
        {1054, 114, false, 0, 0}, // beyond the last column
        {600, 773, true, 6, 32},  // the widget's last pixel row
        // No test against y2: a drag below the grid finds the hidden row
        // there (presses check the edge themselves).
        {600, 774, true, 6, 33},
        {600, 913, true, 6, 39},
        {600, 914, false, 0, 0}, // beyond the last row
    };
    for (const Case& c : cases) {
        int col = -1, row = -1;
        EXPECT_EQ(g->cell_at(c.x, c.y, col, row), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(col, c.col) << c.x << "," << c.y;
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        }
    }
}

TEST_F(SpreadsheetViewTest, DisplayedRangesOfTheApplicationsGrid) {
    auto g = make(bare.get());
    EXPECT_EQ(g->last_displayed_col(), 11); // all twelve columns
    EXPECT_EQ(g->last_displayed_row(), 32); // 33 rows in 660 pixels
    g->scroll_row = 39;
    EXPECT_EQ(g->last_displayed_row(), 39);
    g->scroll_row = 0;
    for (int& w : g->col_widths) w = 150;
    // Left edges 46, 196, ..., 1096: the eighth column is cut off at 1200.
    EXPECT_EQ(g->last_displayed_col(), 7);
}

TEST_F(SpreadsheetViewTest, EnsureVisibleScrollsByWholeCells) {
    auto g = make(bare.get());
    for (int& w : g->col_widths) w = 150;
    // I is one column right of the displayed range; one step brings its
    // left edge inside, and it stays cut off at the right.
    g->ensure_visible(8, 0);
    EXPECT_EQ(g->scroll_col, 1);
    EXPECT_TRUE(g->col_displayed(8));
    EXPECT_EQ(g->col_left(8), 1096);
    EXPECT_GT(g->col_left(8) + g->col_width(8), g->x2);
    g->ensure_visible(11, 0);
    EXPECT_EQ(g->scroll_col, 4);
    // Back to the left: the target becomes the first scrolled column.
    g->ensure_visible(2, 0);
    EXPECT_EQ(g->scroll_col, 1);
    // A frozen column never scrolls; nor does anything outside the grid.
    g->ensure_visible(0, 0);
    EXPECT_EQ(g->scroll_col, 1);
    g->ensure_visible(12, 40);
    g->ensure_visible(-1, -1);
    EXPECT_EQ(g->scroll_col, 1);
    EXPECT_EQ(g->scroll_row, 0);
    // Rows: the last row at the bottom, then back up.
    g->ensure_visible(1, 39);
    EXPECT_EQ(g->scroll_row, 7);
    EXPECT_EQ(g->last_displayed_row(), 39);
    g->ensure_visible(1, 3);
    EXPECT_EQ(g->scroll_row, 3);
}

// Column A widened to 1157 pixels fills the widget: no scrollable column
// can be displayed, and scrolling stops at the target instead of running
// past the last column.
TEST_F(SpreadsheetViewTest, EnsureVisibleNeverScrollsPastTheLastColumnOrRow) {
    auto g = make(bare.get());
    g->col_widths[0] = 1157;
    g->focused = true;
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(g->on_key(XK_Right, nullptr));
        EXPECT_LE(g->frozen_cols + g->scroll_col, g->cur_col) << i;
    }
    EXPECT_EQ(g->cur_col, 11);
    EXPECT_EQ(g->scroll_col, 10);
    EXPECT_LT(g->frozen_cols + g->scroll_col, int(g->col_widths.size()));
    g->draw(); // reads only columns that exist (the sanitizer build checks)
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(g->on_key(XK_Left, nullptr));
    EXPECT_EQ(g->scroll_col, 0);

    // The same with rows: 34 frozen rows fill the widget.
    g->frozen_rows = 34;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(g->on_key(XK_Down, nullptr));
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(g->on_key(XK_Next, nullptr));
    EXPECT_EQ(g->cur_row, 39);
    EXPECT_EQ(g->scroll_row, 5);
    EXPECT_LE(g->frozen_rows + g->scroll_row, 39);
    g->draw();
}

// Members the application may write, at values no key would produce: every
// read of the widths and the cells stays inside its vector.
TEST_F(SpreadsheetViewTest, OddMemberValuesReadNothingOutside) {
    auto g = make_probe();
    g->col_widths.resize(3);
    g->col_widths[1] = -50;
    g->cells[4].resize(2);
    g->scroll_col = 50;
    g->frozen_cols = 30;
    g->frozen_rows = -2;
    g->scroll_row = -3;
    g->cur_col = 99;
    g->sel_col = -7;
    g->cur_row = 300;
    g->edit_cursor = 1000;
    g->editing = true;
    g->resize_col = 8;
    g->draw();
    int col, row;
    g->cell_at(500, 300, col, row);
    g->ensure_visible(4, 20);
    EXPECT_FALSE(g->on_motion(300, 300)); // column 8 has no width to set
    g->resize_col = -1;
    g->focused = true;
    g->on_key(XK_Down, nullptr);
    g->on_key(XK_x, "x");
    g->commit_edit();
    g->cur_col = 4;
    g->cur_row = 30;
    g->begin_edit(false);
    g->on_key(XK_Return, "\r");
    g->on_button_press(500, 300, 1);
    g->on_button_press(20, 300, 1);
    g->on_button_press(500, 100, 1);
    EXPECT_EQ(g->display_text(4, 30), "");
    g->set_cell_text(4, 30, "=1");
    g->recalculate();
    EXPECT_EQ(g->col_width(1), 0);
    EXPECT_EQ(g->col_width(5), 0);
    g->draw();
}

// ---- Painting -------------------------------------------------------------------

TEST_F(SpreadsheetViewTest, TextFromTheLeftNumbersAgainstTheRight) {
    auto g = make_probe();
    ASSERT_NE(style().font, nullptr);
    g->set_cell_text(1, 19, "Wide");
    g->set_cell_text(2, 19, "7");
    g->set_cell_text(3, 19, "=1/0");
    g->set_cell_text(4, 19, "=C20*3");
    g->set_cell_text(5, 19, "12 "); // text: a trailing space is not a number
    g->recalculate();
    g->cur_row = 30;
    g->sel_row = 30;
    const Pixels p = draw(*g);
    for (int col : {1, 5}) { // left-aligned
        const Box b = ink(p, *g, col, 19);
        const int x = g->col_left(col);
        ASSERT_GT(b.count, 0) << col;
        EXPECT_GE(b.left, x + 3) << col;
        EXPECT_LE(b.left, x + 7) << col;
        EXPECT_LT(b.right, x + 42) << col;
    }
    for (int col : {2, 3, 4}) { // right-aligned, "#ERR" included
        const Box b = ink(p, *g, col, 19);
        const int right = g->col_left(col) + g->col_width(col);
        ASSERT_GT(b.count, 0) << col;
        EXPECT_GE(b.right, right - 9) << col;
        EXPECT_LE(b.right, right - 4) << col;
        EXPECT_GT(b.left, right - 42) << col;
    }
    // The glyphs sit on the baseline 5 pixels above the cell's bottom.
    const Box b = ink(p, *g, 1, 19);
    EXPECT_LE(b.bottom, g->row_top(19) + 20 - 5 + style().font->descent);
    EXPECT_GE(b.bottom, g->row_top(19) + 20 - 5 - 2);
}

TEST_F(SpreadsheetViewTest, SelectionFillsAllButTheCurrentCell) {
    auto g = make_probe();
    g->cur_col = 7;
    g->cur_row = 12;
    g->sel_col = 5; // the other corner, up and left
    g->sel_row = 10;
    const Pixels p = draw(*g);
    for (int c = 4; c <= 8; ++c) {
        for (int r = 9; r <= 13; ++r) {
            const bool selected = c >= 5 && c <= 7 && r >= 10 && r <= 12 && !(c == 7 && r == 12);
            const int x = g->col_left(c) + 10, y = g->row_top(r) + 10;
            EXPECT_EQ(p.at(x, y), selected ? kSelBg : kWhite) << name(c, r);
        }
    }
    // The headers of the selected columns and rows are highlighted.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(p.at(g->col_left(c) + 3, kY + 3), c >= 5 && c <= 7 ? kHeaderSelBg : kHeaderBg)
            << c;
    for (int r = 0; r <= 32; ++r)
        EXPECT_EQ(p.at(kX + 3, g->row_top(r) + 3), r >= 10 && r <= 12 ? kHeaderSelBg : kHeaderBg)
            << r;
}

TEST_F(SpreadsheetViewTest, WholeColumnAndRowSelectionsHighlightTheHeaders) {
    auto g = make_probe();
    ASSERT_TRUE(g->on_button_press(mid_x(*g, 2), kY + 10, 1)); // the C header
    Pixels p = draw(*g);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(p.at(g->col_left(c) + 3, kY + 3), c == 2 ? kHeaderSelBg : kHeaderBg) << c;
    for (int r = 0; r <= 32; ++r) EXPECT_EQ(p.at(kX + 3, g->row_top(r) + 3), kHeaderSelBg) << r;
    EXPECT_EQ(p.at(g->col_left(2) + 10, g->row_top(20) + 10), kSelBg);
    EXPECT_EQ(p.at(g->col_left(3) + 10, g->row_top(20) + 10), kWhite);
    // The corner stays in the header colour with its outline.
    EXPECT_EQ(p.at(kX + 20, kY + 10), kHeaderBg);
    EXPECT_EQ(p.at(kX + 46, kY + 10), kGrid);

    ASSERT_TRUE(g->on_button_press(kX + 20, mid_y(*g, 5), 1)); // the row-6 header
    p = draw(*g);
    for (int c = 0; c < 12; ++c) EXPECT_EQ(p.at(g->col_left(c) + 3, kY + 3), kHeaderSelBg) << c;
    for (int r = 0; r <= 32; ++r)
        EXPECT_EQ(p.at(kX + 3, g->row_top(r) + 3), r == 5 ? kHeaderSelBg : kHeaderBg) << r;
}

TEST_F(SpreadsheetViewTest, CurrentCellFrameGridLinesAndOutline) {
    auto g = make_probe();
    const uint32_t border = rgb_of(style().border);
    ASSERT_NE(border, kGrid);
    g->cur_col = g->sel_col = 6;
    g->cur_row = g->sel_row = 20;
    const Pixels p = draw(*g);
    const int x = g->col_left(6), y = g->row_top(20), w = 84;
    // The frame is two pixels wide around the cell's edges, in the style's
    // border colour; X and GDI centre a wide line alike or one pixel apart.
    auto frame_at = [&](int px, int py, bool vertical) {
        int n = 0;
        for (int d = -1; d <= 1; ++d)
            n += p.at(vertical ? px + d : px, vertical ? py : py + d) == border;
        return n;
    };
    EXPECT_GE(frame_at(x, y + 10, true), 2);
    EXPECT_GE(frame_at(x + w, y + 10, true), 2);
    EXPECT_GE(frame_at(x + 40, y, false), 2);
    EXPECT_GE(frame_at(x + 40, y + 20, false), 2);
    EXPECT_EQ(p.at(x + 10, y + 10), kWhite);
    // Every other cell has one-pixel grid lines in the application's grey.
    const int gx = g->col_left(9), gy = g->row_top(25);
    EXPECT_EQ(p.at(gx, gy + 10), kGrid);
    EXPECT_EQ(p.at(gx + 1, gy + 10), kWhite);
    EXPECT_EQ(p.at(gx - 1, gy + 10), kWhite);
    EXPECT_EQ(p.at(gx + 40, gy), kGrid);
    EXPECT_EQ(p.at(gx + 40, gy + 1), kWhite);
    // The outline runs inside the widget's rectangle.
    EXPECT_EQ(p.at(kX + kW - 1, 400), border);
    EXPECT_EQ(p.at(600, kY + kH - 1), border);
    EXPECT_EQ(p.at(kX, 400), border);
    EXPECT_EQ(p.at(600, kY), border);
}

TEST_F(SpreadsheetViewTest, GridLinesKeepTheirGreyInADarkTheme) {
    ThemeScope nord("nord");
    auto g = make_probe();
    const Pixels p = draw(*g);
    const int gx = g->col_left(9), gy = g->row_top(25);
    EXPECT_EQ(p.at(gx, gy + 10), kGrid);
    EXPECT_EQ(p.at(gx + 10, gy + 10), 0x2e3440u); // the theme's bg
    EXPECT_EQ(p.at(kX + 3, gy + 3), rgb_of(g->header_bg));
}

// The header highlight takes the theme's selection colour (no light blue
// in a dark theme), moved where it would not show on the band or carry its
// labels; the labels of the selected column read on it at 4.5:1, and
// without a theme they keep the style's own text colour.
TEST_F(SpreadsheetViewTest, HighlightedHeaderLabelsStayReadable) {
    for (const char* theme :
         {"nord", "dracula", "github-light", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(theme ? theme : "no theme");
        ThemeScope scope(theme);
        SStyle_Manager styles(display, canvas, screen, gc);
        styles.add_theme_style("default", 6, 1, kAppFont);
        const SStyle s = styles.resolve("");
        auto g = make(&styles);
        ASSERT_TRUE(g->on_button_press(mid_x(*g, 2), kY + 10, 1)); // the C header
        clear(kPaper);
        g->draw();
        const Pixels p = grab(0, kY, 300, 24);
        const uint32_t fill = p.at(g->col_left(2) + 2, kY + 2);
        if (theme) {
            EXPECT_GE(xf::contrast_ratio(srgb_of(fill), g->header_bg), xf::kFillContrast);
            if (pv_theme_active_ref()->dark) {
                EXPECT_LT(xf::luminance(srgb_of(fill)), 0.2) << "a dark theme's highlight is dark";
            }
        }
        double best = 1;
        bool style_fg = false;
        for (int y = kY + 2; y < kY + 21; ++y)
            for (int x = g->col_left(2) + 2; x < g->col_left(2) + 82; ++x) {
                const uint32_t px = p.at(x, y);
                best = std::max(best, xf::contrast_ratio(srgb_of(px), srgb_of(fill)));
                style_fg |= px == rgb_of(s.fg);
            }
        EXPECT_GE(best, xf::kTextContrast) << "the label of the selected column";
        if (!theme) {
            EXPECT_TRUE(style_fg) << "the style's text colour reads there";
        }
    }
}

TEST_F(SpreadsheetViewTest, FreezeLineUnderTheFrozenRows) {
    auto g = make_probe();
    g->frozen_rows = 2;
    g->scroll_row = 4;
    const uint32_t border = rgb_of(style().border);
    const Pixels p = draw(*g);
    const int y = kCellsTop + 40;
    EXPECT_TRUE(p.at(600, y) == border || p.at(600, y - 1) == border);
    EXPECT_TRUE(p.at(300, y) == border || p.at(300, y - 1) == border);
    EXPECT_EQ(p.at(600, y + 3), kWhite);
    // Rows 3 to 6 are scrolled out: row 7's number is drawn right below.
    EXPECT_EQ(g->row_top(6), y);
}

TEST_F(SpreadsheetViewTest, ScrolledOutColumnsAreNotDrawn) {
    auto g = make_probe();
    g->col_widths[1] = g->col_widths[2] = g->col_widths[3] = 30;
    g->scroll_col = 3;
    g->cur_row = g->sel_row = 30;
    const Pixels p = draw(*g);
    const int y = g->row_top(15) + 10;
    EXPECT_EQ(p.at(130, y), kGrid);  // A's right edge, E's left
    EXPECT_EQ(p.at(160, y), kWhite); // where B's right edge would be
    EXPECT_EQ(p.at(190, y), kWhite);
    EXPECT_EQ(p.at(214, y), kGrid); // E's right edge
}

// Finds the caret: the one column of the cell's inside holding a vertical run
// of the text colour from y + 3 to y + row_height - 3.
int caret_column(const Pixels& p, const XSpreadsheet& g, uint32_t fg) {
    const int x = g.col_left(g.cur_col), y = g.row_top(g.cur_row);
    int found = -1;
    for (int c = x + 1; c < x + g.col_width(g.cur_col) - 1; ++c) {
        int run = 0;
        for (int r = y + 3; r <= y + g.row_height - 3; ++r) run += p.at(c, r) == fg;
        if (run >= g.row_height - 6) {
            if (found >= 0) return -2; // more than one
            found = c;
        }
    }
    return found;
}

TEST_F(SpreadsheetViewTest, EditorShowsTheTextAndTheCaret) {
    auto g = make_probe();
    const SStyle s = style();
    ASSERT_NE(s.font, nullptr);
    const uint32_t fg = rgb_of(s.fg);
    g->cur_col = g->sel_col = 4;
    g->cur_row = g->sel_row = 18;
    g->set_cell_text(4, 18, "zzzzzz");
    g->begin_edit(true); // the cell's value is hidden under the editor
    Pixels p = draw(*g);
    const int x = g->col_left(4), y = g->row_top(18);
    EXPECT_EQ(caret_column(p, *g, fg), x + 4);
    Box b = ink(p, *g, 4, 18);
    // Inside the frame only the caret is drawn.
    const Box inside = p.differing(kWhite, x + 2, y + 2, 80, 16);
    EXPECT_EQ(inside.left, x + 4);
    EXPECT_EQ(inside.right, x + 4);
    EXPECT_GT(b.count, 0);

    g->edit_text = "ab";
    for (int cursor : {0, 1, 2, 7}) {
        g->edit_cursor = cursor;
        clear(kPaper);
        p = draw(*g);
        const int t = XTextWidth(s.font, "ab", std::min(cursor, 2));
        EXPECT_EQ(caret_column(p, *g, fg), x + 4 + t) << cursor;
    }
    // The text is drawn from x + 4.
    b = p.differing(kWhite, x + 2, y + 2, 80, 16);
    EXPECT_GE(b.left, x + 3);
    EXPECT_LE(b.left, x + 6);

    // Without a font the caret advances 8 pixels a character.
    auto plain = make(bare.get());
    plain->cur_col = plain->sel_col = 4;
    plain->cur_row = plain->sel_row = 18;
    plain->begin_edit(true);
    plain->edit_text = "abc";
    plain->edit_cursor = 2;
    clear(kPaper);
    p = draw(*plain);
    // The empty style's pixels are all 0: its text colour is black.
    EXPECT_EQ(caret_column(p, *plain, 0x000000), x + 4 + 16)
        << p.picture(x - 2, y - 2, 40, 24, 0x000000, kWhite);
}

// The columns between x0 and x1 holding a vertical run of the text colour
// from y + 3 to y + row_height - 3 in the current cell's row: the caret.
std::vector<int> caret_columns(const Pixels& p, const XSpreadsheet& g, uint32_t fg, int x0,
                               int x1) {
    const int y = g.row_top(g.cur_row);
    std::vector<int> found;
    for (int c = x0; c < x1; ++c) {
        int run = 0;
        for (int r = y + 3; r <= y + g.row_height - 3; ++r) run += p.at(c, r) == fg;
        if (run >= g.row_height - 6) found.push_back(c);
    }
    return found;
}

// A text wider than the editor's room is drawn scrolled so that the caret
// shows inside the room, and none of it reaches left of the cell or past
// the room (under the chart, whose left edge is covered_x); Home shows its
// start again. With caret_on cleared the editor draws no caret.
TEST_F(SpreadsheetViewTest, TheEditorScrollsItsTextSideways) {
    const SStyle s = style();
    ASSERT_NE(s.font, nullptr);
    const uint32_t fg = rgb_of(s.fg);
    auto g = make_probe();
    g->covered_x = 600;
    g->cur_col = g->sel_col = 5; // F12: 466 .. 550
    g->cur_row = g->sel_row = 11;
    const int x = g->col_left(5), y = g->row_top(11);
    g->begin_edit(true);
    clear(kPaper);
    const Pixels empty = draw(*g);
    const std::string text(40, 'W');
    g->edit_text = text;
    g->edit_cursor = 40;
    g->ensure_edit_caret_visible();
    const int width = XTextWidth(s.font, text.data(), 40);
    ASSERT_GT(width, 600 - x);
    EXPECT_EQ(g->edit_scroll, width - (600 - x - 8));
    clear(kPaper);
    Pixels p = draw(*g);
    EXPECT_EQ(caret_columns(p, *g, fg, x + 1, 700), std::vector<int>{596});
    // The cells left of F and those under the chart keep their pixels.
    for (int r = y; r < y + g->row_height; ++r) {
        for (int c = x - 84; c <= x; ++c) ASSERT_EQ(p.at(c, r), empty.at(c, r)) << c << "," << r;
        for (int c = 600; c < 800; ++c) ASSERT_EQ(p.at(c, r), empty.at(c, r)) << c << "," << r;
    }
    EXPECT_GT(p.differing(kWhite, x + 2, y + 2, 600 - x - 4, 16).count, 0) << "the text shows";

    g->edit_cursor = 0;
    g->ensure_edit_caret_visible();
    EXPECT_EQ(g->edit_scroll, 0);
    clear(kPaper);
    p = draw(*g);
    EXPECT_EQ(caret_columns(p, *g, fg, x + 1, 700), std::vector<int>{x + 4});

    g->caret_on = false;
    clear(kPaper);
    p = draw(*g);
    EXPECT_TRUE(caret_columns(p, *g, fg, x + 1, 700).empty());
    EXPECT_GT(p.differing(kWhite, x + 2, y + 2, 600 - x - 4, 16).count, 0) << "the text still";
}

// The frame and the editor belong to the current cell: scrolled out, its
// row top lies above the grid and its column edge on another column.
TEST_F(SpreadsheetViewTest, NoFrameOrEditorForACellScrolledOut) {
    const uint32_t border = rgb_of(style().border);
    struct Case {
        const char* what;
        int col, row, scroll_col, scroll_row;
    } cases[] = {
        {"row scrolled out", 3, 1, 0, 5},
        {"column scrolled out", 2, 10, 3, 0},
        {"below the displayed rows", 3, 36, 0, 0},
    };
    for (const Case& c : cases) {
        auto g = make_probe();
        g->scroll_col = c.scroll_col;
        g->scroll_row = c.scroll_row;
        g->cur_col = g->sel_col = c.col;
        g->cur_row = g->sel_row = c.row;
        g->begin_edit(false);
        g->edit_text = "editing";
        clear(kPaper);
        const Pixels p = draw(*g);
        EXPECT_EQ(p.count(border, kX + 1, kY + 1, kW - 2, kH - 2), 0) << c.what;
        EXPECT_EQ(p.differing(kPaper, 0, 0, kWidth, kY).count, 0) << c.what;
        EXPECT_EQ(p.differing(kPaper, 0, kY + kH, kWidth, kHeight - kY - kH).count, 0) << c.what;
    }
}

// Nothing reaches outside the widget: neither a long text in the last
// displayed column, nor a number, nor the frame and editor of a cell cut
// off at the corner, nor the freeze line.
TEST_F(SpreadsheetViewTest, NothingIsDrawnOutsideTheRectangle) {
    auto g = make_probe(100, 120, 500, 300); // x2 = 600, y2 = 420
    ASSERT_EQ(g->last_displayed_col(), 5);   // F: 566 .. 650
    ASSERT_EQ(g->last_displayed_row(), 13);  // row 14: 402 .. 422
    const std::string long_text(60, 'W');
    g->set_cell_text(5, 2, long_text);
    g->set_cell_text(5, 4, "123456789012345");
    g->set_cell_text(2, 13, long_text);
    g->recalculate();
    g->frozen_rows = 1;
    g->cur_col = g->sel_col = 5;
    g->cur_row = g->sel_row = 13;
    g->begin_edit(false);
    g->edit_text = long_text;
    clear(kPaper);
    Pixels p = draw(*g);
    EXPECT_EQ(p.differing(kPaper), (Box{100, 120, 599, 419, p.differing(kPaper).count}));
    EXPECT_EQ(p.at(599, 300), rgb_of(style().border)); // the outline's right edge
    EXPECT_EQ(p.at(600, 300), kPaper);

    // The application's grid leaves the notebook's rows (774 on) and
    // everything above it alone, with the sample and the last row cut off.
    auto app = make_probe();
    app->set_cell_text(11, 32, long_text);
    app->cur_col = app->sel_col = 11;
    app->cur_row = app->sel_row = 32;
    clear(kPaper);
    p = draw(*app);
    EXPECT_EQ(p.differing(kPaper), (Box{0, 92, 1199, 773, p.differing(kPaper).count}));
}

TEST_F(SpreadsheetViewTest, DrawSetsTheGcStateItUses) {
    auto g = make_probe();
    const Pixels clean = draw(*g);
    // What another widget may have left on the shared GC.
    XSetLineAttributes(display, gc, 5, LineOnOffDash, CapRound, JoinRound);
    XSetForeground(display, gc, pixel(0xff00ff));
    XSetFunction(display, gc, GXxor);
    clear(kPaper);
    EXPECT_EQ(draw(*g).rgb, clean.rgb);
    // And nothing of the grid's clip stays behind.
    XSetForeground(display, gc, pixel(0x00ff00));
    XFillRectangle(display, canvas, gc, 0, 0, kWidth, kHeight);
    EXPECT_EQ(grab().differing(0x00ff00).count, 0);
}

TEST_F(SpreadsheetViewTest, HiddenDrawsNothing) {
    auto g = make_probe();
    g->visible = false;
    EXPECT_EQ(draw(*g).differing(kPaper).count, 0);
    XSpreadsheet engine; // no display: draw does nothing
    engine.draw();
}

} // namespace

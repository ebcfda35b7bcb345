// The grid as the application places it (0, 92, 1200 x 682, the notebook
// right below at y = 774, grid lines overridden to (160, 160, 160)), with
// its two callbacks recorded in the order they fire.
#pragma once

#include "widget_fixture.h"

#include "toolkit/widgets/spreadsheet.h"

#include <memory>
#include <string>
#include <vector>

class SpreadsheetTest : public WidgetTest {
  protected:
    static constexpr int kX = 0, kY = 92, kW = 1200, kH = 682;
    // Where the application's cells start: right of the row numbers, below
    // the column letters.
    static constexpr int kCellsLeft = kX + 46, kCellsTop = kY + 22;

    // A grid on the canvas; `bare` measures text at 8 pixels a character and
    // draws no text.
    std::unique_ptr<XSpreadsheet> make(SStyle_Manager* styles, int x = kX, int y = kY, int w = kW,
                                       int h = kH) {
        auto g = std::make_unique<XSpreadsheet>(display, screen, canvas, gc, styles, x, y, w, h);
        g->grid_color = Srgb{160, 160, 160};
        g->on_change = [this](int c, int r) { events.push_back("change " + name(c, r)); };
        g->on_select = [this](int c, int r) { events.push_back("select " + name(c, r)); };
        return g;
    }

    // Registers "probe", a style whose outline and text colours occur
    // nowhere else, so that anti-aliased glyphs never match them.
    void add_probe_style() {
        ASSERT_EQ(manager->add_style_ex("probe", {225, 225, 225}, {120, 120, 120}, {200, 0, 200},
                                        {0, 0, 250}, 6, 1, kAppFont),
                  0);
    }

    // "B12" for column 1, row 11.
    static std::string name(int col, int row) {
        std::string s;
        for (int c = col; c >= 0; c = c / 26 - 1) s.insert(s.begin(), char('A' + c % 26));
        return s + std::to_string(row + 1);
    }

    // The middle of a displayed cell.
    static int mid_x(const XSpreadsheet& g, int col) {
        return g.col_left(col) + g.col_width(col) / 2;
    }
    static int mid_y(const XSpreadsheet& g, int row) { return g.row_top(row) + g.row_height / 2; }

    std::vector<std::string> events; // "change B2", "select C4", in order
};

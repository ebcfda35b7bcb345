// The spreadsheet widget, in whichever tree this is built: one draw of the
// application's grid (0, 92, 1200 x 682: 12 columns by 33 rows displayed,
// grid lines in the application's grey) and a full recalculation of a
// 12 x 40 sheet in which every cell is a formula. bench/ui_compare.py
// grid_bench puts libX11 on an X server next to the emulation under Wine.
//
// Cases (each one call, then XSync; the recalculation needs no display):
//   draw_sample   the workbook's first sheet, as the program shows it;
//   draw_full     every displayed cell holding a value, half text, half
//                 numbers, a selection and the editor open: the most text
//                 a repaint of the grid measures and draws;
//   draw_overflow every displayed row holding values wider than their
//                 cells: texts that stop at a filled neighbour or run on
//                 over empty cells, numbers that reach left over an empty
//                 cell or show # marks;
//   recalculate   480 formula cells: chains down and across, ranges.
// Besides the case lines, "ns_per_formula_cell" gives the recalculation's
// cost per formula cell.
#include "app/workbook.h"
#include "bench/ui_bench.h"
#include "toolkit/widgets/spreadsheet.h"

#include <cstdio>
#include <string>

namespace {

std::string name(int col, int row) {
    return std::string(1, char('A' + col)) + std::to_string(row + 1);
}

// The program's Sheet1: sales by quarter with a total row.
void fill_sample(XSpreadsheet& g) { sync_sheet_to_widget(g, make_workbook().sheets[0]); }

void fill_full(XSpreadsheet& g) {
    for (int c = 0; c < g.cols; ++c)
        for (int r = 0; r < g.rows; ++r)
            g.set_cell_text(c, r,
                            (c + r) % 2 ? "Item " + name(c, r) : std::to_string(c * 1000 + r * 7));
    g.recalculate();
    g.cur_col = 3;
    g.cur_row = 5;
    g.sel_col = 7;
    g.sel_row = 20;
    g.begin_edit(false);
}

// Each row: a long text beside a number (it stops there), another running
// on over two empty cells, a wide number with room on its left and one
// without (# marks).
void fill_overflow(XSpreadsheet& g) {
    for (int r = 0; r < g.rows; ++r) {
        g.set_cell_text(0, r, "A long description of row " + std::to_string(r + 1));
        g.set_cell_text(1, r, std::to_string(r * 37));
        g.set_cell_text(2, r, "Notes running on over the empty cells");
        g.set_cell_text(6, r, "12345678901234567");
        g.set_cell_text(8, r, "Item");
        g.set_cell_text(9, r, "98765432109876543");
    }
    g.recalculate();
}

// Every cell a formula: each names the cell above and the one to its left,
// and every tenth row sums its column so far.
std::string formula(int col, int row) {
    if (row == 0) return "=" + std::to_string(col + 1) + "*1.5";
    if (row % 10 == 9) return "=SUM(" + name(col, 0) + ":" + name(col, row - 1) + ")/10";
    const std::string left = col > 0 ? name(col - 1, row) : "1";
    return "=(" + name(col, row - 1) + "+" + left + ")*0.5+" + std::to_string(row);
}

volatile double g_sink;

} // namespace

int main() {
    bench::UiBench ui;
    auto grid = [&ui] {
        XSpreadsheet g(ui.display, ui.screen, ui.window, ui.gc, ui.manager.get(), 0, 92, 1200, 682);
        g.grid_color = Srgb{160, 160, 160};
        return g;
    };
    XSpreadsheet sample = grid(), full = grid(), overflow = grid();
    fill_sample(sample);
    fill_full(full);
    fill_overflow(overflow);
    XSpreadsheet sheet; // the engine alone
    for (int c = 0; c < sheet.cols; ++c)
        for (int r = 0; r < sheet.rows; ++r) sheet.set_cell_text(c, r, formula(c, r));
    sheet.recalculate();

    std::vector<bench::Candidate> cases = {
        ui.frame("draw_sample", [&sample] { sample.draw(); }),
        ui.frame("draw_full", [&full] { full.draw(); }),
        ui.frame("draw_overflow", [&overflow] { overflow.draw(); }),
        bench::Candidate{"recalculate",
                         [&sheet] {
                             sheet.recalculate();
                             g_sink = sheet.cells[11][39].value;
                         }},
    };
    bench::report_cases(cases);
    std::printf("displayed %d x %d cells\n", sample.last_displayed_col() + 1,
                sample.last_displayed_row() + 1);
    std::printf("ns_per_formula_cell %.1f\n", cases[3].seconds * 1e9 / (sheet.cols * sheet.rows));
    return 0;
}

#include "workbook.h"

#include "toolkit/widgets/number_text.h"

#include <utility>

std::string cell_name(int col, int row) {
    return XSpreadsheet::col_name(col) + std::to_string(row + 1);
}

namespace {

SheetData empty_sheet(std::string name) {
    SheetData s;
    s.name = std::move(name);
    s.cells.assign(size_t(s.cols), std::vector<std::string>(size_t(s.rows)));
    return s;
}

// The sample sales figures of "Sheet1"; row 5 stays empty so that the
// totals' ranges (rows 2-5) have room for one more product.
void write_sample(SheetData& s) {
    const char* const rows[][5] = {
        {"Product", "Q1 Sales", "Q2 Sales", "Q3 Sales", "Q4 Sales"},
        {"Widget", "1200", "1500", "1800", "2100"},
        {"Gadget", "900", "1100", "1300", "1600"},
        {"Doohickey", "2000", "2400", "2800", "3200"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) s.cells[size_t(c)][size_t(r)] = rows[r][c];
    s.cells[0][5] = "Total";
    for (int c = 1; c < 5; ++c) {
        const std::string col = XSpreadsheet::col_name(c);
        s.cells[size_t(c)][5] = "=SUM(" + col + "2:" + col + "5)";
    }
}

bool in_grid(const XSpreadsheet& grid, int col, int row) {
    return col >= 0 && row >= 0 && col < grid.cols && row < grid.rows &&
           size_t(col) < grid.cells.size() && size_t(row) < grid.cells[size_t(col)].size();
}

} // namespace

Workbook make_workbook() {
    Workbook book;
    book.sheets.push_back(empty_sheet("Sheet1"));
    book.sheets.push_back(empty_sheet("Sheet2"));
    write_sample(book.sheets[0]);
    return book;
}

void sync_sheet_to_widget(XSpreadsheet& grid, const SheetData& sheet) {
    // Empty texts are passed on too, so that they replace what the previous sheet had there.
    // Recalculation waits until every text is in place.
    for (int c = 0; c < sheet.cols && size_t(c) < sheet.cells.size(); ++c)
        for (int r = 0; r < sheet.rows && size_t(r) < sheet.cells[size_t(c)].size(); ++r)
            grid.set_cell_text(c, r, sheet.cells[size_t(c)][size_t(r)]);
    grid.recalculate();
}

void sync_widget_to_sheet(const XSpreadsheet& grid, SheetData& sheet) {
    for (int c = 0; c < sheet.cols && size_t(c) < sheet.cells.size(); ++c)
        for (int r = 0; r < sheet.rows && size_t(r) < sheet.cells[size_t(c)].size(); ++r)
            sheet.cells[size_t(c)][size_t(r)] =
                in_grid(grid, c, r) ? grid.cells[size_t(c)][size_t(r)].text : std::string();
}

// The series show what the grid shows, read from the grid that holds the
// sheet and has just calculated it: a formula plots its result. Text plots
// its leading number as strtod reads it (the project's own conversion, which
// gives the C99 result on both runtimes in linear time); a failed formula
// plots 0, as it reads in a sum.
void rebuild_graph(XGraph& chart, const XSpreadsheet& grid) {
    chart.series.clear();
    chart.view_start = 0;
    chart.view_count = 0;
    const auto value = [&grid](int c, int r) {
        const XSpreadsheet::Cell* cell = grid.cell_ref(c, r);
        if (!cell) return 0.0;
        if (cell->is_number || cell->is_formula) return cell->value;
        const char* stop = nullptr;
        return pv_strtod(cell->text.data(), cell->text.data() + cell->text.size(), &stop,
                         grid.decimal_separator);
    };
    for (int r = 1; r <= 3; ++r) {
        const XSpreadsheet::Cell* head = grid.cell_ref(0, r);
        if (!head || head->text.empty()) continue;
        XGraph::Series s;
        s.name = head->text;
        s.kind = 0;
        s.color = Srgb{50, 100, 200};
        for (int c = 1; c <= 4; ++c) s.values.push_back(value(c, r));
        chart.series.push_back(std::move(s));
    }
    chart.x_labels = {"Q1", "Q2", "Q3", "Q4"};
}

// The workbook: the sheets behind the grid. The grid shows one sheet at a
// time and the notebook's tabs choose which; every edit made in the grid is
// copied back into the current sheet at once, so a sheet keeps its edits
// while another is shown. Cells hold exactly what was typed; computed values
// live only in the grid.
#pragma once

#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/spreadsheet.h"

#include <cstdint>
#include <string>
#include <vector>

struct SheetData {
    std::string name;
    std::vector<std::vector<std::string>> cells; // cells[col][row]
    int32_t cols = 26;
    int32_t rows = 50;
};

struct Workbook {
    std::vector<SheetData> sheets; // "Sheet1", "Sheet2"
    int current_sheet = 0;         // the sheet shown in the grid
};

// "A1" for column 0, row 0: the column's letters (XSpreadsheet::col_name)
// and the row's number.
std::string cell_name(int col, int row);

// The two sheets, "Sheet1" with the sample sales figures.
Workbook make_workbook();

// Shows a sheet in the grid and recalculates it.
void sync_sheet_to_widget(XSpreadsheet& grid, const SheetData& sheet);

// Copies the grid back into the sheet (positions beyond the grid become
// empty).
void sync_widget_to_sheet(const XSpreadsheet& grid, SheetData& sheet);

// Refills the chart from rows 2-4 of the grid showing the sheet (filled and
// calculated): one line series per row whose column A names it, with the
// values the grid shows in B..E: a number's value, a formula's result (0
// when it fails), a text's leading number as the C library's strtod reads
// it (0 for most texts).
void rebuild_graph(XGraph& chart, const XSpreadsheet& grid);

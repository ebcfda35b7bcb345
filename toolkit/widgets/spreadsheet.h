// XSpreadsheet: the grid widget's cell model and formula engine.
//
// The grid is a fixed block of cells addressed column first, then row, both
// 0-based. What a user types is classified once, when it is stored
// (set_cell_text): empty, a number (the whole text converts as the C
// library's strtod would in the C locale), a formula (a leading "=") or text.
// recalculate evaluates every formula cell in one pass; a formula reached
// through a reference is evaluated on demand the first time it is met, so an
// acyclic sheet is consistent after one pass whatever the order.
//
// Start reading at recalculate and parse_expr in spreadsheet_engine.cpp.
// The widget's view and input members join this class later; the grid and
// the engine need no display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

    int cols = 12;
    int rows = 40;
    std::vector<std::vector<Cell>> cells; // cells[col][row]

    XSpreadsheet();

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
    // and failed cells. Never fails its caller.
    double eval_cell(int col, int row, CellKeys& visiting, CellKeys& done);

    // One reference such as B12 or aa3 at pos; false (pos unchanged) when
    // there is none. Runs too long for 32 bits saturate, which reads as
    // outside the grid.
    static bool parse_ref(const std::string& text, size_t& pos, int& col, int& row);

    // The text shown for a number: an integer when it is within 1e-9 of one
    // (and below 1e15), else the fixed form with six decimals, trailing zeros
    // and a bare point removed.
    static std::string format_number(double v);

    // What the grid shows for a cell: "#ERR" for a failed formula, the
    // formatted value of a formula or number, other text unchanged; empty
    // outside the grid.
    std::string display_text(int col, int row) const;

    // How deep, in nesting levels summed over the cells entered by
    // recursion from the cell being evaluated, a reference may still be
    // followed by plain recursion. Beyond it the evaluation is suspended and
    // later restarted from the top of an explicit stack, so a long chain of
    // deeply nested formulas cannot exhaust the thread's stack; the results
    // are the same either way (the tests compare both).
    int native_depth_limit = 256;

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
};

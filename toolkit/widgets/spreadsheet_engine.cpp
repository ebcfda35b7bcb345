// The cell model and formula engine of XSpreadsheet.
//
// Formulas are parsed and evaluated in one go by recursive descent:
// parse_expr (sums of terms), parse_term (products of factors) and
// parse_factor (numbers, parentheses, unary minus, references, function
// calls). Only the space character separates tokens. A failure clears the
// caller's ok flag and parsing carries on, so that the rest of the formula
// is evaluated exactly as it would have been.
//
// A formula fails when it uses a formula cell in error, whether it names the
// cell directly or through a function's range: a result computed from a
// failure would be reported as a success. A cycle marks the cell that closes
// it, and that mark travels back along the references, so every cell of a
// cycle and every cell that uses one is in error. The outcome is therefore
// the same whatever the order in which cells are reached.
//
// Two things keep any input within bounded stack and linear time:
//   - a formula may open at most max_nesting parentheses and unary minus
//     signs at once; the level past that fails the formula;
//   - a reference to a formula cell not yet evaluated in this pass is
//     followed by recursion only while the cells so entered hold fewer than
//     native_depth_limit levels of the stack. Past that, the parse is
//     suspended: every parse in progress unwinds with nothing changed
//     (eval_.suspended), run_evaluation starts the wanted cell from its own
//     loop, and the suspended cells are parsed again from their start when it
//     is done. Until a suspension, a parse only reads finished cells and
//     marks cycles, and both give the same answers the second time, so the
//     restarted parse computes what the recursive one would have.
//     The cell at the bottom of the loop's stack never counts towards the
//     limit, so its own references never suspend it: a cell is parsed again
//     only when a chain below it ran out of depth, and each such chain
//     begins at least two cells (one entered by recursion, the wanted one)
//     that are done before the cell is parsed again. A formula is therefore
//     parsed once more per chain below it that was too deep: a few times in
//     an ordinary sheet, but up to half as many times as the grid has cells
//     when each of its references leads into a formula nested nearly
//     max_nesting deep (formula_bench measures that sheet). The work is
//     linear in the length of the texts, times at most that factor. The
//     stack holds at most two formulas' nesting and the limit.
#include "toolkit/widgets/spreadsheet.h"

#include "toolkit/widgets/number_text.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Stack levels charged for each cell whose evaluation is in progress, on top
// of the parentheses it has open: the frames between one reference and the
// parse of the cell it names.
constexpr int kCellLevels = 4;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

void skip_spaces(const std::string& text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

int32_t cell_key(int col, int row) { return col * 1000000 + row; }

// Whole text converts: the classification rule for numbers.
bool parse_number(const std::string& text, const std::string& decimal, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* stop;
    const double v = pv_strtod(begin, end, &stop, decimal);
    if (stop == begin || stop != end) return false;
    value = v;
    return true;
}

bool is_function_name(const std::string& text, size_t begin, size_t end) {
    static const char* const names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
    for (const char* name : names) {
        size_t i = begin;
        const char* n = name;
        while (i < end && *n && upper(text[i]) == *n) ++i, ++n;
        if (i == end && !*n) return true;
    }
    return false;
}

// Counts one level of parentheses or unary minus for as long as it is open.
class Level {
  public:
    Level(int& nesting, int& levels) : nesting_(nesting), levels_(levels) {
        ++nesting_;
        ++levels_;
    }
    ~Level() {
        --nesting_;
        --levels_;
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

  private:
    int& nesting_;
    int& levels_;
};

} // namespace

// col_widths is declared before default_col_width, so it is filled here.
XSpreadsheet::XSpreadsheet() : cells(size_t(cols), std::vector<Cell>(size_t(rows))) {
    col_widths.assign(size_t(cols), default_col_width);
}

XSpreadsheet::Cell* XSpreadsheet::cell_ref(int col, int row) {
    if (col < 0 || col >= cols || row < 0 || row >= rows || size_t(col) >= cells.size() ||
        size_t(row) >= cells[size_t(col)].size())
        return nullptr;
    return &cells[size_t(col)][size_t(row)];
}

const XSpreadsheet::Cell* XSpreadsheet::cell_ref(int col, int row) const {
    return const_cast<XSpreadsheet*>(this)->cell_ref(col, row);
}

void XSpreadsheet::set_cell_text(int col, int row, const std::string& text) {
    Cell* found = cell_ref(col, row);
    if (!found) return;
    Cell& cell = *found;
    cell.text = text;
    cell.error = false;
    if (!text.empty() && text[0] == '=') {
        // is_number and value stay as they were until the next recalculate.
        cell.is_formula = true;
        return;
    }
    cell.is_formula = false;
    double v = 0;
    cell.is_number = parse_number(text, decimal_separator, v);
    cell.value = cell.is_number ? v : 0;
}

void XSpreadsheet::recalculate() {
    CellKeys visiting, done;
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const Cell* cell = cell_ref(c, r);
            if (cell && cell->is_formula && !done.count(cell_key(c, r)))
                run_evaluation(c, r, visiting, done);
        }
    }
}

double XSpreadsheet::parse_expr(const std::string& text, size_t& pos, CellKeys& visiting,
                                CellKeys& done, bool& ok) {
    double sum = parse_term(text, pos, visiting, done, ok);
    for (;;) {
        if (eval_.suspended) return 0;
        skip_spaces(text, pos);
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return sum;
        const char op = text[pos++];
        const double rhs = parse_term(text, pos, visiting, done, ok);
        sum = op == '+' ? sum + rhs : sum - rhs;
    }
}

double XSpreadsheet::parse_term(const std::string& text, size_t& pos, CellKeys& visiting,
                                CellKeys& done, bool& ok) {
    double product = parse_factor(text, pos, visiting, done, ok);
    for (;;) {
        if (eval_.suspended) return 0;
        skip_spaces(text, pos);
        if (pos >= text.size() || (text[pos] != '*' && text[pos] != '/')) return product;
        const char op = text[pos++];
        const double rhs = parse_factor(text, pos, visiting, done, ok);
        if (op == '*') {
            product *= rhs;
        } else if (rhs == 0) { // also -0; a NaN divisor divides
            ok = false;
            product = 0;
        } else {
            product /= rhs;
        }
    }
}

double XSpreadsheet::parse_factor(const std::string& text, size_t& pos, CellKeys& visiting,
                                  CellKeys& done, bool& ok) {
    skip_spaces(text, pos);
    if (pos >= text.size()) {
        ok = false;
        return 0;
    }
    const char c = text[pos];
    if (c == '(' || c == '-') {
        if (eval_.nesting >= max_nesting) {
            ok = false;
            return 0;
        }
        Level level(eval_.nesting, eval_.levels);
        ++pos;
        if (c == '-') return -parse_factor(text, pos, visiting, done, ok);
        const double v = parse_expr(text, pos, visiting, done, ok);
        if (eval_.suspended) return 0;
        skip_spaces(text, pos);
        if (pos < text.size() && text[pos] == ')') {
            ++pos;
        } else {
            ok = false;
        }
        return v;
    }
    if (is_digit(c) || c == '.' ||
        text.compare(pos, decimal_separator.size(), decimal_separator) == 0) {
        const char* begin = text.data() + pos;
        const char* stop;
        const double v = pv_strtod(begin, text.data() + text.size(), &stop, decimal_separator);
        // A lone "." converts nothing; it stays, and the formula fails on it.
        pos += size_t(stop - begin);
        return v;
    }
    if (is_alpha(c)) {
        const size_t start = pos;
        size_t after = pos;
        while (after < text.size() && is_alpha(text[after])) ++after;
        size_t paren = after;
        skip_spaces(text, paren);
        if (paren < text.size() && text[paren] == '(' && is_function_name(text, start, after)) {
            std::string name;
            for (size_t i = start; i < after; ++i) name += upper(text[i]);
            pos = paren + 1;
            return parse_call(name, text, pos, visiting, done, ok);
        }
        int col, row;
        if (!parse_ref(text, pos, col, row)) {
            ok = false;
            return 0;
        }
        const double v = eval_cell(col, row, visiting, done);
        if (eval_.suspended) return 0;
        const Cell* cell = cell_ref(col, row);
        if (cell && cell->is_formula && cell->error) { // failed, or a cycle just closed
            ok = false;
            return 0;
        }
        return v;
    }
    ok = false; // a unary plus, an operator or any other character
    return 0;
}

// The argument of a function: one reference or a range "ref:ref". The call
// is made only when the whole argument and its closing parenthesis are there.
double XSpreadsheet::parse_call(const std::string& name, const std::string& text, size_t& pos,
                                CellKeys& visiting, CellKeys& done, bool& ok) {
    skip_spaces(text, pos);
    int c1, r1;
    if (!parse_ref(text, pos, c1, r1)) {
        ok = false;
        return 0;
    }
    int c2 = c1, r2 = r1;
    skip_spaces(text, pos);
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        skip_spaces(text, pos);
        if (!parse_ref(text, pos, c2, r2)) {
            ok = false;
            return 0;
        }
        skip_spaces(text, pos);
    }
    if (pos >= text.size() || text[pos] != ')') {
        ok = false;
        return 0;
    }
    ++pos;
    return apply_function(name, c1, r1, c2, r2, visiting, done, ok);
}

double XSpreadsheet::apply_function(const std::string& name, int c1, int r1, int c2, int r2,
                                    CellKeys& visiting, CellKeys& done, bool& ok) {
    if (name != "SUM" && name != "AVG" && name != "MIN" && name != "MAX" && name != "COUNT") {
        ok = false;
        return 0;
    }
    // Positions outside the grid are skipped, so only the part of the
    // rectangle inside it is visited, however far its corners lie.
    const int col_first = std::max(std::min(c1, c2), 0);
    const int col_last = std::min(std::max(c1, c2), cols - 1);
    const int row_first = std::max(std::min(r1, r2), 0);
    const int row_last = std::min(std::max(r1, r2), rows - 1);
    double sum = 0, lowest = 0, highest = 0;
    int count = 0;
    for (int c = col_first; c <= col_last; ++c) {
        for (int r = row_first; r <= row_last; ++r) {
            const Cell* found = cell_ref(c, r);
            if (!found) continue;
            const Cell& cell = *found;
            double v;
            if (cell.is_formula) {
                // Most cells of a range are done already: read them here.
                v = done.count(cell_key(c, r)) ? cell.value : formula_value(c, r, visiting, done);
                if (eval_.suspended) return 0;
                if (cell.error) {
                    ok = false;
                    return 0;
                }
            } else if (cell.is_number) {
                v = cell.value;
            } else {
                continue; // text and empty cells are not counted
            }
            sum += v;
            if (count == 0) {
                lowest = highest = v;
            } else {
                if (v < lowest) lowest = v;
                if (v > highest) highest = v;
            }
            ++count;
        }
    }
    if (name == "SUM") return sum;
    if (name == "COUNT") return count;
    if (count == 0) { // AVG, MIN and MAX of nothing
        ok = false;
        return 0;
    }
    if (name == "AVG") return sum / count;
    return name == "MIN" ? lowest : highest;
}

double XSpreadsheet::eval_cell(int col, int row, CellKeys& visiting, CellKeys& done) {
    const Cell* found = cell_ref(col, row);
    if (!found) return 0;
    const Cell& cell = *found;
    if (!cell.is_formula) return cell.is_number ? cell.value : 0;
    return formula_value(col, row, visiting, done);
}

bool XSpreadsheet::parse_ref(const std::string& text, size_t& pos, int& col, int& row) {
    // Letters count in bijective base 26 (A = 1, Z = 26, AA = 27), digits in
    // base 10; both saturate at INT_MAX.
    size_t i = pos;
    int64_t letters = 0;
    for (; i < text.size() && is_alpha(text[i]); ++i)
        letters = std::min<int64_t>(letters * 26 + (upper(text[i]) - 'A' + 1), INT_MAX);
    if (i == pos || i >= text.size() || !is_digit(text[i])) return false;
    int64_t number = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        number = std::min<int64_t>(number * 10 + (text[i] - '0'), INT_MAX);
    col = int(letters - 1);
    row = int(number - 1);
    pos = i;
    return true;
}

std::string XSpreadsheet::col_name(int col) {
    std::string name;
    for (; col >= 0; col = col / 26 - 1) name.insert(name.begin(), char('A' + col % 26));
    return name;
}

std::string XSpreadsheet::format_number(double v) {
    const double r = std::round(v);
    if (std::fabs(v - r) < 1e-9 && std::fabs(v) < 1e15) {
        // r is integral and below 1e15 in magnitude, so it fits; -0 prints 0.
        const long long n = static_cast<long long>(r);
        return std::to_string(n);
    }
    std::string s = pv_format_fixed6(v);
    // Only the fixed form of a finite number has a point; inf and nan end
    // in letters and are left alone.
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string XSpreadsheet::display_text(int col, int row) const {
    const Cell* found = cell_ref(col, row);
    if (!found) return std::string();
    const Cell& cell = *found;
    if (cell.text.empty()) return std::string();
    if (cell.is_formula)
        return cell.error ? "#ERR"
                          : pv_localize_number(format_number(cell.value), decimal_separator);
    if (cell.is_number) return pv_localize_number(format_number(cell.value), decimal_separator);
    return cell.text;
}

// ---- Evaluating formula cells ---------------------------------------------

// A referenced formula cell, or one inside a function's range.
double XSpreadsheet::formula_value(int col, int row, CellKeys& visiting, CellKeys& done) {
    Cell& cell = cells[size_t(col)][size_t(row)];
    const int32_t key = cell_key(col, row);
    if (done.count(key)) return cell.value;
    if (visiting.count(key)) {
        // A cycle: the cell refers back to itself. The mark outlasts the
        // cell's own evaluation, which is still in progress further down.
        cell.error = true;
        return 0;
    }
    if (!eval_.driving) return run_evaluation(col, row, visiting, done);
    if (eval_.native_cells == 0) {
        eval_.native_base = eval_.levels;
    } else if (eval_.levels - eval_.native_base >= native_depth_limit) {
        eval_.suspended = true;
        eval_.wanted = {col, row};
        return 0;
    }
    ++eval_.native_cells;
    begin_cell(col, row, visiting);
    const bool finished = parse_cell(col, row, visiting, done);
    --eval_.native_cells;
    return finished ? cell.value : 0; // when suspended, the cell stays in progress
}

void XSpreadsheet::begin_cell(int col, int row, CellKeys& visiting) {
    cells[size_t(col)][size_t(row)].error = false;
    visiting.insert(cell_key(col, row));
    in_progress_.push_back({col, row});
}

// Parses a begun cell from the start. When the parse completes, stores the
// result, moves the cell from visiting to done and returns true; when it was
// suspended, leaves everything as it was and returns false.
bool XSpreadsheet::parse_cell(int col, int row, CellKeys& visiting, CellKeys& done) {
    Cell& cell = cells[size_t(col)][size_t(row)];
    const int outer_nesting = eval_.nesting;
    eval_.nesting = 0;
    eval_.levels += kCellLevels;
    size_t pos = 1; // just past the "="
    bool ok = true;
    const double v = parse_expr(cell.text, pos, visiting, done, ok);
    eval_.levels -= kCellLevels;
    eval_.nesting = outer_nesting;
    if (eval_.suspended) return false;
    // A cycle met meanwhile has set error; so has nothing else since
    // begin_cell cleared it.
    const bool failed = !ok || pos < cell.text.size() || cell.error;
    cell.error = failed;
    cell.value = failed ? 0 : v;
    const int32_t key = cell_key(col, row);
    visiting.erase(key);
    done.insert(key);
    in_progress_.pop_back();
    return true;
}

// Evaluates one formula cell completely, with every cell it needs. Cells
// whose parse was suspended stay on in_progress_ and are parsed again, top
// first, once the cell they wanted is done.
double XSpreadsheet::run_evaluation(int col, int row, CellKeys& visiting, CellKeys& done) {
    const Evaluation outer = eval_;
    const size_t base = in_progress_.size();
    eval_ = Evaluation();
    eval_.driving = true;
    begin_cell(col, row, visiting);
    while (in_progress_.size() > base) {
        const std::pair<int, int> top = in_progress_.back();
        if (!parse_cell(top.first, top.second, visiting, done)) {
            eval_.suspended = false;
            begin_cell(eval_.wanted.first, eval_.wanted.second, visiting);
        }
    }
    eval_ = outer;
    return cells[size_t(col)][size_t(row)].value;
}

// The spreadsheet's cell model and formula engine: classification of typed
// text, the formula grammar, references, the five functions, cycles,
// one-pass recalculation, the nesting and stack limits, and number display.
// Everything runs on both platforms; the Windows build checks its C runtime
// through the same tables.
// GoogleTest first: the grid's header brings in Xlib, whose None macro
// clashes with GoogleTest's names.
#include <gtest/gtest.h>

#include "toolkit/widgets/number_text.h"
#include "toolkit/widgets/spreadsheet.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// "B12" -> column 1, row 11.
std::pair<int, int> at(const std::string& name) {
    int col = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i)
        col = col * 26 + (name[i] - 'A' + 1);
    return {col - 1, std::stoi(name.substr(i)) - 1};
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

using Cells = std::vector<std::pair<std::string, std::string>>; // name, text

struct Sheet {
    XSpreadsheet grid;
    explicit Sheet(const Cells& cells) {
        for (const auto& c : cells) set(c.first, c.second);
        grid.recalculate();
    }
    void set(const std::string& name, const std::string& text) {
        const auto p = at(name);
        grid.set_cell_text(p.first, p.second, text);
    }
    std::string show(const std::string& name) const {
        const auto p = at(name);
        return grid.display_text(p.first, p.second);
    }
    const XSpreadsheet::Cell& cell(const std::string& name) const {
        const auto p = at(name);
        return grid.cells[size_t(p.first)][size_t(p.second)];
    }
};

// A formula in L40, the last cell visited, over a fixed neighbourhood.
std::string show_formula(const std::string& formula, const Cells& around = {}) {
    Cells cells = around;
    cells.push_back({"L40", formula});
    return Sheet(cells).show("L40");
}

struct Case {
    const char* formula;
    const char* shown;
};

void expect_all(const std::vector<Case>& cases, const Cells& around = {}) {
    for (const Case& c : cases) EXPECT_EQ(show_formula(c.formula, around), c.shown) << c.formula;
}

// ---- The grammar -----------------------------------------------------------

TEST(FormulaGrammar, PrecedenceUnaryMinusAndSpaces) {
    expect_all({
        {"=1+2*3", "7"},
        {"=(1+2)*3", "9"},
        {"=2*3+4*5", "26"},
        {"=1-2*3", "-5"},
        {"=2-3-4", "-5"}, // left-associative
        {"=16/4/2", "2"}, // left-associative
        {"=10/4", "2.5"},
        {"=-2*3", "-6"}, // unary minus binds tighter than *
        {"=2--3", "5"},
        {"=2*-3", "-6"},
        {"=--3", "3"},
        {"=---3", "-3"},
        {"=-(2+3)*2", "-10"},
        {"=((((7))))", "7"},
        {"= 1 + 2 ", "3"},
        {"=  ( 1 + 2 ) * 3  ", "9"},
        {"=1.5e3", "1500"},
        {"=.5", "0.5"},
        {"=5.", "5"},
        {"=0x1F", "31"},
        {"=0x1p4+1", "17"},
        {"=1e-3*2", "0.002"},
        {"=1/3", "0.333333"},
        {"=2/3", "0.666667"},
        {"=1e400", "inf"},
        {"=-1e400", "-inf"},
        // x86's default NaN has its sign bit set, and the fixed conversion
        // spells it with the sign.
        {"=1e400-1e400", "-nan"},
        {"=1e400*0", "-nan"},
        {"=-(1e400*0)", "nan"},
    });
}

TEST(FormulaGrammar, EveryWayAFormulaFails) {
    expect_all({
        {"=1/0", "#ERR"},        {"=1/(2-2)", "#ERR"},
        {"=1/-0", "#ERR"},       {"=0/0", "#ERR"},
        {"=1/0*0+5", "#ERR"},    {"=+1", "#ERR"}, // there is no unary plus
        {"=1+-+2", "#ERR"},      {"=", "#ERR"},
        {"= ", "#ERR"},          {"=1 2", "#ERR"},
        {"=(1+2", "#ERR"},       {"=()", "#ERR"},
        {"=1+", "#ERR"},         {"=1*", "#ERR"},
        {"=*1", "#ERR"},         {"=)", "#ERR"},
        {"=1)", "#ERR"},         {"=.", "#ERR"},
        {"=1..2", "#ERR"},       {"=2^2", "#ERR"},
        {"=1\t+2", "#ERR"}, // only the space character is white space
        {"=\t1", "#ERR"},        {"=1,5", "#ERR"},
        {"=12A1", "#ERR"},       {"=A", "#ERR"},
        {"=A 1", "#ERR"},        {"=$A$1", "#ERR"},
        {"=A1:B2", "#ERR"},      {"=nan", "#ERR"},
        {"=FOO(A1)", "#ERR"},    {"=SUM A1", "#ERR"},
        {"=SUM(1,2)", "#ERR"},   {"=SUM()", "#ERR"},
        {"=SUM(A1,B1)", "#ERR"}, {"=SUM(A1:)", "#ERR"},
        {"=SUM(:A1)", "#ERR"},   {"=SUM(A1", "#ERR"},
        {"=SUM(A1:B2", "#ERR"},  {"=SUM(A1+1)", "#ERR"},
        {"=SUM(A1)(2)", "#ERR"}, {"=SUMA(A1)", "#ERR"},
        {"=1=1", "#ERR"},
    });
    EXPECT_EQ(show_formula(std::string("=1\0", 3)), "#ERR");
    EXPECT_EQ(show_formula("=1+\xc3\xa9"), "#ERR");
}

// ---- References -----------------------------------------------------------

const Cells kNeighbourhood = {
    {"A1", "12"}, {"B1", "Part"}, {"D1", "=1/0"}, {"E1", "=A1*2"},
    {"K40", "3"}, {"A2", "nan"},  {"A3", "-nan"}, {"A4", "inf"},
};

TEST(FormulaReferences, InsideAndOutsideTheGrid) {
    expect_all(
        {
            {"=A1", "12"},
            {"=a1", "12"},
            {"=A01", "12"},
            {"=A1+E1", "36"},
            {"=B1", "0"},      // text reads as 0
            {"=C1+1", "1"},    // so does an empty cell
            {"=D1+1", "#ERR"}, // a formula in error fails the formula that uses it
            {"=K40*2", "6"},   // the last column and row
            {"=M1", "0"},      // one past the last column
            {"=A41", "0"},     // one past the last row
            {"=Z99", "0"},
            {"=A0", "0"},
            {"=A2", "nan"},
            {"=A3", "-nan"},
            {"=-A2", "-nan"},
            {"=A4-A4", "-nan"},
            {"=1/A2", "nan"}, // a NaN divisor divides
            // Letters or digits beyond 32 bits read as outside the grid,
            // never as a column or row that a wrapped count would give
            // (MWLQKWW is 2^32 + 1, which wraps to column A).
            {"=MWLQKWW1", "0"},
            {"=FXSHRXY1", "0"},
            {"=A4294967297", "0"},
            {"=A2147483648", "0"},
            {"=A99999999999999999999999999", "0"},
            {"=ZZZZZZZZZZZZZZZZZZZZZZZZ1", "0"},
            // A function's name without its parenthesis is a reference
            // (to a column far outside the grid), not an error.
            {"=SUM1", "0"},
            {"=Max12*2+1", "1"},
            {"=count 1+1", "#ERR"}, // and takes no space before its digits
        },
        kNeighbourhood);
}

TEST(FormulaFunctions, OverNumbersTextEmptyCellsAndErrors) {
    const Cells sheet = {
        {"A1", "4"},     {"A2", "-2"},    {"A3", "10"},   {"A4", "Part"}, {"A5", "12 "},
        {"A6", " 3"},    {"B1", "text"},  {"B3", "more"}, {"C1", "=1/0"}, {"C2", "5"},
        {"D1", "=A1*2"}, {"D2", "=D1+1"}, {"E1", "nan"},  {"E2", "1"},
    };
    expect_all(
        {
            {"=SUM(A1:A6)", "15"},
            {"=COUNT(A1:A6)", "4"}, // "12 " is text; " 3" is a number
            {"=AVG(A1:A6)", "3.75"},
            {"=MIN(A1:A6)", "-2"},
            {"=MAX(A1:A6)", "10"},
            {"=SUM(A6:A1)", "15"}, // corners in either order
            {"=SUM(B3:A1)", "12"},
            {"=SUM(A3)", "10"},
            {"=sum(a1:a6)", "15"},
            {"=Sum ( A1 : A6 ) ", "15"},
            {"=COUNT(D1:D2)", "2"}, // formulas count with their results
            {"=SUM(D1:D2)", "17"},
            {"=SUM(A1:A6)*2+COUNT(A1)", "31"},
            // Only text and empty cells
            {"=SUM(B1:B3)", "0"},
            {"=COUNT(B1:B3)", "0"},
            {"=AVG(B1:B3)", "#ERR"},
            {"=MIN(B1:B3)", "#ERR"},
            {"=MAX(B1:B3)", "#ERR"},
            // A formula in error inside a range fails the function
            {"=SUM(C1:C2)", "#ERR"},
            {"=COUNT(C1)", "#ERR"},
            {"=C1+SUM(C2)", "#ERR"}, // and so does one named directly
            {"=SUM(C2)+C1", "#ERR"},
            // Ranges reaching outside the grid use the part inside it
            {"=SUM(K1:Z39)", "0"},
            {"=COUNT(D1:Z39)", "4"},
            {"=SUM(A1:ZZZZZZZZZZZZZZZZZZZZ1)", "#ERR"}, // row 1 holds C1
            {"=SUM(A2:ZZZZZZZZZZZZZZZZZZZZ2)", "13"},
            {"=COUNT(M1:Z99)", "0"},
            {"=AVG(M1:Z99)", "#ERR"},
            {"=SUM(A0:A0)", "0"},
            // MIN and MAX replace their value only by a smaller or larger one,
            // so a NaN met first stays and one met later is passed over
            {"=MIN(E1:E2)", "nan"},
            {"=MIN(E2:E3)", "1"},
            {"=MAX(C2:E2)", "9"},
        },
        sheet);
}

TEST(FormulaFunctions, CalledDirectly) {
    Sheet s({{"A1", "2"}, {"A2", "=A1*3"}, {"B1", "x"}});
    XSpreadsheet::CellKeys visiting, done;
    bool ok = true;
    EXPECT_EQ(s.grid.apply_function("SUM", 0, 0, 0, 1, visiting, done, ok), 8);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.grid.apply_function("COUNT", 1, 0, 1, 0, visiting, done, ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.grid.apply_function("MEDIAN", 0, 0, 0, 1, visiting, done, ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(s.grid.apply_function("MAX", INT_MIN, INT_MIN, INT_MAX, INT_MAX, visiting, done, ok),
              6);
    EXPECT_TRUE(ok);
}

// ---- Whole sheets: cycles, errors, samples ---------------------------------

struct SheetCase {
    const char* what;
    Cells cells;
    Cells shown; // name, display text
};

void expect_sheet(const SheetCase& c) {
    Sheet s(c.cells);
    for (const auto& want : c.shown)
        EXPECT_EQ(s.show(want.first), want.second) << c.what << ", " << want.first;
}

TEST(FormulaSheets, CyclesAndErrors) {
    const std::vector<SheetCase> cases = {
        {"direct cycle", {{"A1", "=A1+1"}}, {{"A1", "#ERR"}}},
        // The cell that closes a cycle fails, and the failure travels back
        // along the references: every cell of the cycle is in error.
        {"cycle through a chain",
         {{"A1", "=B1+1"}, {"B1", "=A1+1"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}}},
        {"cycle entered in its middle",
         {{"A1", "=C1+1"}, {"B1", "=C1"}, {"C1", "=D1"}, {"D1", "=B1"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}}},
        {"cycle through a range",
         {{"D2", "1"}, {"D3", "2"}, {"D7", "=SUM(D2:D7)"}},
         {{"D7", "#ERR"}, {"D2", "1"}}},
        {"cycle through a range in a chain",
         {{"A1", "=SUM(B1:B2)"}, {"B2", "=A1*2"}},
         {{"A1", "#ERR"}, {"B2", "#ERR"}}},
        {"a range over a cycle fails",
         {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=COUNT(A1:B1)"}, {"C2", "=A1+B1+5"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}, {"C2", "#ERR"}}},
        {"failure read directly and through a range",
         {{"A1", "=1/0"}, {"B1", "=A1+1"}, {"C1", "=SUM(A1:A1)"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}}},
        // Parsing goes on after a failure, so C1 is reached from A1 and the
        // cycle B1 -> C1 closes there; which cell closes it no longer shows.
        {"a failed formula still evaluates what it names",
         {{"A1", "=1/0+C1"}, {"B1", "=C1"}, {"C1", "=B1"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}}},
        // SUM stops at B1, so C1 is left for later; the loop reaches B2,
        // which closes the cycle C1 -> B2 -> C1; both end in error.
        {"a function stops at the first failed cell of its range",
         {{"A1", "=SUM(B1:C1)"}, {"B1", "=1/0"}, {"C1", "=B2"}, {"B2", "=C1"}},
         {{"A1", "#ERR"}, {"B2", "#ERR"}, {"C1", "#ERR"}}},
        {"forward references are evaluated on demand",
         {{"A1", "=B1*2"}, {"B1", "=C1+1"}, {"C1", "=D2-1"}, {"D2", "5"}},
         {{"A1", "10"}, {"B1", "5"}, {"C1", "4"}}},
    };
    for (const SheetCase& c : cases) expect_sheet(c);
}

// A formula that uses a failed formula cell fails, however it reaches it;
// text, empty cells and positions outside the grid still read as 0.
TEST(FormulaSheets, ErrorsPropagate) {
    const std::vector<SheetCase> cases = {
        {"direct reference",
         {{"A1", "=1/0"}, {"B1", "=A1+1"}, {"C1", "=A1*0"}, {"D1", "=-A1"}, {"E1", "=(A1)"}},
         {{"B1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}, {"E1", "#ERR"}}},
        {"in either operand, and before or after the cell is evaluated",
         {{"A1", "=2+L40"}, {"B1", "=1/0"}, {"C1", "=B1+2"}, {"D1", "=2*B1"}, {"L40", "=(1"}},
         {{"A1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}}},
        {"chain of references",
         {{"A1", "=B1+1"}, {"B1", "=C1+1"}, {"C1", "=D1+1"}, {"D1", "=SUM()"}, {"A2", "=C1"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}, {"A2", "#ERR"}}},
        {"a chain evaluated from its far end",
         {{"A1", "=FOO(B1)"}, {"B1", "=A1+1"}, {"C1", "=B1+1"}, {"D1", "=C1+1"}},
         {{"B1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}}},
        {"reference to a cycle",
         {{"A1", "=B1"}, {"B1", "=A1"}, {"C1", "=A1+1"}, {"D1", "=C1+1"}, {"A2", "=B1*0"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}, {"A2", "#ERR"}}},
        {"a cycle reached from a cell evaluated first",
         {{"A1", "=C1+1"}, {"C1", "=D1"}, {"D1", "=E1"}, {"E1", "=C1"}},
         {{"A1", "#ERR"}, {"C1", "#ERR"}, {"D1", "#ERR"}, {"E1", "#ERR"}}},
        {"self reference in a longer formula",
         {{"A1", "=1+2*A1"}, {"B1", "=A1"}},
         {{"A1", "#ERR"}, {"B1", "#ERR"}}},
        {"mixed with ranges",
         {{"A1", "=1/0"},
          {"B1", "=SUM(A1:A2)"},
          {"C1", "=B1+1"},
          {"D1", "=COUNT(C1:C1)"},
          {"E1", "=D1"},
          {"A2", "3"},
          {"B2", "=SUM(A2:A3)+A2"},
          {"C2", "=MAX(B2:C1)"}},
         {{"B1", "#ERR"},
          {"C1", "#ERR"},
          {"D1", "#ERR"},
          {"E1", "#ERR"},
          {"B2", "6"},
          {"C2", "#ERR"}}}, // its range holds C1
        {"a cycle through a range, read directly",
         {{"A1", "=SUM(A2:A3)"}, {"A3", "=A1"}, {"B1", "=A3+1"}, {"B2", "=A2+1"}},
         {{"A1", "#ERR"}, {"A3", "#ERR"}, {"B1", "#ERR"}, {"B2", "1"}}},
        {"text, empty cells and outside the grid still read 0",
         {{"A1", "Part"}, {"B1", "=A1+C1+Z99+A0+1"}, {"C2", "12 "}, {"D1", "=C2*2"}},
         {{"B1", "1"}, {"D1", "0"}}},
        {"a repaired cell stops the error",
         {{"A1", "=1/1"}, {"B1", "=A1+1"}},
         {{"A1", "1"}, {"B1", "2"}}},
    };
    for (const SheetCase& c : cases) expect_sheet(c);

    // Fixing the failed cell and recalculating clears the cells that used it.
    Sheet s({{"A1", "=1/0"}, {"B1", "=A1+1"}, {"C1", "=B1*2"}});
    EXPECT_EQ(s.show("C1"), "#ERR");
    EXPECT_EQ(s.cell("C1").value, 0);
    s.set("A1", "4");
    s.grid.recalculate();
    EXPECT_EQ(s.show("B1"), "5");
    EXPECT_EQ(s.show("C1"), "10");
}

// With errors travelling through every reference, what a sheet shows cannot
// depend on the order in which its cells are reached: which cell of a cycle
// happens to close it, or where a function stops in its range. The grid
// mirrored end to end (column c, row r to 11 - c, 39 - r, references and
// ranges mirrored alike) is evaluated in the opposite order and must show
// the same. Values are small integers, so sums are exact in any order.
TEST(FormulaSheets, ResultsDoNotDependOnTheOrderOfEvaluation) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto name = [](int c, int r) { return std::string(1, char('A' + c)) + std::to_string(r + 1); };
    for (int sheet = 0; sheet < 60; ++sheet) {
        // Formulas over a few columns and rows, so that references meet.
        std::vector<std::vector<std::string>> texts(12, std::vector<std::string>(40));
        auto ref = [&](bool mirrored, int c, int r) {
            return mirrored ? name(11 - c, 39 - r) : name(c, r);
        };
        std::vector<std::vector<std::vector<int>>> parts(12, std::vector<std::vector<int>>(40));
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 6; ++r) {
                const uint32_t kind = next(10);
                std::vector<int>& p = parts[size_t(c)][size_t(r)];
                p.push_back(int(kind));
                for (int i = 0; i < 6; ++i) p.push_back(int(next(6)));
            }
        }
        auto text = [&](bool mirrored, int c, int r) -> std::string {
            const std::vector<int>& p = parts[size_t(c)][size_t(r)];
            const int a = p[1] % 4, b = p[2], d = p[3] % 4, e = p[4];
            switch (p[0]) {
            case 0: return std::to_string(p[5]);
            case 1: return "x";
            case 2: return "";
            case 3: return "=" + ref(mirrored, a, b) + "+" + ref(mirrored, d, e);
            case 4: return "=" + std::to_string(p[5]) + "/(" + ref(mirrored, a, b) + "-1)";
            case 5:
                return "=SUM(" + ref(mirrored, a, b) + ":" + ref(mirrored, d, e) + ")+" +
                       ref(mirrored, p[5] % 4, p[6]);
            case 6: return "=COUNT(" + ref(mirrored, a, b) + ":" + ref(mirrored, d, e) + ")";
            case 7:
                return "=MAX(" + ref(mirrored, a, b) + ":" + ref(mirrored, d, e) + ")-" +
                       ref(mirrored, p[5] % 4, p[6]);
            case 8: return "=" + ref(mirrored, a, b) + "*2";
            default: return "=MIN(" + ref(mirrored, a, b) + ":" + ref(mirrored, d, e) + ")";
            }
        };
        XSpreadsheet plain, mirror;
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 6; ++r) {
                plain.set_cell_text(c, r, text(false, c, r));
                mirror.set_cell_text(11 - c, 39 - r, text(true, c, r));
            }
        }
        plain.recalculate();
        mirror.recalculate();
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 6; ++r) {
                ASSERT_EQ(plain.display_text(c, r), mirror.display_text(11 - c, 39 - r))
                    << "sheet " << sheet << " cell " << name(c, r) << ": " << text(false, c, r);
            }
        }
    }
}

TEST(FormulaSheets, Samples) {
    const std::vector<SheetCase> cases = {
        {"sales by quarter",
         {{"A1", "Product"},    {"B1", "Q1 Sales"},    {"C1", "Q2 Sales"},    {"D1", "Q3 Sales"},
          {"E1", "Q4 Sales"},   {"A2", "Widget"},      {"B2", "1200"},        {"C2", "1500"},
          {"D2", "1800"},       {"E2", "2100"},        {"A3", "Gadget"},      {"B3", "900"},
          {"C3", "1100"},       {"D3", "1300"},        {"E3", "1600"},        {"A4", "Doohickey"},
          {"B4", "2000"},       {"C4", "2400"},        {"D4", "2800"},        {"E4", "3200"},
          {"A6", "Total"},      {"B6", "=SUM(B2:B5)"}, {"C6", "=SUM(C2:C5)"}, {"D6", "=SUM(D2:D5)"},
          {"E6", "=SUM(E2:E5)"}},
         {{"B6", "4100"}, {"C6", "5000"}, {"D6", "5900"}, {"E6", "6900"}, {"A6", "Total"}}},
        {"parts list",
         {{"A1", "Part"},        {"B1", "Qty"},         {"C1", "Price"},
          {"D1", "Total"},       {"A2", "Widget"},      {"B2", "12"},
          {"C2", "9.50"},        {"D2", "=B2*C2"},      {"A3", "Gadget"},
          {"B3", "5"},           {"C3", "24.00"},       {"D3", "=B3*C3"},
          {"A4", "Sprocket"},    {"B4", "40"},          {"C4", "3.75"},
          {"D4", "=B4*C4"},      {"A5", "Gizmo"},       {"B5", "8"},
          {"C5", "15.20"},       {"D5", "=B5*C5"},      {"A6", "Doohickey"},
          {"B6", "3"},           {"C6", "49.99"},       {"D6", "=B6*C6"},
          {"A7", "Grand total"}, {"D7", "=SUM(D2:D6)"}, {"A8", "Average line"},
          {"D8", "=AVG(D2:D6)"}},
         {{"D2", "114"},
          {"D3", "120"},
          {"D4", "150"},
          {"D5", "121.6"},
          {"D6", "149.97"},
          {"D7", "655.57"},
          {"D8", "131.114"},
          {"C2", "9.5"},
          {"C3", "24"}}},
    };
    for (const SheetCase& c : cases) expect_sheet(c);
}

// ---- Recalculation ------------------------------------------------------------

TEST(Recalculation, FormulaKeepsItsValueUntilTheNextPass) {
    Sheet s({{"A1", "5"}, {"B1", "=A1*2"}});
    EXPECT_EQ(s.show("B1"), "10");
    s.set("A1", "7");
    EXPECT_EQ(s.show("B1"), "10");
    s.set("B1", "=A1+1");
    EXPECT_TRUE(s.cell("B1").is_formula);
    EXPECT_EQ(s.cell("B1").value, 10);
    s.grid.recalculate();
    EXPECT_EQ(s.show("B1"), "8");

    // A number turned formula keeps is_number and value until recalculated;
    // a formula turned text drops both.
    s.set("C1", "3");
    s.set("C1", "=1/0");
    EXPECT_TRUE(s.cell("C1").is_number);
    EXPECT_EQ(s.cell("C1").value, 3);
    s.grid.recalculate();
    EXPECT_TRUE(s.cell("C1").error);
    EXPECT_EQ(s.cell("C1").value, 0);
    s.set("C1", "abc");
    EXPECT_FALSE(s.cell("C1").is_formula);
    EXPECT_FALSE(s.cell("C1").is_number);
    EXPECT_FALSE(s.cell("C1").error);
    EXPECT_EQ(s.cell("C1").value, 0);
}

TEST(Recalculation, OutsideTheGridIsIgnored) {
    XSpreadsheet grid;
    for (auto p :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {12, 0}, {0, 40}, {INT_MAX, INT_MIN}})
        grid.set_cell_text(p.first, p.second, "=1");
    grid.recalculate();
    for (const auto& column : grid.cells)
        for (const auto& cell : column) EXPECT_TRUE(cell.text.empty());
    EXPECT_EQ(grid.display_text(12, 0), "");
    EXPECT_EQ(grid.display_text(-1, -1), "");
    XSpreadsheet::CellKeys visiting, done;
    EXPECT_EQ(grid.eval_cell(INT_MAX, INT_MAX, visiting, done), 0);
}

// Sheets whose evaluation follows references in every direction, through
// ranges and into cycles: the result must not depend on how deep plain
// recursion may go before the engine suspends and restarts a parse.
std::vector<Cells> tangled_sheets() {
    std::vector<Cells> sheets;
    auto name = [](int c, int r) { return std::string(1, char('A' + c)) + std::to_string(r + 1); };
    Cells forward, backward, ranges, cycles;
    for (int c = 0; c < 12; ++c) {
        for (int r = 0; r < 40; ++r) {
            const int n = c * 40 + r;
            // Each cell names the next one in column order: 480 cells deep.
            const std::string next = n == 479 ? "1" : name((n + 1) / 40, (n + 1) % 40);
            forward.push_back({name(c, r), "=(" + next + "+1)/2"});
            const std::string prev = n == 0 ? "1" : name((n - 1) / 40, (n - 1) % 40);
            backward.push_back(
                {name(11 - c, 39 - r), "=-(" + prev + "*2-" + std::to_string(n) + ")"});
            if (c < 11) {
                ranges.push_back(
                    {name(c, r), r % 3 ? "=" + name(c + 1, (r * 7) % 40) + "+" + std::to_string(r)
                                       : "=SUM(" + name(c + 1, 0) + ":" + name(11, r) + ")/1000"});
            } else {
                ranges.push_back({name(c, r), std::to_string(r)});
            }
            // A web of references that closes many cycles.
            cycles.push_back(
                {name(c, r), "=" + name((c * 5 + 3) % 12, (r * 11 + 7) % 40) + "+" +
                                 (r % 4 ? "1" : "COUNT(" + name(c, 0) + ":" + name(c, 39) + ")")});
        }
    }
    sheets.push_back(forward);
    sheets.push_back(backward);
    sheets.push_back(ranges);
    sheets.push_back(cycles);
    return sheets;
}

TEST(Recalculation, SuspendedAndRecursiveEvaluationAgree) {
    for (const Cells& cells : tangled_sheets()) {
        Sheet reference(cells); // default limit
        reference.grid.native_depth_limit = INT_MAX;
        reference.grid.recalculate();
        for (int limit : {0, 1, 5, 37, 256}) {
            Sheet s(cells);
            s.grid.native_depth_limit = limit;
            s.grid.recalculate();
            for (int c = 0; c < 12; ++c) {
                for (int r = 0; r < 40; ++r) {
                    const auto& want = reference.grid.cells[size_t(c)][size_t(r)];
                    const auto& got = s.grid.cells[size_t(c)][size_t(r)];
                    ASSERT_EQ(bits(got.value), bits(want.value))
                        << "limit " << limit << " at " << c << "," << r;
                    ASSERT_EQ(got.error, want.error)
                        << "limit " << limit << " at " << c << "," << r;
                }
            }
            // A second pass computes the same again.
            s.grid.recalculate();
            EXPECT_EQ(bits(s.grid.cells[0][0].value), bits(reference.grid.cells[0][0].value));
        }
    }
}

TEST(Recalculation, ForwardChainOverTheWholeGrid) {
    Sheet s(tangled_sheets()[0]);
    // L40 = (1+1)/2 = 1, and every cell before it averages 1 with 1.
    EXPECT_EQ(s.show("A1"), "1");
    EXPECT_EQ(s.show("L40"), "1");
    for (const auto& column : s.grid.cells)
        for (const auto& cell : column) EXPECT_FALSE(cell.error);
}

// ---- Limits: nesting, stack, length -----------------------------------------

TEST(FormulaLimits, NestingIsCappedAndDeeperFails) {
    const int cap = XSpreadsheet::max_nesting;
    auto parens = [](int n) { return "=" + repeat("(", n) + "1" + repeat(")", n); };
    auto minus = [](int n) { return "=" + repeat("-", n) + "1"; };
    auto mixed = [](int n) { return "=" + repeat("-(", n / 2) + "1" + repeat(")", n / 2); };
    EXPECT_EQ(show_formula(parens(cap)), "1");
    EXPECT_EQ(show_formula(parens(cap + 1)), "#ERR");
    EXPECT_EQ(show_formula(minus(cap)), "1");
    EXPECT_EQ(show_formula(minus(cap + 1)), "#ERR");
    EXPECT_EQ(show_formula(mixed(cap)), "1");
    EXPECT_EQ(show_formula(mixed(cap + 2)), "#ERR");
    // Nesting in sequence is not nesting in depth.
    EXPECT_EQ(show_formula("=" +
                           repeat("(" + repeat("(", cap - 1) + "1" + repeat(")", cap) + "+", 50) +
                           "0"),
              "50");
    // Far too deep: no stack is exhausted.
    EXPECT_EQ(show_formula(parens(1000000)), "#ERR");
    EXPECT_EQ(show_formula(minus(1000000)), "#ERR");
    EXPECT_EQ(show_formula("=" + repeat("(", 1000000)), "#ERR");
}

TEST(FormulaLimits, ChainOfDeeplyNestedFormulas) {
    // 480 cells, each opening the full nesting around the next one: plain
    // recursion would hold 480 * 256 levels at once.
    const int cap = XSpreadsheet::max_nesting;
    Cells cells;
    for (int n = 0; n < 480; ++n) {
        const int c = n / 40, r = n % 40;
        const int m = n + 1;
        const std::string next =
            m == 480 ? "0" : std::string(1, char('A' + m / 40)) + std::to_string(m % 40 + 1);
        cells.push_back({std::string(1, char('A' + c)) + std::to_string(r + 1),
                         "=" + repeat("(", cap - 2) + "-(" + next + "-1" + repeat(")", cap - 1)});
    }
    Sheet s(cells);
    // Each cell is 1 - next: alternately 1 and 0 from the end.
    EXPECT_EQ(s.show("L40"), "1");
    EXPECT_EQ(s.show("L39"), "0");
    EXPECT_EQ(s.show("A1"), "0");
}

TEST(FormulaLimits, LongFormulasAndTexts) {
    EXPECT_EQ(show_formula("=" + repeat("1+", 200000) + "1"), "200001");
    EXPECT_EQ(show_formula("=" + repeat("SUM(A1:K40)+", 20000) + "0", {{"A1", "2"}}), "40000");
    EXPECT_EQ(show_formula("=" + repeat("A", 100000) + "1"), "0");
    EXPECT_EQ(show_formula("=A" + repeat("9", 100000)), "0");
    EXPECT_EQ(show_formula("=" + repeat(" ", 100000) + "4"), "4");
    EXPECT_EQ(show_formula("=0." + repeat("3", 1000000)), "0.333333");
}

// ---- Classification of typed text ------------------------------------------------

TEST(Classification, TypedText) {
    struct Typed {
        std::string text;
        bool number;
        const char* shown;
    };
    const std::vector<Typed> cases = {
        {"", false, ""},
        {"12", true, "12"},
        {" 12", true, "12"}, // leading white space is accepted
        {"\t\n\v\f\r7", true, "7"},
        {"12 ", false, "12 "}, // trailing characters are not
        {"12abc", false, "12abc"},
        {"Part", false, "Part"},
        {"+5", true, "5"},
        {"-0", true, "0"},
        {"9.50", true, "9.5"},
        {"24.00", true, "24"},
        {"1e3", true, "1000"},
        {"1E-2", true, "0.01"},
        {".5", true, "0.5"},
        {"5.", true, "5"},
        {"0x10", true, "16"},
        {"0X1p-1", true, "0.5"},
        {"-0x.8", true, "-0.5"},
        {"inf", true, "inf"},
        {"-INF", true, "-inf"},
        {"Infinity", true, "inf"},
        {"infinit", false, "infinit"},
        {"nan", true, "nan"},
        {"-NaN", true, "-nan"},
        {"nan()", true, "nan"},
        {"nan(123)", true, "nan"},
        {"NAN(Z9_a)", true, "nan"},
        {"-nan(1)", true, "-nan"},
        {"nan(", false, "nan("},
        {"nan(1", false, "nan(1"},
        {"nan( )", false, "nan( )"}, // only letters, digits and _ inside
        {"nan(1 )", false, "nan(1 )"},
        {"nan(-)", false, "nan(-)"},
        {"nan(\xc3\xa9)", false, "nan(\xc3\xa9)"},
        {"1e", false, "1e"},
        {"1e+", false, "1e+"},
        {"0x", false, "0x"},
        {"0xg", false, "0xg"},
        {"0x1p", false, "0x1p"},
        {".", false, "."},
        {"-", false, "-"},
        {" ", false, " "},
        {"1,5", false, "1,5"},
        {"1_000", false, "1_000"},
        {" =1", false, " =1"},
        {std::string("12\0", 3), false, nullptr},
        {std::string("\0"
                     "12",
                     3),
         false, nullptr},
        {"1e400", true, "inf"},
        {"-1e400", true, "-inf"},
        {"1e-400", true, "0"},
    };
    for (const Typed& t : cases) {
        XSpreadsheet grid;
        grid.set_cell_text(0, 0, t.text);
        grid.recalculate();
        const auto& cell = grid.cells[0][0];
        EXPECT_FALSE(cell.is_formula) << t.text;
        EXPECT_EQ(cell.is_number, t.number) << t.text;
        if (!t.number) {
            EXPECT_EQ(cell.value, 0) << t.text;
        }
        EXPECT_EQ(grid.display_text(0, 0), t.shown ? std::string(t.shown) : t.text) << t.text;
    }
    XSpreadsheet grid;
    grid.set_cell_text(0, 0, "=x");
    EXPECT_TRUE(grid.cells[0][0].is_formula);
    EXPECT_FALSE(grid.cells[0][0].error);
}

TEST(Classification, ConversionIsCorrectlyRounded) {
    struct Conversion {
        std::string text;
        uint64_t bits;
    };
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    const std::vector<Conversion> cases = {
        {"0.1", 0x3fb999999999999aull},
        {"2.2250738585072011e-308", 0x000fffffffffffffull},
        {"4.9406564584124654e-324", 1},
        {"2.4703282292062327e-324", 0}, // just below half the smallest step
        {"2.4703282292062328e-324", 1},
        {"9007199254740993", 0x4340000000000000ull}, // a tie goes to even
        {halfway, 0x3ff0000000000000ull},
        {halfway + repeat("0", 1000) + "1", 0x3ff0000000000001ull}, // just above the tie
        {"0x1.0000000000000800p0", 0x3ff0000000000000ull},
        {"0x1.0000000000000800000000000000001p0", 0x3ff0000000000001ull},
        {"0x1p-1074", 1},
        {"0x1p-1075", 0},
        {"0x3p-1075", 2},
        {"0x1.fffffffffffff8p1023", 0x7ff0000000000000ull},
        {"-0", 0x8000000000000000ull},
        {"-0x0p0", 0x8000000000000000ull},
        // Long texts: leading zeros, long mantissas with an exponent that
        // brings them back, long exponents.
        {"0." + repeat("0", 1000000) + "1e1000001", 0x3ff0000000000000ull},
        {repeat("7", 5000) + "e-5000", 0x3fe8e38e38e38e39ull},
        {"0." + repeat("7", 200000), 0x3fe8e38e38e38e39ull},
        {"0x" + repeat("0", 100000) + "1p" + repeat("0", 100000) + "3", 0x4020000000000000ull},
        {"0x1" + repeat("0", 100000) + "p-400000", 0x3ff0000000000000ull},
        {"1e" + repeat("9", 100000), 0x7ff0000000000000ull},
        {"1e-" + repeat("9", 100000), 0},
        {repeat("9", 100000) + "e-100000", 0x3ff0000000000000ull},
    };
    for (const Conversion& c : cases) {
        XSpreadsheet grid;
        grid.set_cell_text(0, 0, c.text);
        ASSERT_TRUE(grid.cells[0][0].is_number) << c.text.substr(0, 60);
        EXPECT_EQ(bits(grid.cells[0][0].value), c.bits) << c.text.substr(0, 60);
    }
    // A NaN keeps the sign of its text.
    const std::vector<std::pair<std::string, bool>> nans = {
        {"nan", false}, {"-nan", true}, {"-nan(7)", true}};
    for (const auto& n : nans) {
        XSpreadsheet grid;
        grid.set_cell_text(0, 0, n.first);
        EXPECT_TRUE(std::isnan(grid.cells[0][0].value)) << n.first;
        EXPECT_EQ(std::signbit(grid.cells[0][0].value), n.second) << n.first;
    }
}

TEST(Classification, ConversionStopsWhereStrtodStops) {
    struct Stop {
        const char* text;
        size_t consumed;
    };
    const std::vector<Stop> cases = {
        {"1.5e3x", 5}, {"1e+x", 1}, {"0x1Fg", 4}, {"0x", 1},   {"0x.p1", 1},     {"0x1.p1", 6},
        {"5.", 2},     {".", 0},    {" \t.5", 4}, {"infx", 3}, {"infinityx", 8}, {"nan(a)b", 6},
        {"nan(a", 3},  {"-", 0},    {"+.e1", 0},  {" ", 0},    {"1e5.5", 3},
    };
    for (const Stop& s : cases) {
        const char* stop;
        pv_strtod(s.text, s.text + std::strlen(s.text), &stop);
        EXPECT_EQ(size_t(stop - s.text), s.consumed) << s.text;
    }
}

// ---- Numbers in the grammar, references, display ----------------------------------

TEST(ParseFactor, NumberEndsWhereTheConversionStops) {
    struct Factor {
        const char* text;
        double value;
        size_t pos; // after the factor, starting after the "="
        bool ok;
    };
    const std::vector<Factor> cases = {
        {"=1.5e3x", 1500, 6, true}, {"=.5", 0.5, 3, true}, {"=0x1F+", 31, 5, true},
        {"=.", 0, 1, true}, // nothing converts; the leftover "." fails the formula
        {"=  7", 7, 4, true},       {"=", 0, 1, false},    {"=+1", 0, 1, false},
        {"=B", 0, 1, false},
    };
    for (const Factor& f : cases) {
        XSpreadsheet grid;
        XSpreadsheet::CellKeys visiting, done;
        size_t pos = 1;
        bool ok = true;
        EXPECT_EQ(grid.parse_factor(f.text, pos, visiting, done, ok), f.value) << f.text;
        EXPECT_EQ(pos, f.pos) << f.text;
        EXPECT_EQ(ok, f.ok) << f.text;
    }
}

TEST(ParseRef, LettersAndDigits) {
    struct Ref {
        const char* text;
        size_t from;
        bool found;
        int col, row;
        size_t pos;
    };
    const std::vector<Ref> cases = {
        {"A1", 0, true, 0, 0, 2},    {"b12", 0, true, 1, 11, 3},   {"Z1", 0, true, 25, 0, 2},
        {"AA1", 0, true, 26, 0, 3},  {"AZ1", 0, true, 51, 0, 3},   {"BA1", 0, true, 52, 0, 3},
        {"ZZ1", 0, true, 701, 0, 3}, {"AAA1", 0, true, 702, 0, 4}, {"A0", 0, true, 0, -1, 2},
        {"A007x", 0, true, 0, 6, 4}, {"=C3+1", 1, true, 2, 2, 3},  {"L40", 0, true, 11, 39, 3},
        {"A", 0, false, 0, 0, 0},    {"A ", 0, false, 0, 0, 0},    {"A 1", 0, false, 0, 0, 0},
        {"1A", 0, false, 0, 0, 0},   {"", 0, false, 0, 0, 0},      {"$A1", 0, false, 0, 0, 0},
        {"A1", 2, false, 0, 0, 2},
    };
    for (const Ref& r : cases) {
        size_t pos = r.from;
        int col = -7, row = -7;
        EXPECT_EQ(XSpreadsheet::parse_ref(r.text, pos, col, row), r.found) << r.text;
        EXPECT_EQ(pos, r.pos) << r.text;
        if (r.found) {
            EXPECT_EQ(col, r.col) << r.text;
            EXPECT_EQ(row, r.row) << r.text;
        }
    }
    // Past 32 bits the reference still parses, and lies outside the grid.
    for (const std::string& text :
         std::vector<std::string>{"MWLQKWW1", "A4294967297", repeat("Z", 30) + repeat("9", 30)}) {
        size_t pos = 0;
        int col, row;
        ASSERT_TRUE(XSpreadsheet::parse_ref(text, pos, col, row)) << text;
        EXPECT_EQ(pos, text.size());
        EXPECT_TRUE(col >= 12 || row >= 40) << text;
        EXPECT_GE(col, 0) << text;
        EXPECT_GE(row, 0) << text;
    }
}

// The names of columns, and parse_ref reading each of them back (up to
// INT_MAX - 1: the letters count from 1, and parse_ref saturates them at
// INT_MAX).
TEST(ColName, LettersOfAColumnAndBack) {
    struct Case {
        int col;
        const char* name;
    } cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"}, {51, "AZ"},
                 {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(XSpreadsheet::col_name(c.col), c.name) << c.col;
    for (int col : {0, 1, 11, 25, 26, 51, 675, 701, 702, 18277, 18278, INT_MAX - 1}) {
        const std::string ref = XSpreadsheet::col_name(col) + "1";
        size_t pos = 0;
        int back = -7, row = -7;
        ASSERT_TRUE(XSpreadsheet::parse_ref(ref, pos, back, row)) << ref;
        EXPECT_EQ(back, col) << ref;
        EXPECT_EQ(row, 0) << ref;
    }
}

TEST(FormatNumber, RoundingTailsNegativeZeroAndHugeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Formatted {
        double v;
        const char* text;
    };
    const std::vector<Formatted> cases = {
        {0, "0"},
        {-0.0, "0"},
        {24, "24"},
        {9.5, "9.5"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {2.0000000001, "2"},
        {1.0000000005, "1"},
        {-0.0000000001, "0"}, // rounds to -0, which prints as 0
        {1e-9, "0"},          // not within 1e-9 of 0: fixed form 0.000000
        {1e-7, "0"},
        {-1e-7, "-0"},
        {-4e-7, "-0"},
        {6e-7, "0.000001"},
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666667"},
        {121.6, "121.6"},
        {655.57, "655.57"},
        {131.114, "131.114"},
        {0.0078125, "0.007812"}, // an exact tie at the seventh decimal goes to even
        {0.0234375, "0.023438"},
        {123456789.123456789, "123456789.123457"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {999999999999999.5, "999999999999999.5"},
        {1e15, "1000000000000000"},
        {1e15 + 0.5, "1000000000000000.5"},
        {-1e15, "-1000000000000000"},
        {1e20, "100000000000000000000"},
        {1e22, "10000000000000000000000"},
        {1e23, "99999999999999991611392"},
        {std::numeric_limits<double>::denorm_min(), "0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const Formatted& f : cases) EXPECT_EQ(XSpreadsheet::format_number(f.v), f.text) << f.v;
    EXPECT_EQ(
        XSpreadsheet::format_number(std::numeric_limits<double>::max()),
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
        "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
        "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
        "168738177180919299881250404026184124858368");
    EXPECT_EQ(XSpreadsheet::format_number(-1e300).size(), 302u);
    EXPECT_EQ(pv_format_fixed6(-0.0), "-0.000000");
    EXPECT_EQ(pv_format_fixed6(-nan), "-nan");
}

} // namespace

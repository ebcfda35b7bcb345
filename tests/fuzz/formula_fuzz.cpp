// Fuzz entry for the cell model and formula engine: the input becomes the
// texts of a grid's cells, then one recalculate and every display text.
//
// The first byte chooses how the rest is read. Even: raw bytes, one cell
// text per line, NUL and all other bytes kept. Odd: each byte picks a token
// of the formula language (or a reference to one of the grid's cells, or
// the start of the next cell), which reaches deep nesting, long reference
// chains and cycles far sooner than raw bytes do.
//
// Besides the sanitizers, it checks that:
//   - a failed formula holds 0 and shows "#ERR";
//   - every number, and every formula that did not fail, shows
//     format_number of its value;
//   - evaluation that always suspends and restarts (native_depth_limit 0)
//     gives the same cells, bit for bit, as the default's first pass;
//   - a second recalculate changes nothing that the first pass left;
//   - the number scanner agrees with the C library's strtod (glibc here)
//     on where each text's number ends and what it is.
#include "toolkit/widgets/number_text.h"
#include "toolkit/widgets/spreadsheet.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kTokens[] = {
    "=",   "=",        "=",           "SUM(", "AVG(", "MIN(", "MAX(",  "COUNT(", "sum (", ":",
    " : ", ")",        "(",           "(((",  ")))",  "+",    "-",     "*",      "/",     "--",
    " ",   "1",        "0",           "2.5",  ".5",   "5.",   "1e308", "1e-7",   "0x1F",  "0x1p-3",
    "nan", "-nan",     "inf",         "12 ",  " 12",  "text", "\t",    "A0",     "M1",    "A41",
    "Z99", "MWLQKWW1", "A4294967297", "AA1",  "$A$1", ",",    ".",     "e",      "9.50",  "nan(1)",
};
constexpr int kTokenCount = int(sizeof kTokens / sizeof kTokens[0]);

std::vector<std::string> raw_texts(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            texts.emplace_back();
        } else {
            texts.back() += char(data[i]);
        }
    }
    return texts;
}

std::string cell_name(int index) {
    const int col = index / 40, row = index % 40;
    return std::string(1, char('A' + col)) + std::to_string(row + 1);
}

std::vector<std::string> token_texts(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0) {
            texts.emplace_back();
        } else if (b >= 128) {
            // References spread over the whole grid, mostly forward.
            texts.back() += cell_name(int((b - 128) * 480 / 128 + texts.size()) % 480);
        } else {
            texts.back() += kTokens[b % kTokenCount];
        }
    }
    return texts;
}

void fill(XSpreadsheet& grid, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size() && i < 480; ++i)
        grid.set_cell_text(int(i % 12), int(i / 12), texts[i]);
}

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void check_scanner(const std::string& text) {
    const char* begin = text.c_str();
    const char* stop;
    const double ours = pv_strtod(begin, begin + std::strlen(begin), &stop);
    char* libc_stop;
    const double libc = std::strtod(begin, &libc_stop);
    if (stop != libc_stop) __builtin_trap();
    if (std::isnan(ours) || std::isnan(libc)) {
        if (!std::isnan(ours) || !std::isnan(libc) || std::signbit(ours) != std::signbit(libc))
            __builtin_trap();
    } else if (bits(ours) != bits(libc)) {
        __builtin_trap();
    }
}

// What one pass left in every cell: its value's bits, its error flag and
// what it shows, column by column.
struct Shown {
    uint64_t value;
    bool error;
    std::string text;
    bool operator==(const Shown& o) const {
        return value == o.value && error == o.error && text == o.text;
    }
};

std::vector<Shown> snapshot(const XSpreadsheet& grid) {
    std::vector<Shown> out;
    for (int c = 0; c < grid.cols; ++c)
        for (int r = 0; r < grid.rows; ++r) {
            const XSpreadsheet::Cell& cell = grid.cells[size_t(c)][size_t(r)];
            out.push_back({bits(cell.value), cell.error, grid.display_text(c, r)});
        }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384) return 0;
    const std::vector<std::string> texts =
        (data[0] & 1) ? token_texts(data + 1, size - 1) : raw_texts(data + 1, size - 1);

    XSpreadsheet grid;
    fill(grid, texts);
    grid.recalculate();
    for (int c = 0; c < grid.cols; ++c) {
        for (int r = 0; r < grid.rows; ++r) {
            const XSpreadsheet::Cell& cell = grid.cells[size_t(c)][size_t(r)];
            const std::string shown = grid.display_text(c, r);
            if (cell.is_formula && cell.error && (bits(cell.value) != 0 || shown != "#ERR"))
                __builtin_trap();
            // Every number, and every formula that did not fail, shows its
            // value as format_number writes it.
            if ((cell.is_number || (cell.is_formula && !cell.error)) &&
                shown != XSpreadsheet::format_number(cell.value))
                __builtin_trap();
            if (!cell.is_formula) check_scanner(cell.text);
        }
    }
    // The first pass is the one a person sees: the suspending evaluation
    // and a second pass must both give exactly what it gave.
    const std::vector<Shown> first = snapshot(grid);

    XSpreadsheet suspending;
    suspending.native_depth_limit = 0;
    fill(suspending, texts);
    suspending.recalculate();
    if (snapshot(suspending) != first) __builtin_trap();
    grid.recalculate();
    if (snapshot(grid) != first) __builtin_trap();
    return 0;
}

// Formula engine benchmark: full recalculation of a 12 x 40 grid in which
// every cell is a formula, against references measured in the same run.
//
//   formula_bench [--quick] [SHEETCALC]
//
// The sheet (see bench_sheet): columns A to J are one chain of 400 cells,
// each naming the next two, with nested parentheses, so the first cell
// evaluated pulls in all the others, 400 deep; column K aggregates the whole
// chain and its own row with ranges; column L ranges over A1:K40 and chains
// upwards.
//
// Printed, each the best of several rounds taken in turn:
//   - recalculate, in nanoseconds per formula cell;
//   - the same with plain recursion all the way (native_depth_limit at its
//     maximum), the evaluation without suspensions;
//   - parsing alone: every formula text parsed against an empty grid, where
//     each reference reads an empty cell; the floor for the grammar work;
//   - the worst sheet for the suspensions (see restart_sheet), against plain
//     recursion;
//   - the same sheet through sheetcalc (next to this program, or SHEETCALC),
//     against sheetcalc --help, which is the cost of starting the process.
#include "toolkit/widgets/spreadsheet.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kCols = 12, kRows = 40, kCells = kCols * kRows, kChain = 400;

std::string name(int col, int row) {
    return std::string(1, char('A' + col)) + std::to_string(row + 1);
}

std::string chain_ref(int i) { return i < kChain ? name(i / kRows, i % kRows) : "1"; }

std::string bench_sheet(int col, int row) {
    if (col < 10) {
        const int i = col * kRows + row;
        return "=((" + chain_ref(i + 1) + " + " + chain_ref(i + 2) + ") * 0.5 - ((" +
               std::to_string(row) + " - 3) / 4)) / (1 + (2 * 0.25))";
    }
    const std::string r = std::to_string(row + 1);
    if (col == 10) return "=SUM(A1:J40) / COUNT(A1:J40) + MAX(A" + r + ":J" + r + ")";
    return "=AVG(A1:K40) - MIN(K1:K40) + (" + (row ? name(11, row - 1) : std::string("0")) +
           " * 0.5)";
}

void fill(XSpreadsheet& grid, std::string (*sheet)(int, int) = bench_sheet) {
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) grid.set_cell_text(c, r, sheet(c, r));
}

// The sheet that makes the engine parse one formula most often: A1 is a long
// sum naming every other cell from A2 on, each of which is nested as deep as
// a formula may be around a reference to the cell after it. Every chain below
// A1 then runs out of depth at once, so A1 is parsed again after each of its
// 239 chains, where plain recursion parses it once.
const int kRestartPadding = 50000;

std::string restart_sheet(int col, int row) {
    const int i = col * kRows + row;
    if (i == 0) {
        std::string text = "=";
        for (int n = 0; n < kRestartPadding; ++n) text += "1+";
        for (int n = 1; n + 1 < kCells; n += 2) text += name(n / kRows, n % kRows) + "+";
        return text + "0";
    }
    if (i % 2 == 0 || i + 1 == kCells) return "=1";
    const int depth = XSpreadsheet::max_nesting;
    return "=" + std::string(size_t(depth), '(') + name((i + 1) / kRows, (i + 1) % kRows) +
           std::string(size_t(depth), ')');
}

// Seconds per call of f: the best of `rounds` batches, each at least
// `batch_seconds` long. Subjects are measured round-robin so that a busy
// moment of the machine touches all of them alike.
struct Subject {
    const char* label;
    std::function<void()> run;
    double best = 1e300;
    long calls = 1;
};

void measure(std::vector<Subject>& subjects, int rounds, double batch_seconds) {
    for (Subject& s : subjects) { // calibrate the batch size
        for (;;) {
            const auto t0 = Clock::now();
            for (long i = 0; i < s.calls; ++i) s.run();
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            if (t >= batch_seconds) break;
            s.calls *= 2;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (Subject& s : subjects) {
            const auto t0 = Clock::now();
            for (long i = 0; i < s.calls; ++i) s.run();
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            s.best = std::min(s.best, t / double(s.calls));
        }
    }
}

std::string default_sheetcalc(const char* argv0) {
    std::string path = argv0;
    const size_t slash = path.find_last_of("/\\");
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
#ifdef _WIN32
    return path + "sheetcalc.exe";
#else
    return path + "sheetcalc";
#endif
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::string sheetcalc = default_sheetcalc(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            sheetcalc = argv[i];
        }
    }
    const int rounds = quick ? 3 : 9;
    const double batch = quick ? 0.02 : 0.1;

    XSpreadsheet grid, recursive;
    fill(grid);
    fill(recursive);
    recursive.native_depth_limit = INT_MAX;
    XSpreadsheet empty;
    std::vector<std::string> texts;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) texts.push_back(bench_sheet(c, r));
    double sink = 0;

    grid.recalculate();
    recursive.recalculate();
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            if (grid.display_text(c, r) != recursive.display_text(c, r) ||
                grid.cells[size_t(c)][size_t(r)].error) {
                std::fprintf(stderr, "formula_bench: the sheet does not evaluate cleanly at %s\n",
                             name(c, r).c_str());
                return 1;
            }

    XSpreadsheet restarts, restarts_recursive;
    fill(restarts, restart_sheet);
    fill(restarts_recursive, restart_sheet);
    restarts_recursive.native_depth_limit = INT_MAX;
    restarts.recalculate();
    restarts_recursive.recalculate();
    if (restarts.display_text(0, 0) != restarts_recursive.display_text(0, 0) ||
        restarts.display_text(0, 0) != std::to_string(kRestartPadding + kCells / 2 - 1)) {
        std::fprintf(stderr, "formula_bench: the restart sheet does not evaluate cleanly\n");
        return 1;
    }

    std::vector<Subject> subjects = {
        {"recalculate", [&] { grid.recalculate(); }},
        {"recalculate, plain recursion", [&] { recursive.recalculate(); }},
        {"parsing alone",
         [&] {
             XSpreadsheet::CellKeys visiting, done;
             for (const std::string& t : texts) {
                 size_t pos = 1;
                 bool ok = true;
                 sink += empty.parse_expr(t, pos, visiting, done, ok);
             }
         }},
        {"restart sheet", [&] { restarts.recalculate(); }},
        {"restart sheet, plain recursion", [&] { restarts_recursive.recalculate(); }},
    };
    measure(subjects, rounds, batch);
    const double per_cell = 1e9 / kCells;
    std::printf("formula engine: %d x %d grid, %d formula cells; a chain of %d cells, "
                "ranges over up to 440 cells\n",
                kCols, kRows, kCells, kChain);
    for (size_t i = 0; i < 3; ++i)
        std::printf("  %-34s %9.1f ns per formula cell\n", subjects[i].label,
                    subjects[i].best * per_cell);
    std::printf("  %-34s %9.2f x\n", "recalculate / plain recursion",
                subjects[0].best / subjects[1].best);
    std::printf("  %-34s %9.2f x\n", "recalculate / parsing alone",
                subjects[0].best / subjects[2].best);
    std::printf("worst case for the suspensions: one %d-character formula over 239 chains, "
                "each nested %d deep\n",
                int(restart_sheet(0, 0).size()), XSpreadsheet::max_nesting);
    for (size_t i = 3; i < 5; ++i)
        std::printf("  %-34s %9.3f ms per recalculation\n", subjects[i].label,
                    subjects[i].best * 1e3);
    std::printf("  %-34s %9.2f x\n", "restart sheet / plain recursion",
                subjects[3].best / subjects[4].best);

    // The same sheet through sheetcalc, as a script would run it.
    std::FILE* probe = std::fopen(sheetcalc.c_str(), "rb");
    if (!probe) {
        std::printf("sheetcalc: not found at %s, skipped\n", sheetcalc.c_str());
        return sink == 12345.678 ? 2 : 0;
    }
    std::fclose(probe);
    const std::string csv = "formula_bench_sheet.csv";
    std::FILE* out = std::fopen(csv.c_str(), "wb");
    if (!out) {
        std::printf("sheetcalc: cannot write %s, skipped\n", csv.c_str());
        return 0;
    }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            std::fprintf(out, "%s%s", bench_sheet(c, r).c_str(), c + 1 < kCols ? "," : "\n");
    std::fclose(out);
#ifdef _WIN32
    const std::string null_device = "NUL";
#else
    const std::string null_device = "/dev/null";
#endif
    const std::string run_sheet = quoted(sheetcalc) + " " + csv + " > " + null_device;
    const std::string run_help = quoted(sheetcalc) + " --help > " + null_device;
    if (std::system(run_sheet.c_str()) != 0) {
        std::printf("sheetcalc: %s failed, skipped\n", run_sheet.c_str());
        std::remove(csv.c_str());
        return 0;
    }
    std::vector<Subject> runs = {
        {"sheetcalc on the sheet", [&] { sink += std::system(run_sheet.c_str()); }},
        {"sheetcalc --help (process start)", [&] { sink += std::system(run_help.c_str()); }},
    };
    measure(runs, quick ? 3 : 5, quick ? 0.05 : 0.3);
    std::remove(csv.c_str());
    std::printf("sheetcalc: %s\n", sheetcalc.c_str());
    for (const Subject& s : runs) std::printf("  %-34s %9.3f ms per run\n", s.label, s.best * 1e3);
    std::printf("  %-34s %9.2f x\n", "sheet / process start", runs[0].best / runs[1].best);
    std::printf("  %-34s %9.3f ms\n", "sheet - process start", (runs[0].best - runs[1].best) * 1e3);
    return sink == 12345.678 ? 2 : 0;
}

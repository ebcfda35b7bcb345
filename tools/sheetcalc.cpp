// sheetcalc: the spreadsheet's formula engine on the command line.
//
// Reads a sheet as CSV, stores every field with set_cell_text, runs one
// recalculate and writes the display text of the same cells as CSV of the
// same shape. Input is read as bytes and parsed as it arrives, so a file
// with too many lines or fields, a field too long or an input too large is
// refused as soon as that is known, and memory stays within a few times the
// input limit whatever arrives (/dev/zero, an endless pipe). Output is
// written only once the whole sheet has been read, so a refused input leaves
// standard output empty.
#include "toolkit/diagnostics.h"
#include "toolkit/widgets/spreadsheet.h"
#include "toolkit/xsystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// A field holds at most kMaxField bytes and the whole input at most
// kMaxInput: far beyond what a person types into a cell or a sheet of 480
// cells, and small enough that holding a sheet of that size, and its output,
// costs a few times kMaxInput at most.
constexpr size_t kMaxField = size_t(1) << 20;
constexpr size_t kMaxInput = size_t(16) << 20;

const char kUsage[] =
    "usage: sheetcalc [FILE]\n"
    "Recalculates a sheet given as CSV: reads FILE (standard input when FILE is\n"
    "missing or -), evaluates its formulas once and writes what each cell shows,\n"
    "as CSV of the same shape, to standard output.\n"
    "\n"
    "Line n of the input is row n of the sheet and field m is column m: at most\n"
    "40 lines of at most 12 fields. Fields follow RFC 4180: a field in double\n"
    "quotes may hold commas, line breaks and doubled quotes (\"\"). Lines end in LF\n"
    "or CR LF; a UTF-8 byte order mark at the start is skipped. A field holds at\n"
    "most 1048576 bytes (1 MiB) and the input at most 16777216 (16 MiB). Output\n"
    "fields are quoted where CSV needs it.\n"
    "\n"
    "A cell shows its text, the value of a number or a formula (=B2*C2,\n"
    "=SUM(B2:B6), AVG, MIN, MAX, COUNT, + - * /, parentheses), or #ERR for a\n"
    "formula that cannot be evaluated: a bad formula, a division by zero, a\n"
    "cycle of references, or a formula that uses a cell showing #ERR. Text and\n"
    "empty cells, and cells outside the sheet, count as 0.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "exit status: 0 when the sheet was recalculated; 1 when the output could not\n"
    "be written; 2 for a usage error or bad input: more than 40 lines or 12\n"
    "fields, a field or an input longer than its limit, an unterminated quoted\n"
    "field, text after a closing quote, or a file that cannot be read. Then one\n"
    "line on standard error names the place, as FILE:LINE: cell NAME: reason\n"
    "(<stdin> for standard input), and nothing is written to standard output.\n";

// A sheet as read: rows of fields, ragged as in the input.
using Rows = std::vector<std::vector<std::string>>;

// RFC 4180 over a byte stream. The caller feeds every byte, then calls
// finish; both return false after storing the message for the first error.
class CsvReader {
  public:
    CsvReader(const XSpreadsheet& limits, std::string source)
        : max_cols_(limits.cols), max_rows_(limits.rows), source_(std::move(source)) {}

    bool feed(char c) {
        if (++bytes_ > kMaxInput)
            return fail(line_, "input longer than " + std::to_string(kMaxInput) + " bytes",
                        in_record_ ? -1 : 0);
        if (pending_cr_) {
            pending_cr_ = false;
            if (c == '\n') return end_line();
            if (!lone_cr()) return false;
        }
        return take(c);
    }

    bool finish() {
        if (pending_cr_ && !lone_cr()) return false;
        pending_cr_ = false;
        if (state_ == State::quoted) return fail(quote_line_, "unterminated quoted field");
        if (in_record_) end_field(true);
        return true;
    }

    Rows& rows() { return rows_; }
    const std::string& error() const { return error_; }

  private:
    enum class State { field_start, unquoted, quoted, quote_in_quoted };

    bool take(char c) {
        if (!in_record_ && !start_record()) return false;
        switch (state_) {
        case State::field_start:
            if (c == '"') {
                state_ = State::quoted;
                quote_line_ = line_;
                return true;
            }
            state_ = State::unquoted;
            return plain(c);
        case State::unquoted: return plain(c);
        case State::quoted:
            if (c == '"') {
                state_ = State::quote_in_quoted;
            } else {
                if (c == '\n') ++line_;
                return append(c, quote_line_);
            }
            return true;
        case State::quote_in_quoted:
            if (c == '"') {
                state_ = State::quoted;
                return append('"', quote_line_);
            }
            if (c == ',' || c == '\n' || c == '\r') return plain(c);
            return fail(line_, "text after the closing quote");
        }
        return true;
    }

    // A byte outside quotes: separators end the field, CR waits for its LF.
    bool plain(char c) {
        if (c == ',') {
            end_field(false);
            if (int(rows_.back().size()) == max_cols_)
                return fail(line_, "more than " + std::to_string(max_cols_) + " fields on a line");
            return true;
        }
        if (c == '\r') {
            pending_cr_ = true;
            return true;
        }
        if (c == '\n') return end_line();
        return append(c, line_);
    }

    // One byte of the current field, which began on `line`: refused once the
    // field holds its limit, so that no field ever grows past it.
    bool append(char c, int line) {
        if (field_.size() == kMaxField)
            return fail(line, "field longer than " + std::to_string(kMaxField) + " bytes");
        field_ += c;
        return true;
    }

    // An empty line, too, is a row of one empty field.
    bool end_line() {
        end_field(true);
        ++line_;
        return true;
    }

    // A CR not followed by LF is part of the field, except right after a
    // closing quote, where nothing but a separator may follow.
    bool lone_cr() {
        if (state_ == State::quote_in_quoted) return fail(line_, "text after the closing quote");
        state_ = State::unquoted;
        return append('\r', line_);
    }

    bool start_record() {
        if (int(rows_.size()) == max_rows_)
            return fail(line_, "more than " + std::to_string(max_rows_) + " lines", 0);
        rows_.emplace_back();
        in_record_ = true;
        return true;
    }

    void end_field(bool last) {
        rows_.back().push_back(std::move(field_));
        field_.clear();
        state_ = State::field_start;
        if (last) in_record_ = false;
    }

    // The cell is the one being read: the next field of the current row, or
    // column `col` of the row that would start.
    bool fail(int line, const std::string& message, int col = -1) {
        int row = int(rows_.size());
        if (col < 0)
            col = int(rows_.back().size());
        else
            row += 1;
        error_ = "sheetcalc: " + source_ + ":" + std::to_string(line) + ": cell " +
                 XSpreadsheet::col_name(col) + std::to_string(row) + ": " + message;
        return false;
    }

    const int max_cols_, max_rows_;
    const std::string source_;
    Rows rows_;
    std::string field_;
    State state_ = State::field_start;
    bool in_record_ = false;
    bool pending_cr_ = false;
    int line_ = 1;
    int quote_line_ = 1;
    size_t bytes_ = 0;
    std::string error_;
};

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "sheetcalc: %s (try --help)\n", pv_escape_controls(message).c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else if (path) {
            return usage_error("more than one input file");
        } else {
            path = argv[i];
        }
    }

    const bool from_stdin = !path || std::strcmp(path, "-") == 0;
    // The name as the messages quote it, with its control characters escaped.
    const std::string source = from_stdin ? "<stdin>" : pv_escape_controls(path);
    std::FILE* in = from_stdin ? stdin : std::fopen(path, "rb");
    if (!in) {
        std::fprintf(stderr, "sheetcalc: %s: cannot read: %s\n", source.c_str(),
                     std::strerror(errno));
        return 2;
    }
#ifdef _WIN32
    // Text mode would turn CR LF into LF and stop at a Ctrl-Z byte; the
    // reader takes both line ends itself.
    if (from_stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif

    XSpreadsheet grid;
    CsvReader reader(grid, source);
    bool ok = true;
    // A byte order mark, which spreadsheets write at the start of UTF-8 CSV,
    // is held back until it is complete and then dropped.
    static const char bom[] = "\xEF\xBB\xBF";
    size_t bom_seen = 0;
    bool bom_decided = false;
    char buffer[65536];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        for (size_t i = 0; ok && i < n; ++i) {
            if (!bom_decided) {
                if (buffer[i] == bom[bom_seen]) {
                    bom_decided = ++bom_seen == 3;
                    continue;
                }
                bom_decided = true;
                for (size_t k = 0; ok && k < bom_seen; ++k) ok = reader.feed(bom[k]);
                if (!ok) break;
            }
            ok = reader.feed(buffer[i]);
        }
    }
    if (!bom_decided)
        for (size_t k = 0; ok && k < bom_seen; ++k) ok = reader.feed(bom[k]);
    const int read_errno = errno;
    const bool read_failed = ok && std::ferror(in);
    if (!from_stdin) std::fclose(in);
    if (read_failed) {
        std::fprintf(stderr, "sheetcalc: %s: cannot read: %s\n", source.c_str(),
                     std::strerror(read_errno));
        return 2;
    }
    if (ok) ok = reader.finish();
    if (!ok) {
        std::fprintf(stderr, "%s\n", reader.error().c_str());
        return 2;
    }

    // Each field is let go once the grid holds its copy, so the sheet is
    // never held three times over while the output is built.
    Rows& rows = reader.rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            grid.set_cell_text(int(c), int(r), rows[r][c]);
            std::string().swap(rows[r][c]);
        }
    }
    grid.recalculate();

    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c) out += ',';
            out += csv_field(grid.display_text(int(c), int(r)));
        }
        out += '\n';
    }
    // To a console as the characters the cells hold; to files and pipes as
    // their bytes.
    if (!pv_write_output(stdout, out)) {
        std::fprintf(stderr, "sheetcalc: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

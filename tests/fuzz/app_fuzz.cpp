// Fuzz entry for the whole application: a fresh App on a window of the run's
// X display (DISPLAY) for every input, driven with the events the input
// decodes to, each handed over as the event loop hands it (route, and a
// repaint of the window after every event that changed something; an
// Expose repaints), with the application's state checked after every event.
//
// The input is a program of steps, each a byte choosing what comes next and
// a few bytes of arguments; a short input is continued with pseudo-random
// bytes seeded from it, so that every input runs at least kMinEvents events.
// A step is one event or a short gesture of several: key presses from a
// dictionary of every key the widgets handle (translated by the display's
// own XLookupString from a key code and modifier state, as in the loop),
// phrases typed key by key (numbers, texts, formulas), keys of any code and
// modifier state, presses, releases and clicks of buttons 1 to 5 and odd
// ones, double clicks, drags whose release may never come, the wheel,
// pointer motion, keys with Shift, Ctrl or Alt held, new window heights,
// and events the loop ignores. Pointer positions lean towards the widgets'
// edges as they are now (column borders after a resize, the open list, the
// tabs, the toolbar's buttons), with the odd press far outside the window.
//
// Besides the sanitizers, it checks that the X server reported no error for
// any request (once an input, with one round trip; an error is put down to
// the event that made the failed request by its serial number), and after
// every event that:
//   - the current cell and the selection's corner lie inside the grid, the
//     scroll offsets within their limits, the columns no narrower than 24;
//   - an open editor belongs to the current cell of the sheet it was opened
//     on, and its caret lies in its text;
//   - the label names the current cell; after an event that moved it, showed
//     another sheet or changed a cell, the formula line shows its text; while
//     an edit is open and the line does not have the keys, it shows the
//     edit's text; the editor's caret shows exactly when the line has not
//     the keys;
//   - while no edit is open, the grid holds the current sheet's texts, and a
//     sheet not shown keeps its texts;
//   - the chart's series are what the grid shows in the current sheet's
//     rows 2 to 4: numbers' and formulas' values, texts read with the C
//     library's strtod;
//   - at most one gesture (a drag, a column resize, a toolbar press) is
//     under way, and after a release of button 1 none is;
//   - the menu's open index, hover and hot item, the toolbar's pressed and
//     hover buttons and the current tab each name one that exists, or -1;
//   - every cell's classification and value equal those of a fresh grid
//     given the same texts and recalculated once (no stale result).
// A failed check prints itself and the events of the input so far, in the
// form the application tests replay them, and stops the run as a crash.
//
// The number of events run is printed at exit, and appended to the file
// named by APP_FUZZ_EVENTS when that is set (for runs of many workers).
#include "app/app.h"
#include "byte_stream.h"
#include "toolkit/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kMinEvents = 64;

uint64_t g_events = 0, g_inputs = 0; // over the run

// ---- The events of the current input, for the report ------------------------

std::vector<std::string> g_log;

// Reports go to a copy of standard error taken at start-up: the test runs
// with -close_fd_mask=3, which silences what the code under test prints.
FILE* g_out = stderr;

std::string quoted(const char* text) {
    std::string q = "\"";
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char buf[8];
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c >= 32 && c < 127) {
            q += char(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02x\"\"", c); // "" ends the escape
            q += buf;
        }
    }
    return q + "\"";
}

// The application under test, for the report.
const App* g_app = nullptr;

void describe(const App& a) {
    const XSpreadsheet& g = a.widgets.grid;
    std::fprintf(g_out,
                 "app_fuzz: grid cur %d,%d sel %d,%d scroll %d,%d editing %d (%s, caret %d) "
                 "dragging %d resize_col %d; sheet %d, tab %d; label \"%s\", line \"%s\"; "
                 "menu open %d hover %d hot %d; toolbar pressed %d hover %d\n",
                 g.cur_col, g.cur_row, g.sel_col, g.sel_row, g.scroll_col, g.scroll_row, g.editing,
                 g.edit_text.c_str(), g.edit_cursor, g.dragging, g.resize_col, a.book.current_sheet,
                 a.widgets.tabs.current, a.widgets.label.text.c_str(), a.widgets.entry.text.c_str(),
                 a.widgets.menu.open, a.widgets.menu.hover, a.widgets.menu.hot,
                 a.widgets.toolbar.pressed, a.widgets.toolbar.hover);
}

[[noreturn]] void fail(int line, const char* what) {
    std::fprintf(g_out,
                 "app_fuzz: line %d: %s failed after %zu events of input %llu (%llu events in "
                 "all):\n",
                 line, what, g_log.size(), (unsigned long long)g_inputs,
                 (unsigned long long)g_events);
    for (const std::string& e : g_log) std::fprintf(g_out, "    %s\n", e.c_str());
    if (g_app) describe(*g_app);
    std::fflush(g_out);
    __builtin_trap();
}

#define check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) fail(__LINE__, #condition);                                              \
    } while (0)

// The first request of each event of the input, so that an error reported
// later (at the next round trip) is put down to the event that caused it.
std::vector<unsigned long> g_first_request;

int on_x_error(Display* d, XErrorEvent* e) {
    char text[128] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    size_t cause = 0; // how many events had begun when the failed request was made
    while (cause < g_first_request.size() && g_first_request[cause] <= e->serial) ++cause;
    std::fprintf(g_out, "app_fuzz: X error %d (%s), request %d.%d, made by event %zu\n",
                 e->error_code, text, e->request_code, e->minor_code, cause);
    g_log.resize(std::min(g_log.size(), cause));
    fail(__LINE__, "no X error");
}

void report() {
    std::fprintf(g_out, "app_fuzz: %llu events\n", (unsigned long long)g_events);
    std::fflush(g_out);
    if (const char* path = std::getenv("APP_FUZZ_EVENTS")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%llu\n", (unsigned long long)g_events);
            std::fclose(f);
        }
    }
}

// ---- The display and its keyboard ----------------------------------------------

struct Stroke {
    unsigned keycode = 0, state = 0; // 0: the display has no key for it
};

struct Canvas {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    int min_keycode = 8, max_keycode = 255;
    std::vector<std::pair<KeySym, Stroke>> strokes; // how to type each keysym
};

Canvas& canvas_ref() {
    static Canvas s;
    return s;
}

const unsigned kStates[] = {0, ShiftMask, Mod5Mask, ShiftMask | Mod5Mask, Mod2Mask};

KeySym lookup(const Canvas& s, unsigned keycode, unsigned state, char* text, int size) {
    XKeyEvent k = {};
    k.type = KeyPress;
    k.display = s.display;
    k.window = s.window;
    k.keycode = keycode;
    k.state = state;
    k.same_screen = True;
    KeySym keysym = NoSymbol;
    const int n = XLookupString(&k, text, size - 1, &keysym, nullptr);
    text[std::clamp(n, 0, size - 1)] = '\0';
    return keysym;
}

// The first key code and state that give the keysym, trying the plain
// state first.
Stroke find_stroke(const Canvas& s, KeySym keysym) {
    for (const unsigned state : kStates) {
        for (int kc = s.min_keycode; kc <= s.max_keycode; ++kc) {
            char text[32];
            if (lookup(s, unsigned(kc), state, text, sizeof text) == keysym)
                return {unsigned(kc), state};
        }
    }
    return {};
}

// Every key a widget handles, and some it does not.
const KeySym kKeys[] = {
    XK_Return,    XK_KP_Enter,   XK_Tab,       XK_Escape,     XK_F2,       XK_Left,   XK_Right,
    XK_Up,        XK_Down,       XK_Prior,     XK_Next,       XK_Home,     XK_End,    XK_BackSpace,
    XK_Delete,    XK_equal,      XK_0,         XK_1,          XK_2,        XK_5,      XK_9,
    XK_a,         XK_b,          XK_e,         XK_x,          XK_B,        XK_S,      XK_U,
    XK_parenleft, XK_parenright, XK_plus,      XK_minus,      XK_asterisk, XK_slash,  XK_colon,
    XK_period,    XK_space,      XK_comma,     XK_numbersign, XK_F1,       XK_Insert, XK_Shift_L,
    XK_KP_1,      XK_KP_Add,     XK_asciitilde};

// What people type into cells: numbers of every form strtod reads, texts,
// formulas good and bad, with references into the sample's rows.
// clang-format off
const char* const kPhrases[] = {
    "12", " 12", "12 ", "9.50", "-3", "1e3", "1e999", "-1e308", "0x10", "inf", "nan", "abc",
    "Widget", "=", "=1+2*3", "=(1+2)*3", "=-2*3", "=2--3", "=1/0", "=+1", "=A1+1", "=B6*2",
    "=b2+c3", "=D7", "=Z99", "=SUM(B2:B5)", "=SUM(D2:D7)", "=AVG(B2:E4)*2", "=(B2-B3)/B4",
    "=MIN(A1:L40)", "=MAX(B2:E2)", "=COUNT(A1:A40)", "=avg(a1)", "=SUM(B2:B5", "=sum ( b2 : e4 )",
    "=((((1))))", "=B2*C2", "=A1", "=E4/(E2-E2)", "=1.5e3+.5"
};
// clang-format on

void open_screen() {
    Canvas& s = canvas_ref();
    s.display = XOpenDisplay(nullptr);
    if (!s.display) {
        std::fprintf(stderr, "app_fuzz: no X display (set DISPLAY)\n");
        std::abort();
    }
    XSetErrorHandler(on_x_error);
    s.screen = PVXDefaultScreen(s.display);
    // The window is never mapped: the server checks every request drawn
    // into it as it would for a mapped one, without painting a screen.
    s.window =
        XCreateSimpleWindow(s.display, PVXRootWindow(s.display, s.screen), 100, 100, 1200, 800, 1,
                            PVXBlackPixel(s.display, s.screen), PVXWhitePixel(s.display, s.screen));
    s.gc = PVXDefaultGC(s.display, s.screen);
    XDisplayKeycodes(s.display, &s.min_keycode, &s.max_keycode);
    std::vector<KeySym> wanted(std::begin(kKeys), std::end(kKeys));
    for (int c = 32; c < 127; ++c) wanted.push_back(KeySym(c)); // Latin-1 keysyms are the codes
    for (const KeySym k : wanted) {
        const Stroke st = find_stroke(s, k);
        if (st.keycode)
            s.strokes.emplace_back(k, st);
        else
            std::fprintf(stderr, "app_fuzz: the display has no key for keysym 0x%lx\n",
                         (unsigned long)k);
    }
}

Stroke stroke_of(KeySym keysym) {
    for (const auto& [k, st] : canvas_ref().strokes)
        if (k == keysym) return st;
    return {};
}

// ---- Reading the input -------------------------------------------------------

struct Reader : ByteStream {
    using ByteStream::ByteStream;
    int range(int lo, int hi) { // lo..hi, both included; hi - lo below 65536
        const unsigned high = byte(), v = high << 8 | byte();
        return lo + int(v % unsigned(hi - lo + 1));
    }
    bool chance(int in_256) { return byte() < in_256; }
};

// ---- Where the pointer goes ----------------------------------------------------

struct Point {
    int x, y;
};

// A displayed column (row) of the grid, frozen or scrolled into view.
int displayed_col(Reader& in, const XSpreadsheet& g) {
    std::vector<int> cols;
    for (int c = 0; c < g.cols; ++c)
        if (g.col_displayed(c)) cols.push_back(c);
    return cols.empty() ? 0 : cols[size_t(in.byte()) % cols.size()];
}

int displayed_row(Reader& in, const XSpreadsheet& g) {
    const int first = std::clamp(g.frozen_rows + g.scroll_row, 0, g.rows);
    const int last = g.last_displayed_row();
    return last < first ? 0 : in.range(first, last);
}

// Pointer coordinates are 16-bit on the wire (and in Windows' mouse
// messages): nothing else ever reaches the routing.
int wire(int64_t v) { return int(std::clamp<int64_t>(v, -32768, 32767)); }

// Mostly inside [lo, hi), sometimes just outside or on an edge.
int around(Reader& in, int64_t lo, int64_t hi) {
    switch (in.byte() % 8) {
    case 0: return wire(lo + in.range(-3, 0));
    case 1: return wire(hi + in.range(-1, 3));
    default: return wire(hi > lo ? lo + int64_t(in.range(0, 65535)) % (hi - lo) : lo);
    }
}

Point target(Reader& in, const App& app) {
    const XSpreadsheet& g = app.widgets.grid;
    const int band = g.y1 + g.col_header_height;
    switch (in.byte() % 16) {
    case 0:
    case 1:
    case 2: { // a cell
        const int c = displayed_col(in, g), r = displayed_row(in, g);
        return {around(in, g.col_left(c), int64_t(g.col_left(c)) + g.col_width(c)),
                around(in, g.row_top(r), int64_t(g.row_top(r)) + g.row_height)};
    }
    case 3:
    case 4: { // a column's right border in the header band, where resizes start
        const int c = displayed_col(in, g);
        return {wire(int64_t(g.col_left(c)) + g.col_width(c) + in.range(-5, 5)),
                around(in, g.y1, band)};
    }
    case 5: { // a column header
        const int c = displayed_col(in, g);
        return {around(in, g.col_left(c), int64_t(g.col_left(c)) + g.col_width(c)),
                around(in, g.y1, band)};
    }
    case 6: { // a row header, or the corner above them
        const int r = displayed_row(in, g);
        const int y = in.chance(32)
                          ? around(in, g.y1, band)
                          : around(in, g.row_top(r), int64_t(g.row_top(r)) + g.row_height);
        return {around(in, g.x1, int64_t(g.x1) + g.row_header_width), y};
    }
    case 7: { // a menu title
        const GtkMenuBar& m = app.widgets.menu;
        const int t = in.range(0, int(m.titles.size()));
        return {around(in, m.item_x(t), m.item_x(t + 1)), around(in, m.y1, m.y2)};
    }
    case 8: { // the open list, or where a list would hang
        const GtkMenuBar& m = app.widgets.menu;
        const int t = m.open >= 0 ? m.open : in.range(0, int(m.titles.size()) - 1);
        const int items = t >= 0 && size_t(t) < m.menus.size() ? int(m.menus[size_t(t)].size()) : 0;
        const int width = m.open >= 0 ? m.drop_width() : 130;
        const int64_t bottom = int64_t(m.y2) + 4 + int64_t(m.item_height) * items;
        const int y = in.chance(64) ? wire(bottom + in.range(-3, 1)) : around(in, m.y2, bottom);
        return {around(in, m.item_x(t), int64_t(m.item_x(t)) + width), y};
    }
    case 9: { // a toolbar button
        const GtkToolbar& tb = app.widgets.toolbar;
        const int i = in.range(0, int(tb.items.size()));
        return {around(in, tb.item_left(i), int64_t(tb.item_left(i)) + tb.item_width(i)),
                around(in, tb.y1, tb.y2)};
    }
    case 10: // the label and the formula line
        return {around(in, app.widgets.label.x1, app.widgets.entry.x2),
                around(in, app.widgets.entry.y1, app.widgets.entry.y2)};
    case 11: { // a sheet tab
        const auto r = app.widgets.tabs.tab_rect(in.range(0, int(app.widgets.tabs.tabs.size())));
        return {around(in, r.left, int64_t(r.right) + 1), around(in, r.top, int64_t(r.bottom) + 1)};
    }
    case 12: // the chart, over the grid's right half
        return {around(in, app.widgets.chart.x1, app.widgets.chart.x2),
                around(in, app.widgets.chart.y1, app.widgets.chart.y2)};
    case 13: { // the seams between the widgets, the tabs' wherever the height put them
        const int t = app.widgets.tabs.y1, b = app.widgets.tabs.y2;
        const int seams[] = {0, 28, 64, 92, 114, t - 1, t, b - 1, b};
        return {in.range(-2, 1202), seams[in.byte() % 9] + in.range(-1, 1)};
    }
    case 14: { // far outside
        static const int far[] = {-1, -50, 1200, 1250, 5000, 32767, -32768, -20000, 801, 20000};
        return {in.chance(128) ? far[in.byte() % 10] : in.range(0, 1199),
                in.chance(128) ? far[in.byte() % 10] : in.range(0, 799)};
    }
    default: return {in.range(0, 1199), in.range(0, 799)};
    }
}

// ---- What is checked -------------------------------------------------------------

bool same_number(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const std::string& sheet_text(const SheetData& s, int col, int row) {
    static const std::string none;
    if (col < 0 || row < 0 || size_t(col) >= s.cells.size() ||
        size_t(row) >= s.cells[size_t(col)].size())
        return none;
    return s.cells[size_t(col)][size_t(row)];
}

// What a check needs from the time before an event.
struct Before {
    int cur_col, cur_row, sheet;
    bool editing;
    std::vector<std::vector<XSpreadsheet::Cell>> cells; // the grid's
};

struct Tracker {
    int edit_col = -1, edit_row = -1, edit_sheet = -1; // where the open edit began
    bool resized = false;
    std::vector<SheetData> hidden; // the sheets not shown, as last seen
};

Before snapshot(const App& app) {
    return {app.widgets.grid.cur_col, app.widgets.grid.cur_row, app.book.current_sheet,
            app.widgets.grid.editing, app.widgets.grid.cells};
}

bool same_cell(const XSpreadsheet::Cell& a, const XSpreadsheet::Cell& b) {
    return a.text == b.text && same_number(a.value, b.value) && a.is_number == b.is_number &&
           a.is_formula == b.is_formula && a.error == b.error;
}

// Whether any cell's text changed (texts) or anything of any cell (all).
bool cells_changed(const App& app, const Before& b, bool texts) {
    if (app.widgets.grid.cells.size() != b.cells.size()) return true;
    for (size_t c = 0; c < b.cells.size(); ++c) {
        if (app.widgets.grid.cells[c].size() != b.cells[c].size()) return true;
        for (size_t r = 0; r < b.cells[c].size(); ++r) {
            const XSpreadsheet::Cell &now = app.widgets.grid.cells[c][r], &then = b.cells[c][r];
            if (texts ? now.text != then.text : !same_cell(now, then)) return true;
        }
    }
    return false;
}

void remember_hidden(const App& app, Tracker& t) {
    t.hidden.clear();
    for (size_t i = 0; i < app.book.sheets.size(); ++i)
        if (int(i) != app.book.current_sheet) t.hidden.push_back(app.book.sheets[i]);
}

void check_grid_geometry(const XSpreadsheet& g, const Tracker& t) {
    check(g.cols == 12 && g.rows == 40);
    check(g.cur_col >= 0 && g.cur_col < g.cols && g.cur_row >= 0 && g.cur_row < g.rows);
    check(g.sel_col >= 0 && g.sel_col < g.cols && g.sel_row >= 0 && g.sel_row < g.rows);
    check(g.scroll_col >= 0 && g.scroll_col <= std::max(0, g.cols - g.frozen_cols - 1));
    check(g.scroll_row >= 0 && g.scroll_row <= std::max(0, g.rows - g.frozen_rows - 1));
    check(g.col_widths.size() == size_t(g.cols));
    for (const int w : g.col_widths) check(w >= 24);
    check(g.resize_col >= -1 && g.resize_col < g.cols);
    if (!t.resized)
        for (const int w : g.col_widths) check(w == g.default_col_width);
}

void check_editor(const App& app, const Tracker& t) {
    const XSpreadsheet& g = app.widgets.grid;
    if (!g.editing) return;
    check(g.cur_col == t.edit_col && g.cur_row == t.edit_row);
    check(app.book.current_sheet == t.edit_sheet);
    check(g.edit_cursor >= 0 && size_t(g.edit_cursor) <= g.edit_text.size());
}

void check_name_and_line(const App& app, const Before& b) {
    const XSpreadsheet& g = app.widgets.grid;
    check(app.widgets.label.text == cell_name(g.cur_col, g.cur_row));
    const bool moved = g.cur_col != b.cur_col || g.cur_row != b.cur_row;
    if (moved || app.book.current_sheet != b.sheet || cells_changed(app, b, true))
        check(app.widgets.entry.text == g.cells[size_t(g.cur_col)][size_t(g.cur_row)].text);
    if (g.editing && !app.widgets.entry.focused) check(app.widgets.entry.text == g.edit_text);
    check(g.caret_on == !app.widgets.entry.focused);
    const int len = int(app.widgets.entry.text.size());
    check(app.widgets.entry.cursor >= 0 && app.widgets.entry.cursor <= len);
    check(app.widgets.entry.anchor >= 0 && app.widgets.entry.anchor <= len);
    check(app.widgets.entry.scroll_x >= 0);
}

void check_sheets(const App& app, const Before& b, const Tracker& t) {
    check(app.book.current_sheet >= 0 && size_t(app.book.current_sheet) < app.book.sheets.size());
    check(app.widgets.tabs.current == app.book.current_sheet);
    const SheetData& shown = app.book.sheets[size_t(app.book.current_sheet)];
    if (!app.widgets.grid.editing) {
        for (int c = 0; c < shown.cols; ++c)
            for (int r = 0; r < shown.rows; ++r) {
                const XSpreadsheet::Cell* cell = app.widgets.grid.cell_ref(c, r);
                check(sheet_text(shown, c, r) == (cell ? cell->text : std::string()));
            }
    }
    if (app.book.current_sheet == b.sheet) {
        size_t k = 0;
        for (size_t i = 0; i < app.book.sheets.size(); ++i) {
            if (int(i) == app.book.current_sheet) continue;
            check(k < t.hidden.size() && app.book.sheets[i].cells == t.hidden[k].cells);
            ++k;
        }
    }
}

void check_chart(const App& app) {
    const XGraph& chart = app.widgets.chart;
    const SheetData& s = app.book.sheets[size_t(app.book.current_sheet)];
    size_t k = 0;
    for (int r = 1; r <= 3; ++r) {
        const std::string& name = sheet_text(s, 0, r);
        if (name.empty()) continue;
        check(k < chart.series.size());
        const XGraph::Series& series = chart.series[k++];
        check(series.name == name && series.kind == 0 && series.values.size() == 4);
        check(series.color == (Srgb{50, 100, 200}));
        // What the grid shows: a number's or formula's value, a text's
        // leading number.
        for (int c = 1; c <= 4; ++c) {
            const XSpreadsheet::Cell& cell = app.widgets.grid.cells[size_t(c)][size_t(r)];
            const double shown = cell.is_number || cell.is_formula
                                     ? cell.value
                                     : std::strtod(sheet_text(s, c, r).c_str(), nullptr);
            check(same_number(series.values[size_t(c - 1)], shown));
        }
    }
    check(k == chart.series.size());
    check(chart.x_labels == (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"}));
    check(chart.view_start == 0 && chart.view_count == 0);
}

void check_menus(const App& app) {
    const GtkMenuBar& m = app.widgets.menu;
    check(m.titles.size() == m.menus.size());
    check(m.open >= -1 && m.open < int(m.titles.size()));
    check(m.hover >= -1 && m.hover < int(m.titles.size()));
    const int items = m.open >= 0 ? int(m.menus[size_t(m.open)].size()) : 0;
    check(m.hot >= -1 && m.hot < items);
    const GtkToolbar& tb = app.widgets.toolbar;
    check(tb.pressed >= -1 && tb.pressed < tb.fitting_count());
    check(tb.hover >= -1 && tb.hover < tb.fitting_count());
    check(app.widgets.tabs.current >= 0 &&
          size_t(app.widgets.tabs.current) < app.widgets.tabs.tabs.size());
}

// The grid's cells against a grid that never saw an edit: the same texts,
// classified afresh and recalculated once.
void check_recalculation(const XSpreadsheet& g) {
    XSpreadsheet fresh;
    for (int c = 0; c < g.cols; ++c)
        for (int r = 0; r < g.rows; ++r)
            fresh.set_cell_text(c, r, g.cells[size_t(c)][size_t(r)].text);
    fresh.recalculate();
    for (int c = 0; c < g.cols; ++c)
        for (int r = 0; r < g.rows; ++r) {
            const XSpreadsheet::Cell& a = g.cells[size_t(c)][size_t(r)];
            const XSpreadsheet::Cell& b = fresh.cells[size_t(c)][size_t(r)];
            check(a.is_formula == b.is_formula && a.error == b.error);
            if (!a.is_formula) check(a.is_number == b.is_number);
            check(same_number(a.value, b.value));
            check(a.text == b.text);
        }
}

// The release of button 1 ends every gesture a press of it began, whichever
// widget takes the release.
void check_gestures_over(const App& app) {
    check(!app.widgets.grid.dragging && app.widgets.grid.resize_col == -1);
    check(app.widgets.toolbar.pressed == -1);
}

// One button, one gesture: never a toolbar press and a drag or resize in
// the grid at once.
void check_one_gesture(const App& app) {
    const int active = int(app.widgets.grid.dragging) + int(app.widgets.grid.resize_col >= 0) +
                       int(app.widgets.toolbar.pressed >= 0);
    check(active <= 1);
}

void check_all(const App& app, const Before& b, const Tracker& t) {
    check_grid_geometry(app.widgets.grid, t);
    check_editor(app, t);
    check_name_and_line(app, b);
    check_sheets(app, b, t);
    check_chart(app);
    check_menus(app);
    check_one_gesture(app);
    // Cells that did not change since the last check are still right.
    if (cells_changed(app, b, false)) check_recalculation(app.widgets.grid);
}

// ---- Running events --------------------------------------------------------------

constexpr Atom kNoDeleteRequest = ~Atom(0);

struct Run {
    App& app;
    Tracker tracker;
    int pointer_x = 600, pointer_y = 400; // where the last pointer event was
    int events = 0;

    // Through the loop's own handling of an event. The fuzzer's client
    // messages carry 0, never this atom: the delete request is not sent.
    void dispatch(XEvent& e) {
        ++g_events;
        ++events;
        const Before before = snapshot(app);
        g_first_request.push_back(NextRequest(app.display));
        app.handle(e, kNoDeleteRequest);
        if (app.widgets.grid.editing && !before.editing) {
            tracker.edit_col = app.widgets.grid.cur_col;
            tracker.edit_row = app.widgets.grid.cur_row;
            tracker.edit_sheet = app.book.current_sheet;
        }
        if (app.widgets.grid.resize_col >= 0) tracker.resized = true;
        check_all(app, before, tracker);
        if (e.type == ButtonRelease && e.xbutton.button == 1) check_gestures_over(app);
        if (app.book.current_sheet != before.sheet) remember_hidden(app, tracker);
    }

    // A point at most dx, dy from the last pointer event's.
    Point near(Reader& in, int dx, int dy) const {
        auto by = [&in](int v, int d) { return wire(int64_t(v) + in.range(-d, d)); };
        const int x = by(pointer_x, dx);
        return {x, by(pointer_y, dy)};
    }

    void key(unsigned keycode, unsigned state) {
        XEvent e = {};
        fill(e.xkey, KeyPress, {pointer_x, pointer_y});
        e.xkey.keycode = keycode;
        e.xkey.state = state;
        char text[32];
        const KeySym keysym = lookup(canvas_ref(), keycode, state, text, sizeof text);
        const char* name = XKeysymToString(keysym);
        g_log.push_back("key(" + (name ? "XK_" + std::string(name) : std::to_string(keysym)) +
                        ", " + quoted(text) + ");");
        dispatch(e);
    }
    void key(KeySym keysym, unsigned held = 0) {
        const Stroke st = stroke_of(keysym);
        if (st.keycode) key(st.keycode, st.state | held);
    }
    void type(const char* phrase) {
        for (const char* p = phrase; *p; ++p) key(KeySym(static_cast<unsigned char>(*p)));
    }

    void button(int type, Point p, unsigned number) { pointer(type, p, number); }
    void motion(Point p) { pointer(MotionNotify, p, 0); }
    void pointer(int type, Point p, unsigned number) {
        XEvent e = {};
        const std::string at = std::to_string(p.x) + ", " + std::to_string(p.y);
        if (type == MotionNotify) {
            fill(e.xmotion, type, p);
            g_log.push_back("move(" + at + ");");
        } else {
            fill(e.xbutton, type, p);
            e.xbutton.button = number;
            g_log.push_back(std::string(type == ButtonPress ? "press(" : "release(") + at + ", " +
                            std::to_string(number) + ");");
        }
        pointer_x = p.x;
        pointer_y = p.y;
        dispatch(e);
    }
    // The fields every key, button and motion event carries.
    template <class Event> void fill(Event& e, int type, Point p) const {
        e.type = type;
        e.display = app.display;
        e.window = app.window;
        e.x = p.x;
        e.y = p.y;
        e.same_screen = True;
    }
    // height: a ConfigureNotify's new window height.
    void other(int type, int height = 0) {
        XEvent e = {};
        e.type = type;
        e.xany.display = app.display;
        e.xany.window = app.window;
        std::string args = std::to_string(type);
        if (type == ConfigureNotify) {
            e.xconfigure.window = app.window;
            e.xconfigure.width = 1200;
            e.xconfigure.height = height;
            args += ", " + std::to_string(height);
        }
        g_log.push_back("event(" + args + ");");
        dispatch(e);
    }
};

unsigned odd_button(Reader& in) {
    static const unsigned odd[] = {0, 2, 3, 6, 7, 8, 255, 0x80000000u};
    return odd[in.byte() % 8];
}

void step(Run& run, Reader& in) {
    App& app = run.app;
    switch (in.byte() % 32) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: run.key(kKeys[in.byte() % (sizeof kKeys / sizeof kKeys[0])]); break;
    case 10:
    case 11: { // a phrase, often committed
        run.type(kPhrases[in.byte() % (sizeof kPhrases / sizeof kPhrases[0])]);
        if (in.chance(160)) run.key(in.chance(200) ? XK_Return : XK_Tab);
        break;
    }
    case 12: { // any key code in any modifier state
        const Canvas& s = canvas_ref();
        const unsigned keycode = unsigned(in.range(s.min_keycode, s.max_keycode));
        const unsigned low = in.byte(), high = in.byte() & 0x1f;
        run.key(keycode, low | high << 8);
        break;
    }
    case 13:
    case 14:
    case 15:
    case 16: { // a click
        const Point p = target(in, app);
        run.button(ButtonPress, p, 1);
        run.button(ButtonRelease, p, 1);
        break;
    }
    case 17:
    case 18:
    case 19: { // a press or a release alone
        const Point p = target(in, app);
        const unsigned b = in.chance(200) ? 1 : odd_button(in);
        run.button(in.chance(170) ? ButtonPress : ButtonRelease, p, b);
        break;
    }
    case 20:
    case 21:
    case 22: run.motion(target(in, app)); break;
    case 23: // a small move from where the pointer is
        run.motion(run.near(in, 8, 8));
        break;
    case 24:
    case 25: { // a drag; its release may never come
        run.button(ButtonPress, target(in, app), 1);
        const int moves = in.range(1, 6);
        for (int i = 0; i < moves; ++i) {
            if (in.chance(96))
                run.motion(target(in, app));
            else
                run.motion(run.near(in, 120, 60));
        }
        if (in.chance(192)) run.button(ButtonRelease, {run.pointer_x, run.pointer_y}, 1);
        break;
    }
    case 26: { // a double click
        const Point p = target(in, app);
        for (int i = 0; i < 2; ++i) {
            run.button(ButtonPress, p, 1);
            run.button(ButtonRelease, p, 1);
        }
        break;
    }
    case 27: { // the wheel, sometimes turned all the way (13 clicks scroll 40 rows)
        const Point p = target(in, app);
        const unsigned b = in.chance(128) ? 4 : 5;
        for (int i = in.chance(192) ? in.range(1, 4) : in.range(5, 16); i > 0; --i) {
            run.button(ButtonPress, p, b);
            run.button(ButtonRelease, p, b);
        }
        break;
    }
    case 28: { // events other than keys, buttons and motion
        static const int types[] = {KeyRelease,  Expose,      ConfigureNotify, ClientMessage,
                                    EnterNotify, LeaveNotify, FocusIn,         MapNotify};
        const int type = types[in.byte() % 8];
        run.other(type, type == ConfigureNotify ? in.range(0, 1100) : 0);
        break;
    }
    case 29: { // a press of an odd button
        const Point p = target(in, app);
        run.button(ButtonPress, p, odd_button(in));
        break;
    }
    case 30: { // a key of the dictionary with Shift, Ctrl, Alt or both held: the shortcuts
        static const unsigned held[] = {ShiftMask, ControlMask, Mod1Mask, ControlMask | Mod1Mask};
        const KeySym k = kKeys[in.byte() % (sizeof kKeys / sizeof kKeys[0])];
        run.key(k, held[in.byte() % 4]);
        break;
    }
    default: { // a key of the dictionary's printable half
        const char c = char(in.range(32, 126));
        run.key(KeySym(static_cast<unsigned char>(c)));
        break;
    }
    }
}

} // namespace

// libX11 keeps a few blocks from XOpenDisplay where the leak checker cannot
// see them; leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const int fd = dup(2); fd >= 0) {
        if (FILE* f = fdopen(fd, "w")) g_out = f;
    }
    open_screen();
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    Canvas& s = canvas_ref();
    ++g_inputs;
    Reader in(data, size);
    // No theme, or one of the twelve: the widgets read it when built.
    const uint8_t theme = in.byte() % 16;
    pv_theme_active_ref() = theme < kPvThemeCount ? &kPvThemes[theme] : nullptr;
    g_log.clear();
    g_first_request.clear();
    App app(s.display, s.screen, s.window, s.gc);
    g_app = &app;
    app.redraw();
    XSync(s.display, False);
    Run run{app, {}};
    remember_hidden(app, run.tracker);
    check_all(app, snapshot(app), run.tracker);
    check_recalculation(app.widgets.grid);
    while (run.events < kMinEvents || in.input_left()) step(run, in);
    // Errors of any event come in here at the latest, one round trip for the
    // whole input rather than one an event.
    XSync(s.display, False);
    // Nothing of this input stays allocated: libFuzzer runs an input again
    // under the leak checker when its allocations outnumber its frees.
    std::vector<std::string>().swap(g_log);
    std::vector<unsigned long>().swap(g_first_request);
    pv_theme_active_ref() = nullptr;
    g_app = nullptr;
    return 0;
}

// Typing long text, in whichever tree this is built: a key typed into the
// formula line and into the grid's editor holding a long text against the
// same key into a short one, each then taken back with BackSpace so that the
// text keeps its length; and a whole run of keys typed into an empty line.
// Every key is what the program does with it: the application's routing,
// then the full repaint and XSync (bench/ui_bench.h says why), so that each
// side pays for its pixels. bench/ui_compare.py typing_bench puts libX11 on
// an X server next to the emulation under Wine.
#include "bench/app_window.h"
#include "bench/bench_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLong = 4000, kShort = 10;

// One key as the program handles it: routed, then the window repainted.
void press(App& app, KeySym keysym, const char* text) {
    if (app.key(keysym, text)) app.redraw();
    XSync(app.display, False);
}

std::string letters(int n) {
    const std::string piece = "abcdefghij0123456789";
    std::string s;
    while (int(s.size()) < n) s += piece[s.size() % piece.size()];
    return s;
}

// The formula line with the keys and `text` in it, the caret at its end,
// as a click on the line and typing there leave it. An open edit is
// dropped, as Escape drops it: the cell keeps its own short text.
void into_line(App& app, const std::string& text) {
    if (app.widgets.grid.editing) {
        app.widgets.entry.focused = false;
        app.key(XK_Escape, nullptr);
    }
    app.widgets.entry.focused = true;
    app.widgets.grid.caret_on = false;
    app.widgets.entry.set_text(text);
}

// The grid's editor open in B12 (left of the chart) holding `text`, the
// caret at its end, as typing it there leaves it.
void into_editor(App& app, const std::string& text) {
    app.widgets.entry.focused = false;
    app.widgets.grid.caret_on = true;
    if (!app.widgets.grid.editing) {
        app.widgets.grid.cur_col = app.widgets.grid.sel_col = 1;
        app.widgets.grid.cur_row = app.widgets.grid.sel_row = 11;
        app.key(XK_x, "x"); // opens the editor
    }
    app.widgets.grid.edit_text = text;
    app.widgets.grid.edit_cursor = int(text.size());
    app.widgets.grid.ensure_edit_caret_visible();
    app.key(XK_End, nullptr); // the formula line follows
}

enum class Place { line, editor };

// A key and its BackSpace into `place` holding n characters: the text is as
// long afterwards as before. The cases take turns on one window, so a case
// first puts its text back when another case's is there.
bench::Candidate key_and_back(std::string name, App& app, Place place, int n) {
    const std::string text = letters(n);
    return bench::Candidate{std::move(name), [&app, place, text] {
                                if (place == Place::line &&
                                    (!app.widgets.entry.focused || app.widgets.entry.text != text))
                                    into_line(app, text);
                                if (place == Place::editor && (!app.widgets.grid.editing ||
                                                               app.widgets.grid.edit_text != text))
                                    into_editor(app, text);
                                press(app, XK_a, "a");
                                press(app, XK_BackSpace, nullptr);
                            }};
}

} // namespace

int main(int argc, char** argv) {
    const int run_keys = argc > 1 ? std::atoi(argv[1]) : kLong;
    bench::AppWindow w("typing_bench");
    App& app = *w.app;
    std::vector<bench::Candidate> cases = {
        key_and_back("line_key_4000", app, Place::line, kLong),
        key_and_back("line_key_10", app, Place::line, kShort),
        key_and_back("editor_key_4000", app, Place::editor, kLong),
        key_and_back("editor_key_10", app, Place::editor, kShort),
    };
    bench::measure(cases, 15, 0.05);
    for (const bench::Candidate& c : cases)
        std::printf("case_us %s %.3f\n", c.name.c_str(), c.seconds * 1e6);
    std::printf("compare line_key_4000 line_key_10\n");
    std::printf("compare editor_key_4000 editor_key_10\n");

    // A run of keys from an empty line and from an empty editor, as a
    // person types them: the median of three.
    const std::string keys = letters(run_keys);
    for (Place place : {Place::line, Place::editor}) {
        std::vector<double> times;
        for (int r = 0; r < 3; ++r) {
            if (place == Place::line) into_line(app, "");
            if (place == Place::editor) {
                into_line(app, "");
                into_editor(app, "");
            }
            const double t0 = bench::now();
            for (char c : keys) {
                const char key[2] = {c, 0};
                press(app, KeySym(c), key);
            }
            times.push_back(bench::now() - t0);
        }
        std::sort(times.begin(), times.end());
        std::printf("case_us %s_run_%d %.3f\n", place == Place::line ? "line" : "editor", run_keys,
                    times[1] * 1e6);
    }
    return 0;
}

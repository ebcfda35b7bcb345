// The formula line and the cell-name label per draw, in whichever tree this
// is built: the entry at the application's place (1140 pixels wide) with a
// text that fills it, which it draws as one run of the characters in view,
// and with a short cell text; the label with a cell name and with wrapped
// words. Beside them the same full line drawn by plain XDrawString calls:
// once per character at its measured prefix width, as the entry does, and
// once whole, which shows what the per-character calls cost on their own;
// and the prefix measurements alone. bench/ui_compare.py
// entry_bench puts libX11 on an X server next to the emulation under Wine.
#include "bench/ui_bench.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"

#include <cstdio>
#include <string>

namespace {
volatile int g_sink; // keeps the measurements alive
} // namespace

int main() {
    bench::UiBench ui;
    Display* d = ui.display;
    SStyle_Manager* m = ui.manager.get();
    const SStyle s = m->resolve("");

    GtkEntry full(d, ui.screen, ui.window, ui.gc, m, 60, 64, 1140, 28);
    full.placeholder = "Cell contents or formula...";
    std::string line;
    const std::string piece = "=SUM(B2:B5)+AVG(C2:C5)*2-";
    while (XTextWidth(s.font, (line + piece[line.size() % piece.size()]).data(),
                      int(line.size() + 1)) <= 1140 - 16)
        line += piece[line.size() % piece.size()];
    full.set_text(line);
    full.focused = true;
    full.cursor = full.anchor = 0; // caret at the start: nothing scrolled

    GtkEntry short_text(d, ui.screen, ui.window, ui.gc, m, 60, 64, 1140, 28);
    short_text.set_text("Product");
    short_text.focused = true;

    GtkLabel name(d, ui.screen, ui.window, ui.gc, m, 0, 64, 60, 28);
    name.set_text("A1");
    GtkLabel wrapped(d, ui.screen, ui.window, ui.gc, m, 0, 100, 200, 120);
    wrapped.wrap = true;
    wrapped.text = "Quarterly sales of widgets, gadgets and doohickeys by region and year";

    const int baseline = 64 + (28 + s.font->ascent - s.font->descent) / 2;
    const auto plain_line = [&ui, &s, &line, baseline](bool per_char) {
        XSetFont(ui.display, ui.gc, s.font->fid);
        XSetForeground(ui.display, ui.gc, s.fg_pixel);
        if (!per_char) {
            XDrawString(ui.display, ui.window, ui.gc, 68, baseline, line.data(), int(line.size()));
            return;
        }
        for (size_t i = 0; i < line.size(); ++i)
            XDrawString(ui.display, ui.window, ui.gc, 68 + XTextWidth(s.font, line.data(), int(i)),
                        baseline, &line[i], 1);
    };

    std::vector<bench::Candidate> cases = {
        ui.frame("entry_draw_full_line", [&full] { full.draw(); }),
        ui.frame("entry_draw_short_text", [&short_text] { short_text.draw(); }),
        ui.frame("label_draw_cell_name", [&name] { name.draw(); }),
        ui.frame("label_draw_wrapped", [&wrapped] { wrapped.draw(); }),
        ui.frame("xdrawstring_per_char", [&plain_line] { plain_line(true); }),
        ui.frame("xdrawstring_whole_line", [&plain_line] { plain_line(false); }),
        ui.frame("xtextwidth_prefixes_only",
                 [&s, &line] {
                     for (size_t i = 0; i <= line.size(); ++i)
                         g_sink = XTextWidth(s.font, line.data(), int(i));
                 }),
    };
    std::printf("full line: %zu characters, %d pixels\n", line.size(),
                full.char_x(int(line.size())));
    bench::report_cases(cases);
    return 0;
}

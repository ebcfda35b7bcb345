// The chart's draw in whichever tree this is built: the application's chart
// (600 x 682 over the right half of the grid, three line series of four
// quarterly values) and the demonstration chart (48 candles and their moving
// average) in the same rectangle, each case one draw and XSync. The draw
// ends with XFlush, which on the emulation presents the window: the flush
// alone is measured too, the part of every case that is not the chart's.
// bench/ui_compare.py graph_bench puts both builds side by side.
#include "bench/ui_bench.h"
#include "toolkit/widgets/graph.h"

#include <vector>

int main() {
    bench::UiBench ui;
    auto chart = [&ui] {
        return XGraph(ui.display, ui.screen, ui.window, ui.gc, ui.manager.get(), 600, 92, 600, 682);
    };

    XGraph app = chart();
    app.text = "Quarterly Sales";
    app.series.clear();
    const char* names[] = {"Widget", "Gadget", "Doohickey"};
    const std::vector<double> values[] = {
        {1200, 1500, 1800, 2100}, {900, 1100, 1300, 1600}, {2000, 2400, 2800, 3200}};
    for (int i = 0; i < 3; ++i) {
        XGraph::Series s;
        s.name = names[i];
        s.color = Srgb{50, 100, 200};
        s.values = values[i];
        app.series.push_back(s);
    }
    app.x_labels = {"Q1", "Q2", "Q3", "Q4"};

    XGraph demo = chart();
    XGraph demo_hover = chart();
    demo_hover.hover = true;
    demo_hover.hover_x = 900;
    demo_hover.hover_y = 400;

    std::vector<bench::Candidate> cases = {
        ui.frame("graph_app", [&app] { app.draw(); }),
        ui.frame("graph_demo", [&demo] { demo.draw(); }),
        ui.frame("graph_demo_crosshair", [&demo_hover] { demo_hover.draw(); }),
        ui.frame("flush_only", [&ui] { XFlush(ui.display); }),
    };
    bench::report_cases(cases);
    return 0;
}

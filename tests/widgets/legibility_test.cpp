// Every theme legible: in each of the twelve themes, and without one, the
// widgets as the application places and styles them, drawn in the states
// that show their highlights (a menu title hovered, then a menu open with
// a hot item, a toolbar button hovered and one pressed, a selection over the
// grid's values and headers, the sheet tabs), read back as pixels. Every
// text against the face it lies on reaches 4.5:1, every hover, hot, pressed
// and selection fill 1.3:1 against the face around it.
//
// A text's colour is the pixel of its box least like the face, which is its
// full ink whatever the platform's glyph smoothing; a face or fill is read
// where nothing else is drawn.
#include "widget_fixture.h"

#include "toolkit/widgets/graph.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/notebook.h"
#include "toolkit/widgets/spreadsheet.h"
#include "toolkit/widgets/toolbar.h"
#include "toolkit/xf/design.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

class LegibilityTest : public WidgetTest {
  protected:
    struct Reading {
        std::string what;
        double contrast, floor;
    };

    // The contrast of the text in a box against the face it lies on; 0
    // when the box holds nothing but the face.
    static double text_on(const Pixels& p, int x, int y, int w, int h, uint32_t face) {
        double best = 0;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c)
                if (p.at(c, r) != face)
                    best = std::max(best, xf::contrast_ratio(srgb_of(p.at(c, r)), srgb_of(face)));
        return best;
    }
    static double fill_on(uint32_t fill, uint32_t face) {
        return xf::contrast_ratio(srgb_of(fill), srgb_of(face));
    }

    // The readings of one theme, the application's widgets drawn through
    // `styles` onto a canvas in the theme's background.
    std::vector<Reading> readings(SStyle_Manager& styles) {
        std::vector<Reading> out;
        auto text = [&](std::string what, double c) {
            out.push_back({std::move(what), c, xf::kTextContrast});
        };
        auto fill = [&](std::string what, double c) {
            out.push_back({std::move(what), c, xf::kFillContrast});
        };
        const Srgb window = pv_theme_color(&PvTheme::bg, {255, 255, 255});
        clear(rgb_of(window));

        // The menu bar: "View" hovered, then "Edit" open with "Cut" hot.
        GtkMenuBar menu(display, screen, canvas, gc, &styles, 0, 0, 1200, 28);
        menu.titles = {"File", "Edit", "View", "Insert"};
        menu.menus = {{"New"}, {"Undo", "Redo", "Cut", "Copy"}, {"Zoom In"}, {"Row"}};
        menu.hover = 2;
        // The toolbar: "Open" hovered, "Cut" pressed.
        GtkToolbar toolbar(display, screen, canvas, gc, &styles, 0, 28, 1200, 36);
        toolbar.hover = 1;
        toolbar.pressed = 3;
        // The cell name beside the formula line, on the window's background.
        GtkLabel label(display, screen, canvas, gc, &styles, 0, 64, 60, 28);
        label.text = "A1";
        // The grid, B2:D5 selected from B2, its sample's values under it.
        XSpreadsheet grid(display, screen, canvas, gc, &styles, 0, 92, 1200, 682);
        grid.grid_color = Srgb{160, 160, 160};
        grid.cur_col = grid.cur_row = 1;
        grid.sel_col = 3;
        grid.sel_row = 4;
        // The chart over the grid's right half, and the sheet tabs.
        XGraph chart(display, screen, canvas, gc, &styles, 600, 92, 600, 682);
        GtkNotebook tabs(display, screen, canvas, gc, &styles, 0, 774, 1200, 26);
        tabs.tabs = {"Sheet1", "Sheet2"};

        toolbar.draw();
        label.draw();
        grid.draw();
        tabs.draw();
        chart.draw();
        XSync(display, False);
        const Pixels p = grab();
        menu.draw(); // on its own: its list hangs over the toolbar
        XSync(display, False);
        const Pixels hovered = grab(0, 0, 1200, 28);
        menu.open = 1;
        menu.hot = 2;
        menu.draw();
        XSync(display, False);
        const Pixels m = grab(0, 0, 1200, 200);

        // Menu: the strip, a plain title, the lit ones, the list and its rows.
        const uint32_t strip = m.at(1150, 14);
        text("menu title", text_on(m, menu.item_x(3) + 2, 3, 50, 22, strip));
        const uint32_t lit = hovered.at(menu.item_x(2) + 2, 4);
        fill("menu hover on the strip", fill_on(lit, strip));
        text("menu title on its hover", text_on(hovered, menu.item_x(2) + 2, 3, 36, 22, lit));
        const uint32_t open = m.at(menu.item_x(1) + 2, 4);
        fill("open menu's title on the strip", fill_on(open, strip));
        text("open menu's title", text_on(m, menu.item_x(1) + 2, 3, 36, 22, open));
        const int list = menu.item_x(1), row = 24;
        const uint32_t list_face = m.at(list + 3, 28 + 2 + row + 1);
        text("menu item", text_on(m, list + 3, 28 + 2 + row, 100, row, list_face));
        const uint32_t hot = m.at(list + 3, 28 + 2 + 2 * row + 1);
        fill("menu hot item on the list", fill_on(hot, list_face));
        text("menu item on its highlight", text_on(m, list + 3, 28 + 2 + 2 * row, 100, row, hot));

        // Toolbar: the bar, a plain label, the hovered and pressed buttons.
        const uint32_t bar = p.at(1150, 46);
        int x = 3;
        std::vector<int> left;
        for (const std::string& item : toolbar.items) {
            left.push_back(x);
            x += XTextWidth(styles.resolve("").font, item.data(), int(item.size())) + 34;
        }
        text("toolbar label", text_on(p, left[4] + 22, 31, left[5] - left[4] - 24, 30, bar));
        for (int button : {1, 3}) {
            const uint32_t face = p.at(left[size_t(button)] + 2, 32);
            fill("toolbar button " + std::to_string(button) + " lit", fill_on(face, bar));
            text("toolbar label on its highlight",
                 text_on(p, left[size_t(button)] + 22, 33,
                         left[size_t(button) + 1] - left[size_t(button)] - 24, 26, face));
        }

        // Label: the cell name on the window's background.
        text("cell name", text_on(p, 1, 65, 58, 26, rgb_of(window)));

        // Grid: cells, the selection's fill and the values on it, the
        // header band and its highlight.
        const int rh = grid.row_height;
        auto cell_box = [&](int col, int r, uint32_t face) {
            return text_on(p, grid.col_left(col) + 1, grid.row_top(r) + 1, 82, rh - 2, face);
        };
        const uint32_t cell = p.at(grid.col_left(5) + 2, grid.row_top(10) + 2);
        const uint32_t selected = p.at(grid.col_left(2) + 2, grid.row_top(2) + 2);
        text("cell text", cell_box(0, 2, cell));
        text("cell number", cell_box(1, 5, cell));
        fill("selection on the cells", fill_on(selected, cell));
        text("cell text on the selection", cell_box(2, 2, selected));
        text("cell number on the selection", cell_box(3, 3, selected));
        const uint32_t band = p.at(grid.col_left(6) + 2, 94);
        const uint32_t lit_header = p.at(grid.col_left(2) + 2, 94);
        text("column letter", text_on(p, grid.col_left(6) + 1, 93, 82, 20, band));
        fill("column highlight on the band", fill_on(lit_header, band));
        text("column letter on its highlight",
             text_on(p, grid.col_left(2) + 1, 93, 82, 20, lit_header));
        text("row number", text_on(p, 1, grid.row_top(9) + 1, 44, rh - 2, band));
        text("row number on its highlight",
             text_on(p, 1, grid.row_top(2) + 1, 44, rh - 2, p.at(2, grid.row_top(2) + 2)));

        // Chart: a tick label on its background.
        const uint32_t chart_bg = p.at(620, 400);
        text("chart tick label", text_on(p, 602, 93, 40, 678, chart_bg));

        // Tabs: both labels on their tabs.
        for (int i = 0; i < 2; ++i) {
            const GtkNotebook::Rect r = tabs.tab_rect(i);
            const uint32_t face = p.at(r.left + 3, r.top + 6);
            text(i ? "other tab's label" : "current tab's label",
                 text_on(p, r.left + 6, r.top + 4, r.right - r.left - 12, r.bottom - r.top - 5,
                         face));
        }
        return out;
    }
};

TEST_F(LegibilityTest, EveryThemeMeetsTheFloors) {
    in_every_theme([&](const char* name, SStyle_Manager& styles) {
        std::ostringstream low;
        for (const Reading& r : readings(styles))
            if (!(r.contrast >= r.floor)) low << "\n  " << r.what << ": " << r.contrast << ":1";
        EXPECT_EQ(low.str(), "") << (name ? name : "no theme");
    });
}

} // namespace

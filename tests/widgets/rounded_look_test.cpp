// The application's widgets in the rounded look, read back on both
// platforms: every widget face is a card with anti-aliased corners and a
// shadow below it; PAVLUNE_ROUNDED "off" or "0" gives exactly the plain
// look's pixels; and the cards' fast path (face filled, edges read back)
// gives exactly the pixels of the whole raster read back and put, over the
// gallery's whole rounded panel, widget after widget on one GC.
//
// The widgets are drawn on pure blue paper, so that what the card and the
// paper each give a pixel can be told apart: the faces are greys, the
// shadow only darkens the blue, and a corner pixel that the card covers in
// part is grey with blue showing through.
#include "widget_fixture.h"

#include "app/app_widgets.h"
#include "app/workbook.h"
#include "gallery_scene.h"
#include "support/test_env.h"
#include "toolkit/widgets/menu_bar.h"
#include "toolkit/widgets/notebook.h"
#include "toolkit/xf/card_draw.h"
#include "toolkit/xf/draw.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlue = 0x0000ff;

int red(uint32_t p) { return int(p >> 16 & 0xFF); }
int green(uint32_t p) { return int(p >> 8 & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }

// A pixel the card covers in part: its grey with the paper's blue showing
// through, strictly between the two.
bool card_over_paper(uint32_t p) { return red(p) > 0 && blue(p) > red(p) + 8; }
// The paper darkened by a shadow, and nothing of a card.
bool shadow_on_paper(uint32_t p) {
    return red(p) == 0 && green(p) == 0 && blue(p) > 0 && blue(p) < 255;
}

enum Corner { kTopLeft = 1, kTopRight = 2, kBottomRight = 4, kBottomLeft = 8 };

// A card face of a widget: its rectangle, the corners that lie over the
// paper (others are painted over by the widget's own bands or its
// neighbouring tabs), and where its shadow falls on the paper.
struct Face {
    std::string name;
    int x1, y1, x2, y2;
    int corners;
};

class RoundedLookTest : public WidgetTest {
  protected:
    void TearDown() override {
        xf::set_design(xf::Design());
        xf::card_draw_test_switches() = {};
        test_unsetenv("PAVLUNE_ROUNDED");
        WidgetTest::TearDown();
    }

    void look(bool rounded) { xf::set_design(rounded ? gallery_rounded_look() : xf::Design()); }

    // Every widget of the application, built and filled as the application
    // builds and fills them, spread out over blue paper and drawn once in
    // the application's paint order, then a menu bar with a list open; the
    // faces that must be cards in the rounded look.
    std::vector<Face> draw_all() {
        clear(kBlue);
        SStyle_Manager* m = manager.get();
        AppLayout spread;
        spread.menu = {40, 40, 600, 28};
        spread.toolbar = {40, 110, 600, 36};
        spread.label = {700, 40, 60, 28};
        spread.entry = {40, 190, 500, 28};
        spread.tabs = {600, 190, 500, 26};
        spread.grid = {40, 260, 560, 320};
        spread.chart = {640, 260, 520, 254};
        AppWidgets widgets(display, screen, canvas, gc, m, spread);
        widgets.show_workbook(make_workbook());
        GtkMenuBar open(display, screen, canvas, gc, m, 640, 560, 520, 28);
        open.titles = {"File", "Edit"};
        open.menus = {{"New"}, {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete"}};
        open.open = 1;

        widgets.draw();
        open.draw();

        const GtkNotebook& tabs = widgets.tabs;
        const GtkNotebook::Rect first = tabs.tab_rect(0), last = tabs.tab_rect(1);
        const int list_left = open.item_x(1);
        const int list_bottom = open.y2 + 4 + open.item_height * 6;
        const int all = kTopLeft | kTopRight | kBottomRight | kBottomLeft;
        const auto face = [](const char* name, const WidgetBox& b, int corners) {
            return Face{name, b.x, b.y, b.x + b.w, b.y + b.h, corners};
        };
        return {
            face("menu bar", spread.menu, all),
            face("toolbar", spread.toolbar, all),
            face("entry", spread.entry, all),
            // Tabs are painted 2 below their top and 4 past their bottom;
            // each covers the inner corners of its neighbour.
            {"first tab", first.left, first.top + 2, first.right, first.bottom + 4,
             kTopLeft | kBottomLeft},
            {"last tab", last.left, last.top + 2, last.right, last.bottom + 4,
             kTopRight | kBottomRight},
            // The header bands are painted over the grid's top corners, the
            // row numbers over its bottom-left one.
            face("spreadsheet", spread.grid, kBottomRight),
            face("chart", spread.chart, all),
            {"open menu list", list_left, open.y2, list_left + open.drop_width(), list_bottom,
             kBottomLeft | kBottomRight},
        };
    }

    // The pixels near a corner that a rounded corner of radius r cuts: the
    // triangle of the corner's box outside its diagonal.
    int mixed_at_corner(const Pixels& p, const Face& f, int corner, int r) const {
        const bool right = corner == kTopRight || corner == kBottomRight;
        const bool bottom = corner == kBottomRight || corner == kBottomLeft;
        int n = 0;
        for (int dy = 0; dy < r; ++dy)
            for (int dx = 0; dx + dy < r; ++dx) {
                const int x = right ? f.x2 - 1 - dx : f.x1 + dx;
                const int y = bottom ? f.y2 - 1 - dy : f.y1 + dy;
                n += card_over_paper(p.at(x, y));
            }
        return n;
    }

    int radius_of(const Face& f) const {
        const SStyle s = manager->resolve("");
        return xf::radius_for(f.x2 - f.x1, f.y2 - f.y1, s.font->ascent + s.font->descent);
    }
};

// In the rounded look every face has anti-aliased corners wherever it lies
// over the paper, and a shadow on the paper below it; the plain look has
// neither.
TEST_F(RoundedLookTest, FacesAreCardsWithCornersAndShadows) {
    for (bool rounded : {true, false}) {
        look(rounded);
        const std::vector<Face> faces = draw_all();
        const Pixels p = grab();
        for (const Face& f : faces) {
            const int r = radius_of(f);
            ASSERT_GE(r, 4) << f.name;
            for (int corner : {kTopLeft, kTopRight, kBottomRight, kBottomLeft}) {
                if (!(f.corners & corner)) continue;
                const int mixed = mixed_at_corner(p, f, corner, r);
                if (rounded)
                    EXPECT_GT(mixed, 0) << f.name << ", corner " << corner;
                else
                    EXPECT_EQ(mixed, 0) << f.name << ", corner " << corner;
            }
            // Below the middle of the face, past what the widget itself
            // paints there.
            const uint32_t below = p.at((f.x1 + f.x2) / 2, f.y2 + 8);
            if (rounded)
                EXPECT_TRUE(shadow_on_paper(below)) << f.name << ": " << std::hex << below;
            else
                EXPECT_EQ(below, kBlue) << f.name;
        }
    }
}

// PAVLUNE_ROUNDED "off" or "0" switches the rounded record's cards off:
// every widget, the label's inset included, is drawn pixel for pixel as in
// the plain look.
TEST_F(RoundedLookTest, SwitchedOffIsThePlainLook) {
    look(false);
    draw_all();
    const Pixels plain = grab();
    look(true);
    draw_all();
    const Pixels rounded = grab();
    int changed = 0;
    for (size_t i = 0; i < plain.rgb.size(); ++i) changed += plain.rgb[i] != rounded.rgb[i];
    EXPECT_GT(changed, 10000) << "the rounded look must differ from the plain one";

    for (const char* off : {"off", "0"}) {
        test_setenv("PAVLUNE_ROUNDED", off);
        draw_all();
        const Pixels p = grab();
        int differ = 0;
        for (size_t i = 0; i < plain.rgb.size(); ++i) differ += plain.rgb[i] != p.rgb[i];
        EXPECT_EQ(differ, 0) << "PAVLUNE_ROUNDED=" << off;
    }
}

// The gallery's rounded panel, in the built-in colours and in a dark theme:
// with the cards' faces filled and their edges read back it is the same
// picture as with every card read back and put whole, although the widgets
// draw on one GC whose foreground the fills change.
TEST_F(RoundedLookTest, GalleryPanelSameWithWholeRasters) {
    for (const char* theme : {static_cast<const char*>(nullptr), "nord"}) {
        ThemeScope scope(theme);
        Gallery gallery(display, screen, canvas, gc);
        ASSERT_NE(gallery.canvas, 0u);
        gallery.paint_panel(1);
        const Pixels fast = grab(kPanelWidth, 0, kPanelWidth, kGalleryHeight, gallery.canvas);
        xf::card_draw_test_switches().whole_raster = true;
        gallery.paint_panel(1);
        xf::card_draw_test_switches().whole_raster = false;
        const Pixels whole = grab(kPanelWidth, 0, kPanelWidth, kGalleryHeight, gallery.canvas);
        int differ = 0;
        for (size_t i = 0; i < fast.rgb.size(); ++i) differ += fast.rgb[i] != whole.rgb[i];
        EXPECT_EQ(differ, 0) << (theme ? theme : "no theme");
        EXPECT_FALSE(xf::design_ref().rounded) << "the gallery leaves the built-in record";
    }
}

} // namespace

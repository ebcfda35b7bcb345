#include "gallery_scene.h"

#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/card_draw.h"

#include <string>
#include <vector>

namespace {

const char kFont[] = "-misc-fixed-medium-r-normal--13-*";

// The panel's layout: the application's widgets from top to bottom with
// room between them for the rounded look's shadows, which reach about 20
// pixels below a card and 16 to its sides. The inset keeps the right
// panel's shadows out of the left panel.
constexpr int kInset = 20;
constexpr int kInner = kPanelWidth - 2 * kInset;
struct Slot {
    int x, y, w, h; // x relative to the panel's inner left edge
};
constexpr Slot kCaption{0, 8, kInner, 22};
constexpr Slot kMenu{0, 36, kInner, 28};
constexpr Slot kToolbar{0, 76, kInner, 36};
constexpr Slot kLabel{0, 124, 60, 28};
constexpr Slot kEntry{68, 124, kInner - 68, 28};
constexpr Slot kGrid{0, 164, kInner, 320};
constexpr Slot kChart{0, 496, kInner, 254};
constexpr Slot kTabs{0, 762, kInner, 26};

// The sample sales figures of the application's first sheet, row 5 left
// empty, totals in row 6.
const char* const kSample[][5] = {
    {"Product", "Q1 Sales", "Q2 Sales", "Q3 Sales", "Q4 Sales"},
    {"Widget", "1200", "1500", "1800", "2100"},
    {"Gadget", "900", "1100", "1300", "1600"},
    {"Doohickey", "2000", "2400", "2800", "3200"},
    {"", "", "", "", ""},
    {"Total", "=SUM(B2:B5)", "=SUM(C2:C5)", "=SUM(D2:D5)", "=SUM(E2:E5)"},
};

void set_menus(GtkMenuBar& menu) {
    menu.titles = {"File", "Edit", "View", "Insert", "Format", "Data", "Tools", "Help"};
    menu.menus = {
        {"New", "Open...", "Save", "Save As...", "Close", "Exit"},
        {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete"},
        {"Zoom In", "Zoom Out", "Chart", "Grid Lines"},
        {"Row", "Column", "Chart", "Function"},
        {"Bold", "Italic", "Underline", "Number", "Currency", "Percent"},
        {"Sort A-Z", "Sort Z-A", "Filter", "Sum", "Average"},
        {"Options", "Macro"},
        {"About Tabrisk"},
    };
    // One list open, its first item highlighted: the drop-down is a card
    // of its own in the rounded look.
    menu.open = 6;
    menu.hot = 0;
}

// The grid holds the sample and nothing of its constructor's own parts list.
void fill_grid(XSpreadsheet& grid) {
    for (int c = 0; c < grid.cols; ++c)
        for (int r = 0; r < grid.rows; ++r) grid.set_cell_text(c, r, "");
    for (int r = 0; r < int(std::size(kSample)); ++r)
        for (int c = 0; c < 5; ++c) grid.set_cell_text(c, r, kSample[r][c]);
    grid.recalculate();
    grid.grid_color = Srgb{160, 160, 160};
}

// The chart plots the typed figures of rows 2 to 4 as the application does.
void fill_chart(XGraph& chart) {
    chart.text = "Quarterly Sales";
    chart.series.clear();
    chart.view_start = 0;
    chart.view_count = 0;
    for (int r = 1; r <= 3; ++r) {
        XGraph::Series s;
        s.name = kSample[r][0];
        s.kind = 0;
        s.color = Srgb{50, 100, 200};
        for (int c = 1; c <= 4; ++c) s.values.push_back(std::stod(kSample[r][c]));
        chart.series.push_back(s);
    }
    chart.x_labels = {"Q1", "Q2", "Q3", "Q4"};
}

unsigned long theme_pixel(Display* display, int screen, PvRgb8 PvTheme::*slot,
                          unsigned long fallback) {
    const PvTheme* theme = pv_theme_active_ref();
    if (!theme) return fallback;
    const PvRgb8 c = theme->*slot;
    return xf::alloc_color_cached(display, screen, c.r, c.g, c.b);
}

// A widget of the panel whose inner column starts at x0 + kInset.
template <class W>
W placed(Display* d, int s, Drawable t, GC g, SStyle_Manager* m, int x0, const Slot& at) {
    return W(d, s, t, g, m, x0 + kInset + at.x, at.y, at.w, at.h);
}

SStyle_Manager make_styles(Display* display, Window window, int screen, GC gc) {
    SStyle_Manager m(display, window, screen, gc);
    m.add_theme_style("default", 6, 1, kFont);
    m.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                   kFont);
    m.set_default("default");
    return m;
}

} // namespace

xf::Design gallery_plain_look() { return xf::Design(); }

xf::Design gallery_rounded_look() {
    xf::Design d;
    d.rounded = true;
    return d;
}

GalleryPanel::GalleryPanel(Display* d, int s, Drawable t, GC g, SStyle_Manager* m, int x0_,
                           const xf::Design& look_, const char* caption_text)
    : x0(x0_), look(look_), caption(placed<GtkLabel>(d, s, t, g, m, x0, kCaption)),
      menu(placed<GtkMenuBar>(d, s, t, g, m, x0, kMenu)),
      toolbar(placed<GtkToolbar>(d, s, t, g, m, x0, kToolbar)),
      label(placed<GtkLabel>(d, s, t, g, m, x0, kLabel)),
      entry(placed<GtkEntry>(d, s, t, g, m, x0, kEntry)),
      tabs(placed<GtkNotebook>(d, s, t, g, m, x0, kTabs)),
      grid(placed<XSpreadsheet>(d, s, t, g, m, x0, kGrid)),
      chart(placed<XGraph>(d, s, t, g, m, x0, kChart)) {
    caption.text = caption_text;
    caption.mnemonics = false;
    set_menus(menu);
    label.text = "A1";
    entry.placeholder = "Cell contents or formula...";
    fill_grid(grid);
    entry.set_text(grid.cells[0][0].text);
    tabs.tabs = {"Sheet1", "Sheet2"};
    tabs.current = 0;
    fill_chart(chart);
}

void GalleryPanel::draw(unsigned long background) {
    xf::set_design(look);
    XSetForeground(entry.display, entry.gc, background);
    XFillRectangle(entry.display, entry.window, entry.gc, x0, 0, kPanelWidth, kGalleryHeight);
    caption.draw();
    toolbar.draw();
    label.draw();
    entry.draw();
    grid.draw();
    tabs.draw();
    chart.draw();
    menu.draw();
}

Gallery::Gallery(Display* d, int s, Window w, GC g)
    : display(d), screen(s), window(w), gc(g),
      canvas(XCreatePixmap(d, w, kGalleryWidth, kGalleryHeight, unsigned(PVXDefaultDepth(d, s)))),
      background(theme_pixel(d, s, &PvTheme::bg, PVXWhitePixel(d, s))),
      divider(theme_pixel(d, s, &PvTheme::border, xf::alloc_color_cached(d, s, 200, 200, 200))),
      manager(make_styles(d, canvas, s, g)),
      plain(d, s, canvas, g, &manager, 0, gallery_plain_look(), "Plain look"),
      rounded(d, s, canvas, g, &manager, kPanelWidth, gallery_rounded_look(), "Rounded look") {
    // The canvas never changes size: draw_card need not ask for it.
    if (canvas) xf::remember_drawable(display, canvas);
}

Gallery::~Gallery() {
    if (!canvas) return;
    xf::forget_drawable(display, canvas);
    XFreePixmap(display, canvas);
}

void Gallery::paint_panel(int panel) {
    if (!canvas) return;
    (panel == 0 ? plain : rounded).draw(background);
    if (panel == 0) {
        XSetForeground(display, gc, divider);
        XFillRectangle(display, canvas, gc, kPanelWidth - 1, 0, 1, kGalleryHeight);
    }
    xf::set_design(gallery_plain_look());
}

void Gallery::present(int x, int y, int width, int height) {
    if (canvas && width > 0 && height > 0)
        XCopyArea(display, canvas, window, gc, x, y, unsigned(width), unsigned(height), x, y);
    XFlush(display);
}

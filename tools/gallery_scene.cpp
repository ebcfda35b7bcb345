#include "gallery_scene.h"

#include "app/app.h"
#include "app/workbook.h"
#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/card_draw.h"

#include <string>
#include <vector>

namespace {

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

// The application's menus, with one list open and its first item
// highlighted: the drop-down is a card of its own in the rounded look.
void set_menus(GtkMenuBar& menu) {
    set_app_menus(menu);
    menu.open = 6;
    menu.hot = 0;
}

// The grid and the chart show the application's first sheet as the
// application shows it.
void fill_grid(XSpreadsheet& grid, const SheetData& sheet) {
    sync_sheet_to_widget(grid, sheet);
    grid.grid_color = Srgb{160, 160, 160};
}

void fill_chart(XGraph& chart, const SheetData& sheet) {
    chart.text = "Quarterly Sales";
    rebuild_graph(chart, sheet);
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
    const Workbook book = make_workbook();
    fill_grid(grid, book.sheets[0]);
    entry.set_text(grid.cells[0][0].text);
    tabs.tabs = {"Sheet1", "Sheet2"};
    tabs.current = 0;
    fill_chart(chart, book.sheets[0]);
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
      manager(make_app_styles(d, canvas, s, g)),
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

#include "gallery_scene.h"

#include "app/workbook.h"
#include "toolkit/theme.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/card_draw.h"

namespace {

// The panel's layout: the application's widgets from top to bottom with
// room between them for the rounded look's shadows, which reach about 20
// pixels below a card and 16 to its sides. The inset keeps the right
// panel's shadows out of the left panel.
constexpr int kInset = 20;
constexpr int kInner = kPanelWidth - 2 * kInset;

// The widgets of the panel whose inner column starts at x0 + kInset; its
// caption lies above them.
AppLayout panel_layout(int x0) {
    const int left = x0 + kInset;
    AppLayout l;
    l.menu = {left, 36, kInner, 28};
    l.toolbar = {left, 76, kInner, 36};
    l.label = {left, 124, 60, 28};
    l.entry = {left + 68, 124, kInner - 68, 28};
    l.tabs = {left, 762, kInner, 26};
    l.grid = {left, 164, kInner, 320};
    l.chart = {left, 496, kInner, 254};
    return l;
}

unsigned long theme_pixel(Display* display, int screen, PvRgb8 PvTheme::*slot,
                          unsigned long fallback) {
    const PvTheme* theme = pv_theme_active_ref();
    if (!theme) return fallback;
    const PvRgb8 c = theme->*slot;
    return xf::alloc_color_cached(display, screen, c.r, c.g, c.b);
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
    : x0(x0_), look(look_), caption(d, s, t, g, m, x0 + kInset, 8, kInner, 22),
      widgets(d, s, t, g, m, panel_layout(x0)) {
    caption.text = caption_text;
    caption.mnemonics = false;
    widgets.show_workbook(make_workbook());
    // The Tools menu open, its first item highlighted: the drop-down is a
    // card of its own in the rounded look.
    widgets.menu.open = 6;
    widgets.menu.hot = 0;
}

void GalleryPanel::draw(unsigned long background) {
    xf::set_design(look);
    XSetForeground(caption.display, caption.gc, background);
    XFillRectangle(caption.display, caption.window, caption.gc, x0, 0, kPanelWidth, kGalleryHeight);
    caption.draw();
    widgets.draw();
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

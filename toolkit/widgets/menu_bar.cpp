#include "menu_bar.h"

#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xinput.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

int clamp_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int64_t text_width(const SStyle& s, const std::string& t) {
    if (!s.font) return int64_t(t.size()) * 8;
    return pv_text_width(s.font, t);
}

// Halves rounding towards minus infinity, for centring text in a box that
// may be smaller than the text.
int floor_half(int64_t v) { return clamp_int(v >= 0 ? v / 2 : -((1 - v) / 2)); }

const GtkMenuBar::Menu* open_menu(const GtkMenuBar& m) {
    if (m.open < 0 || size_t(m.open) >= m.menus.size()) return nullptr;
    return &m.menus[size_t(m.open)];
}

int item_count(const GtkMenuBar& m) {
    const GtkMenuBar::Menu* items = open_menu(m);
    return items ? clamp_int(int64_t(items->size())) : 0;
}

int row_height(const GtkMenuBar& m) { return std::max(m.item_height, 1); }

// Left edge of cell i and, through `width`, its width (0 past the titles).
int64_t cell(const GtkMenuBar& m, const SStyle& s, int i, int64_t* width) {
    int64_t x = int64_t(m.x1) + 4;
    *width = 0;
    for (size_t j = 0; j < m.titles.size(); ++j) {
        const int64_t w = text_width(s, m.titles[j]) + 20;
        if (int64_t(j) == i) {
            *width = w;
            break;
        }
        if (int64_t(j) > i) break;
        x += w;
    }
    return x;
}

struct List {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The open list's rectangle (right and bottom exclusive); false without one.
bool list_box(const GtkMenuBar& m, const SStyle& s, List* box) {
    const GtkMenuBar::Menu* items = open_menu(m);
    if (!items) return false;
    int64_t w = 120;
    for (const std::string& item : *items) w = std::max(w, text_width(s, item) + 28);
    int64_t unused;
    box->left = cell(m, s, m.open, &unused);
    box->right = box->left + w;
    box->top = m.y2;
    box->bottom = int64_t(m.y2) + 4 + int64_t(row_height(m)) * int64_t(items->size());
    return true;
}

} // namespace

GtkMenuBar::GtkMenuBar(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager,
                       int x, int y, int w, int h)
    : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
      x2(x + w),
      y2(y + h), titles{"File", "Edit", "View", "Help"}, menus{
                                                             {"New", "Open...", "Save", "Quit"},
                                                             {"Undo", "Redo", "Cut", "Copy",
                                                              "Paste"},
                                                             {"Zoom In", "Zoom Out", "Fullscreen"},
                                                             {"About"}} {
    highlight = pv_theme_color(&PvTheme::selection, {70, 110, 180});
    highlight_text = {255, 255, 255};
    const double luminance = 0.2126 * highlight.r + 0.7152 * highlight.g + 0.0722 * highlight.b;
    if (pv_theme_active_ref() && luminance > 140)
        highlight_text = pv_theme_color(&PvTheme::fg, highlight_text);
}

int GtkMenuBar::item_x(int i) const {
    int64_t width;
    return clamp_int(cell(*this, xf::style_of(*this), i, &width));
}

int GtkMenuBar::top_at(int px) const {
    const SStyle s = xf::style_of(*this);
    int64_t x = int64_t(x1) + 4;
    for (size_t i = 0; i < titles.size(); ++i) {
        const int64_t w = text_width(s, titles[i]) + 20;
        if (x <= px && px < x + w) return int(i);
        x += w;
    }
    return -1;
}

int GtkMenuBar::drop_width() const {
    List box;
    return list_box(*this, xf::style_of(*this), &box) ? clamp_int(box.right - box.left) : 0;
}

bool GtkMenuBar::in_dropdown(int px, int py) const {
    List box;
    if (!list_box(*this, xf::style_of(*this), &box)) return false;
    return px >= box.left && px < box.right && py >= box.top && py < box.bottom;
}

int GtkMenuBar::item_at(int px, int py) const {
    if (!in_dropdown(px, py)) return -1;
    return clamp_int((int64_t(py) - y2 - 2) / row_height(*this));
}

bool GtkMenuBar::on_button_press(int px, int py, int button) {
    // A hidden bar has no list to press in either.
    if (!enabled || !visible) return false;
    const bool on_strip = xf::on_face(*this, px, py);
    // A press of any button anywhere else closes the open list, as on any
    // desktop, and still goes on to whatever lies there.
    if (open >= 0 && !on_strip && !in_dropdown(px, py)) open = hot = -1;
    if (button != 1) return false;
    focused = true;

    if (in_dropdown(px, py)) {
        const int menu = open, item = item_at(px, py);
        const size_t count = menus[size_t(menu)].size();
        open = hot = -1;
        if (item >= 0 && size_t(item) < count && on_activate) on_activate(menu, item);
        return true;
    }
    if (!on_strip) return false;
    const int t = top_at(px);
    open = (t < 0 || t == open) ? -1 : t;
    hot = -1;
    return true;
}

bool GtkMenuBar::on_key(KeySym keysym) {
    if (!focused || !enabled || open < 0) return false;
    keysym = pv_plain_key(keysym); // the keypad's arrows, NumLock off
    const int64_t count = int64_t(titles.size());
    switch (keysym) {
    case XK_Escape: open = hot = -1; return true;
    case XK_Right:
        if (count == 0) return false;
        open = int((open % count + 1) % count);
        break;
    case XK_Left:
        if (count == 0) return false;
        open = int((open % count + count - 1) % count);
        break;
    default: return false;
    }
    // The hot row stays, unless the newly opened list is too short to hold
    // it: hot always names an item of the open list, or none.
    if (hot >= item_count(*this)) hot = -1;
    return true;
}

bool GtkMenuBar::on_motion(int px, int py) {
    if (!visible) return false;
    bool changed = false;
    if (py >= y1 && py <= y2) {
        const int t = top_at(px);
        if (t != hover) {
            hover = t;
            changed = true;
        }
        if (open >= 0 && t >= 0 && t != open) {
            open = t;
            hot = -1;
            changed = true;
        }
    } else if (hover != -1) {
        // Leaving the strip ends the hover; nothing else would clear it.
        hover = -1;
        changed = true;
    }
    // The bottom padding lies in the list but holds no item.
    int item = item_at(px, py);
    if (item >= item_count(*this)) item = -1;
    if (item != hot) {
        hot = item;
        changed = true;
    }
    return changed;
}

void GtkMenuBar::draw() {
    if (!visible) return;
    const SStyle s = xf::style_of(*this);
    XGCValues line;
    line.line_width = s.border_width;
    line.line_style = LineSolid;
    XChangeGC(display, gc, GCLineWidth | GCLineStyle, &line);
    // The highlight lies on the strip's face and the list's, both the
    // style's bg: where it hardly differs from that (a theme whose
    // selection colour is its surface colour), or its text would not read
    // on it, it moves until both hold; the text then reads on the fill.
    const Srgb lit = s.has_rgb ? xf::visible_on(highlight, s.bg, highlight_text) : highlight;
    const unsigned long fill = xf::pixel_of(*this, lit);
    SStyle on_fill = s;
    on_fill.fg = xf::legible_on(highlight_text, {lit});
    on_fill.fg_pixel = xf::pixel_of(*this, on_fill.fg);
    const int ascent = s.font ? s.font->ascent : 0, descent = s.font ? s.font->descent : 0;

    // The strip. A face too small for its corners is filled in the GC's
    // foreground: make that the style's background.
    XSetForeground(display, gc, s.bg_pixel);
    xf::draw_polished(display, window, gc, s, x1, y1, x2, y2);

    // One title highlighted: the open one, or while none is open the one
    // under the pointer (Left and Right move the open one away from it).
    const int baseline = y1 + floor_half(int64_t(y2) - y1 + ascent - descent);
    int64_t cx = int64_t(x1) + 4;
    for (size_t i = 0; i < titles.size(); ++i) {
        const int64_t tw = text_width(s, titles[i]);
        const bool lit = int64_t(i) == (open >= 0 ? open : hover);
        if (lit && y2 - y1 > 4) {
            XSetForeground(display, gc, fill);
            XFillRectangle(display, window, gc, clamp_int(cx), y1 + 2, unsigned(clamp_int(tw + 20)),
                           unsigned(y2 - y1 - 4));
        }
        xf::draw_text_at(display, window, gc, lit ? on_fill : s, clamp_int(cx + 10), baseline,
                         titles[i]);
        cx += tw + 20;
    }

    // The open list, over whatever lies below the strip.
    List box;
    if (list_box(*this, s, &box)) {
        const int left = clamp_int(box.left), width = clamp_int(box.right - box.left);
        XSetForeground(display, gc, s.bg_pixel);
        xf::draw_polished(display, window, gc, s, left, y2, left + width, clamp_int(box.bottom));
        const Menu& items = menus[size_t(open)];
        const int h = row_height(*this);
        for (size_t i = 0; i < items.size(); ++i) {
            const int iy = clamp_int(int64_t(y2) + 2 + int64_t(i) * h);
            const bool lit = int64_t(i) == hot;
            if (lit) {
                XSetForeground(display, gc, fill);
                XFillRectangle(display, window, gc, left + 2, iy, unsigned(width - 4), unsigned(h));
            }
            xf::draw_text_at(display, window, gc, lit ? on_fill : s, left + 12,
                             iy + (h + ascent - descent) / 2, items[i]);
        }
    }
    XFlush(display);
}

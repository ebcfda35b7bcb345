#include "entry.h"

#include "toolkit/utf8.h"
#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xinput.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

GtkEntry::GtkEntry(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager,
                   int x, int y, int w, int h)
    : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
      x2(x + w), y2(y + h), cursor(length()), anchor(length()),
      bg_color(pv_theme_color(&PvTheme::bg, {255, 255, 255})),
      disabled_bg(pv_theme_color(&PvTheme::surface, {235, 235, 235})),
      focus_color(pv_theme_color(&PvTheme::accent, {60, 120, 200})),
      selection_color(pv_theme_color(&PvTheme::selection, {180, 205, 245})),
      placeholder_color(pv_theme_color(&PvTheme::muted, {150, 150, 150})),
      disabled_text_color(pv_theme_color(&PvTheme::muted, {140, 140, 140})),
      caret_color(pv_theme_color(&PvTheme::fg, {20, 20, 20})) {}

// ---- Text and geometry ----

void GtkEntry::set_text(const std::string& value) {
    text = filtered(value);
    if (max_length > 0) text.resize(units_prefix(text, size_t(max_length)));
    cursor = anchor = length();
    scroll_x = 0;
    ensure_cursor_visible();
}

int GtkEntry::char_x(int i) const { return width_of(xf::style_of(*this), i); }

int GtkEntry::text_x() const { return text_x(xf::style_of(*this)); }

void GtkEntry::ensure_cursor_visible() { ensure_cursor_visible(xf::style_of(*this)); }

void GtkEntry::delete_selection() {
    clamp_positions(xf::style_of(*this));
    delete_range(std::min(cursor, anchor), std::max(cursor, anchor));
}

// ---- Input ----

bool GtkEntry::on_key(unsigned long keysym, const char* key_text) {
    if (!focused || !enabled) return false;
    keysym = pv_plain_key(keysym);
    caret_on = true;
    const SStyle s = xf::style_of(*this);
    clamp_positions(s);
    const int lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    const bool selection = lo != hi;

    switch (keysym) {
    case XK_Left:
    case XK_Right:
    case XK_Home:
    case XK_End:
        if (keysym == XK_Left) cursor = selection ? lo : int(pv_utf8_prev(text, size_t(cursor)));
        if (keysym == XK_Right) cursor = selection ? hi : int(pv_utf8_next(text, size_t(cursor)));
        if (keysym == XK_Home) cursor = 0;
        if (keysym == XK_End) cursor = length();
        anchor = cursor;
        ensure_cursor_visible(s);
        return true;
    case XK_Return:
    case XK_KP_Enter:
        if (on_activate) on_activate();
        return true;
    default: break;
    }
    if (!editable) return false;

    switch (keysym) {
    case XK_BackSpace:
        if (selection) {
            delete_range(lo, hi);
        } else if (cursor > 0) {
            delete_range(int(pv_utf8_prev(text, size_t(cursor))), cursor);
        } else {
            return true;
        }
        break;
    case XK_Delete:
        if (selection) {
            delete_range(lo, hi);
        } else if (cursor < length()) {
            delete_range(cursor, int(pv_utf8_next(text, size_t(cursor))));
        } else {
            return true;
        }
        break;
    default:
        // Keys without text that can be typed (Tab, Escape, arrows up and
        // down, control characters, broken UTF-8) belong to the next widget.
        if (!pv_utf8_typable(key_text)) return false;
        insert_typed(key_text);
        break;
    }
    ensure_cursor_visible(s);
    if (on_change) on_change();
    return true;
}

void GtkEntry::place_cursor(int x) {
    const SStyle s = xf::style_of(*this);
    clamp_positions(s);
    if (select_all_on_click) {
        anchor = 0;
        cursor = length();
    } else {
        // 64 bits: x is whatever the caller got, scroll_x up to the text's width.
        const PvTextWidths widths(s.font, text);
        const int64_t k = int64_t(x) - text_x_for(width_of(widths, length())) + scroll_x;
        int best = 0;
        int64_t best_distance = std::llabs(k);
        for (int i = 0; i < length();) {
            i = int(pv_utf8_next(text, size_t(i)));
            const int64_t d = std::llabs(width_of(widths, i) - k);
            if (d < best_distance) { // strictly: a tie keeps the lower index
                best = i;
                best_distance = d;
            }
        }
        cursor = anchor = best;
    }
    ensure_cursor_visible(s);
}

// ---- Painting ----

void GtkEntry::draw() {
    if (!visible) return;
    const SStyle s = xf::style_of(*this);
    // Every position below is measured from these, found in one pass.
    const PvTextWidths widths(s.font, text);
    // draw changes no member: it works on clamped copies of the positions.
    const int len = length();
    const int cur = std::clamp(cursor, 0, len), anc = std::clamp(anchor, 0, len);
    const int sx = std::clamp(scroll_x, 0, width_of(widths, len));
    const int t = text_x_for(width_of(widths, length()));
    const int left_clip = x1 + 3, right_clip = x2 - 3;

    // Background: the field colour on the style's shape. The plain fill of a
    // style without corners paints in the GC's foreground, so that is set too.
    SStyle face = s;
    face.bg = enabled ? bg_color : disabled_bg;
    face.bg_pixel = xf::pixel_of(*this, face.bg);
    face.has_rgb = true;
    XSetForeground(display, gc, face.bg_pixel);
    xf::fill_rounded_rect(display, window, gc, face, x1, y1, x2, y2);

    // Outline: two pixels in the focus colour while focused.
    SStyle edge = s;
    if (focused) {
        edge.border = focus_color;
        edge.border_pixel = xf::pixel_of(*this, focus_color);
        edge.has_rgb = true;
        edge.border_width = 2;
    }
    XSetLineAttributes(display, gc, unsigned(std::max(edge.border_width, 0)), LineSolid, CapButt,
                       JoinMiter);
    xf::draw_rounded_outline(display, window, gc, edge, x1, y1, x2, y2);

    // Selection, cut to the strip where characters are drawn: a selection
    // of scrolled text would otherwise paint over the neighbouring widgets.
    if (cur != anc && (focused || !hide_selection_unfocused)) {
        const int lo = std::min(cur, anc), hi = std::max(cur, anc);
        const int left = std::max(t + width_of(widths, lo) - sx, left_clip);
        const int right = std::min(t + width_of(widths, hi) - sx, right_clip);
        const int height = y2 - y1 - 8;
        if (right > left && height >= 1) {
            XSetForeground(display, gc, xf::pixel_of(*this, selection_color));
            XFillRectangle(display, window, gc, left, y1 + 4, unsigned(right - left),
                           unsigned(height));
        }
    }

    // Text: the characters any of which lies inside the clip strip, drawn
    // as one run; a password shows each "*" where its real character would
    // be. Widths only grow, so the first character past the right edge ends
    // the row, and the characters that end left of the strip are skipped
    // unseen where the widths add up.
    const int baseline = s.font ? y1 + ((y2 - y1) + s.font->ascent - s.font->descent) / 2 : y1;
    if (len > 0 && s.font) {
        XSetFont(display, gc, s.font->fid);
        XSetForeground(display, gc,
                       enabled ? s.fg_pixel : xf::pixel_of(*this, disabled_text_color));
        const bool masked = password && !reveal;
        int i = int(widths.last_within(int64_t(left_clip) - t + sx));
        int64_t before = widths.at(size_t(i));
        int first = -1, last = -1;
        while (i < len) {
            const int next = int(pv_utf8_next(text, size_t(i)));
            const int64_t x = int64_t(t) + before - sx;
            if (x >= right_clip) break;
            const int64_t width = widths.of(size_t(i), size_t(next));
            if (x + width > left_clip) {
                if (masked) XDrawString(display, window, gc, int(x), baseline, "*", 1);
                if (first < 0) first = i;
                last = next;
            }
            before += width;
            i = next;
        }
        if (!masked && first >= 0)
            pv_draw_text(display, window, gc, s.font, t + width_of(widths, first) - sx, baseline,
                         text.data() + first, last - first);
    }

    // Placeholder, while empty.
    if (len == 0 && s.font && !placeholder.empty()) {
        XSetFont(display, gc, s.font->fid);
        XSetForeground(display, gc, xf::pixel_of(*this, placeholder_color));
        pv_draw_text(display, window, gc, s.font, t, baseline, placeholder);
    }

    // Caret: a one-pixel line, inset five pixels from top and bottom.
    if (focused && enabled && caret_on && y2 - 5 >= y1 + 5) {
        const int x = t + width_of(widths, cur) - sx;
        XSetForeground(display, gc, xf::pixel_of(*this, caret_color));
        XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
        XDrawLine(display, window, gc, x, y1 + 5, x, y2 - 5);
    }

    XFlush(display);
}

// ---- Internals ----

int GtkEntry::length() const { return int(std::min<size_t>(text.size(), INT_MAX)); }

// The text inset; the rounded look derives it from the design record, read
// again on every use because PAVLUNE_ROUNDED can switch that look off.
int GtkEntry::padding() const {
    if (!xf::card_path_enabled()) return 8;
    const xf::Design& d = xf::design_ref();
    return xf::round_half_away(std::min(std::max(d.base_px, 0), 40) * d.pad_scale);
}

// A position inside a character measures as the character's start.
int GtkEntry::width_of(const SStyle& s, int i) const {
    if (i <= 0) return 0;
    return int(std::min<int64_t>(PvTextWidths::measure(s.font, text, size_t(i)), INT_MAX));
}

int GtkEntry::width_of(const PvTextWidths& widths, int i) const {
    return i <= 0 ? 0 : int(std::min<int64_t>(widths.at(size_t(i)), INT_MAX));
}

// The text's width is measured only where the alignment needs it.
int GtkEntry::text_x(const SStyle& s) const {
    return text_x_for(align <= 0 || text.empty() ? 0 : width_of(s, length()));
}

int GtkEntry::text_x_for(int text_width) const {
    const int p = padding();
    if (align <= 0 || text.empty()) return x1 + p;
    const int free_space = (x2 - x1) - 2 * p - text_width;
    if (free_space <= 0) return x1 + p;
    return align == 1 ? x1 + p + free_space / 2 : x1 + p + free_space;
}

// Callers assign text, cursor, anchor and scroll_x freely: bring the
// positions back inside the text and onto the start of a character, and the
// scroll inside the text's width, before anything indexes or measures with
// them.
void GtkEntry::clamp_positions(const SStyle& s) {
    const int len = length();
    cursor = int(pv_utf8_floor(text, size_t(std::clamp(cursor, 0, len))));
    anchor = int(pv_utf8_floor(text, size_t(std::clamp(anchor, 0, len))));
    scroll_x = std::clamp(scroll_x, 0, width_of(s, len));
}

void GtkEntry::ensure_cursor_visible(const SStyle& s) {
    clamp_positions(s);
    const int c = width_of(s, cursor);
    const int inner = (x2 - x1) - 2 * padding();
    if (c - scroll_x > inner) scroll_x = c - inner;
    if (scroll_x > c) scroll_x = c;
    if (scroll_x < 0) scroll_x = 0;
}

// In text that is not UTF-8 throughout, the bytes on either side of what
// goes may join into one character: the caret goes to its start.
void GtkEntry::delete_range(int from, int to) {
    text.erase(size_t(from), size_t(to - from));
    cursor = anchor = int(pv_utf8_floor(text, size_t(from)));
}

// Typing: the key's characters that pass the filters, as many as
// max_length leaves room for once the selection is gone, replace the
// selection. When none passes, the selection and its text stay: a rejected
// key must not delete anything.
void GtkEntry::insert_typed(const char* key_text) {
    std::string add = filtered(key_text);
    const int lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    if (max_length > 0) {
        const int64_t kept = int64_t(pv_utf8_count(text.data(), text.size())) -
                             int64_t(pv_utf8_count(text.data() + lo, size_t(hi - lo)));
        add.resize(units_prefix(add, size_t(std::max<int64_t>(int64_t(max_length) - kept, 0))));
    }
    if (add.empty()) return;
    delete_range(lo, hi);
    text.insert(size_t(cursor), add);
    cursor = anchor = cursor + int(add.size());
}

// The filters of typing and set_text, a character at a time: digits_only
// keeps the ASCII digits alone, case_mode changes the case of the ASCII
// letters, every other character passes whole.
std::string GtkEntry::filtered(const std::string& value) const {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const size_t next = pv_utf8_next(value, i);
        const unsigned char b = static_cast<unsigned char>(value[i]);
        const bool one_byte = next == i + 1;
        if (digits_only && (!one_byte || b < '0' || b > '9')) {
            // dropped
        } else if (case_mode == 1 && b >= 'a' && b <= 'z') {
            out += char(b - 'a' + 'A');
        } else if (case_mode == 2 && b >= 'A' && b <= 'Z') {
            out += char(b - 'A' + 'a');
        } else {
            out.append(value, i, next - i);
        }
        i = next;
    }
    return out;
}

// The bytes of the first `units` characters of value: a length limit
// never cuts one in two.
size_t GtkEntry::units_prefix(const std::string& value, size_t units) {
    size_t end = 0;
    for (size_t k = 0; k < units && end < value.size(); ++k) end = pv_utf8_next(value, end);
    return end;
}

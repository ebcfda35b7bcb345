#include "label.h"

#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"
#include "toolkit/xf/draw.h"
#include "toolkit/xtext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

int text_width(const SStyle& s, const char* bytes, size_t n) {
    const int count = int(std::min<size_t>(n, INT_MAX));
    if (count <= 0) return 0;
    if (s.font) return pv_text_width(s.font, bytes, count);
    return int(std::min<int64_t>(int64_t(count) * 8, INT_MAX));
}

int text_width(const SStyle& s, const std::string& t) { return text_width(s, t.data(), t.size()); }

// An alignment fraction as the label uses it: a NaN or infinite one would
// make the conversion to int undefined, so it counts as 0.
double fraction(double a) { return std::isfinite(a) ? a : 0.0; }

// The integer part of v, saturated to the int range.
int64_t integer_part(double v) {
    if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
    if (!(v < double(INT_MAX))) return INT_MAX;
    return int64_t(v);
}

int to_int(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

GtkLabel::GtkLabel(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager,
                   int x, int y, int w, int h)
    : display(display), screen(screen), window(window), gc(gc), manager(manager), x1(x), y1(y),
      x2(x + w), y2(y + h), disabled_text_color(pv_theme_color(&PvTheme::muted, {140, 140, 140})) {}

std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
    std::string shown;
    if (mnemonics) {
        shown.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&') {
                shown += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '&') {
                shown += '&';
                ++i;
            }
        }
    } else {
        shown = text;
    }
    if (!wrap) return {shown};

    // Greedy, at spaces only. A line that starts empty takes the next word
    // as it is, so a leading space does not survive a line start.
    const int64_t available = int64_t(x2) - x1 - 2 * int64_t(padding(style));
    std::vector<std::string> lines;
    std::string line;
    size_t from = 0;
    for (;;) {
        const size_t space = shown.find(' ', from);
        const std::string word =
            shown.substr(from, space == std::string::npos ? std::string::npos : space - from);
        if (line.empty()) {
            line = word;
        } else {
            std::string candidate = line + " " + word;
            if (available < text_width(style, candidate)) {
                lines.push_back(std::move(line));
                line = word;
            } else {
                line = std::move(candidate);
            }
        }
        if (space == std::string::npos) break;
        from = space + 1;
    }
    lines.push_back(std::move(line));
    return lines;
}

void GtkLabel::draw() {
    if (!visible) return;
    SStyle s = xf::style_of(*this);
    if (!enabled) {
        s.fg = disabled_text_color;
        s.fg_pixel = xf::pixel_of(*this, disabled_text_color);
        s.has_rgb = true;
    }
    const std::vector<std::string> lines = wrap_lines(s);
    const int lh = s.font ? s.font->ascent + s.font->descent + 2 : 14;
    const int p = padding(s);

    // The block's top; taller than the rectangle, it starts above y1.
    const double spare_height = double(y2) - y1 - double(lh) * double(lines.size());
    const int64_t y0 = y1 + integer_part(spare_height * fraction(v_align));

    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t top = y0 + int64_t(lh) * int64_t(i);
        if (top + lh > y2) break;
        const int w = text_width(s, lines[i]);
        const double spare_width = double(x2) - x1 - 2.0 * p - w;
        const int x = to_int(std::max<int64_t>(
            x1 + int64_t(p) + integer_part(spare_width * fraction(h_align)), x1 + int64_t(p)));

        // The highlight is measured on the raw text, markers included, and
        // only for a single line. Ends past the text are cut to it.
        if (show_selection && lines.size() == 1 && sel_start >= 0 && sel_start < sel_end) {
            const size_t from = std::min(size_t(sel_start), text.size());
            const size_t to = std::min(size_t(sel_end), text.size());
            const int offset = text_width(s, text.data(), from);
            const int width = text_width(s, text.data() + from, to - from);
            if (width > 0 && lh - 2 >= 1) {
                XSetForeground(display, gc, xf::pixel_of(*this, selection_color));
                XFillRectangle(display, window, gc, to_int(int64_t(x) + offset), to_int(top + 1),
                               unsigned(width), unsigned(lh - 2));
            }
        }

        if (s.font && !lines[i].empty())
            xf::draw_text_at(display, window, gc, s, x, to_int(top + s.font->ascent), lines[i]);
    }
    XFlush(display);
}

// The horizontal inset; the rounded look derives it from the font height.
int GtkLabel::padding(const SStyle& style) const {
    if (!xf::card_path_enabled()) return 2;
    const xf::Design& d = xf::design_ref();
    const int h = style.font ? style.font->ascent + style.font->descent : 0;
    return std::max(2, xf::round_half_away(std::min(std::max(h, d.base_px), 40) * d.pad_scale));
}

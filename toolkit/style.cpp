#include "style.h"

#include "toolkit/xf/cache.h"
#include "toolkit/xf/design.h"

#include <cstdio>
#include <utility>

SStyle_Manager::SStyle_Manager(Display* d, Window w, int s, GC g)
    : display(d), window(w), screen(s), gc(g) {}

int SStyle_Manager::add_style_ex(std::string name, Srgb bg, Srgb shade, Srgb border, Srgb fg,
                                 int32_t radius, int32_t border_width, std::string font_name) {
    SStyle s;
    s.bg_pixel = xf::alloc_color_cached(display, screen, bg.r, bg.g, bg.b);
    s.shade_pixel = xf::alloc_color_cached(display, screen, shade.r, shade.g, shade.b);
    s.border_pixel = xf::alloc_color_cached(display, screen, border.r, border.g, border.b);
    s.fg_pixel = xf::alloc_color_cached(display, screen, fg.r, fg.g, fg.b);
    s.bg = bg;
    s.shade = shade;
    s.border = border;
    s.fg = fg;
    s.has_rgb = true;
    s.radius = radius;
    s.border_width = border_width;
    s.name = std::move(name);

    if (!font_name.empty()) s.font = xf::load_font_cached(display, font_name);
    // Loads only while no font is held, so helvetica is tried only after fixed has failed.
    for (const char* fallback : {"fixed", "helvetica"})
        if (!s.font) s.font = xf::load_font_cached(display, fallback);
    // Leaves before index and styles are touched, so a failed registration changes neither.
    if (!s.font) {
        std::fputs("Failed to load any font (tried: ", stdout);
        if (!font_name.empty()) std::printf("%s, ", font_name.c_str());
        std::fputs("fixed, helvetica)\n", stdout);
        return -1;
    }

    const int32_t position = int32_t(styles.size());
    // Must precede the push_back, which moves s and its name away. Names a, b, a give a -> 0 and b
    // -> 1, with the third style at position 2.
    index.emplace(s.name, position); // a known name keeps its first position
    styles.push_back(std::move(s));
    return 0;
}

// The theme's text colour is drawn on the style's face (the surface) and on
// the theme's background (cells, the entry, the chart): where it does not
// read on both at the text floor, it is the nearest colour that does. The
// outline keeps the theme's own.
int SStyle_Manager::add_theme_style(std::string name, int32_t radius, int32_t border_width,
                                    std::string font_name) {
    const Srgb surface = pv_theme_color(&PvTheme::surface, {225, 225, 225});
    const Srgb fg = pv_theme_color(&PvTheme::fg, {20, 20, 20});
    const Srgb text = pv_theme_active_ref()
                          ? xf::legible_on(fg, {surface, pv_theme_color(&PvTheme::bg, {})})
                          : fg;
    return add_style_ex(std::move(name), surface, pv_theme_color(&PvTheme::border, {120, 120, 120}),
                        pv_theme_color(&PvTheme::fg, {60, 60, 60}), text, radius, border_width,
                        std::move(font_name));
}

int32_t SStyle_Manager::find(const std::string& name) const {
    // From the 17th style on, the index answers; both ways give a repeated name's first position.
    if (styles.size() > scan_limit) {
        const auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i].name == name) return int32_t(i);
    return -1;
}

SStyle SStyle_Manager::resolve(const std::string& name) {
    if (!name.empty()) {
        const int32_t i = find(name);
        if (i >= 0) return styles[size_t(i)];
    }
    if (styles.empty()) return SStyle();
    // default_index is public, so its range is checked at each fallback: 5 with three styles
    // becomes 0.
    if (default_index < 0 || size_t(default_index) >= styles.size()) default_index = 0;
    return styles[size_t(default_index)];
}

void SStyle_Manager::set_default(const std::string& name) {
    const int32_t i = find(name);
    if (i >= 0) default_index = i;
}

// Named styles: what a widget paints with. A widget holds a style's name and
// asks the manager for it on every draw; the manager answers with a resolved
// copy (colours as RGB and as pixels, corner radius, outline width, font),
// falling back to its default style for a name it does not know.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/theme.h"
#include "toolkit/xlib.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A colour of the active theme, or the fallback when no theme is active.
// Components call it in their constructors: the theme is read once.
inline Srgb pv_theme_color(PvRgb8 PvTheme::*slot, Srgb fallback) {
    const PvTheme* t = pv_theme_active_ref();
    if (!t) return fallback;
    const PvRgb8 c = t->*slot;
    return Srgb{c.r, c.g, c.b};
}

// A resolved style, copied freely. Pixels are the colours allocated on the
// display; the font belongs to the font cache.
struct SStyle {
    unsigned long bg_pixel = 0;
    unsigned long shade_pixel = 0;
    unsigned long border_pixel = 0; // the outline colour
    unsigned long fg_pixel = 0;     // the text colour
    Srgb bg;                        // fill of the widget's body
    Srgb shade;                     // a second colour, carried along
    Srgb border;
    Srgb fg;
    bool has_rgb = false; // the four Srgb fields are valid
    int32_t radius = 0;   // plain rounded corners; 0 is square
    int32_t border_width = 1;
    XFontStruct* font = nullptr; // null only in the empty style
    std::string name;
};

class SStyle_Manager {
  public:
    // Up to this many styles a name is found by scanning them in order;
    // beyond, through the index.
    static constexpr size_t scan_limit = 16;

    std::vector<SStyle> styles;                     // in registration order
    std::unordered_map<std::string, int32_t> index; // name -> first position
    Display* display = nullptr;
    Window window = 0; // stored, not used
    int32_t screen = 0;
    GC gc = nullptr; // stored, not used
    int32_t default_index = 0;

    SStyle_Manager(Display* display, Window window, int screen, GC gc);

    // Registers a style: 0, or -1 when no font could be loaded (the font
    // named, else "fixed", else "helvetica"); a style without a font is not
    // registered. A second style of a known name is stored but never found.
    int add_style_ex(std::string name, Srgb bg, Srgb shade, Srgb border, Srgb fg, int32_t radius,
                     int32_t border_width, std::string font_name);

    // The same, with the colours of the active theme (surface, border, fg,
    // fg), or greys when no theme is active. The text colour of a theme is
    // made to read at 4.5:1 on its surface and its background where it
    // does not already.
    int add_theme_style(std::string name, int32_t radius, int32_t border_width,
                        std::string font_name);

    // A copy of the named style; for an empty or unknown name, of the default
    // style; with no styles at all, a default-constructed one. May reset a
    // stale default_index to 0.
    SStyle resolve(const std::string& name);

    // Makes the named style the fallback; an unknown name changes nothing.
    void set_default(const std::string& name);

  private:
    int32_t find(const std::string& name) const; // position, or -1
};

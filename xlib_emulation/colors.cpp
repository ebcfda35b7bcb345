// Colours. The one visual is TrueColor 0x00RRGGBB, so a colour is allocated
// by arithmetic alone: there is no colormap and nothing is ever freed.
#include "x11_win32.h"

#include <cstring>

namespace {

struct NamedColor {
    const char* name;
    uint32_t pixel;
};

// Exactly these names, matched case-sensitively.
constexpr NamedColor kNamedColors[] = {
    {"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x00ff00},
    {"blue", 0x0000ff},  {"yellow", 0xffff00}, {"cyan", 0x00ffff},   {"magenta", 0xff00ff},
    {"gray", 0x808080},  {"grey", 0x808080},   {"orange", 0xffa500}, {"purple", 0x800080},
};

// 8-bit channels scaled to 16 bits by 257, so that 0xff becomes 0xffff.
void set_channels(XColor* c, uint32_t pixel) {
    c->red = static_cast<unsigned short>(((pixel >> 16) & 0xff) * 257);
    c->green = static_cast<unsigned short>(((pixel >> 8) & 0xff) * 257);
    c->blue = static_cast<unsigned short>((pixel & 0xff) * 257);
}

} // namespace

extern "C" {

Status XAllocColor(Display*, Colormap, XColor* color) {
    if (!color) return 0;
    color->pixel = (static_cast<unsigned long>(color->red >> 8) << 16) |
                   (static_cast<unsigned long>(color->green >> 8) << 8) |
                   static_cast<unsigned long>(color->blue >> 8);
    return 1;
}

int XQueryColor(Display*, Colormap, XColor* color) {
    if (!color) return 0;
    set_channels(color, static_cast<uint32_t>(color->pixel));
    return 1;
}

Status XAllocNamedColor(Display* display, Colormap colormap, const char* name, XColor* screen_def,
                        XColor* exact_def) {
    const char* wanted = name ? name : "";
    const NamedColor* found = nullptr;
    for (const NamedColor& c : kNamedColors)
        if (std::strcmp(c.name, wanted) == 0) found = &c;
    // An unknown name still fills both records, with black.
    const uint32_t pixel = found ? found->pixel : 0;
    for (XColor* c : {screen_def, exact_def}) {
        if (!c) continue;
        set_channels(c, pixel);
        XAllocColor(display, colormap, c);
    }
    return found ? 1 : 0;
}

} // extern "C"

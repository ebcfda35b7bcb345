// The font table: every loaded font, by identifier, until XCloseDisplay.
#include "x11_win32.h"

namespace x11w {

std::map<Font, FontImpl> g_fonts;

void free_all_fonts() {
    for (auto& entry : g_fonts) {
        if (entry.second.hfont) DeleteObject(entry.second.hfont);
        delete entry.second.info;
    }
    g_fonts.clear();
}

} // namespace x11w

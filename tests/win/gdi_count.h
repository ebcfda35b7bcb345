// Live GDI objects of this process, by type. GetGuiResources(GR_GDIOBJECTS)
// answers 0 in Wine 8, but Wine accepts GetObjectType on handle values
// 1..0xFFFF (the low word of a GDI handle is its table index), so a scan
// counts the live objects in well under a millisecond. On Windows, where the
// scan finds nothing, GetGuiResources gives the total.
#pragma once

#include <windows.h>

#include <cstdint>

struct GdiCount {
    int pens = 0, brushes = 0, regions = 0, fonts = 0, bitmaps = 0, dcs = 0, other = 0;
    int total() const { return pens + brushes + regions + fonts + bitmaps + dcs + other; }
};

inline GdiCount count_gdi() {
    GdiCount c;
    for (uintptr_t h = 1; h <= 0xffff; ++h) {
        switch (GetObjectType(reinterpret_cast<HGDIOBJ>(h))) {
        case 0: break;
        case OBJ_PEN:
        case OBJ_EXTPEN: ++c.pens; break;
        case OBJ_BRUSH: ++c.brushes; break;
        case OBJ_REGION: ++c.regions; break;
        case OBJ_FONT: ++c.fonts; break;
        case OBJ_BITMAP: ++c.bitmaps; break;
        case OBJ_DC:
        case OBJ_MEMDC: ++c.dcs; break;
        default: ++c.other; break;
        }
    }
    if (c.total() == 0) c.other = int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    return c;
}

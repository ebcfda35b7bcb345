// The program icon for X window managers, as _NET_WM_ICON holds it: for
// each of its sizes (16, 32 and 48 pixels) the width, the height and the
// pixels as 0xAARRGGBB, row by row from the top. The build draws it with
// tools/icon/tabrisk_icon --window-icon from the drawing of tabrisk.exe's
// icon; pv_set_window_icon (toolkit/desktop.h) hands it to the window.
#pragma once

#include <cstddef>

extern const unsigned long kTabriskWindowIcon[];
extern const size_t kTabriskWindowIconLength;

// The X cursor font's shapes that the emulation's XCreateFontCursor shows as
// Windows' own pointers (cursors.cpp); the values are the font's glyph
// numbers, as in every Xlib. Other glyphs of the font show the arrow.
#pragma once

#define XC_num_glyphs 154
#define XC_X_cursor 0
#define XC_arrow 2
#define XC_crosshair 34
#define XC_fleur 52
#define XC_hand1 58
#define XC_hand2 60
#define XC_left_ptr 68
#define XC_question_arrow 92
#define XC_sb_h_double_arrow 108
#define XC_sb_v_double_arrow 116
#define XC_top_left_arrow 132
#define XC_watch 150
#define XC_xterm 152

// What the emulation adds to the Xlib interface: functions that stand for
// Xlib's screen macros (a macro cannot reach into a record that clients never
// see), and the registry of child processes started by toolkit code.
//
// This header includes no Windows header: a process handle is passed as
// void*, which is what HANDLE is.
#pragma once

#include <X11/Xlib.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int PVXDefaultScreen(Display* display);
Window PVXRootWindow(Display* display, int screen);
unsigned long PVXBlackPixel(Display* display, int screen);
unsigned long PVXWhitePixel(Display* display, int screen);
int PVXDefaultDepth(Display* display, int screen);
Visual* PVXDefaultVisual(Display* display, int screen);
GC PVXDefaultGC(Display* display, int screen);
Colormap PVXDefaultColormap(Display* display, int screen);
int PVXDisplayWidth(Display* display, int screen);
int PVXDisplayHeight(Display* display, int screen);

/* Child processes by process identifier. The registry owns a registered
   handle until pv_win32_child_exited reaps it. */
void pv_win32_register_child(int pid, void* process_handle);
/* pid once the child has ended (its status, the exit code's low 8 bits, stored
   when status is non-null), 0 while it runs, -1 when pid is not registered or
   its state cannot be read. */
int pv_win32_child_exited(int pid, int* status);
/* Terminates the process with exit code 1: 0 on success, -1 on failure. */
int pv_win32_kill_child(int pid);

/* The user's decimal separator (LOCALE_SDECIMAL) as UTF-8, NUL-terminated,
   into buffer: its length in bytes, 0 when it cannot be read or does not fit
   in size bytes. */
int pv_win32_decimal_separator(char* buffer, int size);
/* Writes n bytes of UTF-8 to the console behind standard output (fd 1) or
   standard error (fd 2), as the characters they hold (a byte that begins no
   sequence becomes U+FFFD): 1 when written; 0 when that handle is no
   console, and nothing was written; -1 when the console refused them. */
int pv_win32_write_console(int fd, const char* utf8, size_t n);

/* The width of every prefix of count bytes of UTF-8 in a font, into
   widths[0..count], in one pass over the font's advance table: where a
   character starts or ends at i, widths[i] is XTextWidth(font_struct,
   string, i); inside a character, the width at its start. 1 when the table
   answers for every character, each prefix then measuring as the sum of the
   advances before it; 0 when XTextWidth would measure the text whole on a DC
   (controls, combining marks, the scripts that Windows shapes, characters
   beyond the first plane, bytes that are not UTF-8, a NUL), and for a font
   that is not loaded: widths is then left unspecified. */
int pv_win32_prefix_widths(XFontStruct* font_struct, const char* string, int count, int* widths);

#ifdef __cplusplus
}
#endif

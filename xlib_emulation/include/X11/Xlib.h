// Xlib subset over Win32: the display.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _XDisplay Display;

Display* XOpenDisplay(const char* name);
int XCloseDisplay(Display* display);

#ifdef __cplusplus
}
#endif

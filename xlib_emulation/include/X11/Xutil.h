// The Xutil part of the emulation's Xlib interface: key translation, size
// hints and the image accessors.
#pragma once

#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Compose state is accepted and ignored: the text of a key is fixed when its
   Win32 message is translated. */
typedef struct {
    XPointer compose_ptr;
    int chars_matched;
} XComposeStatus;

#define USPosition (1L << 0)
#define USSize (1L << 1)
#define PPosition (1L << 2)
#define PSize (1L << 3)
#define PMinSize (1L << 4)
#define PMaxSize (1L << 5)
#define PResizeInc (1L << 6)
#define PAspect (1L << 7)
#define PBaseSize (1L << 8)
#define PWinGravity (1L << 9)

typedef struct {
    long flags;
    int x, y;
    int width, height;
    int min_width, min_height;
    int max_width, max_height;
    int width_inc, height_inc;
    struct {
        int x;
        int y;
    } min_aspect, max_aspect;
    int base_width, base_height;
    int win_gravity;
} XSizeHints;

/* The window's class for the desktop (WM_CLASS). Accepted and not kept: a
   Windows desktop groups windows by their executable. */
typedef struct {
    char* res_name;
    char* res_class;
} XClassHint;
int XSetClassHint(Display* display, Window w, XClassHint* class_hints);

int XLookupString(XKeyEvent* event_struct, char* buffer_return, int bytes_buffer,
                  KeySym* keysym_return, XComposeStatus* status_in_out);
void XSetWMNormalHints(Display* display, Window w, XSizeHints* hints);

int XDestroyImage(XImage* image);
unsigned long XGetPixel(XImage* image, int x, int y);
int XPutPixel(XImage* image, int x, int y, unsigned long pixel);

#ifdef __cplusplus
}
#endif

// The Xlib client interface as Tabrisk's emulation over Win32 provides it.
//
// Client code that keeps to this subset compiles here as it does against the
// system's libX11: the names, the constants and the records are Xlib's, with
// the fields in Xlib's order. `long` is 32 bits on Windows x64, so every
// identifier, pixel and mask is a 32-bit value and an XEvent is 24 longs
// (96 bytes). The few records whose layout is our own (Visual,
// XWindowAttributes, XCharStruct, XFontStruct) say so where they are defined.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Scalar types ------------------------------------------------------------ */

typedef unsigned long XID;
// These identifier types are plain aliases of XID, so the compiler accepts a Pixmap where a Window
// or a Font is meant. Mixing them up only shows at run time.
typedef XID Window;
typedef XID Drawable;
// XCreatePixmap returns the new entry's one-based position in the drawable list: the first entry
// would be 1, which leaves 0 free to mean None or failure. XFreePixmap leaves the entry in the
// list, so freeing one pixmap does not shift the identifiers of others.
typedef XID Pixmap;
typedef XID Font;
typedef XID Colormap;
typedef XID Cursor;
typedef XID GContext;
typedef XID KeySym;
typedef unsigned long Atom;
typedef unsigned long VisualID;
typedef unsigned long Time;
typedef unsigned char KeyCode;
typedef int Bool;
// A Status is zero on failure and nonzero on success, the reverse of the Success constant below,
// so the two must not be compared.
typedef int Status;
typedef char* XPointer;

// These are macros, not scoped constants: they replace the words None, True, False and Success
// wherever they appear later. Headers that use such words as enumerators or members have to be
// included before this one.
#define None 0L
#define True 1
#define False 0
#define Success 0
#define CurrentTime 0L
#define NoSymbol 0L
// With a 32-bit long this is 0xffffffff, one set bit for each bit of a pixel value.
#define AllPlanes (~0UL)

/* Event types and masks ---------------------------------------------------- */

#define KeyPress 2
// Event numbers and mask bits are separate numberings. KeyRelease is 3 while KeyReleaseMask is bit
// 1, value 2, so shifting 1 by an event number does not give its mask.
#define KeyRelease 3
#define ButtonPress 4
#define ButtonRelease 5
#define MotionNotify 6
#define EnterNotify 7
#define LeaveNotify 8
#define FocusIn 9
#define FocusOut 10
#define KeymapNotify 11
#define Expose 12
#define GraphicsExpose 13
#define NoExpose 14
#define VisibilityNotify 15
#define CreateNotify 16
#define DestroyNotify 17
#define UnmapNotify 18
#define MapNotify 19
#define MapRequest 20
#define ReparentNotify 21
#define ConfigureNotify 22
#define ConfigureRequest 23
#define GravityNotify 24
#define ResizeRequest 25
#define CirculateNotify 26
#define CirculateRequest 27
#define PropertyNotify 28
#define SelectionClear 29
#define SelectionRequest 30
#define SelectionNotify 31
#define ColormapNotify 32
// The mask list below has no bit for ClientMessage, so a client that wants one out of order looks
// by type with XCheckTypedEvent, not by mask with XCheckMaskEvent.
#define ClientMessage 33
#define MappingNotify 34
#define GenericEvent 35
// One past the highest event number, so a table indexed by type needs LASTEvent entries, 0 to 35.
#define LASTEvent 36

#define NoEventMask 0L
#define KeyPressMask (1L << 0)
#define KeyReleaseMask (1L << 1)
#define ButtonPressMask (1L << 2)
#define ButtonReleaseMask (1L << 3)
#define EnterWindowMask (1L << 4)
#define LeaveWindowMask (1L << 5)
#define PointerMotionMask (1L << 6)
#define PointerMotionHintMask (1L << 7)
#define Button1MotionMask (1L << 8)
#define Button2MotionMask (1L << 9)
#define Button3MotionMask (1L << 10)
#define Button4MotionMask (1L << 11)
#define Button5MotionMask (1L << 12)
#define ButtonMotionMask (1L << 13)
#define KeymapStateMask (1L << 14)
#define ExposureMask (1L << 15)
#define VisibilityChangeMask (1L << 16)
// One bit here selects a group of events about the window itself, among them ConfigureNotify,
// MapNotify, UnmapNotify and DestroyNotify. There is no separate mask for each of those.
#define StructureNotifyMask (1L << 17)
#define ResizeRedirectMask (1L << 18)
#define SubstructureNotifyMask (1L << 19)
#define SubstructureRedirectMask (1L << 20)
#define FocusChangeMask (1L << 21)
#define PropertyChangeMask (1L << 22)
#define ColormapChangeMask (1L << 23)
#define OwnerGrabButtonMask (1L << 24)

/* Modifier and button state bits, and button numbers. */
#define ShiftMask (1 << 0)
#define LockMask (1 << 1)
#define ControlMask (1 << 2)
#define Mod1Mask (1 << 3)
#define Mod2Mask (1 << 4)
#define Mod3Mask (1 << 5)
#define Mod4Mask (1 << 6)
#define Mod5Mask (1 << 7)
// Button n has the state bit 1 << (n + 7), so Button3 is 1 << 10. Modifiers and buttons share one
// state word: Control with button 1 held is 4 | 256 = 260.
#define Button1Mask (1 << 8)
#define Button2Mask (1 << 9)
#define Button3Mask (1 << 10)
#define Button4Mask (1 << 11)
#define Button5Mask (1 << 12)
#define AnyModifier (1 << 15)

#define Button1 1
// Button numbers belong in XButtonEvent's button field. They are not bits: Button3 is 3, which as
// a state word would read as Shift and Lock together.
#define Button2 2
#define Button3 3
#define Button4 4
#define Button5 5

/* Crossing events: the mode and the detail. */
#define NotifyNormal 0
#define NotifyGrab 1
#define NotifyUngrab 2
// The details restart at 0 and overlap the modes above: NotifyGrab and NotifyVirtual are both 1.
// Only the field, mode or detail, tells which is meant.
#define NotifyAncestor 0
#define NotifyVirtual 1
#define NotifyInferior 2
#define NotifyNonlinear 3
#define NotifyNonlinearVirtual 4

/* Window and visual constants. */
#define IsUnmapped 0
#define IsUnviewable 1
#define IsViewable 2
#define StaticGray 0
#define GrayScale 1
#define StaticColor 2
#define PseudoColor 3
#define TrueColor 4
#define DirectColor 5
#define InputOutput 1
#define InputOnly 2

/* Graphics-context constants ---------------------------------------------- */

#define GXclear 0x0
// The value is the truth table of the operation. Bit 0 is the result for source 1 and destination
// 1, bit 1 for source 1 and destination 0, bit 2 for 0 and 1, bit 3 for 0 and 0. GXxor is 1 in the
// two mixed cases, hence 2 + 4 = 6, and GXcopy follows the source, hence 1 + 2 = 3.
#define GXand 0x1
#define GXandReverse 0x2
#define GXcopy 0x3
#define GXandInverted 0x4
#define GXnoop 0x5
#define GXxor 0x6
#define GXor 0x7
#define GXnor 0x8
#define GXequiv 0x9
#define GXinvert 0xa
#define GXorReverse 0xb
#define GXcopyInverted 0xc
#define GXorInverted 0xd
#define GXnand 0xe
#define GXset 0xf

#define LineSolid 0
#define LineOnOffDash 1
#define LineDoubleDash 2
// CapNotLast, not CapButt, is 0, so zeroing an XGCValues does not give the usual cap style.
#define CapNotLast 0
#define CapButt 1
#define CapRound 2
#define CapProjecting 3
#define JoinMiter 0
#define JoinRound 1
#define JoinBevel 2
#define FillSolid 0
#define FillTiled 1
#define FillStippled 2
#define FillOpaqueStippled 3
#define EvenOddRule 0
#define WindingRule 1
#define ArcChord 0
#define ArcPieSlice 1
#define ClipByChildren 0
#define IncludeInferiors 1
#define Unsorted 0
#define YSorted 1
#define YXSorted 2
#define YXBanded 3
#define CoordModeOrigin 0
// With CoordModePrevious each point after the first is relative to the one before it: (10, 10)
// followed by (5, 0) means (10, 10) and (15, 10).
#define CoordModePrevious 1
#define Complex 0
#define Nonconvex 1
#define Convex 2

// Each of these bits names one XGCValues field. The bits follow the field order only up to
// GCFillRule: arc_mode comes next in the record but has bit 22, while tile has bit 10. A bit
// number therefore cannot serve as a field index.
#define GCFunction (1L << 0)
#define GCPlaneMask (1L << 1)
#define GCForeground (1L << 2)
#define GCBackground (1L << 3)
#define GCLineWidth (1L << 4)
#define GCLineStyle (1L << 5)
#define GCCapStyle (1L << 6)
#define GCJoinStyle (1L << 7)
#define GCFillStyle (1L << 8)
#define GCFillRule (1L << 9)
#define GCTile (1L << 10)
#define GCStipple (1L << 11)
#define GCTileStipXOrigin (1L << 12)
#define GCTileStipYOrigin (1L << 13)
#define GCFont (1L << 14)
#define GCSubwindowMode (1L << 15)
#define GCGraphicsExposures (1L << 16)
#define GCClipXOrigin (1L << 17)
#define GCClipYOrigin (1L << 18)
#define GCClipMask (1L << 19)
#define GCDashOffset (1L << 20)
#define GCDashList (1L << 21)
#define GCArcMode (1L << 22)

/* Image and colour constants. */
#define XYBitmap 0
// XCreateImage records the format without branching on it. The memory layout follows from the
// depth: one bit per pixel for depth 0 or 1, 32 bits for anything deeper.
#define XYPixmap 1
#define ZPixmap 2
// As a bit order this puts the leftmost pixel in the lowest bit. Pixel x = 10 of a one-bit row is
// in byte 10 / 8 = 1, at bit 10 & 7 = 2.
#define LSBFirst 0
#define MSBFirst 1
// These go into XColor's flags to say which channels count; the three together are 7.
#define DoRed (1 << 0)
#define DoGreen (1 << 1)
#define DoBlue (1 << 2)

/* Records of the display ---------------------------------------------------- */

/* The display record is the emulation's own; clients only hold pointers. */
typedef struct _XDisplay Display;

/* Xlib's Visual without its extension-data hook. The display record begins
   with its one visual, so a Display* is also that Visual*. */
typedef struct {
    VisualID visualid;
#if defined(__cplusplus) || defined(c_plusplus)
    // The member is called class in C, but that is a keyword in C++. Both spellings are an int in
    // the same place, so C and C++ code can share the record.
    int c_class;
#else
    int class;
#endif
    unsigned long red_mask, green_mask, blue_mask;
    int bits_per_rgb;
    int map_entries;
} Visual;

/* Xlib's XWindowAttributes without the trailing Screen pointer: there is one
   screen and no Screen record. */
typedef struct {
    int x, y;
    int width, height;
    int border_width;
    int depth;
    // This pointer is the one member that needs 8-byte alignment. The six ints before it fill 24
    // bytes, so there is no gap in front, but the record's 92 bytes are rounded up to 96.
    Visual* visual;
    Window root;
#if defined(__cplusplus) || defined(c_plusplus)
    int c_class;
#else
    int class;
#endif
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    Colormap colormap;
    Bool map_installed;
    int map_state;
    long all_event_masks;
    long your_event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
} XWindowAttributes;

/* Graphics contexts --------------------------------------------------------- */

typedef struct _XGC* GC;

typedef struct {
    // A zeroed record asks for GXclear here, not GXcopy. Fill in the fields named in the valuemask
    // and leave the other mask bits out rather than rely on zeros.
    int function;
    unsigned long plane_mask;
    unsigned long foreground;
    unsigned long background;
    int line_width;
    int line_style;
    int cap_style;
    int join_style;
    int fill_style;
    int fill_rule;
    int arc_mode;
    Pixmap tile;
    Pixmap stipple;
    int ts_x_origin;
    int ts_y_origin;
    Font font;
    int subwindow_mode;
    Bool graphics_exposures;
    int clip_x_origin;
    int clip_y_origin;
    Pixmap clip_mask;
    int dash_offset;
    char dashes;
} XGCValues;

/* Geometry records of the drawing requests. */
typedef struct {
    // Coordinates are 16 bits here but int in the calls that take single points and lines. A
    // larger value is cut on assignment: 40000 is stored as -25536.
    short x, y;
} XPoint;

typedef struct {
    short x1, y1, x2, y2;
} XSegment;

typedef struct {
    short x, y;
    // The size is unsigned and reaches 65535, so x + width can exceed a short: 32767 + 65535 =
    // 98302. Compute the far edge in int.
    unsigned short width, height;
} XRectangle;

typedef struct {
    short x, y;
    unsigned short width, height;
    // Angles are in 64ths of a degree, counterclockwise from three o'clock, and angle2 is the
    // extent, not the end. A quarter turn is 90 * 64 = 5760 and a full circle 23040, which still
    // fits a short.
    short angle1, angle2;
} XArc;

/* Colours -------------------------------------------------------------------- */

typedef struct {
    unsigned long pixel;
    // Channels are 16 bits wide. An 8-bit value scales by 257, so 0x80 becomes 0x8080 and 0xff
    // becomes 0xffff; a shift by 8 would leave full intensity at 0xff00.
    unsigned short red, green, blue;
    char flags;
    char pad;
} XColor;

/* Fonts ------------------------------------------------------------------------ */

/* Our XCharStruct holds six ints where Xlib has shorts: GDI metrics are ints
   and nothing here packs them. */
typedef struct {
    // Both bearings are measured from the drawing origin, so the ink is rbearing - lbearing wide,
    // while width is the advance to the next character. With lbearing -1 and rbearing 7 the ink
    // covers 8 pixels even if the advance is 6.
    int lbearing;
    int rbearing;
    int width;
    int ascent;
    int descent;
    int attributes;
} XCharStruct;

typedef struct {
    Atom name;
    unsigned long card32;
} XFontProp;

/* Xlib's XFontStruct without the leading extension-data hook. */
typedef struct {
    Font fid;
    unsigned direction;
    // In a font with a single row of characters these two bounds delimit per_char: character c has
    // its metrics at per_char[c - min_char_or_byte2]. If the lower bound is 32, 'A' (65) is entry
    // 33, and a character outside the bounds must not be used as an index.
    unsigned min_char_or_byte2;
    unsigned max_char_or_byte2;
    unsigned min_byte1;
    unsigned max_byte1;
    Bool all_chars_exist;
    unsigned default_char;
    int n_properties;
    XFontProp* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    XCharStruct* per_char;
    int ascent;
    int descent;
} XFontStruct;

/* Images ------------------------------------------------------------------------ */

/* The function members stay null: XDestroyImage, XGetPixel and XPutPixel are
   plain functions here, not macros that call through the image. */
typedef struct _XImage {
    int width, height;
    int xoffset;
    int format;
    // XDestroyImage hands this pointer to free, so it has to come from malloc or be null. Set it
    // to null first if the pixels must outlive the image or live elsewhere. While it is null,
    // XGetPixel answers 0 and XPutPixel changes nothing and returns 0.
    char* data;
    int byte_order;
    int bitmap_unit;
    int bitmap_bit_order;
    int bitmap_pad;
    int depth;
    // The distance between row starts, which may exceed the pixels of a row. When XCreateImage is
    // given 0 it takes the tightest fit: a width of 10 gives (10 + 7) / 8 = 2 bytes at one bit per
    // pixel and 40 bytes at 32.
    int bytes_per_line;
    // XGetPixel and XPutPixel choose their access path by this value: 1 means single bits,
    // anything else is handled as four bytes per pixel. Changing it without changing data and
    // bytes_per_line makes them address the wrong memory.
    int bits_per_pixel;
    // XCreateImage sets 0xff0000, 0x00ff00 and 0x0000ff whatever the depth. The top byte of a
    // 32-bit pixel belongs to no channel, and XGetPixel clears it.
    unsigned long red_mask;
    unsigned long green_mask;
    unsigned long blue_mask;
    XPointer obdata;
    struct funcs {
        // XCreateImage value-initialises the record, which is what makes these pointers null. Code
        // that calls through them, as Xlib's own macros do, would crash.
        struct _XImage* (*create_image)(struct _XDisplay*, Visual*, unsigned int, int, int, char*,
                                        unsigned int, unsigned int, int, int);
        int (*destroy_image)(struct _XImage*);
        unsigned long (*get_pixel)(struct _XImage*, int, int);
        int (*put_pixel)(struct _XImage*, int, int, unsigned long);
        struct _XImage* (*sub_image)(struct _XImage*, int, int, unsigned int, unsigned int);
        int (*add_pixel)(struct _XImage*, long);
    } f;
} XImage;

/* Events ------------------------------------------------------------------------ */

typedef struct {
    // The type comes first in each event record, so it can be read through the XEvent union before
    // the right member is known. The records also share the serial, send_event and display that
    // follow.
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
} XAnyEvent;

// The key, button and motion records agree up to state; the crossing record agrees up to y_root
// and then has mode where the others have state.
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int keycode;
    Bool same_screen;
} XKeyEvent;
typedef XKeyEvent XKeyPressedEvent;
typedef XKeyEvent XKeyReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int button;
    Bool same_screen;
} XButtonEvent;
typedef XButtonEvent XButtonPressedEvent;
typedef XButtonEvent XButtonReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    // A char followed by an int: three bytes of padding keep same_screen at the same offset as in
    // the key and button records.
    char is_hint;
    Bool same_screen;
} XMotionEvent;
typedef XMotionEvent XPointerMovedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    int mode;
    int detail;
    Bool same_screen;
    Bool focus;
    unsigned int state;
} XCrossingEvent;
typedef XCrossingEvent XEnterWindowEvent;
typedef XCrossingEvent XLeaveWindowEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    int x, y;
    int width, height;
    int count;
} XExposeEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    // The window the event is reported to, which differs from window below when a parent is told
    // about its child. It sits where XAnyEvent has its window, so xany.window reads this one, not
    // the window that changed.
    Window event;
    Window window;
    int x, y;
    int width, height;
    int border_width;
    Window above;
    Bool override_redirect;
} XConfigureEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window event;
    Window window;
} XDestroyWindowEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    // The format is 8, 16 or 32 and says whether b, s or l holds the data.
    int format;
    union {
        char b[20];
        short s[10];
        // With 32-bit longs the three views cover the same 20 bytes. A 64-bit pointer does not fit
        // one element and has to be split over two.
        long l[5];
    } data;
} XClientMessageEvent;

typedef union _XEvent {
    int type;
    XAnyEvent xany;
    XKeyEvent xkey;
    XButtonEvent xbutton;
    XMotionEvent xmotion;
    XCrossingEvent xcrossing;
    XExposeEvent xexpose;
    XConfigureEvent xconfigure;
    XDestroyWindowEvent xdestroywindow;
    XClientMessageEvent xclient;
    // This member sets the size of the union: 24 * 4 = 96 bytes, more than the largest record
    // here, XCrossingEvent with 80. A new record beyond 96 bytes would enlarge XEvent and fail the
    // check at the end of the header.
    long pad[24];
} XEvent;

/* Functions ---------------------------------------------------------------------- */

/* The display, the screen and the lock. */
Display* XOpenDisplay(const char* display_name);
int XCloseDisplay(Display* display);
int XFlush(Display* display);
int XSync(Display* display, Bool discard);
Status XInitThreads(void);
void XLockDisplay(Display* display);
void XUnlockDisplay(Display* display);
Bool XQueryExtension(Display* display, const char* name, int* major_opcode_return,
                     int* first_event_return, int* first_error_return);
// Not for an XImage: its record is made with new and its pixels come from malloc, so XDestroyImage
// has to release both.
int XFree(void* data);
unsigned long XNextRequest(Display* display);

/* Windows. */
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, unsigned long border,
                           unsigned long background);
int XDestroyWindow(Display* display, Window w);
int XMapWindow(Display* display, Window w);
int XUnmapWindow(Display* display, Window w);
int XStoreName(Display* display, Window w, const char* window_name);
int XSelectInput(Display* display, Window w, long event_mask);
Status XSetWMProtocols(Display* display, Window w, Atom* protocols, int count);
int XMoveWindow(Display* display, Window w, int x, int y);
int XResizeWindow(Display* display, Window w, unsigned int width, unsigned int height);
int XMoveResizeWindow(Display* display, Window w, int x, int y, unsigned int width,
                      unsigned int height);
int XRaiseWindow(Display* display, Window w);
Status XGetGeometry(Display* display, Drawable d, Window* root_return, int* x_return, int* y_return,
                    unsigned int* width_return, unsigned int* height_return,
                    unsigned int* border_width_return, unsigned int* depth_return);
Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* attributes_return);

/* Pointer shapes: glyphs of the cursor font (X11/cursorfont.h) as Windows'
   own pointers, shown over a window's client area. */
Cursor XCreateFontCursor(Display* display, unsigned int shape);
int XDefineCursor(Display* display, Window w, Cursor cursor);
int XUndefineCursor(Display* display, Window w);
int XFreeCursor(Display* display, Cursor cursor);

/* Window properties. Accepted and not kept: the emulation reads none of
   them (a window's icon is the executable's, its title XStoreName's). */
#define PropModeReplace 0
#define PropModePrepend 1
#define PropModeAppend 2
int XChangeProperty(Display* display, Window w, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements);

/* Events and atoms. */
int XNextEvent(Display* display, XEvent* event_return);
int XPeekEvent(Display* display, XEvent* event_return);
int XPending(Display* display);
Bool XCheckMaskEvent(Display* display, long event_mask, XEvent* event_return);
Bool XCheckTypedEvent(Display* display, int event_type, XEvent* event_return);
Atom XInternAtom(Display* display, const char* atom_name, Bool only_if_exists);
char* XGetAtomName(Display* display, Atom atom);

/* Keysyms and colours. */
KeySym XLookupKeysym(XKeyEvent* key_event, int index);
KeySym XStringToKeysym(const char* string);
char* XKeysymToString(KeySym keysym);
Status XAllocColor(Display* display, Colormap colormap, XColor* screen_in_out);
int XQueryColor(Display* display, Colormap colormap, XColor* def_in_out);
Status XAllocNamedColor(Display* display, Colormap colormap, const char* color_name,
                        XColor* screen_def_return, XColor* exact_def_return);

/* Graphics contexts, clearing and drawing. */
GC XCreateGC(Display* display, Drawable d, unsigned long valuemask, XGCValues* values);
int XChangeGC(Display* display, GC gc, unsigned long valuemask, XGCValues* values);
int XFreeGC(Display* display, GC gc);
int XSetForeground(Display* display, GC gc, unsigned long foreground);
int XSetBackground(Display* display, GC gc, unsigned long background);
int XSetFont(Display* display, GC gc, Font font);
int XSetFunction(Display* display, GC gc, int function);
int XSetArcMode(Display* display, GC gc, int arc_mode);
int XSetLineAttributes(Display* display, GC gc, unsigned int line_width, int line_style,
                       int cap_style, int join_style);
// The clip state decides how XPutImage works, so setting or removing a mask on the GC changes its
// path as well as the visible result.
int XSetClipMask(Display* display, GC gc, Pixmap pixmap);
int XSetClipOrigin(Display* display, GC gc, int clip_x_origin, int clip_y_origin);
int XSetClipRectangles(Display* display, GC gc, int clip_x_origin, int clip_y_origin,
                       XRectangle* rectangles, int n, int ordering);
int XSetWindowBackground(Display* display, Window w, unsigned long background_pixel);
int XClearWindow(Display* display, Window w);
int XClearArea(Display* display, Window w, int x, int y, unsigned int width, unsigned int height,
               Bool exposures);
int XDrawPoint(Display* display, Drawable d, GC gc, int x, int y);
int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode);
int XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2);
int XDrawLines(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode);
int XDrawSegments(Display* display, Drawable d, GC gc, XSegment* segments, int nsegments);
// By Xlib's rule an outline covers one pixel more than its size in each direction: a width of 10
// touches 11 columns, where XFillRectangle with the same width fills 10.
int XDrawRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XDrawRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int nrectangles);
int XFillRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XFillRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int nrectangles);
int XDrawArc(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2);
int XDrawArcs(Display* display, Drawable d, GC gc, XArc* arcs, int narcs);
int XFillArc(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2);
int XFillArcs(Display* display, Drawable d, GC gc, XArc* arcs, int narcs);
int XFillPolygon(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int shape,
                 int mode);
// The size comes before the destination here, while XPutImage takes the destination before the
// size. Swapped arguments still compile, because the integer types convert silently.
int XCopyArea(Display* display, Drawable src, Drawable dest, GC gc, int src_x, int src_y,
              unsigned int width, unsigned int height, int dest_x, int dest_y);

/* Fonts and text. */
XFontStruct* XLoadQueryFont(Display* display, const char* name);
int XFreeFont(Display* display, XFontStruct* font_struct);
// The sum of the advance widths, which can differ from the extent of the ink. The count is in
// bytes, and the string need not end in a zero.
int XTextWidth(XFontStruct* font_struct, const char* string, int count);
// The y coordinate is the baseline, so the text rises above it by up to the font's ascent.
int XDrawString(Display* display, Drawable d, GC gc, int x, int y, const char* string, int length);
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length);

/* Pixmaps and images. */
Pixmap XCreatePixmap(Display* display, Drawable d, unsigned int width, unsigned int height,
                     unsigned int depth);
// Reads (width + 7) / 8 bytes for each row, so a 10 x 3 bitmap needs 2 * 3 = 6 bytes of data; the
// length is not passed and cannot be checked. The bits are expanded into the pixmap before the
// call returns, so the caller may release data afterwards. Null data or a refused size gives 0.
Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data, unsigned int width,
                             unsigned int height);
// Returns 0 and changes nothing for an unknown identifier, a window or the root. Otherwise it
// releases the back buffer and sets the size to 0 x 0.
int XFreePixmap(Display* display, Pixmap pixmap);
// The image adopts data without copying it. If the call returns null, data has not been freed and
// is still the caller's. A stride below the row size is refused: at depth 24 a width of 100 needs
// 400 bytes, so 300 fails while 0 selects 400. A 30000 x 30000 image at that depth fails too, its
// 3.6 billion bytes being above INT_MAX.
XImage* XCreateImage(Display* display, Visual* visual, unsigned int depth, int format, int offset,
                     char* data, unsigned int width, unsigned int height, int bitmap_pad,
                     int bytes_per_line);
// The result has depth 32 even when the source is a bitmap, is independent of the drawable and is
// released with XDestroyImage. The area may hang over the edge: with x = -10 and width 50 on a
// buffer 100 wide, columns 0 to 9 stay 0 and 40 columns are copied. An empty area or a drawable
// without a buffer gives null.
XImage* XGetImage(Display* display, Drawable d, int x, int y, unsigned int width,
                  unsigned int height, unsigned long plane_mask, int format);
// Trims the work to the destination buffer: 50 columns put at dest_x = 90 of a buffer 100 wide
// write 10. An area wholly outside still returns 1; 0 means that the drawable or the image had no
// pixels to work with, or that the temporary buffer could not be made. Source positions outside
// the image read as 0.
int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dest_x,
              int dest_y, unsigned int width, unsigned int height);

#ifdef __cplusplus
}
#endif

/* The layout promises, checked where the compiler can. */
#if defined(__cplusplus) && defined(_WIN64)
static_assert(sizeof(long) == 4, "identifiers and pixels are 32-bit longs");
static_assert(sizeof(XEvent) == 96, "XEvent is 24 longs");
// The serial follows at 4 because long is four bytes. The three leading members end at 12, and the
// 8-byte alignment of the pointer moves display to 16.
static_assert(offsetof(XAnyEvent, serial) == 4 && offsetof(XAnyEvent, display) == 16 &&
                  offsetof(XAnyEvent, window) == 24,
              "event header");
static_assert(offsetof(XKeyEvent, time) == 36 && offsetof(XKeyEvent, state) == 56 &&
                  offsetof(XKeyEvent, keycode) == 60 && sizeof(XKeyEvent) == 72,
              "XKeyEvent");
static_assert(offsetof(XButtonEvent, button) == 60, "XButtonEvent");
static_assert(offsetof(XMotionEvent, is_hint) == 60 && offsetof(XMotionEvent, same_screen) == 64,
              "XMotionEvent");
// The last member ends at 76, and the pointer's alignment rounds the size up to 80.
static_assert(offsetof(XCrossingEvent, x) == 40 && offsetof(XCrossingEvent, mode) == 56 &&
                  offsetof(XCrossingEvent, state) == 72 && sizeof(XCrossingEvent) == 80,
              "XCrossingEvent");
static_assert(offsetof(XExposeEvent, width) == 36 && offsetof(XExposeEvent, count) == 44,
              "XExposeEvent");
static_assert(offsetof(XConfigureEvent, event) == 24 && offsetof(XConfigureEvent, window) == 28 &&
                  offsetof(XConfigureEvent, width) == 40,
              "XConfigureEvent");
static_assert(offsetof(XDestroyWindowEvent, event) == 24 &&
                  offsetof(XDestroyWindowEvent, window) == 28,
              "XDestroyWindowEvent");
static_assert(offsetof(XClientMessageEvent, message_type) == 28 &&
                  offsetof(XClientMessageEvent, format) == 32 &&
                  offsetof(XClientMessageEvent, data) == 36 && sizeof(XClientMessageEvent) == 56,
              "XClientMessageEvent");
static_assert(sizeof(Visual) == 28, "Visual");
static_assert(offsetof(XWindowAttributes, visual) == 24 &&
                  offsetof(XWindowAttributes, root) == 32 &&
                  offsetof(XWindowAttributes, map_state) == 72 && sizeof(XWindowAttributes) == 96,
              "XWindowAttributes");
// The single char at the end leaves the record at 89 bytes, rounded up to 92 for its 4-byte
// members.
static_assert(offsetof(XGCValues, foreground) == 8 && offsetof(XGCValues, font) == 60 &&
                  offsetof(XGCValues, clip_mask) == 80 && sizeof(XGCValues) == 92,
              "XGCValues");
static_assert(sizeof(XPoint) == 4 && sizeof(XSegment) == 8 && sizeof(XRectangle) == 8 &&
                  sizeof(XArc) == 12,
              "geometry records");
static_assert(sizeof(XColor) == 12 && offsetof(XColor, flags) == 10, "XColor");
static_assert(sizeof(XCharStruct) == 24, "XCharStruct");
// Two facts are pinned here: the gap after n_properties, which ends at 36 while the pointer starts
// at 40, and the 24-byte XCharStruct, two of which take per_char from 48 to 96.
static_assert(offsetof(XFontStruct, properties) == 40 && offsetof(XFontStruct, min_bounds) == 48 &&
                  offsetof(XFontStruct, per_char) == 96 && offsetof(XFontStruct, ascent) == 104 &&
                  sizeof(XFontStruct) == 112,
              "XFontStruct");
// Six function pointers from offset 72 give 72 + 48 = 120. Dropping the unused ones would change
// the size that client code is compiled with.
static_assert(offsetof(XImage, data) == 16 && offsetof(XImage, red_mask) == 52 &&
                  offsetof(XImage, obdata) == 64 && offsetof(XImage, f) == 72 &&
                  sizeof(XImage) == 120,
              "XImage");
#endif

// Shared internals of the Xlib emulation over Win32. Only the sources in this
// folder (and the in-process tests) include it.
//
// The model, in one paragraph: there is no X server. One display record per
// process describes one TrueColor screen. Every drawable (the root, windows,
// pixmaps) is a slot in g_drawables whose identifier is its index plus one,
// and owns a back buffer: a top-down 32-bit DIB section selected into a memory
// DC for its whole life, whose pixels are 0x00RRGGBB. All drawing goes into
// back buffers; a window's buffer reaches the screen only when it is mapped,
// when Windows asks for a repaint (WM_PAINT), and on XFlush/XSync, which copy
// only what drawing touched since the last copy (the window's Damage). The window
// procedure turns Win32 messages into XEvents on the display's queue. All
// shared state is guarded by g_mu, a recursive lock, because Win32 calls made
// under it (ShowWindow, SetWindowPos, DestroyWindow, message dispatch) re-enter
// the window procedure on the same thread.
//
// Files, by concern:
//   display.cpp      the display, drawables and back buffers, windows, presentation
//   gc.cpp           graphics contexts, apply_gc and its GDI object caches, clearing
//   draw.cpp         the drawing requests, their batch forms, direct fills
//   arcs.cpp         the pixels of arcs of whole quadrants, by X's rule
//   fonts.cpp        the font table, font names to GDI fonts, text
//   text_runs.cpp    the cache of rendered text runs
//   stamps.cpp       the pixels of pen and brush requests GDI drew before
//   images.cpp       pixmaps, bitmaps and client-side images
//   window_proc.cpp  the window procedure: Win32 messages to X events
//   cursors.cpp      pointer shapes: the cursor font's glyphs as system pointers
//   events.cpp       the queue, draining Win32 messages, the reading calls, atoms
//   keys.cpp         virtual keys to keysyms, the key-text store, key lookups
//   colors.cpp       colour allocation and names
//   children.cpp     the child-process registry
//   console.cpp      the console window: left when the program has it alone,
//                    its Ctrl+C, Ctrl+Break and close as close requests;
//                    UTF-8 written to it as its characters
//   locale.cpp       the user's regional settings (the decimal separator)
//   close_request.h  asking a process's windows to close, from anywhere
//   console_twin.cpp the console twin (tabrisk.com) of a GUI program, apart
#pragma once

#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <pvx.h>

#include "close_request.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Records

// The display. `visual` comes first so that a Display* is also the Visual*
// that PVXDefaultVisual returns.
struct _XDisplay {
    Visual visual;
    GC default_gc;
    uint32_t request;
    std::deque<XEvent> events; // the event queue, first in, first out
};

// A graphics context. Defaults as XCreateGC gives them before its value mask.
struct _XGC {
    uint32_t foreground = 0;
    uint32_t background = 0xffffff;
    int line_width = 1;
    int line_style = LineSolid;
    int cap_style = CapButt;
    int join_style = JoinMiter;
    int function = GXcopy;
    int arc_mode = ArcPieSlice;
    Font font = 0;
    Pixmap clip_mask = 0;
    int clip_x_origin = 0;
    int clip_y_origin = 0;
    std::vector<XRectangle> clip_rects;
    bool has_clip_rects = false;
};

namespace x11w {

// What a drawable's memory DC holds between requests. A request selects
// only the objects it draws with, and only when they differ from the ones
// already selected: under Wine selecting a font costs more than drawing a
// short string, even when it is the font already selected, and a pen or
// brush more than the comparison that avoids it. Only objects
// that outlive their selection stay selected: cached pens and brushes, which
// are never deleted, and loaded fonts, which XFreeFont deselects from every
// DC before deleting them. An object made for one request is deselected and
// deleted at its end, and no clip region stays selected. `own_*` are the
// objects the DC was made with, selected back before the DC is deleted;
// null fields mean "not selected yet" (the DC's own object, or an
// unknown colour or mode).
struct DcState {
    HGDIOBJ own_pen = nullptr, own_brush = nullptr, own_font = nullptr;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr; // selected now; null: the DC's own
    COLORREF text_color = CLR_INVALID;
    COLORREF bk_color = CLR_INVALID;
    int bk_mode = 0;
    int rop = 0;
    UINT align = GDI_ERROR;
};

// A rectangle of pixels [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What of a window's back buffer may differ from its screen: the boxes
// that writes into the buffer touched since it was last presented. Every
// write extends it (by at least the pixels it may have changed; a write
// whose reach is unsure marks the whole buffer), and XFlush copies only
// these boxes. A few boxes, not one, so that two small writes at opposite
// corners do not cost a whole-window copy; past kMaxBoxes the two whose
// union wastes least are merged. The boxes lie inside the buffer and may
// overlap.
struct Damage {
    static constexpr int kMaxBoxes = 4;
    Box boxes[kMaxBoxes];
    int count = 0;
};

// One root, window or pixmap. Every field starts at zero/false/null.
struct DrawableImpl {
    bool is_window = false; // made by XCreateSimpleWindow
    bool is_root = false;   // only the root, identifier 1 after XOpenDisplay
    HWND hwnd = nullptr;    // null for the root, pixmaps and destroyed windows
    HDC hdc = nullptr;      // memory DC holding the back buffer; null without a buffer
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr; // row-major, top row first, stride = width pixels
    int width = 0;
    int height = 0;
    // A window's size as Windows last reported its client area; its buffer
    // is at least as large (see fit_window).
    int window_width = 0;
    int window_height = 0;
    uint32_t depth = 0;      // 32 for the root and windows; as asked for pixmaps
    uint32_t background = 0; // pixel used by clearing and by resize_dib
    uint32_t event_mask = 0; // from XSelectInput; filters Expose, ConfigureNotify and crossings
    Atom wm_protocol = 0;    // first atom given to XSetWMProtocols
    bool mapped = false;
    // Advanced each time a GC is applied to this drawable for drawing; part
    // of the clip-region cache key when the drawable serves as a clip mask.
    uint32_t generation = 0;
    DcState dc;    // reset whenever hdc is made or deleted
    Damage damage; // kept for windows only: drawing into a pixmap shows nowhere

    HCURSOR cursor = nullptr; // XDefineCursor's pointer; null: the class's arrow

    // Input state the window procedure keeps for a window.
    unsigned buttons_down = 0;   // bit b - 1 for each button b pressed here and not released
    int pointer_x = 0;           // where the last pointer message put the pointer,
    int pointer_y = 0;           // in client coordinates
    int wheel = 0;               // wheel rotation not yet turned into steps, |wheel| < 120
    uint32_t paint_expose = 0;   // serial of the Expose that the last WM_PAINT queued
    bool pointer_inside = false; // since a WM_MOUSEMOVE, until WM_MOUSELEAVE
};

// Advances of one font per UTF-16 code unit, filled a block at a time the
// first time a character of the block is measured (fonts.cpp).
struct AdvanceTable;

// Strings of one font as GDI rendered them (text_runs.cpp).
struct TextRuns;

// A loaded font: the GDI font and the record handed to the caller.
struct FontImpl {
    HFONT hfont = nullptr;
    XFontStruct* info = nullptr;
    std::shared_ptr<AdvanceTable> advances; // made by the first XTextWidth
    std::shared_ptr<TextRuns> runs;         // made by the first XDrawString
    // GDI draws the glyphs without smoothing (see renders_aliased): its
    // text goes to TextOutW whole.
    bool aliased = false;
};

// ---------------------------------------------------------------------------
// The lock

// A recursive mutex on a critical section. It is never deleted: the process
// may still call in from static destructors, and Windows reclaims it at exit.
class RecursiveMutex {
  public:
    RecursiveMutex() { InitializeCriticalSection(&section_); }
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;
    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};

extern RecursiveMutex g_mu;
using Guard = std::lock_guard<RecursiveMutex>;

// ---------------------------------------------------------------------------
// Global state (all guarded by g_mu)

extern _XDisplay* g_display;                                   // null while closed
extern std::vector<std::unique_ptr<DrawableImpl>> g_drawables; // identifier = index + 1
extern std::vector<std::unique_ptr<_XGC>> g_gcs;               // GC handle = record address
extern std::map<Font, FontImpl> g_fonts;

// Identifiers of the root and the one colormap; the TrueColor visual.
constexpr Window kRoot = 1;
constexpr Colormap kColormap = 1;
constexpr VisualID kVisualId = 33;

// Mask bits the window procedure honours (the class name, kWindowClass, is
// close_request.h's).
constexpr uint32_t kExposureMask = 0x8000;
constexpr uint32_t kStructureNotifyMask = 0x20000;

// ---------------------------------------------------------------------------
// Drawables and back buffers (display.cpp)

// The drawable with that identifier, or null for 0 and for identifiers past
// the end of the table.
DrawableImpl* drawable(XID id);

// Gives `d` a new back buffer of width x height; its pixels are not
// initialised. False (and `d` unchanged but for a null `bitmap`) when the
// size is not positive, is too large to address, or GDI refuses.
bool make_dib(DrawableImpl& d, int width, int height);
// Releases the back buffer; width and height are left as they are.
void free_dib(DrawableImpl& d);
// Replaces the back buffer by one of the new size, filled with the background
// and holding the old pixels at the top left. Nothing happens for a size that
// is not positive, equal to the current one, or cannot be made.
void resize_dib(DrawableImpl& d, int width, int height);
// Gives a window the client size w x h. Its buffer only grows, to hold
// that size: inside Windows' modal size loop the client does not run and
// WM_PAINT can only copy the buffer, so pixels drawn before a drag must
// survive the window being smaller for a while, to show again when it grows
// back. The buffer keeps the largest size the window has had.
void fit_window(DrawableImpl& d, int w, int h);
// n pixels of one value from p on, eight at a time: every x86-64 processor
// has SSE2, and the compiler does not vectorise the plain loop at -O2, which
// made a window's clear a large part of a repaint; long runs with one
// string store.
void fill_pixels(uint32_t* p, size_t n, uint32_t pixel);
// Fills the box [x0, x1) x [y0, y1), which lies inside d's buffer.
void fill_box(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel);
// Copies n pixels from `from` to `to` (which do not overlap), eight at a
// time: the C runtime's memcpy is a call into msvcrt.dll, which under Wine
// costs more for the short rows of a string than this loop.
void copy_pixels(uint32_t* to, const uint32_t* from, size_t n);
// Whether n pixels from p on all hold `pixel`.
bool all_pixels(const uint32_t* p, size_t n, uint32_t pixel);
// Fills the whole back buffer with one pixel value.
void fill_dib(DrawableImpl& d, uint32_t pixel);
// Selects the DC's own pen, brush and font back and forgets what the DC held
// (its raster operation back to R2_COPYPEN): before the DC or a selected
// object is deleted, and after every request on the plain GDI path.
void release_dc(DrawableImpl& d);

// Set after GDI drawing that may still sit in the thread's GDI batch; code
// that reads or writes a back buffer's bits directly calls sync_bits first,
// which flushes the batch (GdiFlush) when something is pending.
extern bool g_gdi_pending;
inline void sync_bits() {
    if (g_gdi_pending) {
        GdiFlush();
        g_gdi_pending = false;
    }
}
// Copies a mapped window's whole back buffer to its Win32 window, which
// leaves it without damage.
void present(DrawableImpl* d);
// Copies a mapped window's damage to its Win32 window and forgets it: what
// XFlush and XSync do, unless presents_whole() asks for present().
void present_damage(DrawableImpl* d);

// Extends a window's damage by the box [x0, x1) x [y0, y1), cut to its
// buffer; nothing for pixmaps and the root, and nothing for an empty box.
void damage(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The same for a drawing request with `gc`: cut to the bounding box of the
// GC's clip rectangles as well, outside which it draws nothing.
void damage_drawn(DrawableImpl& d, const _XGC& gc, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// Marks a window's whole buffer.
void damage_all(DrawableImpl& d);
// Forgets the damage inside the box, which has just been presented.
void undamage(DrawableImpl& d, const Box& presented);

// UTF-8 to UTF-16; null or invalid-length input gives an empty string.
std::wstring widen(const char* s);

// The module's program icon (its icon group, resource 1) at the size of the
// two system metrics, or null when it has none.
HICON class_icon(HINSTANCE module, int width_metric, int height_metric);

// Outer size of a window whose client area is width x height.
SIZE outer_size(int width, int height);

// ---------------------------------------------------------------------------
// Graphics contexts and fonts (gc.cpp, fonts.cpp)

// Deletes every GC (clearing the display's default_gc) and empties g_gcs;
// empties the clip-region cache too, whose keys name this display's drawables.
void free_all_gcs();
// Deletes every HFONT and XFontStruct and empties g_fonts, and the DC that
// XTextWidth measures on.
void free_all_fonts();
// Selects the DC's own font back into every DC that holds `font`.
void deselect_font(HFONT font);
// Forgets what every font measured and rendered (advances, glyphs, their
// ink, cached runs): after the system's fonts or its font smoothing changed,
// the same HFONT may map to other glyphs or render them otherwise.
void forget_font_renderings();

// The quality fonts are made in, from the user's font smoothing: ClearType
// where it is on and of that type, else DEFAULT_QUALITY, with which GDI
// smooths as the setting says (in grey, or not at all). Remote sessions and
// users who turned ClearType off get no coloured fringes.
BYTE font_quality_for(bool smoothing, UINT type);
// SPI_GETFONTSMOOTHING and SPI_GETFONTSMOOTHINGTYPE, read now; or the
// quality g_font_quality holds when it is 0 or more (the tests run the fast
// paths in every quality).
BYTE font_quality();
extern int g_font_quality;
// Whether GDI draws a font of this quality without smoothing: asked to, or
// asked for the default while the user's smoothing is off. Such glyphs do
// not always stand where their characters' extents put them (Wine draws the
// second f of "ff" in Tahoma a pixel to the left), so neither glyph runs
// placed by those extents nor kept runs may stand in for TextOutW.
bool renders_aliased(BYTE quality);
// After the user changed the font smoothing: every loaded font whose
// quality is not font_quality() is made again in it (the same identifier
// and metrics), and what fonts measured and rendered is forgotten.
void follow_font_smoothing();

// The GDI colour order of a pixel: red and blue swapped, bits 24-31 dropped.
inline COLORREF to_colorref(uint32_t pixel) {
    return ((pixel & 0xff) << 16) | (pixel & 0xff00) | ((pixel >> 16) & 0xff);
}

// The given GC, or the display's default GC for null (null without a display).
GC ensure_gc(GC gc);

// Process-wide caches of the GDI objects that apply_gc selects, so that a
// repaint's many small calls with the same colours allocate nothing. They are
// never evicted: once full, objects are made for one call and deleted at its
// end, which bounds the handles the emulation holds. Windows allows a process
// 10,000 GDI objects by default (GDIProcessHandleQuota), and every drawable
// holds two more (its bitmap and DC), fonts one each: the caches together
// stay under a quarter of that. A repaint of the application uses a few dozen
// colours, so full caches mean a client that draws with colours of its own. Pens and brushes
// survive XCloseDisplay; mask regions do not, because drawable identifiers start again at 1 on the
// next display.
struct PenKey {
    uint32_t color;
    int width;
    uint32_t style;
    bool operator<(const PenKey& o) const {
        if (color != o.color) return color < o.color;
        if (width != o.width) return width < o.width;
        return style < o.style;
    }
};
struct ClipKey {
    Pixmap mask;
    uint32_t mask_generation;
    int x, y;
    bool operator<(const ClipKey& o) const {
        if (mask != o.mask) return mask < o.mask;
        if (mask_generation != o.mask_generation) return mask_generation < o.mask_generation;
        if (x != o.x) return x < o.x;
        return y < o.y;
    }
};
constexpr size_t kPenCacheLimit = 1024;
constexpr size_t kBrushCacheLimit = 1024;
constexpr size_t kClipCacheLimit = 256;
extern std::map<PenKey, HPEN> g_pen_cache;
extern std::map<uint32_t, HBRUSH> g_brush_cache;
extern std::map<ClipKey, HRGN> g_clip_cache;

// The GDI objects a request draws with: apply_gc selects only these (the
// plain path selects the pen and a brush always, as X's GC would).
enum Needs : unsigned {
    kNeedPen = 1,
    kNeedBrush = 2,     // the foreground brush
    kNeedNullBrush = 4, // outlines: the stock null brush
    kNeedFont = 8,      // the GC's font, or the DC's own without a loaded one
};

// What a request left to undo: objects made for it alone (deselected, then
// deleted), the clip region it selected, and on the plain path the whole DC.
struct Applied {
    DrawableImpl* d = nullptr; // null when nothing was applied
    HGDIOBJ owned_pen = nullptr;
    HGDIOBJ owned_brush = nullptr;
    HRGN owned_region = nullptr;
    bool clipped = false;
    bool plain = false;
    bool complete = true; // every object asked for was made and selected
    Applied() = default;
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;
    ~Applied();
};

// Turns the GC's state into GDI state on d's memory DC (which must exist):
// the objects in `needs`, text colours, clip region and raster operation.
// Advances d.generation.
void apply_gc(Applied& out, DrawableImpl& d, const _XGC& gc, unsigned needs);
// The GC's clip region in drawable coordinates, owned by the caller: from its
// clip mask, else from its rectangle list (empty list: empty region), else null.
HRGN clip_region(const _XGC& gc);
// Whether the GC's lines are drawn with the one-pixel cosmetic pen: width 0
// or 1, solid, butt (or not-last) caps, miter joins.
bool cosmetic_pen(const _XGC& gc);
// How far past the geometry it follows a line drawn with the GC's pen may
// reach: a margin for damage, never short of it.
int64_t stroke_reach(const _XGC& gc);
// Sets the DC's text alignment unless it is already set.
void set_text_align(DrawableImpl& d, UINT align);

// The skeleton of every drawing request: under g_mu, look up the drawable and
// the GC (the default GC for null), give up with 0 when either or the memory
// DC is missing, apply the GC, run `draw(d, gc, hdc)` and restore the DC.
template <class Draw> int with_gc(Drawable id, GC gc, unsigned needs, Draw&& draw) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(id);
    GC g = ensure_gc(gc);
    if (!d || !d->hdc || !g) return 0;
    Applied applied;
    apply_gc(applied, *d, *g, needs);
    draw(*d, *g, d->hdc);
    g_gdi_pending = true;
    return 1;
}

// Direct writes into the back buffer where they give exactly GDI's pixels
// (draw.cpp), where direct_ok says they may. The rectangle [x0, x1) x
// [y0, y1) is clipped to the drawable and to the GC's clip rectangles, and
// takes the foreground as FillRect would write it (bits 24-31 cleared).
// Advances d.generation as apply_gc.
void direct_fill(DrawableImpl& d, const _XGC& gc, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// GDI keeps device coordinates to 27 bits; X sizes are unsigned 32-bit values
// that callers add to signed positions. Sums are formed in 64 bits and pinned
// to this range, far outside any back buffer, so that nothing wraps.
constexpr int64_t kCoordLimit = int64_t{1} << 27;
inline int gdi_coord(int64_t v) {
    return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}

// The start and end points that GDI's Arc, Pie and Chord need for the X arc
// in the box (x, y, width, height) from angle1 over angle2 (1/64 degree,
// counter-clockwise). Callers swap them when angle2 is negative.
struct ArcPoints {
    POINT start;
    POINT end;
};
ArcPoints arc_points(int x, int y, int width, int height, int angle1, int angle2);

// ---------------------------------------------------------------------------
// The fast paths: their switches, and what their caches share
//
// Every fast path writes what GDI would write, or does not run. Each one
// can be turned off, and the equality tests and the benchmark run the same
// calls with it and without it: the pixels, the damage and every answer are
// the same either way. The switches are read here and nowhere else.
struct FastPaths {
    // Every request on the plain GDI path: the DC is given the whole GC
    // (pen, brush, and the font for text) and its own objects back after
    // each request, XTextWidth measures on a scratch DC, and nothing writes
    // the back buffer's bits in place of GDI.
    bool plain_gdi = false;
    // apply_gc neither reads nor fills the GDI object caches: every object
    // is made and deleted within its call.
    bool bypass_caches = false;
    // XFlush and XSync present every mapped window whole, not its damage.
    bool present_whole = false;
    // XDrawString neither reads nor fills the cache of runs: every string
    // goes to GDI.
    bool no_run_cache = false;
    // Every pen and brush request that a stamp could serve goes to GDI
    // (arcs of whole quadrants are X's rule's either way).
    bool no_stamps = false;
};
extern FastPaths g_fast_paths;

inline bool plain_gdi() { return g_fast_paths.plain_gdi; }
inline bool caches_bypassed() { return g_fast_paths.bypass_caches; }
inline bool presents_whole() { return g_fast_paths.present_whole; }
// Whether requests with gc on d may write d's bits themselves: off the
// plain path, on a drawable with bits, without a clip mask (whose region
// only GDI applies).
inline bool direct_ok(const DrawableImpl& d, const _XGC& gc) {
    return !g_fast_paths.plain_gdi && d.bits && !gc.clip_mask;
}
// Whether the cache of runs may serve a string drawn with gc at (x, y):
// GDI's own text output (a GC function other than GXcopy goes to GDI as it
// is), and a place where its sums stay exact.
inline bool runs_serve(const DrawableImpl& d, const _XGC& gc, int x, int y) {
    return direct_ok(d, gc) && !g_fast_paths.no_run_cache && gc.function == GXcopy &&
           x >= -kCoordLimit && x <= kCoordLimit && y >= -kCoordLimit && y <= kCoordLimit;
}
// Whether stamps may serve requests with gc on d: GXcopy and solid lines,
// whose pixels do not depend on what the destination held.
inline bool stamps_serve(const DrawableImpl& d, const _XGC& gc) {
    return direct_ok(d, gc) && !g_fast_paths.no_stamps && gc.function == GXcopy &&
           gc.line_style == LineSolid;
}

// Requests seen once, by a hash, a slot each. The caches keep what GDI drew
// for a request the second time it comes, so that one drawn only once (a
// figure that changes every frame, a chart's line over changing data)
// costs no capture and pushes nothing out. A slot holds the last hash that
// fell on it, so the table's size also bounds how many requests are kept
// when more come round than a cache holds.
template <size_t N> class SeenTwice {
  public:
    // Whether h is the last hash its slot saw; the slot keeps h from now on.
    bool again(uint64_t h) {
        // Bit 0 is always set, so that no hash matches an unused slot; the
        // slot comes from the bits above it.
        h |= 1;
        uint64_t& slot = slots_[(h >> 1) % N];
        if (slot == h) return true;
        slot = h;
        return false;
    }

  private:
    uint64_t slots_[N] = {};
};

// The bound on what a cache holds, its pixels and bookkeeping counted in
// bytes. An entry that would take the cache past its bound empties it
// first, wholesale: that costs nothing per entry and keeps no order of use.
// An entry of more than a quarter of the bound is not kept at all: it would
// push out all the rest.
struct Budget {
    size_t limit;    // the tests lower it to empty the cache often
    size_t used;     // what the cache holds now
    void (*clear)(); // empties the cache, and `used` with it
    // Whether an entry of `bytes` may be kept (emptying the cache first
    // when it is full); the caller then adds it to `used`.
    bool admit(size_t bytes) {
        if (bytes > limit / 4) return false;
        if (used + bytes > limit) clear();
        return true;
    }
};

// Room for n values of T within one request: on the stack when n is at
// most N, which holds an interface's strings, else on the heap.
template <class T, size_t N> class LocalBuffer {
  public:
    LocalBuffer() = default;
    explicit LocalBuffer(size_t n) { reserve(n); }
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;
    // Room for n values; what the buffer held is not kept.
    T* reserve(size_t n) {
        if (n > N && heap_.size() < n) heap_.resize(n);
        return data();
    }
    T* data() { return heap_.empty() ? local_ : heap_.data(); }
    const T* data() const { return heap_.empty() ? local_ : heap_.data(); }

  private:
    T local_[N];
    std::vector<T> heap_;
};

// ---------------------------------------------------------------------------
// Rendered text runs (text_runs.cpp)
//
// GDI draws a glyph by blending its coverage into each pixel it covers, one
// pixel at a time, at whole-pixel positions. So a string drawn over pixels
// that are all one colour B wherever any of its glyphs may leave ink (its
// ink box) comes out as pixels that depend only on its font, its bytes, the
// foreground and B, wherever it is drawn, and pixels outside the ink box
// are left alone. XDrawString finds a string's ink box (its layout) from
// the font's glyph tables (fonts.cpp), keeps it from the second time the
// string is drawn (its shape), with the pixels the string came out as over
// each B it met, and copies them back whenever the same string in the same
// colour comes again over that same B; anything else goes to GDI.
//
// Where no two glyphs of a string cover a common pixel, each pixel is the
// work of one glyph alone, and the string's pixels are its glyphs' pixels,
// each glyph alone over B: the pixels of each glyph of such a string are
// kept when GDI draws it, and any string of glyphs kept in its colours is
// put together from them, without GDI and without a block of its own.

// A string of one font as the cache keys it: its bytes, and their
// string_hash.
struct RunKey {
    const char* s = nullptr;
    size_t n = 0;
    uint64_t hash = 0;
};
uint64_t string_hash(const char* s, size_t n);

struct TextRuns {
    struct Rendering {
        uint32_t fg = 0;              // the text colour, bits 24-31 cleared
        uint32_t bg = 0;              // the one pixel value under the ink box
        std::vector<uint32_t> pixels; // the ink box as GDI left it, row by row
    };
    // A glyph of a string: its index in the font, its advance, its pen
    // position and its ink box (both relative to the string's origin).
    struct Placed {
        WORD glyph = 0;
        int advance = 0;
        int pen = 0;
        Box ink;
    };
    // What the font's tables make of a string.
    struct Layout {
        bool cacheable = false;  // the tables know every glyph and its ink
        bool composable = false; // and no two glyphs cover a common pixel
        Box ink;                 // relative to the origin on the baseline
        std::vector<Placed> glyphs;
    };
    // Where a lookup looks first: the colours and the pixels of the
    // rendering the last hit or keep used, held beside the key, so that a
    // hit need not load the renderings' own array, elsewhere in memory,
    // before the pixels. The pixels are those of one of the shape's
    // renderings, whose buffers stay where they are until the rendering
    // goes; whatever drops a rendering points the front elsewhere.
    struct Front {
        uint32_t fg = 0, bg = 0;
        const uint32_t* pixels = nullptr;
    };
    // A string kept: its bytes, the front right after them, its layout and
    // its latest renderings, the newest last.
    struct Shape {
        std::string key;
        Front front;
        Layout layout;
        std::vector<Rendering> renderings;
    };
    // The shapes by their strings, open-addressed: a lookup is a probe or
    // two in one array of hashes and the shape the slot names. A shape
    // stays where it was made while the array grows, so that what a
    // request found stays valid while it keeps more.
    class Shapes {
      public:
        Shape* find(const RunKey& k) const;
        // A new shape for k, which the table does not hold, with that
        // layout and no renderings.
        Shape& add(const RunKey& k, Layout layout);
        size_t size() const { return count_; }
        // What a shape of an n-byte string costs besides its glyphs and
        // renderings: the record, its key and its share of the slots.
        static size_t bytes_of(size_t n);

      private:
        struct Slot {
            uint64_t hash = 0; // the key's string_hash
            std::unique_ptr<Shape> shape;
        };
        std::vector<Slot> slots_; // a power of two long, at most half full
        size_t count_ = 0;
    };
    Shapes shapes;
    // The layout of a string the cache does not keep, found for the request
    // that draws it. Its room serves the next such string, so that a string
    // drawn only once allocates nothing.
    Layout passing;
    // Single glyphs rendered over one colour: by colour pair, then glyph;
    // each the glyph's ink box as GDI left it.
    std::unordered_map<uint64_t, std::unordered_map<WORD, std::vector<uint32_t>>> glyph_pixels;
    size_t bytes = 0; // this font's share of g_run_budget
    TextRuns() = default;
    TextRuns(const TextRuns&) = delete;
    TextRuns& operator=(const TextRuns&) = delete;
    ~TextRuns();
};

// What all fonts' runs hold, pixels and bookkeeping: past it every font's
// runs are dropped at once (clear_runs).
constexpr size_t kRunCacheBytes = size_t{6} << 20;
extern Budget g_run_budget;

// Drops every font's cached runs. What a request in progress still reads
// stays alive until it calls release_dropped_runs, at its end.
void clear_runs();
void release_dropped_runs();
// Keeps a new shape for the string of k with a copy of `layout`; null when
// the budget does not admit it.
TextRuns::Shape* add_shape(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout);

// The pixels of single glyphs in fg over bg (their ink boxes, row by row),
// as a string of glyphs that share no pixel left them when GDI drew it.
bool has_glyph_pixels(const TextRuns& runs, WORD glyph, uint32_t fg, uint32_t bg);
void keep_glyph_pixels(TextRuns& runs, WORD glyph, uint32_t fg, uint32_t bg,
                       std::vector<uint32_t> pixels);

// What the cache answered for one string at one place.
struct RunLookup {
    bool drawn = false;                     // copied from the cache, or nothing to draw: done
    bool capture = false;                   // GDI should draw it, and its pixels be kept
    bool has_ink = false;                   // `ink` bounds what GDI may change
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the ink box in the drawable
    uint32_t fg = 0, bg = 0;
};
// Looks the string of k, of that layout, drawn at (x, y) with gc in `font`
// up in the cache: `kept` is its shape, or null for a string the cache
// does not keep. Copies its kept block in (clipped to the drawable and the
// clip rectangles, damage marked), or puts it together from its kept glyphs
// (and keeps the block they made); or says whether GDI's drawing should be
// kept instead. The caller has checked runs_serve.
void lookup_run(DrawableImpl& d, const _XGC& gc, FontImpl& font, const RunKey& k,
                const TextRuns::Layout& layout, TextRuns::Shape* kept, int x, int y,
                RunLookup& out);
// After GDI drew the string of a kept shape for a lookup that asked for a
// capture: keeps the ink box's pixels as the rendering for its colours,
// unless its glyphs share no pixel (then the caller keeps the glyphs).
void keep_run(TextRuns& runs, const RunKey& k, const TextRuns::Layout& layout, DrawableImpl& d,
              const RunLookup& lookup);

// ---------------------------------------------------------------------------
// Stamps of pen and brush requests (stamps.cpp)
//
// What a solid pen or brush request writes through R2_COPYPEN is its colour
// over the pixels it covers, whatever they held: the arcs, wide lines and
// polylines that GDI draws are kept as those pixels (a stamp) the second
// time they come, and filled in from then on where the same request comes
// again (see stamps.cpp).

// A request as GDI receives it: its kind, pen and coordinates, the GC's
// colour and clip rectangles and the buffer's size (the key), and the box
// it is expected to reach (the pen's reach around its geometry).
struct StampShape {
    static constexpr size_t kMaxKey = 512;
    char bytes[kMaxKey];
    size_t size = 0;
    bool full = false;                      // too many coordinates to key: no stamp
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the reach box, in the drawable
    void add(int64_t v);                    // appends a number to the key
    std::string_view key() const {
        return full ? std::string_view() : std::string_view(bytes, size);
    }
};
// GDI's own account of where a drawing drew: what GetBoundsRect answered
// (`state`; 0 when it gave no answer) and the bounds it accumulated.
struct GdiBounds {
    UINT state = 0;
    RECT box = {0, 0, 0, 0};
};
// The request's GDI drawing on its drawable, with its bounds accumulated
// and returned.
struct StampDraw {
    void* self;
    GdiBounds (*run)(void* self, DrawableImpl& d, const _XGC& gc, HDC hdc);
};
// Draws the request from its stamp (captured now, the second time it comes)
// and marks the damage: true when done; false, with nothing written, when
// GDI must draw it. The caller has checked stamps_serve.
bool draw_stamp(DrawableImpl& d, const _XGC& gc, unsigned needs, const StampShape& shape,
                StampDraw draw);
// What stamps hold: past it they are all dropped (clear_stamps).
constexpr size_t kStampCacheBytes = size_t{1} << 20;
extern Budget g_stamp_budget;
// Drops every stamp (when full, and at XCloseDisplay).
void clear_stamps();

// ---------------------------------------------------------------------------
// The event queue (events.cpp)

// Stamps serial (the next g_serial), send_event 0 and the display, and appends
// the event to the queue. Without an open display the event is dropped but
// its serial is still consumed. Returns the serial given.
uint32_t enqueue(XEvent event);
// Drains the thread's Win32 message queue, dispatching every message except
// WM_QUIT, which becomes a WM_DELETE_WINDOW ClientMessage for window 0.
void pump_messages();

// ---------------------------------------------------------------------------
// The window procedure (window_proc.cpp)

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The X modifier and button state now (ShiftMask .. Button3Mask).
unsigned int state_mask();
// Forgets the key press whose text is still arriving and the keysyms kept
// for releases: the display that their events belonged to is closing.
void forget_keys();

// ---------------------------------------------------------------------------
// Keys (keys.cpp)

// The keysym of a virtual key, 0 for keys without one. `extended` is lParam
// bit 24 of the key message; `shift` and `caps` are the Shift key's state and
// the Caps Lock toggle at translation time. Pure: no Win32 state is read.
KeySym keysym_for(unsigned vk, bool extended, bool shift, bool caps);

// The keysym of the keypad digit a key stands for, KP_0 to KP_9, whatever
// the NumLock state (VK_NUMPAD0..9, or VK_INSERT, VK_END... without the
// extended-key flag); 0 for every other key. While Alt is held these keys
// type a character by its code (an Alt code).
KeySym keypad_digit(unsigned vk, bool extended);

// The keysym of a key that the table does not know, from the character it
// types (a Unicode code point), as X gives it: printable Latin-1 as itself,
// any other character as 0x01000000 + code point, and the control
// characters of BackSpace, Tab, Return, Escape and Delete as those keys'
// keysyms; 0 for the other control characters and for what is not a
// character (surrogates, past U+10FFFF).
KeySym keysym_for_char(uint32_t code_point);

// Records what XLookupString answers for the key event with that serial: the
// keysym for presses and releases, and for a press (text non-null) the UTF-8
// text the key produced. Recording the same serial again replaces both, as a
// press's text grows by the characters that follow it. Old entries are
// pruned (see keys.cpp).
void record_key(uint32_t serial, KeySym keysym, const std::string* text);

// ---------------------------------------------------------------------------
// The console (console.cpp)

// Once per process, when the display opens (after the program has read its
// command line): leaves a console that no other process shares, which
// Windows made for the program when it was started from Explorer, so that
// only the window shows; otherwise turns the console's Ctrl+C, Ctrl+Break and
// close into close requests (console_control).
void setup_console();
// The console control handler. Windows calls it on a thread of its own: it
// posts WM_CLOSE to every window of the class in this process
// (close_request.h), which the window procedure turns into the delete
// request, and answers TRUE; FALSE (Windows' default: the process ends)
// when there is no window to ask or for events other than Ctrl+C,
// Ctrl+Break and close. For the close event it does not return: Windows
// ends the process as soon as the handler returns, so the program's own
// shutdown, and its exit status, end it instead.
BOOL WINAPI console_control(DWORD event);

} // namespace x11w

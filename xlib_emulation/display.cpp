// The display, the drawable table with its back buffers, top-level windows
// and presentation. Drawing never touches a window: it goes into the back
// buffer, and extends the window's damage. The screen is brought up to date
// on map (the whole buffer), on WM_PAINT (window_proc.cpp) and on
// XFlush/XSync, which copy only the damage: a repaint flushes once per
// widget, and a whole-window copy each time would cost more than the
// drawing.
#include "x11_win32.h"

#include <emmintrin.h>
#include <intrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace x11w {

namespace {
// From this many pixels on a fill is one string store (rep stosd), which
// the processor carries out a cache line at a time, faster than vector
// stores over a window-sized buffer; shorter runs, down to the rows of a
// window, are faster with vector stores.
constexpr size_t kStringFill = 16384;
} // namespace

RecursiveMutex g_mu;
_XDisplay* g_display = nullptr;
bool g_gdi_pending = false;
FastPaths g_fast_paths;
std::vector<std::unique_ptr<DrawableImpl>> g_drawables;

namespace {

// Windows caps a DIB section well below this; refusing larger buffers up
// front keeps every width * height * 4 computation inside 31 bits.
constexpr int64_t kMaxBufferBytes = 0x7fffffff;

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

Window append(std::unique_ptr<DrawableImpl> d) {
    g_drawables.push_back(std::move(d));
    return static_cast<Window>(g_drawables.size());
}

// A window that exists, destroyed or not; null for the root and pixmaps.
DrawableImpl* any_window(Window w) {
    DrawableImpl* d = drawable(w);
    return d && d->is_window ? d : nullptr;
}

// A window that exists and still has its Win32 window.
DrawableImpl* live_window(Window w) {
    DrawableImpl* d = any_window(w);
    return d && d->hwnd ? d : nullptr;
}

int64_t area(const Box& b) { return int64_t{b.x1 - b.x0} * (b.y1 - b.y0); }

Box unite(const Box& a, const Box& b) {
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
               std::max(a.y1, b.y1)};
}

bool contains(const Box& outer, const Box& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
           outer.y1 >= inner.y1;
}

// The pixels that the union of two boxes copies and neither box holds;
// negative where they overlap.
int64_t waste(const Box& a, const Box& b) { return area(unite(a, b)) - area(a) - area(b); }

// Two boxes whose union copies at most this many pixels besides their own
// become one at once: under Wine one BitBlt to a window costs about as
// much as copying this many more pixels in another.
constexpr int64_t kMergeSlack = 16384;

} // namespace

DrawableImpl* drawable(XID id) {
    if (id == 0 || id > g_drawables.size()) return nullptr;
    return g_drawables[id - 1].get();
}

std::wstring widen(const char* s) {
    if (!s) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, &out[0], n);
    out.resize(static_cast<size_t>(n) - 1); // the terminator
    return out;
}

bool make_dib(DrawableImpl& d, int width, int height) {
    d.bitmap = nullptr;
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(height) * 4 > kMaxBufferBytes)
        return false;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: rows run top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc) {
        DeleteObject(bitmap);
        return false;
    }
    SelectObject(hdc, bitmap);
    d.dc = DcState{};
    d.bitmap = bitmap;
    d.bits = static_cast<uint32_t*>(bits);
    d.hdc = hdc;
    d.width = width;
    d.height = height;
    // Nothing of a new buffer is on screen.
    d.damage = Damage{};
    damage_all(d);
    return true;
}

void free_dib(DrawableImpl& d) {
    if (d.hdc) {
        release_dc(d);
        DeleteDC(d.hdc);
    }
    if (d.bitmap) DeleteObject(d.bitmap);
    d.hdc = nullptr;
    d.bitmap = nullptr;
    d.bits = nullptr;
}

void fill_pixels(uint32_t* p, size_t n, uint32_t pixel) {
    if (n >= kStringFill) {
        __stosd(reinterpret_cast<unsigned long*>(p), pixel, n);
        return;
    }
    if (n < 4) {
        for (size_t i = 0; i < n; ++i) p[i] = pixel;
        return;
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 12), v);
    }
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    // The last four again, overlapping: the same value either way.
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
}

void fill_box(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel) {
    const size_t w = static_cast<size_t>(x1 - x0), stride = static_cast<size_t>(d.width);
    uint32_t* p = d.bits + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0);
    const size_t rows = static_cast<size_t>(y1 - y0);
    if (w == stride) {
        fill_pixels(p, w * rows, pixel); // whole rows are one run
    } else if (w < 4) {
        // The edges of outlines, the lines of a grid: a store or few a row.
        for (size_t r = 0; r < rows; ++r, p += stride)
            for (size_t i = 0; i < w; ++i) p[i] = pixel;
    } else {
        for (size_t r = 0; r < rows; ++r, p += stride) fill_pixels(p, w, pixel);
    }
}

namespace {

void copy_8(uint32_t* to, const uint32_t* from) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), b);
}

__m128i differences_8(const uint32_t* p, __m128i v) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    return _mm_or_si128(_mm_xor_si128(a, v), _mm_xor_si128(b, v));
}

} // namespace

// The rows of strings are a few dozen pixels, seldom a multiple of eight:
// the last eight are done again, overlapping (the pixels done twice get the
// same values, or are tested twice), in place of a pixel-by-pixel tail,
// which would cost a string's short rows more than the overlap.
void copy_pixels(uint32_t* to, const uint32_t* from, size_t n) {
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
        return;
    }
    size_t i = 0;
    for (; i + 8 <= n; i += 8) copy_8(to + i, from + i);
    if (i < n) copy_8(to + n - 8, from + n - 8);
}

bool all_pixels(const uint32_t* p, size_t n, uint32_t pixel) {
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != pixel) return false;
        return true;
    }
    // The differences are ORed together and tested once: a branch per
    // vector made the test of a string's ink box half as fast again.
    const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
    __m128i diff = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) diff = _mm_or_si128(diff, differences_8(p + i, v));
    if (i < n) diff = _mm_or_si128(diff, differences_8(p + n - 8, v));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xffff;
}

void fill_dib(DrawableImpl& d, uint32_t pixel) {
    if (!d.bits) return;
    sync_bits();
    fill_pixels(d.bits, static_cast<size_t>(d.width) * static_cast<size_t>(d.height), pixel);
    damage_all(d);
}

void resize_dib(DrawableImpl& d, int width, int height) {
    if (width <= 0 || height <= 0 || (width == d.width && height == d.height)) return;
    DrawableImpl fresh;
    if (!make_dib(fresh, width, height)) return;
    fill_dib(fresh, d.background);
    if (d.bits) {
        sync_bits();
        const int rows = std::min(d.height, height);
        const int cols = std::min(d.width, width);
        for (int y = 0; y < rows; ++y)
            copy_pixels(fresh.bits + static_cast<size_t>(y) * width,
                        d.bits + static_cast<size_t>(y) * d.width, static_cast<size_t>(cols));
    }
    free_dib(d);
    d.hdc = fresh.hdc;
    d.dc = DcState{};
    d.bitmap = fresh.bitmap;
    d.bits = fresh.bits;
    d.width = width;
    d.height = height;
    damage_all(d);
}

void fit_window(DrawableImpl& d, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (w > d.width || h > d.height) {
        resize_dib(d, std::max(w, d.width), std::max(h, d.height));
        // A buffer that could not grow leaves the window its old size.
        if (w > d.width || h > d.height) return;
    }
    d.window_width = w;
    d.window_height = h;
}

void damage(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (!d.is_window) return;
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, d.width);
    y1 = std::min<int64_t>(y1, d.height);
    if (x0 >= x1 || y0 >= y1) return;
    Box b{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    Damage& g = d.damage;
    // Most writes of a repaint land inside what is marked already.
    for (int i = 0; i < g.count; ++i)
        if (contains(g.boxes[i], b)) return;
    // Take in every box that is cheaper copied as part of this one, until
    // none is left (a union can reach boxes that the new one alone did not).
    for (int i = 0; i < g.count;) {
        if (waste(g.boxes[i], b) <= kMergeSlack) {
            b = unite(g.boxes[i], b);
            g.boxes[i] = g.boxes[--g.count];
            i = 0;
        } else {
            ++i;
        }
    }
    if (g.count < Damage::kMaxBoxes) {
        g.boxes[g.count++] = b;
        return;
    }
    // Full: the pair of the five that wastes least on being merged.
    Box all[Damage::kMaxBoxes + 1];
    std::copy(g.boxes, g.boxes + g.count, all);
    all[g.count] = b;
    const int n = g.count + 1;
    int best_i = 0, best_j = 1;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (waste(all[i], all[j]) < waste(all[best_i], all[best_j])) {
                best_i = i;
                best_j = j;
            }
    all[best_i] = unite(all[best_i], all[best_j]);
    all[best_j] = all[n - 1];
    std::copy(all, all + Damage::kMaxBoxes, g.boxes);
}

void damage_drawn(DrawableImpl& d, const _XGC& gc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (!d.is_window) return;
    // The clip rectangles bound what the request can draw; an empty list
    // lets nothing through. A clip mask is left alone: the region drawn
    // through comes from a cache keyed by generation, not from its size.
    if (gc.has_clip_rects && !gc.clip_mask) {
        if (gc.clip_rects.empty()) return;
        int64_t cx0 = INT64_MAX, cy0 = INT64_MAX, cx1 = INT64_MIN, cy1 = INT64_MIN;
        for (const XRectangle& c : gc.clip_rects) {
            const int64_t x = int64_t{c.x} + gc.clip_x_origin, y = int64_t{c.y} + gc.clip_y_origin;
            cx0 = std::min(cx0, x);
            cy0 = std::min(cy0, y);
            cx1 = std::max(cx1, x + c.width);
            cy1 = std::max(cy1, y + c.height);
        }
        x0 = std::max(x0, cx0);
        y0 = std::max(y0, cy0);
        x1 = std::min(x1, cx1);
        y1 = std::min(y1, cy1);
    }
    damage(d, x0, y0, x1, y1);
}

void damage_all(DrawableImpl& d) {
    if (!d.is_window || d.width <= 0 || d.height <= 0) return;
    d.damage.boxes[0] = Box{0, 0, d.width, d.height};
    d.damage.count = 1;
}

void undamage(DrawableImpl& d, const Box& presented) {
    Damage& g = d.damage;
    for (int i = 0; i < g.count;) {
        if (contains(presented, g.boxes[i]))
            g.boxes[i] = g.boxes[--g.count];
        else
            ++i;
    }
}

void present(DrawableImpl* d) {
    if (!d || !d->is_window || !d->hwnd || !d->hdc) return;
    HDC screen = GetDC(d->hwnd);
    if (!screen) return;
    // A copy that failed leaves the damage for the next present to retry.
    if (BitBlt(screen, 0, 0, d->width, d->height, d->hdc, 0, 0, SRCCOPY)) d->damage.count = 0;
    ReleaseDC(d->hwnd, screen);
    g_gdi_pending = true; // the copy may still read the buffer
}

void present_damage(DrawableImpl* d) {
    if (!d || !d->is_window || !d->hwnd || !d->hdc || d->damage.count == 0) return;
    HDC screen = GetDC(d->hwnd);
    if (!screen) return;
    Damage& g = d->damage;
    // Boxes that overlap, or nearly fill their bounding box, are cheaper
    // copied as that one box: each copy costs about kMergeSlack pixels.
    Box all = g.boxes[0];
    int64_t pixels = 0;
    for (int i = 0; i < g.count; ++i) {
        all = unite(all, g.boxes[i]);
        pixels += area(g.boxes[i]);
    }
    if (g.count > 1 && area(all) <= pixels + (g.count - 1) * kMergeSlack) {
        g.boxes[0] = all;
        g.count = 1;
    }
    int kept = 0;
    for (int i = 0; i < g.count; ++i) {
        const Box b = g.boxes[i];
        if (!BitBlt(screen, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, d->hdc, b.x0, b.y0, SRCCOPY))
            g.boxes[kept++] = b; // copied again at the next present
    }
    g.count = kept;
    ReleaseDC(d->hwnd, screen);
    g_gdi_pending = true;
}

namespace {

// Where a window of that outer size asked for at (x, y) opens: there if it
// fits inside the work area (the screen less the taskbar and docked bars) of
// the monitor it is on, else moved just as far as it takes to fit, and with
// its top-left corner, where the title bar is, inside when it is larger.
// The position a client asks for assumes a screen it has not seen: a laptop
// screen is often smaller than the window's 1200 x 800 plus its frame, and
// the sheet tabs at the bottom must stay within reach.
POINT place_in_work_area(int x, int y, SIZE outer) {
    RECT r = {x, y, static_cast<LONG>(std::min<int64_t>(int64_t{x} + outer.cx, INT_MAX)),
              static_cast<LONG>(std::min<int64_t>(int64_t{y} + outer.cy, INT_MAX))};
    MONITORINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return POINT{x, y};
    const RECT& work = info.rcWork;
    int64_t left = x, top = y;
    if (left + outer.cx > work.right) left = int64_t{work.right} - outer.cx;
    if (top + outer.cy > work.bottom) top = int64_t{work.bottom} - outer.cy;
    left = std::max<int64_t>(left, work.left);
    top = std::max<int64_t>(top, work.top);
    return POINT{static_cast<LONG>(left), static_cast<LONG>(top)};
}

} // namespace

HICON class_icon(HINSTANCE module, int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(width_metric),
                                         GetSystemMetrics(height_metric), LR_SHARED));
}

SIZE outer_size(int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, kWindowStyle, FALSE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace x11w

using namespace x11w;

extern "C" {

// ---------------------------------------------------------------------------
// Screen queries: one screen, whatever number is asked for

int PVXDefaultScreen(Display*) { return 0; }
Window PVXRootWindow(Display*, int) { return kRoot; }
unsigned long PVXBlackPixel(Display*, int) { return 0; }
unsigned long PVXWhitePixel(Display*, int) { return 0xffffff; }
int PVXDefaultDepth(Display*, int) { return 32; }
Visual* PVXDefaultVisual(Display* display, int) { return reinterpret_cast<Visual*>(display); }
GC PVXDefaultGC(Display* display, int) { return display ? display->default_gc : nullptr; }
Colormap PVXDefaultColormap(Display*, int) { return kColormap; }
int PVXDisplayWidth(Display*, int) { return GetSystemMetrics(SM_CXSCREEN); }
int PVXDisplayHeight(Display*, int) { return GetSystemMetrics(SM_CYSCREEN); }

// ---------------------------------------------------------------------------
// Entry points with fixed answers

Status XInitThreads(void) { return 1; }

Bool XQueryExtension(Display*, const char*, int* major_opcode, int* first_event, int* first_error) {
    if (major_opcode) *major_opcode = 0;
    if (first_event) *first_event = 0;
    if (first_error) *first_error = 0;
    return 0;
}

int XFree(void* data) {
    std::free(data);
    return 1;
}

unsigned long XNextRequest(Display* display) {
    if (!display) return 0;
    return ++display->request;
}

void XSetWMNormalHints(Display*, Window, XSizeHints*) {}

int XSetClassHint(Display*, Window, XClassHint*) { return 1; }

int XChangeProperty(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) { return 1; }

void XLockDisplay(Display*) { g_mu.lock(); }
void XUnlockDisplay(Display*) { g_mu.unlock(); }

// ---------------------------------------------------------------------------
// The display

Display* XOpenDisplay(const char*) {
    Guard guard(g_mu);
    if (g_display) return g_display;

    g_display = new _XDisplay{};
    Visual& v = g_display->visual;
    v.visualid = kVisualId;
    v.c_class = TrueColor;
    v.red_mask = 0xff0000;
    v.green_mask = 0x00ff00;
    v.blue_mask = 0x0000ff;
    v.bits_per_rgb = 8;
    v.map_entries = 256;

    // The root: drawable like a pixmap, and the nominal parent of windows.
    auto root = std::make_unique<DrawableImpl>();
    root->is_root = true;
    root->depth = 32;
    make_dib(*root, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    append(std::move(root));

    // A second registration in the same process fails harmlessly.
    WNDCLASSEXW wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    // CS_HREDRAW | CS_VREDRAW: a size change repaints the whole client area,
    // so a resize is followed by a full-window Expose. CS_OWNDC: each window
    // keeps one DC of its own, which GetDC hands back as it is and ReleaseDC
    // leaves alone; a DC from the shared cache is set up for the window on
    // every GetDC and torn down on every ReleaseDC, which under Wine costs
    // more than copying a small widget's damage.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The executable's icon group (resource 1 of the resource script), at
    // the sizes the system draws: the large one for Alt+Tab, the small one
    // for the title bar and the task bar. Shared: the module owns them. An
    // executable without one leaves the system's.
    wc.hIcon = class_icon(wc.hInstance, SM_CXICON, SM_CYICON);
    wc.hIconSm = class_icon(wc.hInstance, SM_CXSMICON, SM_CYSMICON);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);

    g_display->default_gc = XCreateGC(g_display, kRoot, 0, nullptr);
    // The program has read its command line by now (and printed what that
    // asked for): the console is no longer needed when nobody else uses it.
    setup_console();
    return g_display;
}

int XCloseDisplay(Display*) {
    Guard guard(g_mu);
    // Windows first, while every drawable still exists: DestroyWindow sends
    // messages to the window procedure, which looks them up.
    for (auto& d : g_drawables) {
        if (d->hwnd) {
            HWND hwnd = d->hwnd;
            d->hwnd = nullptr;
            d->mapped = false;
            DestroyWindow(hwnd);
        }
    }
    for (auto& d : g_drawables) free_dib(*d);
    g_drawables.clear();
    forget_keys();
    free_all_fonts();
    clear_stamps();
    free_all_gcs();
    delete g_display;
    g_display = nullptr;
    return 0;
}

int XFlush(Display*) {
    Guard guard(g_mu);
    if (g_display) ++g_display->request;
    for (auto& d : g_drawables) {
        if (!d->is_window || !d->mapped) continue;
        if (presents_whole())
            present(d.get());
        else
            present_damage(d.get());
    }
    GdiFlush();
    g_gdi_pending = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Windows

Window XCreateSimpleWindow(Display* display, Window, int x, int y, unsigned int width,
                           unsigned int height, unsigned int, unsigned long,
                           unsigned long background) {
    Guard guard(g_mu);
    if (!display) XOpenDisplay(nullptr);

    auto d = std::make_unique<DrawableImpl>();
    d->is_window = true;
    d->depth = 32;
    d->background = static_cast<uint32_t>(background);
    // Sizes past INT_MAX become negative here, which make_dib refuses.
    if (!make_dib(*d, static_cast<int>(width), static_cast<int>(height))) return 0;
    fill_dib(*d, d->background);
    d->window_width = d->width;
    d->window_height = d->height;

    const SIZE outer = outer_size(d->width, d->height);
    const POINT at = place_in_work_area(x, y, outer);
    HWND hwnd = CreateWindowExW(0, kWindowClass, L"Pavlune", kWindowStyle, at.x, at.y, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        free_dib(*d);
        return 0;
    }
    d->hwnd = hwnd;
    const Window id = append(std::move(d));
    // How the window procedure finds the drawable; messages sent during
    // CreateWindowExW itself see 0 and no drawable.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
    return id;
}

int XDestroyWindow(Display*, Window w) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (!d) return 0;
    if (d->hwnd) {
        HWND hwnd = d->hwnd;
        d->hwnd = nullptr;
        DestroyWindow(hwnd);
    }
    d->mapped = false;
    return 1;
}

int XMapWindow(Display*, Window w) {
    Guard guard(g_mu);
    // A destroyed window has nothing left to show: marking it mapped would
    // make XGetWindowAttributes call it viewable, so it answers 0.
    DrawableImpl* d = live_window(w);
    if (!d) return 0;
    d->mapped = true;
    ShowWindow(d->hwnd, SW_SHOW);
    UpdateWindow(d->hwnd);
    present(d);
    return 1;
}

int XUnmapWindow(Display*, Window w) {
    Guard guard(g_mu);
    DrawableImpl* d = any_window(w);
    if (!d) return 0;
    d->mapped = false;
    if (d->hwnd) ShowWindow(d->hwnd, SW_HIDE);
    return 1;
}

int XStoreName(Display*, Window w, const char* name) {
    Guard guard(g_mu);
    if (DrawableImpl* d = live_window(w)) SetWindowTextW(d->hwnd, widen(name).c_str());
    return 1;
}

int XSelectInput(Display*, Window w, long mask) {
    Guard guard(g_mu);
    if (DrawableImpl* d = drawable(w)) d->event_mask = static_cast<uint32_t>(mask);
    return 1;
}

Status XSetWMProtocols(Display*, Window w, Atom* protocols, int count) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (d && protocols && count > 0) d->wm_protocol = protocols[0];
    return 1;
}

int XMoveWindow(Display*, Window w, int x, int y) {
    Guard guard(g_mu);
    if (DrawableImpl* d = live_window(w))
        SetWindowPos(d->hwnd, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    return 1;
}

int XResizeWindow(Display*, Window w, unsigned int width, unsigned int height) {
    Guard guard(g_mu);
    DrawableImpl* d = any_window(w);
    if (!d) return 0;
    const int cw = static_cast<int>(width), ch = static_cast<int>(height);
    // A destroyed window has no Win32 window left to size. X refuses an
    // empty size (BadValue) and leaves the window as it was; so does this,
    // where SetWindowPos would shrink the window to its smallest frame.
    // Sizes past INT_MAX are negative here and refused alike.
    if (!d->hwnd || cw <= 0 || ch <= 0) return 1;
    const SIZE outer = outer_size(cw, ch);
    // Delivers WM_SIZE synchronously: the window procedure has usually fitted
    // the window to the new client area, and fit_window below finds nothing
    // to do. Windows may grant another size than asked (it keeps a framed
    // window at least its minimum tracking size, SM_CXMINTRACK wide); the
    // window then keeps the client size that WM_SIZE reported in
    // ConfigureNotify, as an X client keeps the size a window manager grants.
    // Only a window without a client area (minimised) takes the size asked.
    SetWindowPos(d->hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOMOVE);
    RECT client;
    if (GetClientRect(d->hwnd, &client) && client.right > 0 && client.bottom > 0)
        fit_window(*d, client.right, client.bottom);
    else
        fit_window(*d, cw, ch);
    return 1;
}

int XMoveResizeWindow(Display* display, Window w, int x, int y, unsigned int width,
                      unsigned int height) {
    XMoveWindow(display, w, x, y);
    return XResizeWindow(display, w, width, height);
}

int XRaiseWindow(Display*, Window w) {
    Guard guard(g_mu);
    if (DrawableImpl* d = live_window(w)) {
        SetWindowPos(d->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(d->hwnd);
    }
    return 1;
}

Status XGetGeometry(Display*, Drawable id, Window* root, int* x, int* y, unsigned int* width,
                    unsigned int* height, unsigned int* border_width, unsigned int* depth) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(id);
    if (!d) return 0;
    if (root) *root = kRoot;
    if (x) *x = 0;
    if (y) *y = 0;
    if (width) *width = static_cast<unsigned int>(d->is_window ? d->window_width : d->width);
    if (height) *height = static_cast<unsigned int>(d->is_window ? d->window_height : d->height);
    if (border_width) *border_width = 0;
    if (depth) *depth = d->depth;
    return 1;
}

Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* a) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(w);
    if (!d || !a) return 0;
    std::memset(a, 0, sizeof *a);
    RECT r;
    if (d->hwnd && GetWindowRect(d->hwnd, &r)) {
        a->x = r.left;
        a->y = r.top;
    }
    a->width = d->is_window ? d->window_width : d->width;
    a->height = d->is_window ? d->window_height : d->height;
    a->depth = static_cast<int>(d->depth);
    a->visual = reinterpret_cast<Visual*>(display ? display : g_display);
    a->root = kRoot;
    a->c_class = TrueColor;
    a->colormap = kColormap;
    a->map_state = d->mapped ? IsViewable : IsUnmapped;
    a->all_event_masks = static_cast<long>(d->event_mask);
    a->your_event_mask = static_cast<long>(d->event_mask);
    return 1;
}

} // extern "C"

// The display, drawables and presentation, against real Win32 windows.
#include "win_fixture.h"

#include <climits>

namespace {

using x11w::drawable;

// ---------------------------------------------------------------------------
// Identifiers

TEST(Identifiers, RootIsOneWindowsCountOnNeverReusedAndRestartAfterReopen) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // A second open hands back the same pointer, so the single XCloseDisplay further down undoes
    // both opens.
    EXPECT_EQ(XOpenDisplay(":5"), d); // one display per process, whatever the name
    EXPECT_EQ(PVXRootWindow(d, 0), 1u);
    ASSERT_NE(drawable(1), nullptr);
    EXPECT_TRUE(drawable(1)->is_root);
    EXPECT_EQ(drawable(1)->width, GetSystemMetrics(SM_CXSCREEN));

    // The root already holds 1, so the first window gets 2. Destroying it does not give the number
    // back, and the next one gets 3.
    const Window a = XCreateSimpleWindow(d, 1, 0, 0, 10, 10, 0, 0, 0);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(XDestroyWindow(d, a), 1);
    const Window b = XCreateSimpleWindow(d, 1, 0, 0, 10, 10, 0, 0, 0);
    EXPECT_EQ(b, 3u); // the destroyed window keeps its slot

    // A buffer that cannot be made takes no slot.
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 0, 10, 0, 0, 0), 0u);
    // Each request here fails for its own reason: a zero side, a pixel count of 65536 * 65536 =
    // 2^32, which wraps to 0 in 32 bits, and a width that turns negative as a signed int. The next
    // good window gets 4, right after 3, which shows that no failure used up a number.
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 10, 0, 0, 0, 0), 0u);
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 65536, 65536, 0, 0, 0), 0u);
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 0x80000000u, 1, 0, 0, 0), 0u);
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 10, 10, 0, 0, 0), 4u);

    // Closing empties the table, the root included. Identifiers kept from before the close must
    // not be used after it: 2 then names a different window.
    XCloseDisplay(d);
    EXPECT_EQ(drawable(1), nullptr);
    d = XOpenDisplay(nullptr);
    EXPECT_EQ(XCreateSimpleWindow(d, 1, 0, 0, 10, 10, 0, 0, 0), 2u);
    XCloseDisplay(d);

    // A window made without a display opens it first.
    EXPECT_EQ(XCreateSimpleWindow(nullptr, 1, 0, 0, 10, 10, 0, 0, 0), 2u);
    XCloseDisplay(nullptr);
}

TEST(Identifiers, UnassignedIdentifiersAnswerZeroOrOneAsDocumented) {
    Display* d = XOpenDisplay(nullptr);
    // 0 is what a failed creation returns, 2 is the next number to be given out, and 0xffffffff
    // lies far beyond any table, so both edges of the lookup and the nearest free slot are
    // covered.
    for (Window w : {Window{0}, Window{2}, Window{0xffffffff}}) {
        SCOPED_TRACE(w);
        // A value no query would produce here: still 7 afterwards, it shows that a failed call
        // leaves its outputs unwritten.
        unsigned int width = 7;
        XWindowAttributes a;
        EXPECT_EQ(XGetGeometry(d, w, nullptr, nullptr, nullptr, &width, nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(width, 7u);
        EXPECT_EQ(XGetWindowAttributes(d, w, &a), 0);
        EXPECT_EQ(XMapWindow(d, w), 0);
        EXPECT_EQ(XUnmapWindow(d, w), 0);
        EXPECT_EQ(XDestroyWindow(d, w), 0);
        EXPECT_EQ(XResizeWindow(d, w, 10, 10), 0);
        EXPECT_EQ(XClearWindow(d, w), 0);
        // Asks for an Expose on a window that does not exist. XPending after the loop checks that
        // none was queued.
        EXPECT_EQ(XClearArea(d, w, 0, 0, 1, 1, True), 0);
        // These answer 1 whatever they are given.
        EXPECT_EQ(XStoreName(d, w, "x"), 1);
        EXPECT_EQ(XSelectInput(d, w, ExposureMask), 1);
        EXPECT_EQ(XSetWMProtocols(d, w, nullptr, 0), 1);
        EXPECT_EQ(XMoveWindow(d, w, 1, 1), 1);
        EXPECT_EQ(XRaiseWindow(d, w), 1);
        EXPECT_EQ(XSetWindowBackground(d, w, 0), 1);
    }
    EXPECT_EQ(XPending(d), 0);
    XCloseDisplay(d);
}

TEST(Identifiers, TheRootAndPixmapsAreDrawablesButNotWindows) {
    Display* d = XOpenDisplay(nullptr);
    // 8 by 6, and a screen of real size, both differ from the 4 by 4 asked for below, so a width
    // of 4 would give away a resize that took effect.
    const Pixmap p = XCreatePixmap(d, 1, 8, 6, 32);
    for (Drawable id : {Drawable{1}, Drawable{p}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(XMapWindow(d, id), 0);
        EXPECT_EQ(XUnmapWindow(d, id), 0);
        EXPECT_EQ(XResizeWindow(d, id, 4, 4), 0);
        unsigned int w = 0;
        EXPECT_EQ(XGetGeometry(d, id, nullptr, nullptr, nullptr, &w, nullptr, nullptr, nullptr), 1);
        EXPECT_NE(w, 4u);
    }
    XCloseDisplay(d);
}

TEST(Windows, AWindowAsLargeAsTheScreenGetsTheClientSizeAskedFor) {
    // Windows would cap the frame at about the screen size, and so the client
    // area below it, without the window procedure's WM_GETMINMAXINFO answer.
    Display* d = XOpenDisplay(nullptr);
    // Two pixels short of the screen is enough: with the title bar and borders added, the outer
    // window is larger than the screen, which is where the default limit would bite.
    const int w = PVXDisplayWidth(d, 0) - 2, h = PVXDisplayHeight(d, 0) - 2;
    const Window win = XCreateSimpleWindow(d, 1, 100, 100, w, h, 1, 0, 0xffffff);
    ASSERT_NE(win, 0u);
    RECT client;
    GetClientRect(drawable(win)->hwnd, &client);
    EXPECT_EQ(client.right, w);
    EXPECT_EQ(client.bottom, h);
    EXPECT_EQ(drawable(win)->height, h);
    // h + 300 is 298 rows more than the screen has, so the limit must be lifted for later resizes
    // as well as at creation.
    EXPECT_EQ(XResizeWindow(d, win, w, h + 300), 1);
    GetClientRect(drawable(win)->hwnd, &client);
    EXPECT_EQ(client.bottom, h + 300);
    XCloseDisplay(d);
}

TEST(Windows, AWindowOpensWhereAskedWhereItFitsTheWorkAreaElseJustInside) {
    Display* d = XOpenDisplay(nullptr);
    const POINT corner = {0, 0};
    MONITORINFO m = {};
    // GetMonitorInfoW fails unless cbSize tells it which structure it was given.
    m.cbSize = sizeof m;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &m));
    const RECT work = m.rcWork;
    const int work_w = work.right - work.left, work_h = work.bottom - work.top;
    // The frame's share is measured once, on a 200 by 100 client, and reused for every size below,
    // because borders and title bar do not grow with the client area.
    const SIZE frame = x11w::outer_size(200, 100);
    const int fw = frame.cx - 200, fh = frame.cy - 100; // what the frame adds
    const struct {
        const char* name;
        int x, y, width, height; // asked for: outer position, client size
        LONG left, top;          // where the frame opens
    } cases[] = {
        {"fits", work.left + 100, work.top + 100, 200, 100, work.left + 100, work.top + 100},
        {"at the far corner", work.left + 20, work.top + 30, work_w - 20 - fw, work_h - 30 - fh,
         work.left + 20, work.top + 30},
        {"past the right and bottom edges", work.right - 50, work.bottom - 40, 200, 100,
         work.right - 200 - fw, work.bottom - 100 - fh},
        {"above and left of it", work.left - 500, work.top - 300, 200, 100, work.left, work.top},
        {"taller than the work area", work.left + 100, work.top + 100, 200, work_h + 50,
         work.left + 100, work.top},
        {"wider and taller", work.left + 100, work.top + 100, work_w + 10, work_h + 10, work.left,
         work.top},
        {"far away", INT_MAX - 10, INT_MIN + 10, 200, 100, work.right - 200 - fw, work.top},
    };
    // With a work area of 0,0 to 1024,768 and a frame adding 8 by 27, a 200 by 100 window asked
    // for at 974,728 opens at 1024 - 208 = 816 and 768 - 127 = 641. Each axis is placed by itself,
    // and where the window is too large for one, the left or top edge wins, so the title bar stays
    // reachable. The "far away" case sits near the limits of int: adding a width to its x in 32
    // bits would overflow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Window w = XCreateSimpleWindow(d, 1, c.x, c.y, unsigned(c.width), unsigned(c.height),
                                             1, 0, 0xffffff);
        ASSERT_NE(w, 0u);
        RECT outer;
        GetWindowRect(drawable(w)->hwnd, &outer);
        EXPECT_EQ(outer.left, c.left);
        EXPECT_EQ(outer.top, c.top);
        EXPECT_EQ(drawable(w)->width, c.width); // the size is the client's
        XDestroyWindow(d, w);
    }
    // A client's own move goes where it says.
    const Window w = XCreateSimpleWindow(d, 1, 0, 0, 200, 100, 1, 0, 0xffffff);
    XMoveWindow(d, w, work.right - 10, work.bottom - 10);
    RECT outer;
    GetWindowRect(drawable(w)->hwnd, &outer);
    EXPECT_EQ(outer.left, work.right - 10);
    XCloseDisplay(d);
}

TEST(Screen, QueriesDescribeOneTrueColorScreen) {
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(PVXDefaultScreen(d), 0);
    EXPECT_EQ(PVXBlackPixel(d, 0), 0u);
    // Screen 3 does not exist. The answer is the same as for screen 0, since the number is not
    // checked.
    EXPECT_EQ(PVXWhitePixel(d, 3), 0xffffffu);
    EXPECT_EQ(PVXDefaultDepth(d, 0), 32);
    EXPECT_EQ(PVXDefaultColormap(d, 0), 1u);
    EXPECT_EQ(PVXDisplayWidth(d, 0), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(PVXDisplayHeight(d, 0), GetSystemMetrics(SM_CYSCREEN));
    Visual* v = PVXDefaultVisual(d, 0);
    // Visual and display have one address, so the fields read through v below must lie at the very
    // start of the display's own layout. Moving them there would break every caller that looks at
    // the masks.
    EXPECT_EQ(static_cast<void*>(v), static_cast<void*>(d));
    EXPECT_EQ(v->visualid, 33u);
    EXPECT_EQ(v->c_class, TrueColor);
    EXPECT_EQ(v->red_mask, 0xff0000u);
    EXPECT_EQ(v->blue_mask, 0xffu);
    EXPECT_NE(PVXDefaultGC(d, 0), nullptr);
    EXPECT_EQ(PVXDefaultGC(nullptr, 0), nullptr);

    // The queries above have not moved the counter, which still reads 1. It then rises by two up
    // to the next reading, with a single XFlush in between, so adding a call here may change the
    // number expected.
    EXPECT_EQ(XNextRequest(d), 1u);
    XFlush(d);
    EXPECT_EQ(XNextRequest(d), 3u);
    EXPECT_EQ(XNextRequest(nullptr), 0u);
    // Starting from 9 each, a sum of 0 instead of 27 shows that the outputs are cleared even
    // though the extension is absent. The call after it passes null for all three.
    int major = 9, event = 9, error = 9;
    EXPECT_EQ(XQueryExtension(d, "RENDER", &major, &event, &error), 0);
    EXPECT_EQ(major + event + error, 0);
    EXPECT_EQ(XQueryExtension(d, "RENDER", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(XInitThreads(), 1);
    XLockDisplay(d); // recursive: nests with the lock every call takes
    XLockDisplay(d);
    // Takes the lock a third time on the same thread. With a lock that does not nest, this line
    // would hang instead of failing.
    EXPECT_EQ(XPending(d), 0);
    XUnlockDisplay(d);
    XUnlockDisplay(d);
    XCloseDisplay(d);
}

// ---------------------------------------------------------------------------
// The back buffer

TEST_F(HiddenWindowTest, BackBufferIsTopDownBgrxFilledWithTheBackground) {
    x11w::DrawableImpl* d = buffer();
    ASSERT_NE(d->bits, nullptr);
    EXPECT_EQ(d->width, kWidth);
    EXPECT_EQ(d->height, kHeight);
    EXPECT_EQ(d->depth, 32u);
    EXPECT_EQ(pixel(0, 0), kBackground);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), kBackground);
    // The first word is the top-left pixel, 0x00RRGGBB, as GDI sees it too.
    d->bits[0] = 0x00ff8000;
    // Rows follow each other without padding, as 32-bit pixels are always aligned, so pixel (x, y)
    // is word y * width + x.
    d->bits[kWidth] = 0x000000ff; // row 1, column 0
    // GDI may batch its calls, so it is flushed whenever access switches between the raw memory
    // and the DC. The two colour orders differ: the word 0x00ff8000 holds red in its high byte,
    // while RGB(0xff, 0x80, 0) is 0x000080ff.
    GdiFlush();
    EXPECT_EQ(GetPixel(d->hdc, 0, 0), RGB(0xff, 0x80, 0x00));
    EXPECT_EQ(GetPixel(d->hdc, 0, 1), RGB(0, 0, 0xff));
    // And GDI drawing lands in the same memory.
    RECT r = {3, 2, 4, 3};
    HBRUSH green = CreateSolidBrush(RGB(0, 0xff, 0));
    // A RECT excludes its right and bottom edges, so {3, 2, 4, 3} is the single pixel (3, 2). The
    // brush is passed to FillRect and not selected into the DC, so it can be deleted right after.
    FillRect(d->hdc, &r, green);
    DeleteObject(green);
    GdiFlush();
    EXPECT_EQ(pixel(3, 2), 0x0000ff00u);
}

TEST_F(HiddenWindowTest, ClearingWritesTheBackgroundAndOptionallyQueuesTheUnclippedExpose) {
    XSetWindowBackground(display, window, 0x123456);
    EXPECT_EQ(pixel(0, 0), kBackground); // setting the background paints nothing
    // Ten columns from -5 end before x = 5 and eight rows from -5 end before y = 3. The last pixel
    // cleared is therefore (4, 2), and its neighbours to the right and below keep the old colour.
    EXPECT_EQ(XClearArea(display, window, -5, -5, 10, 8, False), 1);
    EXPECT_EQ(pixel(0, 0), 0x123456u);
    EXPECT_EQ(pixel(4, 2), 0x123456u);
    EXPECT_EQ(pixel(5, 2), kBackground);
    EXPECT_EQ(pixel(4, 3), kBackground);
    EXPECT_EQ(XPending(display), 0);

    // Zero sizes clear nothing; sizes past the buffer stop at its edge, also
    // where x + width does not fit in 32 bits.
    EXPECT_EQ(XClearArea(display, window, 10, 10, 0, 5, False), 1);
    EXPECT_EQ(pixel(10, 10), kBackground);
    // 60 + 0xffffffff wraps to 59 in 32 bits. A right edge computed that way would fall left of
    // the start and nothing would be cleared, so the sum has to be made in a wider type or clamped
    // first.
    EXPECT_EQ(XClearArea(display, window, 60, 40, 0xffffffffu, 0xffffffffu, False), 1);
    EXPECT_EQ(pixel(59, 40), kBackground);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x123456u);

    // Entirely outside: nothing cleared, the Expose still carries the request.
    EXPECT_EQ(XClearArea(display, window, 500, -40, 7, 9, True), 1);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    const XExposeEvent& e = events[0].xexpose;
    EXPECT_EQ(e.type, Expose);
    EXPECT_EQ(e.window, window);
    EXPECT_EQ(e.display, display);
    EXPECT_EQ(e.send_event, 0);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ((std::vector<int>{e.x, e.y, e.width, e.height}), (std::vector<int>{500, -40, 7, 9}));

    EXPECT_EQ(XClearWindow(display, window), 1);
    EXPECT_EQ(pixel(32, 20), 0x123456u);
    EXPECT_EQ(XPending(display), 0); // XClearWindow never exposes
}

TEST_F(HiddenWindowTest, GraphicsContextsLiveInTheirTableUntilFreedOrClosed) {
    // These are the values a context starts with, and XCreateGC below shows that a field left out
    // of the mask keeps its default whatever the structure holds.
    GC def = PVXDefaultGC(display, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->foreground, 0u);
    EXPECT_EQ(def->background, 0xffffffu);
    EXPECT_EQ(def->line_width, 1);
    EXPECT_EQ(def->cap_style, CapButt);
    EXPECT_EQ(def->function, GXcopy);
    EXPECT_EQ(def->arc_mode, ArcPieSlice);

    XGCValues v = {};
    v.foreground = 0xabcdef;
    v.line_width = 4; // not in the mask below: ignored
    GC gc = XCreateGC(display, window, GCForeground, &v);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->foreground, 0xabcdefu);
    EXPECT_EQ(gc->line_width, 1);

    EXPECT_EQ(XFreeGC(display, gc), 1);
    // The pointer is already stale here, so XFreeGC has to look it up in the table before it reads
    // anything through it.
    EXPECT_EQ(XFreeGC(display, gc), 0); // no longer in the table
    EXPECT_EQ(XFreeGC(display, nullptr), 0);
    // The default context is freed like any other and is not made again: asking for it afterwards
    // gives null until the display is reopened.
    EXPECT_EQ(XFreeGC(display, def), 1);
    EXPECT_EQ(PVXDefaultGC(display, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Windows: geometry, attributes and state

TEST_F(WindowTest, GeometryAndAttributesFollowTheWindow) {
    // Every start value differs from the one expected, so an output the call forgot to write would
    // show up in the comparison.
    Window root = 0;
    int x = -1, y = -1;
    unsigned int w = 0, h = 0, border = 9, depth = 0;
    ASSERT_EQ(XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth), 1);
    EXPECT_EQ(
        (std::vector<unsigned>{unsigned(root), unsigned(x), unsigned(y), w, h, border, depth}),
        (std::vector<unsigned>{1, 0, 0, kWidth, kHeight, 0, 32}));

    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    wchar_t cls[64];
    GetClassNameW(hwnd, cls, 64);
    EXPECT_STREQ(cls, L"PavluneXWin32");
    wchar_t title[64];
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Pavlune");
    XStoreName(display, window, "Tabrisk \xe2\x80\x93 \xc3\xa9"); // UTF-8 in, UTF-16 out
    GetWindowTextW(hwnd, title, 64);
    // The five bytes e2 80 93 and c3 a9 become the two UTF-16 units 2013 and 00e9. Converting byte
    // by byte would give five characters.
    EXPECT_STREQ(title, L"Tabrisk \x2013 \x00e9");

    XMoveWindow(display, window, 120, 130);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, 120);
    EXPECT_EQ(outer.top, 130);

    XWindowAttributes a;
    // Position and size come from different rectangles: x and y are the outer corner of the frame,
    // as XMoveWindow set it, while width and height are the client area's.
    ASSERT_EQ(XGetWindowAttributes(display, window, &a), 1);
    EXPECT_EQ(a.x, 120);
    EXPECT_EQ(a.y, 130);
    EXPECT_EQ(a.width, kWidth);
    EXPECT_EQ(a.height, kHeight);
    EXPECT_EQ(a.depth, 32);
    EXPECT_EQ(static_cast<void*>(a.visual), static_cast<void*>(display));
    EXPECT_EQ(a.root, 1u);
    EXPECT_EQ(a.c_class, TrueColor);
    EXPECT_EQ(a.colormap, 1u);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.your_event_mask, 0x2804dL);
    EXPECT_EQ(a.all_event_masks, 0x2804dL);
    EXPECT_EQ(XGetWindowAttributes(display, window, nullptr), 0);

    EXPECT_EQ(XUnmapWindow(display, window), 1);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    XGetWindowAttributes(display, window, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
    EXPECT_EQ(XMapWindow(display, window), 1);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    XGetWindowAttributes(display, window, &a);
    EXPECT_EQ(a.map_state, IsViewable);

    // Destroyed: no Win32 window, not mapped, but the buffer and the slot stay.
    EXPECT_EQ(XDestroyWindow(display, window), 1);
    EXPECT_FALSE(IsWindow(hwnd));
    // WM_DESTROY posts no quit message, which would come back as a delete request.
    for (const XEvent& e : drain()) EXPECT_NE(e.type, ClientMessage);
    XGetWindowAttributes(display, window, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
    // There is no Win32 window left to ask, so the position falls back to 0 and does not stay at
    // the 120 reported before.
    EXPECT_EQ(a.x, 0);
    // A failed map must not mark the window as mapped either, or later flushes would try to
    // present to a window that is gone. The attributes read next check this.
    EXPECT_EQ(XMapWindow(display, window), 0); // nothing left to show
    XGetWindowAttributes(display, window, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
    // Still a window, with nothing left to hide or size.
    EXPECT_EQ(XUnmapWindow(display, window), 1);
    // The call answers 1 because the identifier is still a window's, but the buffer keeps its
    // size: without a Win32 window there is no new client size for it to follow.
    EXPECT_EQ(XResizeWindow(display, window, 50, 40), 1);
    EXPECT_EQ(buffer()->width, kWidth);
    XSetWindowBackground(display, window, 0x0000ff);
    EXPECT_EQ(XClearWindow(display, window), 1);
    EXPECT_EQ(pixel(1, 1), 0x0000ffu);
    XFlush(display); // skips it
    EXPECT_EQ(XGetGeometry(display, window, nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr),
              1);
    EXPECT_EQ(w, unsigned(kWidth));
}

TEST_F(HiddenWindowTest, ProtocolsKeepOnlyTheFirstAtom) {
    Atom atoms[2] = {XInternAtom(display, "FIRST_PROTOCOL", False), wm_delete};
    XSetWMProtocols(display, window, atoms, 2);
    // SendMessageW runs the window procedure before it returns, so the request is already queued
    // when drain looks. It carries whichever atom was stored first, even one that is not
    // WM_DELETE_WINDOW.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(events[0].xclient.data.l[0]), atoms[0]);
    // The pointer is valid and leads to wm_delete, so code that ignored the count would switch
    // atoms and fail the check below.
    XSetWMProtocols(display, window, atoms + 1, 0); // count 0 changes nothing
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(events[0].xclient.data.l[0]), atoms[0]);
}

// ---------------------------------------------------------------------------
// The program's icon

// The size of an icon's picture.
SIZE icon_size(HICON icon) {
    ICONINFO info = {};
    SIZE size = {0, 0};
    if (!icon || !GetIconInfo(icon, &info)) return size;
    BITMAP bm = {};
    if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm)) {
        size.cx = bm.bmWidth;
        size.cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

// The window class carries the executable's icon group (this test has the
// programs' one) at the sizes the system draws, and WM_GETICON answers with
// them, as the shell and Alt+Tab ask; an icon set with WM_SETICON comes first.
TEST_F(HiddenWindowTest, TheClassCarriesTheProgramsIconAndWmGetIconAnswersWithIt) {
    const HICON big = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, GCLP_HICON));
    const HICON small = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, GCLP_HICONSM));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(icon_size(big).cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon_size(big).cy, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(icon_size(small).cx, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(icon_size(small).cy, GetSystemMetrics(SM_CYSMICON));
    // The module's own icon group, not the system's.
    EXPECT_EQ(big, x11w::class_icon(GetModuleHandleW(nullptr), SM_CXICON, SM_CYICON));
    const auto get = [&](WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, which, 0));
    };
    EXPECT_EQ(get(ICON_BIG), big);
    EXPECT_EQ(get(ICON_SMALL), small);
    EXPECT_EQ(get(ICON_SMALL2), small);
    const HICON other = LoadIcon(nullptr, IDI_WARNING);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(other));
    EXPECT_EQ(get(ICON_BIG), other);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
    EXPECT_EQ(get(ICON_BIG), big);
}

// ---------------------------------------------------------------------------
// Resizing through real WM_SIZE messages

TEST_F(WindowTest, GrowingKeepsOldPixelsTopLeftOverTheBackground) {
    buffer()->bits[0] = 0x00ff0000;
    buffer()->bits[kWidth * kHeight - 1] = 0x0000ff00; // bottom-right
    // Changed only after the buffer was filled, so that kept pixels and newly exposed ones have
    // different colours.
    XSetWindowBackground(display, window, 0x00000077);
    // SetWindowPos takes the outer size, hence the conversion from the client size of 250 by 170.
    // WM_SIZE arrives during the call, so the buffer has been replaced by the time it returns, and
    // pointers into the old one must be fetched again.
    const SIZE outer = x11w::outer_size(250, 170);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOMOVE);

    ASSERT_EQ(buffer()->width, 250);
    ASSERT_EQ(buffer()->height, 170);
    EXPECT_EQ(pixel(0, 0), 0x00ff0000u);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x0000ff00u);
    EXPECT_EQ(pixel(1, 1), kBackground);       // old content
    EXPECT_EQ(pixel(kWidth, 0), 0x00000077u);  // new column
    EXPECT_EQ(pixel(0, kHeight), 0x00000077u); // new row
    EXPECT_EQ(pixel(249, 169), 0x00000077u);

    std::vector<XEvent> events = drain();
    // Only the first and the last event are fixed: the new size must be known before the repaint
    // is asked for. What may come between them is left open.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, ConfigureNotify);
    EXPECT_EQ(events[0].xconfigure.event, window);
    EXPECT_EQ(events[0].xconfigure.window, window);
    EXPECT_EQ(events[0].xconfigure.width, 250);
    EXPECT_EQ(events[0].xconfigure.height, 170);
    // CS_HREDRAW | CS_VREDRAW: the whole window is repainted afterwards.
    ASSERT_EQ(events.back().type, Expose);
    EXPECT_EQ(events.back().xexpose.width, 250);
    EXPECT_EQ(events.back().xexpose.height, 170);
}

// The window's size is the client area's; its buffer only grows, and keeps
// what lies outside a window made smaller.
unsigned geometry_width(Display* d, Window w) {
    unsigned int width = 0;
    XGetGeometry(d, w, nullptr, nullptr, nullptr, &width, nullptr, nullptr, nullptr);
    return width;
}
unsigned geometry_height(Display* d, Window w) {
    unsigned int height = 0;
    XGetGeometry(d, w, nullptr, nullptr, nullptr, nullptr, &height, nullptr, nullptr);
    return height;
}

TEST_F(HiddenWindowTest, ShrinkingKeepsTheBufferAndResizeWindowSetsTheClientSize) {
    buffer()->bits[5 * kWidth + 5] = 0x00abcdef;
    buffer()->bits[kHeight * kWidth - 1] = 0x00123456; // outside the smaller window
    XSelectInput(display, window, KeyPressMask);       // no StructureNotifyMask
    EXPECT_EQ(XResizeWindow(display, window, 130, 50), 1);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 130);
    EXPECT_EQ(client.bottom, 50);
    EXPECT_EQ(geometry_width(display, window), 130u);
    EXPECT_EQ(geometry_height(display, window), 50u);
    XWindowAttributes a;
    ASSERT_EQ(XGetWindowAttributes(display, window, &a), 1);
    EXPECT_EQ(a.width, 130);
    EXPECT_EQ(a.height, 50);
    EXPECT_EQ(buffer()->width, kWidth);
    EXPECT_EQ(buffer()->height, kHeight);
    EXPECT_EQ(pixel(5, 5), 0x00abcdefu);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x00123456u);
    EXPECT_EQ(XPending(display), 0); // neither ConfigureNotify nor Expose was selected
    EXPECT_EQ(XMoveResizeWindow(display, window, 10, 20, 300, 40), 1);
    EXPECT_EQ(buffer()->width, 300);
    EXPECT_EQ(buffer()->height, kHeight);
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x00123456u);
    EXPECT_EQ(geometry_width(display, window), 300u);
    EXPECT_EQ(geometry_height(display, window), 40u);

    // X refuses an empty size and leaves the window as it was.
    for (unsigned int size : {0u, 0x80000000u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(XResizeWindow(display, window, size, 40), 1);
        EXPECT_EQ(XResizeWindow(display, window, 300, size), 1);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 300);
        EXPECT_EQ(client.bottom, 40);
        EXPECT_EQ(geometry_width(display, window), 300u);
        EXPECT_EQ(geometry_height(display, window), 40u);
    }
}

TEST_F(HiddenWindowTest, TheWindowKeepsTheSizeWindowsGrantsWhenItRefusesTheOneAsked) {
    // Windows keeps a framed window at least its minimum tracking size wide.
    EXPECT_EQ(XResizeWindow(display, window, 8, 30), 1);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_GT(client.right, 8);
    EXPECT_EQ(client.bottom, 30);
    EXPECT_EQ(geometry_width(display, window), unsigned(client.right));
    EXPECT_EQ(geometry_height(display, window), 30u);
    std::vector<XEvent> events = drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, ConfigureNotify);
    EXPECT_EQ(events[0].xconfigure.width, client.right);
}

// Windows' modal size loop, as a drag of the frame runs it: the client does
// not run until the mouse is let go, while the window is sized step by step
// (each step's WM_SIZE) and repainted from the buffer (WM_PAINT). Made
// smaller and then larger than it was in one drag, the window shows the
// picture drawn before the drag where it had one, and the background where
// it grew past it; the client hears of each size and gets one Expose.
TEST_F(WindowTest, AShrinkAndGrowInOneDragShowsThePictureDrawnBefore) {
    XSetWindowBackground(display, window, 0x00000077);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            buffer()->bits[y * kWidth + x] = 0x00010000u * uint32_t(x) + uint32_t(y);
    x11w::damage_all(*buffer());
    XFlush(display);
    XSync(display, True);
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    for (const SIZE client : {SIZE{150, 90}, SIZE{120, 40}, SIZE{130, 70}, SIZE{200, 150}}) {
        const SIZE outer = x11w::outer_size(client.cx, client.cy);
        SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        UpdateWindow(hwnd); // the loop's repaint: WM_PAINT now
    }
    SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);

    RECT r;
    GetClientRect(hwnd, &r);
    ASSERT_EQ(r.right, 200);
    ASSERT_EQ(r.bottom, 150);
    HDC dc = GetDC(hwnd);
    const auto shown = [&](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    };
    for (const POINT p : {POINT{0, 0}, POINT{100, 60}, POINT{kWidth - 1, kHeight - 1},
                          POINT{70, 100}, POINT{150, 10}})
        EXPECT_EQ(shown(p.x, p.y), 0x00010000u * uint32_t(p.x) + uint32_t(p.y))
            << p.x << ", " << p.y;
    EXPECT_EQ(shown(kWidth + 10, 5), 0x00000077u); // grown past the picture
    EXPECT_EQ(shown(5, kHeight + 10), 0x00000077u);
    ReleaseDC(hwnd, dc);

    std::vector<int> widths;
    int exposes = 0;
    for (const XEvent& e : drain()) {
        if (e.type == ConfigureNotify) widths.push_back(e.xconfigure.width);
        if (e.type == Expose) ++exposes;
    }
    EXPECT_EQ(widths, (std::vector<int>{150, 120, 130, 200}));
    EXPECT_EQ(exposes, 1);
}

TEST_F(WindowTest, MinimisingLeavesTheBufferAlone) {
    buffer()->bits[3] = 0x00010203;
    // Copies the structure with the address of the pixels, not the pixels themselves. Finding the
    // same address later shows that the buffer was not reallocated.
    x11w::DrawableImpl before = *buffer();
    // Minimising reports a client area of 0 by 0. It is sent by hand first and then caused for
    // real; taken as a size, it would throw away the contents, and nothing would be there to show
    // on restoring.
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_EQ(buffer()->bits, before.bits);
    EXPECT_EQ(buffer()->width, kWidth);
    EXPECT_EQ(buffer()->height, kHeight);
    EXPECT_EQ(pixel(3, 0), 0x00010203u);
    for (const XEvent& e : drain()) EXPECT_NE(e.type, ConfigureNotify);
}

// ---------------------------------------------------------------------------
// Presentation

// What the screen shows of the window's client area.
COLORREF on_screen(HWND hwnd, int x, int y) {
    // Reads through the window's own DC and not the back buffer's, so drawing that has not been
    // presented yet does not show. A DC from GetDC has to be given back with ReleaseDC.
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

TEST_F(WindowTest, DrawingReachesTheScreenOnlyOnPaintAndFlush) {
    EXPECT_EQ(on_screen(hwnd, 10, 10), RGB(0x2e, 0x34, 0x40)); // presented on map

    // Drawing alone changes nothing on screen.
    x11w::fill_dib(*buffer(), 0x00ff0000);
    EXPECT_EQ(on_screen(hwnd, 10, 10), RGB(0x2e, 0x34, 0x40));

    // A repaint that Windows asks for copies the buffer (Windows clips the
    // copy to the damage) and reports the damaged rectangle as an Expose.
    RECT damage = {4, 5, 14, 25};
    // FALSE leaves the background unerased. UpdateWindow then sends WM_PAINT straight to the
    // window procedure, so the copy is done and the Expose queued when it returns.
    InvalidateRect(hwnd, &damage, FALSE);
    UpdateWindow(hwnd);
    EXPECT_EQ(on_screen(hwnd, 10, 10), RGB(0xff, 0, 0));
    // The whole buffer is red by now, but this corner lies outside the damage and keeps the old
    // colour on screen.
    EXPECT_EQ(on_screen(hwnd, kWidth - 1, kHeight - 1), RGB(0x2e, 0x34, 0x40));
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Expose);
    EXPECT_EQ((std::vector<int>{events[0].xexpose.x, events[0].xexpose.y, events[0].xexpose.width,
                                events[0].xexpose.height}),
              (std::vector<int>{4, 5, 10, 20}));

    x11w::fill_dib(*buffer(), 0x000000ff);
    // Nothing is invalid at this point, so the blue can only come from the flush itself, which
    // presents without waiting for a WM_PAINT.
    XFlush(display);
    EXPECT_EQ(on_screen(hwnd, 10, 10), RGB(0, 0, 0xff));

    // An unmapped window is not presented by a flush.
    XUnmapWindow(display, window);
    x11w::fill_dib(*buffer(), 0x0000ff00);
    XFlush(display);
    ShowWindow(hwnd, SW_SHOWNA); // shown behind the emulation's back: no present yet
    // Showing the window marks it as damaged. Without this, a WM_PAINT handled later would present
    // the green buffer and hide whether the flush or sync did it.
    ValidateRect(hwnd, nullptr);
    EXPECT_NE(on_screen(hwnd, 10, 10), RGB(0, 0xff, 0));
    XSync(display, False); // XSync presents mapped windows only: still not this one
    EXPECT_NE(on_screen(hwnd, 10, 10), RGB(0, 0xff, 0));
    // Windows already shows the window, so no change of visibility is left to cause a paint;
    // mapping has to present the buffer itself.
    XMapWindow(display, window);
    EXPECT_EQ(on_screen(hwnd, 10, 10), RGB(0, 0xff, 0));
}

TEST_F(WindowTest, WithoutExposureMaskPaintingStillPresentsButQueuesNothing) {
    // Drops ExposureMask, which governs only what is queued for the client. The copy to the screen
    // must not depend on it, or a window that ignores Expose would stay stale after being
    // uncovered.
    XSelectInput(display, window, StructureNotifyMask);
    x11w::fill_dib(*buffer(), 0x00102030);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    EXPECT_EQ(on_screen(hwnd, 1, 1), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(XPending(display), 0);
}

} // namespace

// The end of the window, in process under Wine: a Win32 window destroyed
// otherwise than by the program's own XDestroyWindow or XCloseDisplay is
// reported as an X client hears of it (a DestroyNotify, to a client that
// selected structure events), and the application's loop ends on it so that
// the program shuts down as after the delete request.
#include "win_fixture.h"

#include "app_fixture.h"

#include <vector>

namespace {

using WindowEndTest = WindowTest;

// Every DestroyNotify queued now, taken off the queue.
std::vector<XDestroyWindowEvent> destroy_events(Display* display) {
    std::vector<XDestroyWindowEvent> found;
    XEvent e;
    while (XCheckTypedEvent(display, DestroyNotify, &e)) found.push_back(e.xdestroywindow);
    return found;
}

TEST_F(WindowEndTest, AWindowDestroyedUnderTheProgramIsReported) {
    ASSERT_TRUE(DestroyWindow(hwnd));
    const std::vector<XDestroyWindowEvent> events = destroy_events(display);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, DestroyNotify);
    EXPECT_EQ(events[0].event, window);
    EXPECT_EQ(events[0].window, window);
    EXPECT_EQ(events[0].display, display);
    EXPECT_FALSE(events[0].send_event);
    // The drawable forgets the dead handle: the window can no longer be
    // shown, and drawing, flushing and closing the display touch nothing
    // of it.
    EXPECT_EQ(x11w::drawable(window)->hwnd, nullptr);
    EXPECT_EQ(XMapWindow(display, window), 0);
    XFillRectangle(display, window, PVXDefaultGC(display, 0), 0, 0, 10, 10);
    XFlush(display);
    XSync(display, False);
    EXPECT_TRUE(destroy_events(display).empty()) << "reported once";
}

TEST_F(WindowEndTest, WithoutStructureEventsNothingIsReported) {
    XSelectInput(display, window, KeyPressMask | ExposureMask);
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(destroy_events(display).empty());
    EXPECT_EQ(x11w::drawable(window)->hwnd, nullptr) << "the handle is forgotten all the same";
}

// The program's own ends of the window are no news to it.
TEST_F(WindowEndTest, TheProgramsOwnDestroyIsNotReported) {
    EXPECT_EQ(XDestroyWindow(display, window), 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(destroy_events(display).empty());
    EXPECT_EQ(XDestroyWindow(display, window), 1) << "destroying it again does nothing";
    EXPECT_TRUE(destroy_events(display).empty());
}

// The application on a real window: destroyed under it, the loop returns
// (leaving a later delete request unread) and the shutdown that follows
// runs as after the delete request.
class AppWindowEndTest : public AppWindowTest {
  protected:
    AppWindowEndTest() : AppWindowTest(true) {}
};

TEST_F(AppWindowEndTest, TheLoopEndsWhenTheWindowIsDestroyed) {
    app->redraw();

    ASSERT_TRUE(DestroyWindow(x11w::drawable(window)->hwnd));
    // A delete request behind it, so that a loop that missed the
    // destruction still ends (and the test with it).
    PostQuitMessage(0);
    app->run(wm_delete);
    XEvent left;
    EXPECT_TRUE(XCheckTypedEvent(display, ClientMessage, &left))
        << "the loop ended on the delete request, not on the destruction";
}

} // namespace

// The application driven by the Win32 messages that a Windows user's hands
// send, through the emulation's window procedure and the application's
// routing: what the user sees change, checked in the widgets' state.

// GoogleTest first, and Windows' headers (through the emulation's) before
// the Xlib header's macros.
#include <gtest/gtest.h>

#include "x11_win32.h"

#include "app_fixture.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

class AppMessages : public AppWindowTest {
  protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        if (HasFatalFailure()) return;
        hwnd = x11w::drawable(window)->hwnd;
    }
    void TearDown() override {
        ReleaseCapture();
        AppWindowTest::TearDown();
    }

    // Routes what the messages queued, as the loop does.
    void route_queued() {
        XEvent e;
        while (XPending(display) > 0) {
            XNextEvent(display, &e);
            app->route(e);
        }
    }
    void send(UINT message, WPARAM wparam, int x, int y) {
        SendMessageW(hwnd, message, wparam, MAKELPARAM(x, y));
        route_queued();
    }
    void wheel(int delta, int x, int y) {
        POINT p = {x, y};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(p.x, p.y));
        route_queued();
    }

    HWND hwnd = nullptr;
};

TEST_F(AppMessages, AltTabDuringADragEndsTheSelectionWhereItWas) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell_x(1), cell_y(2)); // B3
    send(WM_MOUSEMOVE, MK_LBUTTON, cell_x(3), cell_y(4));   // to D5
    ASSERT_TRUE(app->widgets.grid.dragging);
    // Windows takes the capture; the button goes up over another window.
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    route_queued();
    EXPECT_FALSE(app->widgets.grid.dragging);
    send(WM_MOUSEMOVE, 0, cell_x(5), cell_y(8)); // back over the window, button up
    EXPECT_EQ(app->widgets.grid.sel_col, 3);
    EXPECT_EQ(app->widgets.grid.sel_row, 4);
}

TEST_F(AppMessages, AltTabDuringAColumnResizeLeavesTheWidthItHad) {
    const int border = kRowHeader + kColWidth; // the right edge of A
    send(WM_LBUTTONDOWN, MK_LBUTTON, border, kGridY + 10);
    send(WM_MOUSEMOVE, MK_LBUTTON, border + 40, kGridY + 10);
    ASSERT_EQ(app->widgets.grid.resize_col, 0);
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    route_queued();
    EXPECT_EQ(app->widgets.grid.resize_col, -1);
    send(WM_MOUSEMOVE, 0, border + 200, kGridY + 10);
    EXPECT_EQ(app->widgets.grid.col_widths[0], kColWidth + 40);
}

// The pointer over a column letter's right border (where a press resizes
// the column) is the horizontal resize arrow, and during the drag; over the
// cells and the letters it is the arrow.
TEST_F(AppMessages, OverAColumnBorderThePointerIsTheResizeArrowElsewhereTheArrow) {
    const auto shape_at = [&](WPARAM buttons, int x, int y) {
        send(WM_MOUSEMOVE, buttons, x, y);
        SetCursor(nullptr);
        SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    const HCURSOR resize = LoadCursor(nullptr, IDC_SIZEWE);
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    const int border = kRowHeader + kColWidth; // the right edge of A
    const int header = kGridY + 10;
    EXPECT_EQ(shape_at(0, cell_x(2), cell_y(3)), arrow);
    EXPECT_EQ(shape_at(0, border, header), resize);
    EXPECT_EQ(shape_at(0, border - 3, header), resize); // the zone: 3 pixels either side
    EXPECT_EQ(shape_at(0, border + 3, header), resize);
    EXPECT_EQ(shape_at(0, border + 4, header), arrow);
    EXPECT_EQ(shape_at(0, border, cell_y(3)), arrow);           // the same x among the cells
    EXPECT_EQ(shape_at(0, border + kColWidth, header), resize); // B's border
    // A drag keeps the arrow it started with, wherever it goes.
    send(WM_LBUTTONDOWN, MK_LBUTTON, border, header);
    EXPECT_EQ(shape_at(MK_LBUTTON, border + 60, cell_y(8)), resize);
    send(WM_LBUTTONUP, 0, border + 60, cell_y(8));
    EXPECT_EQ(shape_at(0, border + 60, cell_y(8)), arrow);
}

// Leaving the window takes the hover highlight off the toolbar's button
// and the menu bar's title, and asks for a repaint.
TEST_F(AppMessages, LeavingTheWindowClearsTheToolbarsAndTheMenuBarsHover) {
    send(WM_MOUSEMOVE, 0, 20, 46); // the toolbar's first button
    ASSERT_EQ(app->widgets.toolbar.hover, 0);
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    XEvent e;
    ASSERT_EQ(XPending(display), 1);
    XNextEvent(display, &e);
    ASSERT_EQ(e.type, LeaveNotify);
    EXPECT_TRUE(app->route(e));
    EXPECT_EQ(app->widgets.toolbar.hover, -1);

    send(WM_MOUSEMOVE, 0, 20, 14); // the menu bar's first title
    ASSERT_EQ(app->widgets.menu.hover, 0);
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    route_queued();
    EXPECT_EQ(app->widgets.menu.hover, -1);
    // Nothing was highlighted: nothing to repaint.
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(XPending(display), 1);
    XNextEvent(display, &e);
    EXPECT_FALSE(app->route(e));
}

TEST_F(AppMessages, ATouchpadScrollsTheGridByNotchesNotByMessages) {
    // A notch scrolls three rows; a precision touchpad sends it in pieces.
    const struct {
        const char* name;
        int delta, messages, rows;
    } cases[] = {
        {"a wheel notch down", -120, 1, 3},
        {"a notch in quarters", -30, 4, 3},
        {"two notches in eighths", -15, 16, 6},
        {"less than a notch", -50, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->widgets.grid.scroll_row = 0;
        x11w::drawable(window)->wheel = 0;
        for (int i = 0; i < c.messages; ++i) wheel(c.delta, cell_x(2), cell_y(5));
        EXPECT_EQ(app->widgets.grid.scroll_row, c.rows);
    }
}

TEST_F(AppMessages, TheGermanLessThanKeyTypesIntoACell) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell_x(0), cell_y(20)); // A21, empty
    send(WM_LBUTTONUP, 0, cell_x(0), cell_y(20));
    const LPARAM key = 1 | (LPARAM{0x56} << 16); // the key left of Z, VK_OEM_102 on a German layout
    SendMessageW(hwnd, WM_KEYDOWN, VK_OEM_102, key);
    SendMessageW(hwnd, WM_CHAR, '<', key);
    SendMessageW(hwnd, WM_KEYUP, VK_OEM_102, key | (LPARAM{3} << 30));
    route_queued();
    ASSERT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.grid.edit_text, "<");
}

// lParam of a key message: its repeat count, scan code, extended-key and
// Alt flags, and for a release the previous-state and transition bits.
LPARAM key_lparam(UINT vk, bool up, unsigned count = 1, bool extended = false, bool alt = false) {
    LPARAM l = count | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
    if (extended) l |= LPARAM{1} << 24;
    if (alt) l |= LPARAM{1} << 29;
    if (up) l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    return l;
}

TEST_F(AppMessages, AHeldKeyMovesAndDeletesAsOftenAsItRepeats) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell_x(0), cell_y(10)); // A11
    send(WM_LBUTTONUP, 0, cell_x(0), cell_y(10));
    // Down held: five repeats folded into one message.
    SendMessageW(hwnd, WM_KEYDOWN, VK_DOWN, key_lparam(VK_DOWN, false, 5, true));
    SendMessageW(hwnd, WM_KEYUP, VK_DOWN, key_lparam(VK_DOWN, true, 1, true));
    route_queued();
    EXPECT_EQ(app->widgets.grid.cur_row, 15);
    // Typing, then BackSpace held with three repeats, its character too.
    for (const char c : std::string("Tabrisk")) {
        const UINT vk = UINT(std::toupper(c));
        SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(vk, false));
        SendMessageW(hwnd, WM_CHAR, WPARAM(c), key_lparam(vk, false));
    }
    SendMessageW(hwnd, WM_KEYDOWN, VK_BACK, key_lparam(VK_BACK, false, 3));
    SendMessageW(hwnd, WM_CHAR, '\b', key_lparam(VK_BACK, false, 3));
    route_queued();
    ASSERT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.grid.edit_text, "Tabr");
}

// With NumLock off the keypad moves the current cell as the arrow block
// does; with Alt held its keys are the digits of an Alt code, which move
// nothing, and the character comes when Alt is let go.
TEST_F(AppMessages, TheKeypadMovesAndAltCodesType) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell_x(2), cell_y(10)); // C11
    send(WM_LBUTTONUP, 0, cell_x(2), cell_y(10));
    SendMessageW(hwnd, WM_KEYDOWN, VK_DOWN, key_lparam(VK_DOWN, false)); // keypad 2
    SendMessageW(hwnd, WM_KEYDOWN, VK_LEFT, key_lparam(VK_LEFT, false)); // keypad 4
    route_queued();
    EXPECT_EQ(app->widgets.grid.cur_col, 1);
    EXPECT_EQ(app->widgets.grid.cur_row, 11);
    SendMessageW(hwnd, WM_KEYDOWN, VK_END, key_lparam(VK_END, false)); // keypad 1
    route_queued();
    EXPECT_EQ(app->widgets.grid.cur_col, app->widgets.grid.cols - 1);
    SendMessageW(hwnd, WM_KEYDOWN, VK_HOME, key_lparam(VK_HOME, false)); // keypad 7
    route_queued();
    EXPECT_EQ(app->widgets.grid.cur_col, 0);

    // Alt+0228, NumLock off: keypad 0, 2, 2, 8.
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_MENU, key_lparam(VK_MENU, false, 1, false, true));
    for (UINT vk : {VK_INSERT, VK_DOWN, VK_DOWN, VK_UP}) {
        SendMessageW(hwnd, WM_SYSKEYDOWN, vk, key_lparam(vk, false, 1, false, true));
        SendMessageW(hwnd, WM_SYSKEYUP, vk, key_lparam(vk, true, 1, false, true));
    }
    SendMessageW(hwnd, WM_KEYUP, VK_MENU, key_lparam(VK_MENU, true));
    route_queued();
    EXPECT_EQ(app->widgets.grid.cur_col, 0) << "the digits move nothing";
    EXPECT_EQ(app->widgets.grid.cur_row, 11);
    EXPECT_FALSE(app->widgets.grid.editing) << "and type nothing";
    SendMessageW(hwnd, WM_CHAR, 0xe4, 1);
    route_queued();
    ASSERT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.grid.edit_text, "\xc3\xa4");
}

// A key as Windows sends it with modifiers held: the keyboard state that
// GetKeyState reads, the key down (WM_SYSKEYDOWN while Alt is held, with
// its bit 29), its character if it makes one (WM_SYSCHAR under Alt), the
// key up; then the state is clear again.
void stroke(HWND hwnd, std::vector<int> held, UINT vk, wchar_t ch = 0) {
    BYTE keys[256] = {};
    for (int k : held) keys[k] = 0x80;
    SetKeyboardState(keys);
    const bool alt = keys[VK_MENU] != 0, sys = alt && !keys[VK_CONTROL];
    const LPARAM lp =
        1 | (LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (sys ? LPARAM{1} << 29 : 0);
    SendMessageW(hwnd, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lp);
    if (ch) SendMessageW(hwnd, sys ? WM_SYSCHAR : WM_CHAR, ch, lp);
    SendMessageW(hwnd, sys ? WM_SYSKEYUP : WM_KEYUP, vk, lp | (LPARAM{3} << 30));
    BYTE none[256] = {};
    SetKeyboardState(none);
}

// Alt+letter and Ctrl+letter type nothing; AltGr, which Windows reports as
// Ctrl and Alt with the character, types it; Shift with an arrow extends the
// selection; Ctrl+Page Down shows the next sheet; Shift+Tab and Shift+Return
// store an edit and move left and up.
TEST_F(AppMessages, KeysWithModifiers) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell_x(1), cell_y(20)); // B21, empty
    send(WM_LBUTTONUP, 0, cell_x(1), cell_y(20));
    stroke(hwnd, {VK_MENU}, 'X', L'x');
    stroke(hwnd, {VK_CONTROL}, 'X', 0x18);
    route_queued();
    EXPECT_FALSE(app->widgets.grid.editing) << "Alt+X and Ctrl+X type nothing";
    stroke(hwnd, {VK_CONTROL, VK_MENU}, 'Q', L'@'); // AltGr+Q on a German keyboard
    route_queued();
    ASSERT_TRUE(app->widgets.grid.editing);
    EXPECT_EQ(app->widgets.grid.edit_text, "@");
    stroke(hwnd, {VK_SHIFT}, VK_TAB);
    route_queued();
    EXPECT_FALSE(app->widgets.grid.editing);
    EXPECT_EQ(app->book.sheets[0].cells[1][20], "@");
    EXPECT_EQ(app->widgets.label.text, "A21") << "Shift+Tab stores and moves left";
    stroke(hwnd, {}, VK_F2);
    stroke(hwnd, {VK_SHIFT}, VK_RETURN, L'\r');
    route_queued();
    EXPECT_EQ(app->widgets.label.text, "A20") << "Shift+Return stores and moves up";

    stroke(hwnd, {VK_SHIFT}, VK_RIGHT);
    stroke(hwnd, {VK_SHIFT}, VK_DOWN);
    route_queued();
    EXPECT_EQ(app->widgets.label.text, "B21");
    EXPECT_EQ(app->widgets.grid.sel_col, 0) << "the selection's other corner stays";
    EXPECT_EQ(app->widgets.grid.sel_row, 19);

    stroke(hwnd, {VK_CONTROL}, VK_NEXT);
    route_queued();
    EXPECT_EQ(app->widgets.tabs.current, 1);
    EXPECT_EQ(app->book.current_sheet, 1);
    stroke(hwnd, {VK_CONTROL}, VK_PRIOR);
    route_queued();
    EXPECT_EQ(app->widgets.tabs.current, 0);
    stroke(hwnd, {VK_CONTROL}, VK_HOME);
    route_queued();
    EXPECT_EQ(app->widgets.label.text, "A1");
}

} // namespace

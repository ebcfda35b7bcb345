// The application's window contents: the style manager, the seven widgets
// at their fixed places in a 1200 x 800 layout (app_widgets.h), the
// workbook behind the grid, the repaint and the routing of input between
// the widgets.
//
// The layout follows the window's height only: the sheet tabs stay along
// the window's bottom and the grid and the chart take the height above
// them, so that a window made for a short screen still reaches every sheet.
// At 800 pixels it is the fixed layout exactly; widths never change.
//
// Members are constructed in declaration order: the styles before the
// widgets that use them. The callbacks hold `this`: an App stays where it
// was made.
#pragma once

#include "app/app_widgets.h"
#include "app/workbook.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

struct App {
    // The classes of events run handles: keys, presses and releases, pointer
    // motion and the pointer leaving the window (hover ends), exposures, and
    // structure changes (the window's destruction ends the loop; its new
    // size moves the widgets). The window the App is given selects them.
    static constexpr long kInputMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                       PointerMotionMask | LeaveWindowMask | ExposureMask |
                                       StructureNotifyMask;

    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager manager;
    AppWidgets widgets;
    Workbook book;

    // Registers the styles, builds and sets up the widgets, fills the
    // workbook and shows its first sheet, attaches the callbacks. Numbers
    // are read and shown with decimal_separator (the user's; the full stop
    // when it is not usable) besides the full stop.
    App(Display* display, int screen, Window window, GC gc,
        const std::string& decimal_separator = ".");
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The whole window: clear, every widget in paint order, flush.
    void redraw();

    // The event loop: blocks in XNextEvent, routes keys, presses, releases
    // and motion, repaints after every one that changed something and after
    // every exposure. Returns on the delete request (a client message
    // carrying wm_delete) and when the window has been destroyed by someone
    // else (its DestroyNotify): either way the program ends.
    void run(Atom wm_delete);

    // One event as run takes it; false when it ends the program (the
    // delete request, the window's destruction).
    bool handle(XEvent& event, Atom wm_delete);

    // Offers a key, button or motion event to the widgets; true when
    // something changed and the window must be redrawn.
    bool route(XEvent& event);

    // A key as the display translated it: its keysym, its text and the
    // event's modifier state. With Ctrl or Alt held a key types nothing
    // (AltGr, which Windows reports as both, does); Ctrl+Page Down and
    // Ctrl+Page Up show the next and the previous sheet.
    bool key(KeySym keysym, const char* text, unsigned int state = 0);

    // Places the widgets for a window of that height; true when they moved.
    bool fit_height(int height);

  private:
    bool button_press(const XButtonEvent& b);
    bool button_release(const XButtonEvent& b);
    bool motion(const XMotionEvent& m);

    // The pointer left the window: no hover highlight stays behind.
    bool pointer_left();
    // The pointer's shape at (x, y): the horizontal resize arrow over a
    // column border that a press would drag, and during the drag; the
    // arrow elsewhere. Defined only when it changes.
    void show_pointer_shape(int x, int y);
    bool resize_shape = false; // the resize arrow is defined now

    // The label and the formula line show the grid's current cell.
    void show_cell(int col, int row);
    void on_grid_change(int col, int row);
    void on_tab_change(int index);
    // Shows another sheet as a click on its tab does; false when there is
    // no such sheet or it is shown already.
    bool switch_sheet(int index);
    // The formula line follows an open in-cell edit (its text as it stands),
    // and shows the cell again once the edit was stored or dropped.
    void follow_editor(bool was_editing);
    // Gives the keys to the formula line or back to the grid: only the
    // widget that has them shows a caret.
    void give_keys_to_entry(bool entry_has_them);
    SheetData& current_sheet() { return book.sheets[size_t(book.current_sheet)]; }
};

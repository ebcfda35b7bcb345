// GtkEntry: a single-line text field. A caret and a selection (between
// `cursor` and `anchor`), horizontal scrolling by pixels, a placeholder while
// empty, password masking, a maximum length, digits-only filtering, forced
// letter case, left, centred or right alignment, and two callbacks.
//
// Text is UTF-8. Positions are byte indices into `text`, always at the
// start of a character: the caret, selections, deletions and max_length
// move by whole code points. A key's text is typed when it is one or more
// whole characters none of which is a control character, and then whole.
// Pixel geometry: a character at byte i sits at text_x() + char_x(i) -
// scroll_x, and so does the caret at `cursor`. The entry has no pointer handler: the
// application's click routing calls place_cursor.
//
// Every member is public and callers write them directly. The entry clamps
// `cursor`, `anchor` and `scroll_x` into the current text before it uses
// them, so an assignment to `text` that leaves them past its end (the
// constructor's cursor is 11, the length of "Sample text") can never make an
// edit index outside the string.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"
#include "toolkit/xtext.h"

#include <functional>
#include <string>

class GtkEntry {
  public:
    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2; // x2 = x + width, y2 = y + height
    std::string class_name = "GtkEntry";
    std::string text = "Sample text";
    std::string style_name; // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // set by the application's click routing, never cleared here
    std::string placeholder = "Type here...";
    int cursor;               // caret position, 0..length
    int anchor;               // other end of the selection; none when equal to cursor
    int scroll_x = 0;         // pixels of text scrolled out to the left
    int max_length = 0;       // characters (code points); 0 or less is unlimited
    bool editable = true;     // editing keys are taken (navigation always is)
    bool password = false;    // each character shown as "*"
    bool reveal = false;      // show the real characters even with password
    int align = 0;            // 0 or less left, 1 centred, 2 or more right
    int case_mode = 0;        // 0 unchanged, 1 upper-cases a..z, 2 lower-cases A..Z
    bool digits_only = false; // only 0..9 are typed
    bool hide_selection_unfocused = false;
    bool select_all_on_click = false; // place_cursor selects the whole text
    bool caret_on = true;
    Srgb bg_color;                     // theme bg, else white
    Srgb disabled_bg;                  // theme surface, else (235, 235, 235)
    Srgb focus_color;                  // outline while focused: theme accent, else (60, 120, 200)
    Srgb selection_color;              // theme selection, else (180, 205, 245)
    Srgb placeholder_color;            // theme muted, else (150, 150, 150)
    Srgb disabled_text_color;          // theme muted, else (140, 140, 140)
    Srgb caret_color;                  // theme fg, else (20, 20, 20)
    std::function<void()> on_change;   // the text was changed by a key
    std::function<void()> on_activate; // Return or KP_Enter

    // The theme colours are read here, once.
    GtkEntry(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
             int y, int w, int h);

    // Stores `value` filtered as typing would filter it (digits_only drops
    // non-digits, case_mode converts letters, control characters pass) and
    // cut to max_length; the caret goes to the end, scrolled into view. Does
    // not call on_change.
    void set_text(const std::string& value);

    // Width of the first i bytes in the style's font (8 pixels a character
    // without one): 0 for i <= 0, the whole text's beyond its length; a
    // position inside a character measures as its start.
    int char_x(int i) const;

    // Where the text starts before scrolling: the left inset, or the inset
    // plus the free space (half of it when centred) when the text fits.
    int text_x() const;

    // Scrolls the least that puts the caret inside the inner width.
    void ensure_cursor_visible();

    // Erases the selected characters; both ends go to the lower one.
    void delete_selection();

    // A key press with its keysym and its text (null for keys without one).
    // False for an unfocused or disabled entry, for keys without text that
    // can be typed and for editing keys while not editable, so that the
    // caller can offer the key to another widget.
    bool on_key(unsigned long keysym, const char* key_text);

    // A button-1 click at window x: the caret and anchor go to the nearest
    // character boundary (ties to the lower index), or the whole text is
    // selected with select_all_on_click; then the caret is scrolled into
    // view. The caller sets focused and caret_on.
    void place_cursor(int x);

    void draw();

  private:
    int length() const;
    int padding() const;
    int width_of(const SStyle& style, int i) const;
    int width_of(const PvTextWidths& widths, int i) const;
    int text_x(const SStyle& style) const;
    int text_x_for(int text_width) const;
    void clamp_positions(const SStyle& style);
    void ensure_cursor_visible(const SStyle& style);
    void delete_range(int from, int to);
    void insert_typed(const char* key_text);
    std::string filtered(const std::string& value) const;
    static size_t units_prefix(const std::string& value, size_t units);
};

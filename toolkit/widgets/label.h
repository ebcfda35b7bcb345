// GtkLabel: a short text inside a rectangle. Optional greedy wrapping at
// spaces, "&" mnemonic markers, horizontal and vertical alignment as
// fractions, a dimmed colour while disabled and a highlighted range of the
// text. No input; the lines are recomputed on every draw.
//
// A block taller than the rectangle starts above y1 (the alignment moves it
// up), and lines whose bottom passes y2 are not drawn. Without wrapping a
// long line runs out of the rectangle to the right.
#pragma once

#include "toolkit/srgb.h"
#include "toolkit/style.h"
#include "toolkit/xlib.h"

#include <string>
#include <vector>

class GtkLabel {
  public:
    Display* display;
    int screen;
    Window window;
    GC gc;
    SStyle_Manager* manager;
    int x1, y1, x2, y2; // x2 = x + width, y2 = y + height
    std::string class_name = "GtkLabel";
    std::string text = "Label";
    std::string style_name; // empty: the manager's default style
    bool visible = true;
    bool enabled = true;
    bool focused = false; // not consulted
    double h_align = 0.0; // 0 left, 0.5 centred, 1 right; NaN or infinite count as 0
    double v_align = 0.5; // 0 top, 0.5 centred, 1 bottom; likewise
    bool wrap = false;    // break into lines at spaces
    bool show_selection = false;
    bool mnemonics = true;               // "&&" shows "&", a single "&" is dropped
    int sel_start = -1;                  // highlighted range [sel_start, sel_end) of the raw text,
    int sel_end = -1;                    // painted only while the text is one line
    Srgb disabled_text_color;            // theme muted, else (140, 140, 140)
    Srgb selection_color{160, 190, 230}; // the same in every theme

    // The theme colour is read here, once.
    GtkLabel(Display* display, int screen, Window window, GC gc, SStyle_Manager* manager, int x,
             int y, int w, int h);

    void set_text(const std::string& value) {
        text = value;
        sel_start = sel_end = -1;
    }

    // The lines to draw: the text after mnemonic processing, broken greedily
    // at spaces when wrap is set, measured in the style's font (8 pixels a
    // character without one). A word wider than the label stays whole;
    // runs of spaces give empty words, so those spaces stay inside the
    // line. Always at least one line, perhaps empty.
    std::vector<std::string> wrap_lines(const SStyle& style) const;

    void draw();

  private:
    int padding(const SStyle& style) const;
};

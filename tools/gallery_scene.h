// The widget gallery's contents: every widget of the application, twice,
// side by side in a 1200 x 800 picture. The left panel is painted in the
// plain look, the right one in the rounded look; the design record is
// switched between the two, so the same widgets with the same content show
// what the card renderer changes.
//
// Everything is painted into a back-buffer pixmap, which present() copies
// to the window. Cards read back what lies under them, and a pixmap can
// always be read, where a window's pixels are undefined wherever it is
// covered or off the screen (and on an X server a read beyond its visible
// part is a fatal error).
//
// The gallery program (gallery.cpp) and the repaint benchmark
// (bench/gallery_bench.cpp) both build this scene.
#pragma once

#include "app/app_widgets.h"
#include "toolkit/style.h"
#include "toolkit/widgets/label.h"
#include "toolkit/xf/design.h"
#include "toolkit/xlib.h"

// The picture and its two panels.
constexpr int kGalleryWidth = 1200;
constexpr int kGalleryHeight = 800;
constexpr int kPanelWidth = kGalleryWidth / 2;

// The design records of the two panels: the built-in one, and the same with
// the rounded look switched on.
xf::Design gallery_plain_look();
xf::Design gallery_rounded_look();

// One panel: a caption and the application's seven widgets with the
// application's sample content and one menu open, laid out in the column
// of kPanelWidth pixels starting at x0. Members are built in declaration
// order.
struct GalleryPanel {
    int x0;
    xf::Design look;
    GtkLabel caption;
    AppWidgets widgets;

    GalleryPanel(Display* display, int screen, Drawable target, GC gc, SStyle_Manager* manager,
                 int x0, const xf::Design& look, const char* caption_text);

    // Switches the design record to the panel's look, clears the column in
    // `background` and draws the caption and the widgets. The record stays
    // switched.
    void draw(unsigned long background);
};

// The whole gallery on one window. The style manager holds the
// application's two styles, "default" from the active theme, so the
// gallery follows --theme as the application does.
struct Gallery {
    Display* display;
    int screen;
    Window window;
    GC gc;
    Pixmap canvas;            // kGalleryWidth x kGalleryHeight, the default depth
    unsigned long background; // the theme's bg, white without a theme
    unsigned long divider;    // the line between the panels
    SStyle_Manager manager;
    GalleryPanel plain;
    GalleryPanel rounded;

    // Makes the canvas and the widgets; canvas is 0 when no pixmap could be
    // made (and then nothing is drawn).
    Gallery(Display* display, int screen, Window window, GC gc);
    ~Gallery();
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    // Paints one panel (0 plain, 1 rounded) into the canvas, and the divider
    // with the second. The design record is the built-in one afterwards.
    void paint_panel(int panel);
    void paint() {
        paint_panel(0);
        paint_panel(1);
    }

    // Copies a part of the canvas to the window, then flushes.
    void present(int x, int y, int width, int height);
};

// Repaint-sized frames in plain Xlib, the same code in both trees, and the
// single calls that make them up.
//
// draw_frame: a full-window clear, a few hundred fills and rectangle
// outlines, short lines, and a few hundred short strings placed with
// XTextWidth. draw_sheet_frame: the spreadsheet's repaint as the grid view
// paints it — a clear, the header bands and their cells, about 400 cell
// fills of 84 x 20, about 20 grid lines, and about 500 strings of 3 to 12
// characters, each measured with XTextWidth first to be aligned in its cell,
// and a column of row totals. draw_repaint_frame: the application's seven
// widgets, each drawn and flushed. draw_words_frame and
// draw_words_utf8_frame: the sheet's bands and cells, every cell holding a
// word measured and drawn as the widgets draw their text
// (toolkit/xtext.h), the words in ASCII, or of the same lengths with
// accented and Cyrillic letters.
// Colours come from a small palette, as an interface's do, so a warm cache
// serves nearly every call.
#pragma once

#include "toolkit/utf8.h"
#include "toolkit/xlib.h"
#include "toolkit/xtext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

constexpr int kFrameWidth = 1200;
constexpr int kFrameHeight = 800;

inline void draw_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    static const unsigned long palette[] = {0xffffff, 0xf3f3f3, 0xdde4ee, 0x3b6ea8,
                                            0x202020, 0x8a8a8a, 0xc0392b, 0x27ae60,
                                            0xf1c40f, 0x2c3e50, 0xe8eef7, 0x9bb7d4};
    constexpr int kColours = sizeof palette / sizeof palette[0];
    XClearWindow(dpy, w);
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);

    // Cells: 300 fills with their outlines.
    for (int i = 0; i < 300; ++i) {
        const int col = i % 15, row = i / 15;
        const int x = 10 + col * 78, y = 40 + row * 36;
        XSetForeground(dpy, gc, palette[(i + frame) % kColours]);
        XFillRectangle(dpy, w, gc, x, y, 76, 34);
        XSetForeground(dpy, gc, palette[(i * 7 + 3) % kColours]);
        XDrawRectangle(dpy, w, gc, x, y, 76, 34);
    }
    // Grid lines and tick marks: 200 short lines.
    XSetForeground(dpy, gc, palette[5]);
    for (int i = 0; i < 200; ++i) {
        const int x = 12 + (i * 37) % 1170, y = 30 + (i * 53) % 740;
        if (i % 2)
            XDrawLine(dpy, w, gc, x, y, x + 12, y);
        else
            XDrawLine(dpy, w, gc, x, y, x, y + 9);
    }
    // 300 short strings, right-aligned in their cells.
    XSetFont(dpy, gc, font->fid);
    char text[32];
    for (int i = 0; i < 300; ++i) {
        const int col = i % 15, row = i / 15;
        const int n =
            std::snprintf(text, sizeof text, "%d.%02d", (i * 7919 + frame) % 100000, i % 100);
        const int width = XTextWidth(font, text, n);
        XSetForeground(dpy, gc, palette[4 + i % 3]);
        XDrawString(dpy, w, gc, 10 + col * 78 + 72 - width, 40 + row * 36 + 22, text, n);
    }
}

// The spreadsheet grid's geometry: a row-number band, 12 columns of 84 px
// and 34 rows of 20 px under a 22 px letter band, one pixel of grid line
// between cells.
constexpr int kSheetCols = 12;
constexpr int kSheetRows = 34;
constexpr int kCellW = 84;
constexpr int kCellH = 20;
constexpr int kRowBand = 44;
constexpr int kColBand = 22;
constexpr int kSheetTop = 40; // below a formula line

inline void draw_sheet_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    const unsigned long white = 0xffffff, header = 0xe8eef7, header_edge = 0xc8d0dc,
                        grid = 0xd0d7de, ink = 0x202020, muted = 0x6a737d, selection = 0xcce0ff,
                        accent = 0x3b6ea8;
    static const char* const words[] = {"Revenue",    "Cost",  "Margin",  "Q3 total", "North",
                                        "South-west", "Units", "Average", "Forecast", "n/a"};
    const int ascent = font->ascent;
    char text[32];
    XClearWindow(dpy, w);
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);
    XSetFont(dpy, gc, font->fid);

    // The formula line: a label and the current cell's text.
    XSetForeground(dpy, gc, header);
    XFillRectangle(dpy, w, gc, 0, 0, kFrameWidth, kSheetTop - 2);
    XSetForeground(dpy, gc, ink);
    const int cur_col = frame % kSheetCols, cur_row = frame % kSheetRows;
    int n = std::snprintf(text, sizeof text, "%c%d", 'A' + cur_col, cur_row + 1);
    XDrawString(dpy, w, gc, 8, 12 + ascent, text, n);
    n = std::snprintf(text, sizeof text, "=SUM(B%d:K%d)", cur_row + 1, cur_row + 1);
    XDrawString(dpy, w, gc, 8 + XTextWidth(font, "A00", 3) + 16, 12 + ascent, text, n);

    // Header bands, then one fill per header cell and its label: letters
    // centred, row numbers right-aligned.
    const int top = kSheetTop;
    XSetForeground(dpy, gc, header_edge);
    XFillRectangle(dpy, w, gc, 0, top, kFrameWidth, kColBand);
    XFillRectangle(dpy, w, gc, 0, top, kRowBand, kFrameHeight - top);
    for (int c = 0; c < kSheetCols; ++c) {
        const int x = kRowBand + 1 + c * (kCellW + 1);
        XSetForeground(dpy, gc, c == cur_col ? selection : header);
        XFillRectangle(dpy, w, gc, x, top, kCellW, kColBand - 1);
        text[0] = static_cast<char>('A' + c);
        XSetForeground(dpy, gc, ink);
        XDrawString(dpy, w, gc, x + (kCellW - XTextWidth(font, text, 1)) / 2, top + 4 + ascent,
                    text, 1);
    }
    for (int r = 0; r < kSheetRows; ++r) {
        const int y = top + kColBand + r * (kCellH + 1);
        XSetForeground(dpy, gc, r == cur_row ? selection : header);
        XFillRectangle(dpy, w, gc, 0, y, kRowBand - 1, kCellH);
        n = std::snprintf(text, sizeof text, "%d", r + 1);
        XSetForeground(dpy, gc, muted);
        XDrawString(dpy, w, gc, kRowBand - 6 - XTextWidth(font, text, n), y + 3 + ascent, text, n);
    }

    // Cells: a fill each (the selection block and the current cell stand
    // out), and the cell's text — numbers right-aligned, words left-aligned
    // and cut to the cell by their measured width.
    for (int r = 0; r < kSheetRows; ++r) {
        for (int c = 0; c < kSheetCols; ++c) {
            const int x = kRowBand + 1 + c * (kCellW + 1);
            const int y = top + kColBand + r * (kCellH + 1);
            const bool selected = c >= 2 && c < 5 && r >= 6 && r < 12;
            XSetForeground(dpy, gc, selected ? selection : white);
            XFillRectangle(dpy, w, gc, x, y, kCellW, kCellH);
            const int k = r * kSheetCols + c + frame;
            if (c == 0) {
                n = std::snprintf(text, sizeof text, "%s", words[k % 10]);
                while (n > 1 && XTextWidth(font, text, n) > kCellW - 6) --n;
                XSetForeground(dpy, gc, ink);
                XDrawString(dpy, w, gc, x + 3, y + 3 + ascent, text, n);
            } else {
                n = std::snprintf(text, sizeof text, "%d.%02d", (k * 7919) % 1000000 / (1 + c % 4),
                                  k % 100);
                XSetForeground(dpy, gc, k % 17 == 0 ? accent : ink);
                XDrawString(dpy, w, gc, x + kCellW - 3 - XTextWidth(font, text, n), y + 3 + ascent,
                            text, n);
            }
        }
    }

    // The row totals beside the grid, under their own header.
    const int total_x = kRowBand + 1 + kSheetCols * (kCellW + 1);
    const int total_w = kFrameWidth - total_x - 4;
    XSetForeground(dpy, gc, ink);
    XDrawString(dpy, w, gc, total_x + total_w - 3 - XTextWidth(font, "Total", 5), top + 4 + ascent,
                "Total", 5);
    for (int r = 0; r < kSheetRows; ++r) {
        const int y = top + kColBand + r * (kCellH + 1);
        XSetForeground(dpy, gc, header);
        XFillRectangle(dpy, w, gc, total_x, y, total_w, kCellH);
        n = std::snprintf(text, sizeof text, "%d.%02d", (r * 104729 + frame) % 10000000, r % 100);
        XSetForeground(dpy, gc, ink);
        XDrawString(dpy, w, gc, total_x + total_w - 3 - XTextWidth(font, text, n), y + 3 + ascent,
                    text, n);
    }

    // Grid lines: the column edges over the whole grid, and a heavier rule
    // every five rows.
    const int grid_bottom = top + kColBand + kSheetRows * (kCellH + 1);
    XSetForeground(dpy, gc, grid);
    for (int c = 0; c <= kSheetCols; ++c) {
        const int x = kRowBand + c * (kCellW + 1);
        XDrawLine(dpy, w, gc, x, top, x, grid_bottom);
    }
    XSetForeground(dpy, gc, header_edge);
    for (int r = 0; r <= kSheetRows; r += 5) {
        const int y = top + kColBand - 1 + r * (kCellH + 1);
        XDrawLine(dpy, w, gc, 0, y, kRowBand + kSheetCols * (kCellW + 1), y);
    }

    // The current cell's frame and the sheet tabs along the bottom.
    XSetForeground(dpy, gc, accent);
    XDrawRectangle(dpy, w, gc, kRowBand + cur_col * (kCellW + 1),
                   top + kColBand - 1 + cur_row * (kCellH + 1), kCellW + 1, kCellH + 1);
    static const char* const tabs[] = {"Sales", "Summary", "Sheet 3"};
    int tab_x = 8;
    for (const char* t : tabs) {
        const int len = static_cast<int>(std::strlen(t));
        const int tw = XTextWidth(font, t, len) + 20;
        XSetForeground(dpy, gc, header);
        XFillRectangle(dpy, w, gc, tab_x, kFrameHeight - 22, tw, 20);
        XSetForeground(dpy, gc, ink);
        XDrawString(dpy, w, gc, tab_x + 10, kFrameHeight - 18 + ascent, t, len);
        tab_x += tw + 4;
    }
}

// The application's repaint as presentation sees it: a clear, then the
// seven widgets at their places, each drawn and flushed as the toolkit's
// widgets flush at the end of their draw, then the application's own flush.
// Each widget's drawing is a stand-in of its kind: a face with its edge and
// labels, and for the grid its cell lines and numbers, for the chart its
// bars, axes and a polyline.
struct WidgetArea {
    const char* name;
    int x, y, width, height;
};
constexpr WidgetArea kWidgetAreas[] = {
    {"menu", 0, 0, 1200, 28},     {"toolbar", 0, 28, 1200, 36},   {"label", 0, 64, 60, 28},
    {"entry", 60, 64, 1140, 28},  {"notebook", 0, 774, 1200, 26}, {"grid", 0, 92, 1200, 682},
    {"chart", 600, 92, 600, 682},
};

inline void draw_repaint_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    const unsigned long face = 0xf3f3f3, edge = 0x8a8a8a, ink = 0x202020, cell = 0xffffff,
                        line = 0xd0d7de, accent = 0x3b6ea8;
    const int ascent = font->ascent;
    char text[32];
    XClearWindow(dpy, w);
    XSetLineAttributes(dpy, gc, 0, LineSolid, CapButt, JoinMiter);
    XSetFont(dpy, gc, font->fid);
    for (const WidgetArea& a : kWidgetAreas) {
        const bool grid = a.name[0] == 'g', chart = a.name[0] == 'c' && a.name[1] == 'h';
        XSetForeground(dpy, gc, grid || chart ? cell : face);
        XFillRectangle(dpy, w, gc, a.x, a.y, a.width, a.height);
        XSetForeground(dpy, gc, edge);
        XDrawRectangle(dpy, w, gc, a.x, a.y, a.width - 1, a.height - 1);
        XSetForeground(dpy, gc, ink);
        if (grid) {
            // Left half only: the chart covers the right half.
            XSetForeground(dpy, gc, line);
            for (int x = a.x + 44; x < 600; x += 85)
                XDrawLine(dpy, w, gc, x, a.y, x, a.y + a.height);
            for (int y = a.y + 22; y < a.y + a.height; y += 21)
                XDrawLine(dpy, w, gc, a.x, y, 600, y);
            XSetForeground(dpy, gc, ink);
            for (int r = 0; r < 30; ++r)
                for (int c = 0; c < 6; ++c) {
                    const int n = std::snprintf(text, sizeof text, "%d.%02d",
                                                (r * 131 + c * 17 + frame) % 9000, (r + c) % 100);
                    XDrawString(dpy, w, gc, a.x + 44 + c * 85 + 80 - XTextWidth(font, text, n),
                                a.y + 22 + r * 21 + 3 + ascent, text, n);
                }
        } else if (chart) {
            XSetForeground(dpy, gc, accent);
            for (int i = 0; i < 12; ++i) {
                const int h = 40 + (i * 97 + frame * 13) % 400;
                XFillRectangle(dpy, w, gc, a.x + 40 + i * 45, a.y + a.height - 40 - h, 30, h);
            }
            XPoint points[12];
            for (int i = 0; i < 12; ++i)
                points[i] = XPoint{static_cast<short>(a.x + 55 + i * 45),
                                   static_cast<short>(a.y + 100 + (i * 71 + frame * 7) % 300)};
            XSetForeground(dpy, gc, ink);
            XDrawLines(dpy, w, gc, points, 12, CoordModeOrigin);
            XDrawLine(dpy, w, gc, a.x + 30, a.y + a.height - 40, a.x + a.width - 20,
                      a.y + a.height - 40);
            XDrawString(dpy, w, gc, a.x + 20, a.y + 20, "Sales by month", 14);
        } else {
            // A row of labels across the face.
            for (int x = a.x + 8, i = 0; x + 60 < a.x + a.width && i < 10; x += 70, ++i) {
                const int n = std::snprintf(text, sizeof text, "Item %d", i + frame % 3);
                XDrawString(dpy, w, gc, x,
                            a.y + (a.height - font->ascent - font->descent) / 2 + ascent, text, n);
            }
        }
        XFlush(dpy);
    }
    XFlush(dpy);
}

// 408 cells of words under the sheet's header bands, each word measured,
// cut to its cell by whole characters where it is too wide, and drawn.
inline void draw_words(Display* dpy, Window w, GC gc, XFontStruct* font, int frame,
                       const char* const (&words)[10]) {
    const unsigned long white = 0xffffff, header = 0xe8eef7, header_edge = 0xc8d0dc,
                        ink = 0x202020, accent = 0x3b6ea8;
    const int ascent = font->ascent, top = kSheetTop;
    XClearWindow(dpy, w);
    XSetFont(dpy, gc, font->fid);
    XSetForeground(dpy, gc, header_edge);
    XFillRectangle(dpy, w, gc, 0, top, kFrameWidth, kColBand);
    XFillRectangle(dpy, w, gc, 0, top, kRowBand, kFrameHeight - top);
    for (int r = 0; r < kSheetRows; ++r) {
        for (int c = 0; c < kSheetCols; ++c) {
            const int x = kRowBand + 1 + c * (kCellW + 1);
            const int y = top + kColBand + r * (kCellH + 1);
            XSetForeground(dpy, gc, white);
            XFillRectangle(dpy, w, gc, x, y, kCellW, kCellH);
            const int k = r * kSheetCols + c + frame;
            const std::string word = words[k % 10];
            size_t n = word.size();
            while (n > 1 && pv_text_width(font, word.data(), int(n)) > kCellW - 6)
                n = pv_utf8_prev(word, n);
            XSetForeground(dpy, gc, k % 17 == 0 ? accent : ink);
            pv_draw_text(dpy, w, gc, font, x + 3, y + 3 + ascent, word.data(), int(n));
        }
    }
    XSetForeground(dpy, gc, header);
    XFillRectangle(dpy, w, gc, 0, 0, kFrameWidth, kSheetTop - 2);
}

inline void draw_words_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    static const char* const words[10] = {"Revenue", "Cost",       "Margin", "Q3 total",
                                          "North",   "South-west", "Units",  "Average",
                                          "Forecast", "n/a"};
    draw_words(dpy, w, gc, font, frame, words);
}

// The same lengths in characters as draw_words_frame's words.
inline void draw_words_utf8_frame(Display* dpy, Window w, GC gc, XFontStruct* font, int frame) {
    static const char* const words[10] = {
        "\xd0\x92\xd1\x8b\xd1\x80\xd1\x83\xd1\x87\xd0\xba\xd0\xb0", // Vyruchka
        "Co\xc3\xbbt",
        "Gr\xc3\xb6\xc3\x9f" "en",
        "Q3 \xd0\xb8\xd1\x82\xd0\xbe\xd0\xb3\xd0\xbe",
        "\xd0\xa1\xd0\xb5\xd0\xb2\xd0\xb5\xd1\x80", // Sever
        "S\xc3\xbc" "d-Westen",
        "St\xc3\xbc" "ck",
        "\xd0\xa1\xd1\x80\xd0\xb5\xd0\xb4\xd0\xbd\xd0\xb5\xd0\xb5", // Srednee
        "Pr\xc3\xa9vis\xc3\xa3o",
        "\xd0\xbd/\xd0\xb4",
    };
    draw_words(dpy, w, gc, font, frame, words);
}

} // namespace bench

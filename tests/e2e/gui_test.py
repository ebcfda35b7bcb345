#!/usr/bin/env python3
"""The spreadsheet used as a person uses it, on either build.

    gui_test.py path/to/tabrisk[.exe]

Each session starts the program in an Xvfb of its own with openbox, drives
it with xdotool (clicks, drags, typing) and reads the screen back: colours
by pixel at positions computed from the fixed 1200 x 800 layout, digits and
capitals by matching the program's own glyphs (gui.Glyphs learns them from
the grid's row numbers and column letters in the running window). The
scenarios run in order within a session, each building on the state the
one before left, as a person's session would.
"""
import sys
import time

import gui

# ---- The layout ----

GRID_X, GRID_Y, ROW_HEADER, COL_HEADER, ROW_H, COL_W = 0, 92, 46, 22, 20, 84
ENTRY = (60, 64, 1140, 28)
TABS_Y = 774


def cell(col, row, widths=None):
    """(x, y, w, h) of a cell while nothing is scrolled."""
    widths = widths or {}
    x = GRID_X + ROW_HEADER + sum(widths.get(c, COL_W) for c in range(col))
    return x, GRID_Y + COL_HEADER + row * ROW_H, widths.get(col, COL_W), ROW_H


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def col_header(col):
    x, _, w, _ = cell(col, 0)
    return x, GRID_Y, w, COL_HEADER


# Colours of the default look (no theme). The selection (220, 235, 250) and
# the header highlight (198, 220, 245) hardly differ from the cells and the
# header band: they are drawn 15 % towards the text (20, 20, 20).
WHITE = 0xFFFFFF
GRID_LINE = 0xA0A0A0
HEADER_BG = 0xE8E8E8
HEADER_SEL = 0xABBED3
SEL_BG = 0xBECBD8
NORD_BG = 0x2E3440


def contrast(a, b):
    """The WCAG contrast ratio of two colours."""
    def lum(p):
        def ch(v):
            v /= 255
            return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
        return 0.2126 * ch(p >> 16 & 255) + 0.7152 * ch(p >> 8 & 255) + 0.0722 * ch(p & 255)
    hi, lo = sorted((lum(a), lum(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def ink(frame, rect, paper):
    """Pixels inside a cell (its grid lines excluded) that are not the paper."""
    x, y, w, h = rect
    return sum(frame.at(c, r) != paper for r in range(y + 2, y + h - 1)
               for c in range(x + 2, x + w - 1))


def glyphs(s):
    """The session's reader of digits and capitals, learnt from the grid's
    headers on the first call (before anything is selected or resized)."""
    if not hasattr(s, "glyphs"):
        s.glyphs = gui.Glyphs(s.settle(), GRID_X, GRID_Y, ROW_HEADER, COL_HEADER, ROW_H, COL_W)
    return s.glyphs


def number_in(s, frame, rect):
    """What a cell shows, read inside its grid lines and frame."""
    x, y, w, h = rect
    return glyphs(s).read(frame, x + 3, y + 3, w - 5, h - 5)


# ---- Scenarios: (name, function(session, state) -> list of failures) ----

def start_screen(s, st):
    glyphs(s)
    f = s.settle()
    failures = []
    if f.at(*centre(cell(5, 12))) != WHITE:
        failures.append(f"empty cell {f.at(*centre(cell(5, 12))):06x}, want white")
    hx, hy, hw, _ = col_header(5)
    if f.at(hx + 4, hy + 3) != HEADER_BG:
        failures.append(f"column header {f.at(hx + 4, hy + 3):06x}, want {HEADER_BG:06x}")
    if f.at(hx, hy + 12) != GRID_LINE and f.at(hx - 1, hy + 12) != GRID_LINE:
        failures.append("no grid line between the column headers")
    for want, rect in (("4100", cell(1, 5)), ("6900", cell(4, 5)), ("1200", cell(1, 1))):
        got = number_in(s, f, rect)
        if got != want:
            failures.append(f"cell shows {got!r}, want {want!r}")
    label = glyphs(s).read(f, 1, 66, 57, 24)
    if label != "A1":
        failures.append(f"label {label!r}, want 'A1'")
    return failures


def line_text(s, frame):
    """What the formula line shows, read inside its outline."""
    x, y, _, h = ENTRY
    return glyphs(s).read(frame, x + 3, y + 3, 500, h - 6)


def cells_are(frame, cases):
    """A failure for each (col, row, colour) whose cell is not that colour
    inside its top-left corner (its fill, clear of text and grid lines)."""
    failures = []
    for col, row, want in cases:
        x, y, _, _ = cell(col, row)
        if frame.at(x + 4, y + 4) != want:
            failures.append(f"cell {col},{row} is {frame.at(x + 4, y + 4):06x}, want {want:06x}")
    return failures


def until(s, predicate, seconds=10):
    """The first settled frame for which predicate holds, or after `seconds`
    the last one: for a check that must not race the program's response."""
    deadline = time.monotonic() + seconds
    while True:
        f = s.settle()
        if predicate(f) or time.monotonic() > deadline:
            return f


def label_text(s, frame):
    return glyphs(s).read(frame, 1, 66, 57, 24)


def type_at_start(s, st):
    """Typed before any click: the keys are the grid's, A1 current."""
    s.type("12")
    s.key("Return")
    f = s.settle()
    failures = []
    got = number_in(s, f, cell(0, 0))
    if got != "12":
        failures.append(f"A1 shows {got!r} after typing 12 at start, want '12'")
    if label_text(s, f) != "A2":
        failures.append(f"the label shows {label_text(s, f)!r} after Return, want 'A2'")
    return failures


def edit_a_cell(s, st):
    s.click(*centre(cell(1, 1)))  # B2
    s.type("1000")
    s.key("Return")
    f = s.settle()
    got = number_in(s, f, cell(1, 5))
    return [] if got == "3900" else [f"B6 after B2 = 1000 shows {got!r}, want '3900'"]


def type_a_formula(s, st):
    s.click(*centre(cell(3, 7)))  # D8
    s.type("=B6*2")
    s.key("Return")
    f = s.settle()
    got = number_in(s, f, cell(3, 7))
    return [] if got == "7800" else [f"D8 = B6*2 shows {got!r}, want '7800'"]


def select_a_column(s, st):
    s.click(*centre(col_header(2)))  # C
    f = s.settle()
    failures = []
    hx, hy, _, _ = col_header(2)
    if f.at(hx + 4, hy + 3) != HEADER_SEL:
        failures.append(f"selected header {f.at(hx + 4, hy + 3):06x}, want {HEADER_SEL:06x}")
    x, y, _, _ = cell(2, 20)
    if f.at(x + 4, y + 4) != SEL_BG:
        failures.append(f"C21 {f.at(x + 4, y + 4):06x}, want the selection {SEL_BG:06x}")
    x, y, _, _ = cell(2, 0)
    if f.at(x + 6, y + 10) == SEL_BG:
        failures.append("the current cell C1 is filled like the rest of the selection")
    dx, dy, _, _ = cell(3, 20)
    if f.at(dx + 4, dy + 4) != WHITE:
        failures.append("column D is selected too")
    return failures


def drag_a_selection(s, st):
    s.drag(*centre(cell(1, 9)), *centre(cell(3, 11)))  # B10 .. D12
    f = s.settle()
    return cells_are(f, ((2, 10, SEL_BG), (3, 11, SEL_BG), (1, 11, SEL_BG), (4, 10, WHITE),
                         (2, 12, WHITE)))


def resize_a_column(s, st):
    border = cell(1, 0)[0]  # the right edge of A
    s.drag(border, GRID_Y + 11, border + 50, GRID_Y + 11)
    f = s.settle()
    failures = []
    y = cell(0, 25)[1] + 10
    if GRID_LINE not in (f.at(border + 50, y), f.at(border + 49, y)):
        failures.append("no grid line where column A now ends")
    if f.at(border, y) != WHITE:
        failures.append("the old border of A is still drawn")
    # Dragged far to the left the column stops at 24 pixels.
    s.drag(border + 50, GRID_Y + 11, 5, GRID_Y + 11)
    f = s.settle()
    edge = ROW_HEADER + 24
    if GRID_LINE not in (f.at(edge, y), f.at(edge - 1, y)):
        failures.append("column A is not 24 pixels wide after a drag to the far left")
    # Back to its width, so that the cells are where the next scenarios look.
    s.drag(edge, GRID_Y + 11, border, GRID_Y + 11)
    return failures


def switch_sheets(s, st):
    s.click(100, TABS_Y + 13)  # Sheet2
    f = s.settle()
    failures = []
    if ink(f, cell(1, 1), WHITE) or ink(f, cell(0, 0), WHITE):
        failures.append("Sheet2 shows Sheet1's cells")
    s.click(20, TABS_Y + 13)  # back to Sheet1
    f = s.settle()
    got = number_in(s, f, cell(1, 1))
    if got != "1000":
        failures.append(f"back on Sheet1, B2 shows {got!r}, want the edit '1000'")
    return failures


def open_and_close_a_menu(s, st):
    probe = (110, cell(0, 2)[1] + 10)  # in A3, right of "Gadget", under the File list
    before = s.frame().at(*probe)
    s.click(20, 14)  # File
    f = s.settle()
    failures = []
    opened = f.at(*probe)
    if opened == before:
        failures.append("the File list does not cover the grid below the strip")
    s.key("Escape")
    f = s.settle()
    if f.at(*probe) != before:
        failures.append("Escape leaves the File list open")
    return failures


def type_into_the_formula_line(s, st):
    s.click(*centre(cell(1, 2)))  # B3 ("900")
    s.click(ENTRY[0] + 600, ENTRY[1] + 14)
    s.type("5")
    s.key("Return")
    s.click(*centre(cell(4, 20)))  # elsewhere: the keys go back to the grid
    f = s.settle()
    got = number_in(s, f, cell(1, 2))
    return [] if got == "900" else [f"typing in the formula line changed B3 to {got!r}"]


def area(frame, x, y, w, h):
    """The pixels of an area, row by row, for comparing two frames."""
    return [frame.at(c, r) for r in range(y, y + h) for c in range(x, x + w)]


def inside(rect):
    """A cell's inside, clear of its grid lines and of the 2-pixel frame of
    a current cell beside it."""
    x, y, w, h = rect
    return x + 3, y + 2, w - 5, h - 4


def wheel(s, clicks, down=True):
    x, y = centre(cell(2, 10))
    for _ in range(clicks):
        s.click(x, y, 5 if down else 4)


def blind_edit(s, st):
    """The current cell wheeled out of view, then typed into: the cell comes
    back into view and holds what was typed."""
    s.click(*centre(cell(3, 3)))  # D4: 2800
    wheel(s, 4)  # 12 rows down: D4 is out of view
    f = s.settle()
    failures = []
    first = glyphs(s).read(f, GRID_X + 1, cell(0, 0)[1] + 1, ROW_HEADER - 2, ROW_H - 2)
    if first != "13":
        failures.append(f"after the wheel the first row is {first!r}, want '13'")
    s.type("42")
    s.key("Return")
    f = s.settle()
    first = glyphs(s).read(f, GRID_X + 1, cell(0, 0)[1] + 1, ROW_HEADER - 2, ROW_H - 2)
    if first != "4":
        failures.append(f"the edit left row {first!r} at the top, want row '4' in view")
    got = number_in(s, f, cell(3, 0))  # D4, now the first row on screen
    if got != "42":
        failures.append(f"D4 shows {got!r} after typing 42, want '42'")
    wheel(s, 1, down=False)  # back to the top for the scenarios after
    return failures


def text_stops_at_a_filled_neighbour(s, st):
    """A long text beside a formula leaves the formula's pixels alone; beside
    empty cells it still runs on over them."""
    s.click(*centre(cell(1, 13)))  # B14
    s.type("=AVG(B2:E4)")
    s.key("Return")
    before = s.settle()
    s.click(*centre(cell(0, 13)))  # A14
    s.type("A long note about the quarter")
    s.key("Return")
    s.click(*centre(cell(0, 15)))  # A16, with B16 and C16 empty
    s.type("Another long note here")
    s.key("Return")
    after = s.settle()
    failures = []
    if area(after, *inside(cell(1, 13))) != area(before, *inside(cell(1, 13))):
        failures.append("the long text in A14 is drawn over B14's value")
    if not ink(after, cell(0, 13), WHITE):
        failures.append("A14 shows nothing")
    if not ink(after, cell(1, 15), WHITE):
        failures.append("A16's long text does not run on over the empty B16")
    return failures


def too_wide_number_is_rounded(s, st):
    """A number wider than its cell with a filled cell on its left is shown
    rounded to what fits, in exponent form here; its neighbour and the row
    numbers keep their pixels. In a column too narrow for even that, the
    cell shows '#' marks across its width."""
    for row, ch in ((29, "#"), (30, ".")):  # F30, F31: glyphs to learn
        s.click(*centre(cell(5, row)))
        s.type(ch)
        s.key("Return")
    s.click(*centre(cell(0, 8)))  # A9
    s.type("Note")
    s.key("Return")
    before = s.settle()
    for row, ch in ((29, "#"), (30, ".")):
        glyphs(s).learn(ch, before, *inside(cell(5, row)))
    s.click(*centre(cell(1, 8)))  # B9
    s.type("12345678901234567")
    s.key("Return")
    after = s.settle()
    failures = []
    if area(after, *inside(cell(0, 8))) != area(before, *inside(cell(0, 8))):
        failures.append("the number in B9 is drawn over A9's text")
    header = (GRID_X + 2, cell(0, 8)[1] + 2, ROW_HEADER - 4, ROW_H - 4)
    if area(after, *header) != area(before, *header):
        failures.append("the number in B9 reaches the row numbers")
    # The sign's glyph is not among those learnt: any reading of it will do.
    got = number_in(s, after, cell(1, 8))
    mantissa, _, power = got.partition("E")
    power = power[1:] if power[:1] in ("+", "?") else ""
    digits = mantissa.replace(".", "")
    if power != "16" or not digits.isdigit() or len(digits) < 3 or mantissa[1:2] != ".":
        failures.append(f"B9 shows {got!r}, want 1.23...E+16")
    elif int(digits) != round(12345678901234567 / 10 ** (17 - len(digits))):
        failures.append(f"B9 shows {got!r}, not 1.2345678901234567E+16 rounded")
    # Column B at its narrowest, 24 pixels: not even 1E+16 fits.
    border = cell(2, 0)[0]
    s.drag(border, GRID_Y + 11, cell(1, 0)[0] + 24, GRID_Y + 11)
    narrow = s.settle()
    marks = number_in(s, narrow, cell(1, 8, {1: 24}))
    if not marks or set(marks) != {"#"}:
        failures.append(f"B9 at 24 pixels shows {marks!r}, want '#' marks")
    s.drag(cell(1, 0)[0] + 24, GRID_Y + 11, border, GRID_Y + 11)
    return failures


def ctrl_page_keys_switch_sheets(s, st):
    """Ctrl+Page Down shows Sheet2 (and no further), Ctrl+Page Up Sheet1."""
    s.click(*centre(cell(1, 1)))  # B2
    b2 = number_in(s, s.settle(), cell(1, 1))
    failures = []
    for _ in range(2):
        s.key("ctrl+Next")
        f = s.settle()
        if ink(f, cell(1, 1), WHITE) or ink(f, cell(0, 0), WHITE):
            failures.append("after Ctrl+Page Down the grid still shows Sheet1's cells")
    if label_text(s, f) != "B2":
        failures.append(f"on Sheet2 the label shows {label_text(s, f)!r}, want 'B2'")
    s.key("ctrl+Prior")
    f = s.settle()
    got = number_in(s, f, cell(1, 1))
    if got != b2:
        failures.append(f"after Ctrl+Page Up B2 shows {got!r}, want Sheet1's {b2!r}")
    return failures


def edit_mirrored_in_the_formula_line(s, st):
    """The formula line shows the edit as it is typed, the old content
    after Escape."""
    s.click(*centre(cell(0, 19)))  # A20 first: a click on the current cell would edit it
    s.click(*centre(cell(1, 1)))  # B2
    b2 = number_in(s, s.settle(), cell(1, 1))
    s.type("4242")
    f = s.settle()
    failures = []
    if line_text(s, f) != "4242":
        failures.append(f"while typing 4242 the formula line shows {line_text(s, f)!r}")
    s.key("Escape")
    f = s.settle()
    if line_text(s, f) != b2:
        failures.append(f"after Escape the formula line shows {line_text(s, f)!r}, want {b2!r}")
    if number_in(s, f, cell(1, 1)) != b2:
        failures.append("Escape did not leave B2 as it was")
    return failures


def wheel_while_editing_then_a_key(s, st):
    """The wheel scrolls an open edit away; the next key brings it back."""
    s.click(*centre(cell(3, 4)))  # D5
    s.type("7")
    wheel(s, 4)
    s.type("7")
    f = s.settle()
    failures = []
    first = glyphs(s).read(f, GRID_X + 1, cell(0, 0)[1] + 1, ROW_HEADER - 2, ROW_H - 2)
    if first != "5":
        failures.append(f"after a key the first row is {first!r}, want the edited row '5'")
    if line_text(s, f) != "77":
        failures.append(f"the formula line shows {line_text(s, f)!r}, want the edit '77'")
    s.key("Escape")
    wheel(s, 2, down=False)
    return failures


def chart_click_keeps_the_current_cell(s, st):
    """Clicks on the chart select nothing under it and open no editor."""
    s.click(*centre(cell(1, 2)))  # B3: 900
    s.click(700, cell(0, 5)[1] + 10)
    s.click(700, cell(0, 5)[1] + 10)
    f = s.settle()
    failures = []
    if label_text(s, f) != "B3":
        failures.append(f"after clicks on the chart the label shows {label_text(s, f)!r}")
    if line_text(s, f) != "900":
        failures.append(f"after clicks on the chart the line shows {line_text(s, f)!r}")
    return failures


def a_click_on_a_cell_closes_the_menu(s, st):
    probe = (110, cell(0, 2)[1] + 10)  # in A3, under the File list
    before = s.settle().at(*probe)
    s.click(20, 14)  # File
    f = s.settle()
    failures = []
    if f.at(*probe) == before:
        failures.append("the File list does not show")
    s.click(*centre(cell(2, 20)))  # C21
    f = s.settle()
    if f.at(*probe) != before:
        failures.append("a click on a cell leaves the File list open")
    if label_text(s, f) != "C21":
        failures.append(f"the click on C21 selected {label_text(s, f)!r}")
    return failures


def shift_arrows_extend_the_selection(s, st):
    s.click(*centre(cell(1, 9)))  # B10
    s.key("shift+Down", "shift+Right")
    f = s.settle()
    failures = cells_are(f, ((1, 9, SEL_BG), (2, 9, SEL_BG), (1, 10, SEL_BG), (3, 10, WHITE),
                             (1, 11, WHITE)))
    if label_text(s, f) != "C11":
        failures.append(f"the current cell is {label_text(s, f)!r}, want 'C11'")
    return failures


def alt_types_nothing_altgr_does(s, st):
    """On a German keyboard: Alt+X types nothing; @ (AltGr+Q) types."""
    s.click(*centre(cell(1, 2)))  # B3: 900
    s.key("alt+x")
    f = s.settle()
    failures = []
    if line_text(s, f) != "900" or number_in(s, f, cell(1, 2)) != "900":
        failures.append("Alt+X typed into B3")
    s.click(*centre(cell(5, 29)))  # F30, empty
    s.type("@")
    s.key("Return")
    f = s.settle()
    if not ink(f, cell(5, 29), WHITE):
        failures.append("AltGr+Q typed no @ into F30")
    return failures


def short_screen_reaches_sheet2(s, st):
    """On a 1366 x 768 screen the window fits, its sheet tabs show, and a
    window made shorter still keeps them at its bottom."""
    failures = []
    if s.height > 668:
        failures.append(f"the window is {s.width}x{s.height} on a 1366x768 screen")
    for height in (s.height, 600):
        if height != s.height:
            s.resize(1200, height)
            if s.height != height:
                failures.append(f"could not resize the window to {height}: {s.height}")
                continue
        # Waited for, not settled: a program still busy with its first
        # frames on a loaded machine can keep the old picture still for longer
        # than a settle's pause, and the frame would come before the switch.
        s.click(100, s.height - 13)  # Sheet2's tab at the window's bottom
        f = until(s, lambda f: not ink(f, cell(1, 1), WHITE) and not ink(f, cell(0, 0), WHITE))
        if ink(f, cell(1, 1), WHITE) or ink(f, cell(0, 0), WHITE):
            failures.append(f"{s.height} pixels high: Sheet2's tab does not show Sheet2")
        s.key("ctrl+Prior")
        f = until(s, lambda f: number_in(s, f, cell(1, 1)) == "1200")
        got = number_in(s, f, cell(1, 1))
        if got != "1200":
            failures.append(f"{s.height} pixels high: back on Sheet1 B2 shows {got!r}")
    return failures


# The bars' face by theme. Neither theme's selection colour shows on it
# (solarized-light's is the face's own colour, nord's 1.17:1): the fills
# move until they do, at 1.3:1.
SOLARIZED_LIGHT_FACE = 0xEEE8D5
NORD_FACE = 0x3B4252


def highlights(s, face):
    """The menu title under the pointer, the hot item of the open list and
    the toolbar button under the pointer: each fill shows on the bars' face,
    the title's and the item's alike."""
    failures = []
    s.move(20, 14)  # over "File"
    f = s.settle()
    title = f.at(8, 5)
    # Over the first toolbar button. The motion that leaves the strip only
    # ends the title's hover; the next one reaches the toolbar.
    s.move(20, 28 + 18)
    s.move(21, 28 + 18)
    f = s.settle()
    button = f.at(6, 28 + 5)
    s.click(20, 14)  # File opens
    s.move(30, 28 + 2 + 24 + 12)  # over its second item
    f = s.settle()
    hot = f.at(10, 28 + 2 + 24 + 6)
    for what, fill in (("hovered title", title), ("hovered button", button), ("hot item", hot)):
        if contrast(fill, face) < 1.3:
            failures.append(f"the {what} {fill:06x} hardly shows on {face:06x}: "
                            f"{contrast(fill, face):.2f}:1")
    if hot != title:
        failures.append(f"the hot item is {hot:06x}, the hovered title {title:06x}")
    s.key("Escape")
    s.move(600, 400)
    f = s.settle()
    if f.at(1190, 14) != face:
        failures.append(f"the menu bar's face is {f.at(1190, 14):06x}, want {face:06x}")
    return failures


def light_highlights_show(s, st):
    return highlights(s, SOLARIZED_LIGHT_FACE)


def dark_highlights_show(s, st):
    return highlights(s, NORD_FACE)


def dark_theme_screen(s, st):
    glyphs(s)
    f = s.settle()
    failures = []
    x, y, w, h = cell(6, 15)
    if f.at(x + 20, y + 10) != NORD_BG:
        failures.append(f"empty cell {f.at(x + 20, y + 10):06x}, want nord's bg {NORD_BG:06x}")
    line_x = cell(1, 0)[0]
    if GRID_LINE not in (f.at(line_x, y + 10), f.at(line_x - 1, y + 10)):
        failures.append("grid lines are not (160, 160, 160) in nord")
    s.click(*centre(cell(1, 1)))
    s.type("5")
    s.key("Return")
    f = s.settle()
    got = number_in(s, f, cell(1, 5))
    if got != "2905":
        failures.append(f"B6 after B2 = 5 shows {got!r}, want '2905'")
    # Both tabs' names must be readable: their text against the tab's fill
    # at a contrast of 4.5:1 at least; the tabs in the theme's colours.
    for name, x in (("selected", 10), ("other", 80)):
        area = [f.at(c, r) for r in range(TABS_Y + 4, TABS_Y + 22) for c in range(x, x + 40)]
        fill = max(set(area), key=area.count)
        text = max(area, key=lambda p: contrast(p, fill))
        if contrast(text, fill) < 4.5:
            failures.append(f"the {name} tab's name {text:06x} on {fill:06x}: contrast "
                            f"{contrast(text, fill):.1f}, want at least 4.5")
        if name == "selected" and fill != NORD_BG:
            failures.append(f"the selected tab is {fill:06x}, want nord's bg {NORD_BG:06x}")
    return failures


# (arguments, scenarios, how the session ends): "close" through the window
# manager, "destroy" by destroying the window from another client. Wine
# keeps running a program whose X window another client destroyed (it never
# tells the Win32 window), so that end is tried on the Linux build only; the
# Windows build's is tested in process, with the Win32 window destroyed.
SESSIONS = [
    ([], [start_screen, type_at_start, edit_a_cell, type_a_formula, select_a_column,
          drag_a_selection, resize_a_column, switch_sheets, open_and_close_a_menu,
          type_into_the_formula_line, blind_edit, text_stops_at_a_filled_neighbour,
          too_wide_number_is_rounded, ctrl_page_keys_switch_sheets,
          edit_mirrored_in_the_formula_line, wheel_while_editing_then_a_key,
          chart_click_keeps_the_current_cell, a_click_on_a_cell_closes_the_menu,
          shift_arrows_extend_the_selection], "close"),
    (["--theme", "nord"], [dark_theme_screen, dark_highlights_show], "close"),
    (["--theme", "solarized-light"], [light_highlights_show],
     "close" if gui.WINDOWS else "destroy"),
]


# Sessions on another screen or keyboard: (session keywords, scenarios).
OTHER_SESSIONS = [
    ({"layout": "de"}, [type_at_start, ctrl_page_keys_switch_sheets,
                        edit_mirrored_in_the_formula_line, alt_types_nothing_altgr_does]),
    ({"screen": (1366, 768)}, [short_screen_reaches_sheet2]),
]


def main():
    exe = sys.argv[1]
    failures, count = [], 0
    sessions = [(args, scenarios, end, {}) for args, scenarios, end in SESSIONS]
    sessions += [([], scenarios, "close", kw) for kw, scenarios in OTHER_SESSIONS]
    for args, scenarios, end, kw in sessions:
        with gui.Session(exe, args, **kw) as s:
            count += len(scenarios)
            failures += gui.run_scenarios(s, scenarios, f"{args or kw} ")
            status = s.close() if end == "close" else s.destroy(seconds=2)
            if status != 0 or s.out or s.err:
                failures.append(f"{args}: ended by {end}: exit status {status} (None: still "
                                f"running), stdout {s.out!r}, stderr {s.err!r}")
    for f in failures:
        print("FAIL", f)
    print(f"{count} scenarios, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The toolbar's icons come out the same on both builds.

    toolbar_icons_test.py windows/tabrisk.exe linux/tabrisk

Each build runs in a session of its own (an Xvfb with openbox, gui.Session),
in the default colours and in a dark theme, and its toolbar is captured
once it has settled. Each icon is a small rounded square, the toolkit's
rectangles and quarter pies in the accent colour: X draws it on Linux, the
emulation on Windows, and the two must agree pixel for pixel over the
square and a pixel around it. The labels' fonts differ between the builds,
so the squares are found where they are: the runs of the icon's colour
along the row through the first icon's middle.
"""
import pathlib
import sys

import gui
from e2e_env import EMULATOR

# The first icon's square starts 8 pixels from the window's left edge (the
# bar's margin and the button's); the toolbar lies between y = 28 and 64.
FIRST_ICON_X, BAR_TOP, BAR_BOTTOM = 8, 28, 64
ICON = 12


def squares_in(frame):
    """{index: rows of pixels} of the icon squares in a frame, each with a
    pixel of margin, and the colour of the icons."""
    column = FIRST_ICON_X + ICON // 2
    colour = frame.at(column, (BAR_TOP + BAR_BOTTOM) // 2)
    rows = [y for y in range(BAR_TOP, BAR_BOTTOM) if frame.at(column, y) == colour]
    if not rows:
        return {}, colour
    top = rows[0]
    mid = top + ICON // 2
    lefts, x = [], 0
    while x < 1200:
        if frame.at(x, mid) != colour:
            x += 1
            continue
        start = x
        while x < 1200 and frame.at(x, mid) == colour:
            x += 1
        if x - start == ICON:
            lefts.append(start)
    squares = {i: [[frame.at(c, r) for c in range(left - 1, left + ICON + 1)]
                   for r in range(top - 1, top + ICON + 1)] for i, left in enumerate(lefts)}
    return squares, colour


def icons(exe, emulator, args):
    """The icon squares of the settled window and their colour. A window can
    look settled before its first repaint on a busy machine (two blank
    captures alike), so the toolbar is waited for first."""
    with gui.Session(exe, args, emulator=emulator) as s:
        s.wait_for(lambda f: len(squares_in(f)[0]) >= 5, seconds=30, what="the toolbar's icons")
        frame = s.settle()
        s.close()
    return squares_in(frame)


def picture(rows, colour):
    return "\n".join("".join("#" if p == colour else "." if p == rows[0][0] else "?" for p in row)
                     for row in rows)


def main():
    win_exe, linux_exe = sys.argv[1], sys.argv[2]
    if not pathlib.Path(linux_exe).exists():
        sys.exit(f"toolbar_icons_test: {linux_exe} is missing: build the Linux tree first")
    failures = 0
    for args in ([], ["--theme", "nord"]):
        x11, colour = icons(linux_exe, [], args)
        ours, _ = icons(win_exe, EMULATOR, args)
        what = " ".join(args) or "default colours"
        if len(x11) < 5 or sorted(x11) != sorted(ours):
            print(f"FAIL {what}: icons found: X {len(x11)}, emulation {len(ours)}")
            failures += 1
            continue
        for i in sorted(x11):
            if x11[i] != ours[i]:
                failures += 1
                print(f"FAIL {what}: icon {i} differs; X:\n{picture(x11[i], colour)}\n"
                      f"emulation:\n{picture(ours[i], colour)}")
        print(f"{what}: {len(x11)} icons compared")
    print(f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

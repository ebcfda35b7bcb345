#!/usr/bin/env python3
"""What the running programs tell the desktop, on either build.

    desktop_test.py path/to/tabrisk[.exe] path/to/gallery[.exe]

Each program runs in a session of its own (an Xvfb with openbox,
gui.Session) and its window's properties are read back with xprop:
- the icon (_NET_WM_ICON): on Linux the program sets it, in 16, 32 and 48
  pixels; under Wine its X11 driver sets it from the window's icons, which
  come from the window class (the executable's icon group), large and small;
- the class (WM_CLASS): "tabrisk" and "Tabrisk", "gallery" and "Gallery" on
  Linux (under Wine the driver names the window after the executable).
Then the pointer, moved with xdotool, takes the resize arrow over a column
letter's right border and the arrow elsewhere, as XFixes names the shape
shown: the cursor font's "sb_h_double_arrow" and "left_ptr" on Linux; under
Wine the system's west-east arrow, which its driver shows as
"h_double_arrow".
"""
import re
import subprocess
import sys
import time

import gui
import xwin
from e2e_env import WINDOWS

# The right border of column A in the header band, and a cell, in window
# coordinates (the fixed 1200 x 800 layout).
BORDER = (46 + 84, 92 + 10)
CELL = (300, 300)
RESIZE = "h_double_arrow" if WINDOWS else "sb_h_double_arrow"


def prop(session, name):
    return subprocess.run(["xprop", "-id", str(session.window), name], env=session.env,
                          capture_output=True, text=True).stdout


def icon_sizes(session):
    return [int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", prop(session, "_NET_WM_ICON"))
            if w == h]


def shape_at(session, x, y):
    """The pointer's shape once it rests at (x, y)."""
    session.move(x, y)
    deadline = time.monotonic() + 5
    while True:
        name = xwin.cursor_name(session.display)
        time.sleep(0.2)
        again = xwin.cursor_name(session.display)
        if name == again or time.monotonic() > deadline:
            return again


def main():
    tabrisk, gallery = sys.argv[1], sys.argv[2]
    fails = []
    want_icons = [32, 16] if WINDOWS else [16, 32, 48]
    with gui.Session(tabrisk) as s:
        s.settle()
        sizes = icon_sizes(s)
        if sorted(sizes) != sorted(want_icons):
            fails.append(f"tabrisk: _NET_WM_ICON sizes {sizes}, want {want_icons}")
        if not WINDOWS and '"tabrisk", "Tabrisk"' not in prop(s, "WM_CLASS"):
            fails.append(f"tabrisk: {prop(s, 'WM_CLASS').strip()}")
        for (x, y), want in [(CELL, "left_ptr"), (BORDER, RESIZE), ((BORDER[0] + 3, BORDER[1]),
                             RESIZE), ((BORDER[0] + 4, BORDER[1]), "left_ptr"),
                             ((BORDER[0], 300), "left_ptr"), (BORDER, RESIZE)]:
            got = shape_at(s, x, y)
            if got != want:
                fails.append(f"tabrisk: the pointer at ({x}, {y}) is {got!r}, want {want!r}")
        if s.close() != 0:
            fails.append(f"tabrisk: closed with status {s.status}")
    with gui.Session(gallery, title="Pavlune - Widget Gallery") as s:
        sizes = icon_sizes(s)
        if sorted(sizes) != sorted(want_icons):
            fails.append(f"gallery: _NET_WM_ICON sizes {sizes}, want {want_icons}")
        if not WINDOWS and '"gallery", "Gallery"' not in prop(s, "WM_CLASS"):
            fails.append(f"gallery: {prop(s, 'WM_CLASS').strip()}")
        s.close()
    for f in fails:
        print("FAIL", f)
    print(f"the desktop's view of the programs: {len(fails)} failures")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The program with its colour and font caches bypassed, for either build.

    no_cache_test.py path/to/tabrisk[.exe]

Runs the program once under PAVLUNE_NO_CACHE=1 in an Xvfb of its own with
openbox: a cell edited, a formula typed, the other sheet shown, every
repaint allocating its colours and the styles loading their fonts with no
cache in front. Closed by the window manager, it must end with status 0 and
nothing on standard error. In the sanitizer tree LeakSanitizer checks the
exit, so a font or other memory the program left behind is a report on
standard error and status 1.
"""
import os
import sys

import gui
from gui_test import TABS_Y, cell, centre


def cell_centre(col, row):
    return centre(cell(col, row))


def main():
    exe = os.path.abspath(sys.argv[1])
    os.environ["PAVLUNE_NO_CACHE"] = "1"
    # LeakSanitizer runs at the exit of an AddressSanitizer build on Linux;
    # asked for here in case the surroundings switched it off (the other
    # builds ignore the variable).
    os.environ["ASAN_OPTIONS"] = ":".join(
        o for o in [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=1"] if o)
    with gui.Session(exe) as s:
        s.settle()
        s.click(*cell_centre(1, 8))
        s.type("=B2*2")
        s.key("Return")
        s.click(*cell_centre(1, 8))
        s.key("F2", "BackSpace", "Return")
        s.click(100, TABS_Y + 13)  # Sheet2
        s.settle()
        s.click(20, TABS_Y + 13)  # and Sheet1 again
        s.settle()
        status = s.close()
        err = s.err
    failures = []
    if status != 0:
        failures.append(f"exit status {status}, want 0")
    if err:
        failures.append("standard error not empty:\n" + err.decode(errors="replace")[:4000])
    for f in failures:
        print("FAIL", f)
    if not failures:
        print("the run without caches ended with status 0 and nothing on standard error")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

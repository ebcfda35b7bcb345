#!/usr/bin/env python3
"""Typing in German, on either build, as a person does, with the German
keyboard layout (setxkbmap de) and the German locale, whose decimal
separator is the comma.

    language_test.py path/to/tabrisk[.exe]

The Windows build runs under Wine with LANG=de_DE.UTF-8, which Wine turns
into the user's locale; the Linux build with LC_NUMERIC=de_DE.UTF-8, which
needs that locale generated (scripts/setup does it): without it the
scenario of numbers is skipped, and says so.

Text is checked against the program's own rendering of a neighbour that
differs in one character: "Müller" beside "Muller" differs in the u's cell
alone, and nowhere else, so the ü is there, one character wide, where it
belongs (a lost ü would shift "ller", a byte drawn as a character would
shift it too). Numbers are read with the program's own glyphs.
"""
import os
import subprocess
import sys

import gui
from gui_test import ENTRY, WHITE, cell, centre, glyphs, number_in



def differing_columns(frame, a, b):
    """The columns, counted from each area's left edge, where two areas of
    the same size differ."""
    (ax, ay, w, h), (bx, by, _, _) = a, b
    return sorted({c for r in range(h) for c in range(w)
                   if frame.at(ax + c, ay + r) != frame.at(bx + c, by + r)})


def one_character_apart(what, columns, left, advance):
    """Failures unless the differences lie within one character of the
    monospace font, `advance` pixels wide, past the first `left` columns."""
    if not columns:
        return [f"{what}: no difference at all (the character is missing)"]
    if columns[-1] - columns[0] >= advance or columns[0] < left:
        return [f"{what}: differences in columns {columns[0]}..{columns[-1]}, more than one"
                f" character ({advance} pixels) or before it"]
    return []


def inside(rect):
    """A cell's inside: its grid lines and the current cell's frame left out."""
    x, y, w, h = rect
    return x + 3, y + 3, w - 6, h - 6


def enter(s, col, row, *keys, text=None):
    s.click(*centre(cell(col, row)))
    if text is not None:
        s.type(text)
    if keys:
        s.key(*keys)
    s.key("Return")


def ink_columns(frame, rect, paper=WHITE):
    x, y, w, h = rect
    return [c for c in range(w) if any(frame.at(x + c, y + r) != paper for r in range(h))]


def umlaut_in_a_cell_and_the_formula_line(s, state):
    enter(s, 0, 9, text="Müller")  # A10
    enter(s, 0, 10, text="Muller")  # A11
    frame = s.settle()
    # The font's advance, from the width of "Muller", six characters.
    ink = ink_columns(frame, inside(cell(0, 10)))
    state["advance"] = advance = round((ink[-1] - ink[0] + 2) / 6)
    failures = one_character_apart("the cells", differing_columns(
        frame, inside(cell(0, 9)), inside(cell(0, 10))), 3, advance)
    # The formula line shows the current cell's text.
    x, y, w, h = ENTRY
    line = (x + 4, y + 4, 200, h - 8)
    s.click(*centre(cell(0, 9)))
    with_umlaut = s.settle()
    s.click(*centre(cell(0, 10)))
    without = s.settle()
    columns = sorted({c for r in range(line[3]) for c in range(line[2])
                      if with_umlaut.at(line[0] + c, line[1] + r) != without.at(line[0] + c,
                                                                                line[1] + r)})
    return failures + one_character_apart("the formula line", columns, 8, advance)


def dead_key_and_altgr(s, state):
    # ^ then e is one character, an e with its accent, not "^e".
    enter(s, 0, 11, "dead_circumflex", "e")  # A12
    enter(s, 0, 12, "e")  # A13
    # AltGr+E is the euro sign: "€5" is text, at the cell's left, where "5"
    # alone would be a number at its right.
    enter(s, 0, 13, "ISO_Level3_Shift+e", "5")  # A14
    frame = s.settle()
    failures = one_character_apart("^ then e", differing_columns(
        frame, inside(cell(0, 11)), inside(cell(0, 12))), 0, state.get("advance", 8))
    ink = ink_columns(frame, inside(cell(0, 13)))
    if not ink or ink[0] > 4 or ink[-1] > inside(cell(0, 13))[2] // 2:
        failures.append(f"AltGr+E then 5: ink in columns {ink[:1]}..{ink[-1:]}, not text at"
                        " the left")
    return failures


def german_locale_exists():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    return any(n in out.split() for n in ("de_de.utf8", "de_de.utf-8"))


def decimal_comma(s, state):
    # The keypad's decimal key types the comma: 1,5 is a number, summed in
    # the total row and shown with the comma.
    enter(s, 2, 9, text="x7,7")  # C10: a comma between digits, as text, to learn its glyph
    enter(s, 1, 4, "KP_1", "KP_Decimal", "KP_5")  # B5
    frame = s.settle()
    reader = glyphs(s)
    reader.learn(",", frame, *inside(cell(2, 9)), part=2)
    failures = []
    for rect, want in ((cell(1, 4), "1,5"), (cell(1, 5), "4101,5")):
        got = number_in(s, frame, rect)
        if got != want:
            failures.append(f"read {got!r} where {want!r} should show")
    ink = ink_columns(frame, inside(cell(1, 4)))
    if not ink or ink[0] < inside(cell(1, 4))[2] // 2:
        failures.append("1,5 is not a number at the cell's right")
    return failures


def main():
    exe = sys.argv[1]
    env = {"LANG": "de_DE.UTF-8"} if gui.WINDOWS else {"LC_NUMERIC": "de_DE.UTF-8"}
    for name in ("LC_ALL", "LC_NUMERIC", "LANG"):
        os.environ.pop(name, None)
    scenarios = [umlaut_in_a_cell_and_the_formula_line, dead_key_and_altgr]
    if gui.WINDOWS or german_locale_exists():
        scenarios.append(decimal_comma)
    else:
        print("SKIP decimal_comma: the locale de_DE.UTF-8 is not generated on this machine"
              " (scripts/setup generates it)")
    failures = []
    with gui.Session(exe, env=env, layout="de") as s:
        glyphs(s)  # learnt before anything is selected
        failures += gui.run_scenarios(s, scenarios)
        status = s.close()
        if status != 0 or s.out or s.err:
            failures.append(f"exit status {status}, stdout {s.out!r}, stderr {s.err!r}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(scenarios)} scenarios, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

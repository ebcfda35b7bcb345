#!/usr/bin/env python3
"""The icon drawer as a black box.

    icon_test.py path/to/tabrisk_icon

It writes the program icon to the file it is given, which must then hold
what tabrisk.exe's icon group holds (resources_test.check_icon: four sizes
in 32 bits, transparent corners, opaque middles, masks that agree with the
alpha channel, the chart's blue line), and the same bytes on every run.
With --window-icon it writes the icon as C++ source for _NET_WM_ICON: the
16, 32 and 48 pixel pictures of the same drawing, pixel for pixel.
Usage errors give status 2 and write nothing; a file that cannot be written
gives status 1, a message naming it, and leaves no file behind.
"""
import os
import subprocess
import sys
import tempfile

from resources_test import check_icon, read_ico


def check_window_icon(tool, tmp, ico):
    """The --window-icon source against the .ico's pictures."""
    source = os.path.join(tmp, "window_icon.cpp")
    r = subprocess.run([tool, "--window-icon", source], capture_output=True, text=True,
                       timeout=60)
    if (r.returncode, r.stdout, r.stderr) != (0, "", ""):
        return [f"window icon: status {r.returncode}, {r.stdout!r}, {r.stderr!r}"]
    with open(source, encoding="ascii") as f:
        text = f.read()
    body = text[text.index("{") + 1:text.index("};")]
    numbers = [int(v, 0) for v in body.replace("\n", " ").split(",") if v.strip()]
    images = read_ico(ico)
    fails, sizes, at = [], [], 0
    while at + 2 <= len(numbers):
        w, h = numbers[at], numbers[at + 1]
        pixels = numbers[at + 2:at + 2 + w * h]
        at += 2 + w * h
        sizes.append(w)
        if w != h or len(pixels) != w * h or w not in images:
            fails.append(f"window icon: a {w}x{h} picture of {len(pixels)} pixels")
            continue
        want = [a << 24 | r << 16 | g << 8 | b for row in images[w][0] for r, g, b, a in row]
        if pixels != want:
            fails.append(f"window icon: the {w} pixel picture is not the .ico's")
    if sizes != [16, 32, 48]:
        fails.append(f"window icon sizes {sizes}, want [16, 32, 48]")
    if "kTabriskWindowIconLength" not in text:
        fails.append("window icon: no length")
    return fails


def main():
    tool = os.path.abspath(sys.argv[1])
    fails = []
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "tabrisk.ico")
        blocked = os.path.join(tmp, "missing", "tabrisk.ico")
        # (what, arguments, status, a word of standard error)
        for what, args, status, says in [
            ("no file named", [], 2, "usage"),
            ("two files", [out, out], 2, "usage"),
            ("an option", ["--help"], 2, "usage"),
            ("the window icon without a file", ["--window-icon"], 2, "usage"),
            ("the window icon and two files", ["--window-icon", out, out], 2, "usage"),
            ("a folder that does not exist", [blocked], 1, blocked),
        ]:
            r = subprocess.run([tool] + args, capture_output=True, text=True, timeout=60)
            if r.returncode != status or says not in r.stderr or r.stdout:
                fails.append(f"{what}: status {r.returncode}, {r.stdout!r}, {r.stderr!r}")
        if os.listdir(tmp):
            fails.append(f"failed runs left {os.listdir(tmp)}")

        icons = []
        for _ in range(2):
            r = subprocess.run([tool, out], capture_output=True, text=True, timeout=60)
            if (r.returncode, r.stdout, r.stderr) != (0, "", ""):
                fails.append(f"drawing: status {r.returncode}, {r.stdout!r}, {r.stderr!r}")
            with open(out, "rb") as f:
                icons.append(f.read())
        fails += check_icon(icons[0], "tabrisk.ico")
        if icons[0] != icons[1]:
            fails.append("a second run drew other bytes")
        fails += check_window_icon(tool, tmp, icons[0])
    for f in fails:
        print("FAIL", f)
    print(f"icon drawer: {len(fails)} failures")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())

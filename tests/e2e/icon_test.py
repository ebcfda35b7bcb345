#!/usr/bin/env python3
"""The icon drawer as a black box.

    icon_test.py path/to/tabrisk_icon

It writes the program icon to the file it is given, which must then hold
what tabrisk.exe's icon group holds (resources_test.check_icon: four sizes
in 32 bits, transparent corners, opaque middles, masks that agree with the
alpha channel, the chart's blue line), and the same bytes on every run.
Usage errors give status 2 and write nothing; a file that cannot be written
gives status 1, a message naming it, and leaves no file behind.
"""
import os
import subprocess
import sys
import tempfile

from resources_test import check_icon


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
    for f in fails:
        print("FAIL", f)
    print(f"icon drawer: {len(fails)} failures")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())

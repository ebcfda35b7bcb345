#!/usr/bin/env python3
"""Holds the emulation's pixels against a real X server's.

    draw_scene_test.py windows/draw_scene.exe linux/draw_scene

Runs the same Xlib scene twice: the Windows build under the emulator named in
PV_EMULATOR (our emulation over Wine's GDI), and the Linux build against an
X server (the caller's DISPLAY, or a private Xvfb). Every case must come out
pixel for pixel the same; the first differences of each case are listed.
"""
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from xdisplay import x_display  # noqa: E402
from e2e_env import EMULATOR  # noqa: E402


def parse(text):
    cases, name, rows = {}, None, []
    for line in text.splitlines():
        if line.startswith("case "):
            _, name, w, h = line.split()
            rows = []
            cases[name] = (int(w), int(h), rows)
        elif name is not None and line.strip():
            row = []
            for token in line.split():
                pixel, _, count = token.partition("*")
                row += [pixel] * (int(count) if count else 1)
            rows.append(row)
    return cases


def run(command, env):
    out = subprocess.run(command, env=env, capture_output=True, timeout=120)
    if out.returncode != 0:
        sys.exit(f"draw_scene_test: {command} failed ({out.returncode}): {out.stderr.decode()}")
    return parse(out.stdout.decode())


def main():
    win_exe, linux_exe = sys.argv[1], sys.argv[2]
    if not pathlib.Path(linux_exe).exists():
        sys.exit(f"draw_scene_test: {linux_exe} is missing: build the Linux tree first "
                 "(scripts/build builds both)")
    with x_display() as env:
        x11 = run([linux_exe], env)
        ours = run(EMULATOR + [win_exe], env)

    failures = 0
    if sorted(x11) != sorted(ours) or not x11:
        print(f"cases differ: X {sorted(x11)} vs emulation {sorted(ours)}")
        failures += 1
    for name in x11:
        if name not in ours:
            continue
        w, h, want = x11[name]
        _, _, got = ours[name]
        diffs = [(x, y, want[y][x], got[y][x]) for y in range(h) for x in range(w)
                 if y >= len(got) or x >= len(got[y]) or want[y][x] != got[y][x]]
        if diffs:
            failures += 1
            print(f"FAIL {name}: {len(diffs)} pixels differ")
            for x, y, a, b in diffs[:12]:
                print(f"  ({x},{y}) X {a} emulation {b}")
        else:
            print(f"ok   {name}")
    print(f"{len(x11) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

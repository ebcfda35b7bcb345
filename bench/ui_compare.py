#!/usr/bin/env python3
"""Runs one widget benchmark in both trees and prints the ratios.

    bench/ui_compare.py BENCH [passes]

BENCH is the program's name (render_bench, entry_bench, ...). The Linux
build draws with libX11 against an X server (the caller's DISPLAY, or a
private Xvfb started here), the Windows build through our emulation under
Wine (build/win/wine-run). Both print "case_us NAME MICROSECONDS" lines
(bench/ui_bench.h); the two builds run in turns, `passes` times, on the same
display, and the median of each case is reported with the ratio
emulation / libX11 (below 1: the emulation is faster), and the worst of
that ratio taken within each pass, the two builds side by side. A benchmark that
prints "compare CASE OTHER" lines gets, for each, the ratio CASE / OTHER of
the medians in each tree.
"""
import pathlib
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/support"))
from xdisplay import x_display  # noqa: E402


def run(command, env, pairs):
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900, check=True)
    cases = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "case_us":
            cases[parts[1]] = float(parts[2])
        elif len(parts) == 3 and parts[0] == "compare" and tuple(parts[1:]) not in pairs:
            pairs.append(tuple(parts[1:]))
    return cases


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    name = sys.argv[1]
    passes = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    linux = ROOT / "build/linux/bin" / name
    windows = ROOT / "build/win/bin" / (name + ".exe")
    for exe in (linux, windows):
        if not exe.exists():
            sys.exit(f"{exe} is missing: run scripts/build first")
    x11, ours, pairs = {}, {}, []
    with x_display() as env:
        for _ in range(passes):
            for side, command in ((x11, [str(linux)]),
                                  (ours, [str(ROOT / "build/win/wine-run"), str(windows)])):
                for case, us in run(command, env, pairs).items():
                    side.setdefault(case, []).append(us)
    print(f"{name}: median microseconds per case over {passes} passes")
    print(f"  {'case':40} {'libX11':>10} {'emulation':>10} {'emu/X11':>8} {'worst':>6}")
    for case in x11:
        a, b = statistics.median(x11[case]), statistics.median(ours.get(case, [float('nan')]))
        per_pass = [o / x for x, o in zip(x11[case], ours.get(case, [])) if x > 0]
        worst = max(per_pass) if per_pass else float("nan")
        print(f"  {case:40} {a:10.2f} {b:10.2f} {b / a:8.2f} {worst:6.2f}")
    if pairs:
        print("  ratios of medians within each tree")
        print(f"  {'case / other':58} {'libX11':>7} {'emulation':>10}")
    for case, other in pairs:
        ratios = []
        for side in (x11, ours):
            if case in side and other in side:
                ratios.append(statistics.median(side[case]) / statistics.median(side[other]))
            else:
                ratios.append(float("nan"))
        print(f"  {case + ' / ' + other:58} {ratios[0]:7.2f} {ratios[1]:10.2f}")


if __name__ == "__main__":
    main()

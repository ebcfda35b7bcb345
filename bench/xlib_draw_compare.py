#!/usr/bin/env python3
"""Runs the repaint benchmark in both trees and prints the ratios.

    bench/xlib_draw_compare.py [frames per round] [rounds] [passes]

The Linux build draws the frame with libX11 against an X server (the
caller's DISPLAY, or a private Xvfb started here); the Windows build draws it
through our emulation under Wine (build/win/wine-run), with the GDI object
caches warm and bypassed. The two builds run in turns, `passes` times, on the
same display, and the median of each figure is reported, so that both sides
see the same load on a shared machine.
"""
import pathlib
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LINUX = ROOT / "build/linux/bin/xlib_draw_bench"
WINDOWS = ROOT / "build/win/bin/xlib_draw_bench.exe"
WINE_RUN = ROOT / "build/win/wine-run"
sys.path.insert(0, str(ROOT / "tests/support"))
from xdisplay import x_display  # noqa: E402


def run(command, env):
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600, check=True)
    figures = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[0] == "frame_us":
            figures[parts[1]] = [float(p) for p in parts[2:]]
    return figures


def main():
    frames, rounds, passes = (sys.argv[1:] + ["50", "5", "3"][len(sys.argv) - 1:])[:3]
    for exe in (LINUX, WINDOWS):
        if not exe.exists():
            sys.exit(f"{exe} is missing: run scripts/build first")
    results = {"libX11": [], "emulation warm": [], "emulation bypassed": []}
    with x_display() as env:
        for _ in range(int(passes)):
            x = run([str(LINUX), frames, rounds], env)
            ours = run([str(WINE_RUN), str(WINDOWS), frames, rounds], env)
            results["libX11"].append(x["warm"])
            results["emulation warm"].append(ours["warm"])
            results["emulation bypassed"].append(ours["bypassed"])

    med = {k: [statistics.median(r[i] for r in v) for i in range(3)] for k, v in results.items()}
    print(f"repaint frame, 1200x800, {frames} frames x {rounds} rounds x {passes} passes"
          " (microseconds per frame: total = calls + XSync)")
    for name, (total, calls, sync) in med.items():
        print(f"  {name:20} {total:10.1f} = {calls:9.1f} + {sync:8.1f}")
    warm, bypassed, x11 = med["emulation warm"], med["emulation bypassed"], med["libX11"]
    print(f"  bypassed / warm          {bypassed[0] / warm[0]:6.2f}  (calls {bypassed[1] / warm[1]:.2f})")
    print(f"  emulation warm / libX11  {warm[0] / x11[0]:6.2f}")
    print(f"  bypassed / libX11        {bypassed[0] / x11[0]:6.2f}")


if __name__ == "__main__":
    main()

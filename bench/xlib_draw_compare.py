#!/usr/bin/env python3
"""Runs the repaint benchmark in both trees and prints the ratios.

    bench/xlib_draw_compare.py [frames per round] [rounds] [passes] [calls per case]

The Linux build draws with libX11 against an X server (the caller's DISPLAY,
or a private Xvfb started here); the Windows build draws through our
emulation under Wine (build/win/wine-run) in four modes: fast (its direct
paths, advance tables and the state its DCs keep, and flushes that copy only
the damage), whole (fast, with every flush copying the whole buffer), plain
(every request on plain GDI, with the GDI object caches) and bypassed
(plain, caches bypassed).
The two builds run in turns, `passes` times, on the same display, and the
median of each figure is reported, so that both sides see the same load on
a shared machine.

Three frames (see bench/xlib_draw_frame.h): "grid", fills, outlines, lines and
300 strings; "sheet", the spreadsheet's repaint with about 500 measured
strings; "repaint", a clear and the application's seven widget areas, each
drawn and flushed, and a last flush. And the single calls: XTextWidth and XDrawString of 10 characters,
XDrawString of 3, an 84 x 20 XFillRectangle, a one-pixel grid line; with
GDI's own TextOutW, glyph-run ExtTextOutW and FillRect on the emulation's DC
as the floor; and on the emulation one flush presenting damage of the
widgets' sizes.
"""
import collections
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

MODES = ("x11", "fast", "whole", "plain", "bypassed")
FRAMES = ("grid", "sheet", "repaint")
PRESENTS = ("present_whole", "present_grid", "present_chart", "present_menu", "present_label",
            "present_two_labels", "present_none")
CALLS = ("text_width_10", "draw_string_10", "draw_string_3", "fill_84x20", "line_1px")
FLOORS = (("draw_string_10", "textout_10"), ("draw_string_10", "glyphs_10"),
          ("fill_84x20", "fillrect_84x20"))


def run(command, env, frames, calls):
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900, check=True)
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 6 and parts[0] == "frame_us":
            frames[(parts[1], parts[2])].append([float(p) for p in parts[3:]])
        elif len(parts) == 4 and parts[0] == "call_us":
            calls[(parts[1], parts[2])].append(float(parts[3]))


def main():
    args = sys.argv[1:] + ["30", "5", "3", "2000"][len(sys.argv) - 1:]
    frames_per_round, rounds, passes, per_case = args[:4]
    for exe in (LINUX, WINDOWS):
        if not exe.exists():
            sys.exit(f"{exe} is missing: run scripts/build first")
    frames, calls = collections.defaultdict(list), collections.defaultdict(list)
    with x_display() as env:
        for _ in range(int(passes)):
            run([str(LINUX), frames_per_round, rounds, per_case], env, frames, calls)
            run([str(WINE_RUN), str(WINDOWS), frames_per_round, rounds, per_case], env, frames,
                calls)

    def med(values):
        return statistics.median(values)

    print(f"repaint frames, 1200x800, {frames_per_round} frames x {rounds} rounds x {passes} passes"
          " (microseconds per frame: total = calls + XSync)")
    for frame in FRAMES:
        fig = {m: [med(r[i] for r in frames[(frame, m)]) for i in range(3)] for m in MODES}
        for m in MODES:
            total, in_calls, sync = fig[m]
            print(f"  {frame:7} {m:9} {total:10.1f} = {in_calls:9.1f} + {sync:8.1f}")
        x11, fast, plain = fig["x11"][0], fig["fast"][0], fig["plain"][0]
        whole = fig["whole"][0]
        print(f"  {frame:7} fast / libX11 {fast / x11:6.2f}   whole / libX11 {whole / x11:6.2f}"
              f"   whole / fast {whole / fast:6.2f}")
        print(f"  {frame:7} plain / libX11 {plain / x11:6.2f}   plain / fast {plain / fast:6.2f}"
              f"   bypassed / plain {fig['bypassed'][0] / plain:5.2f}")
    print(f"single calls, {per_case} per run (microseconds per call)")
    print(f"  {'':16}" + "".join(f"{m:>10}" for m in MODES) + "   fast/x11  plain/fast")
    for case in CALLS:
        fig = {m: med(calls[(case, m)]) for m in MODES}
        row = "".join(f"{fig[m]:10.3f}" for m in MODES)
        ratio = fig["fast"] / fig["x11"] if fig["x11"] > 0 else float("inf")
        print(f"  {case:16}{row}   {ratio:8.2f}  {fig['plain'] / fig['fast']:9.1f}")
    for case, floor in FLOORS:
        print(f"  GDI alone: {floor:16} {med(calls[(floor, 'gdi')]):8.3f}  (against {case})")
    print("one flush presenting damage of a widget's size, emulation (microseconds per flush)")
    for case in PRESENTS:
        print(f"  {case:20} {med(calls[(case, 'present')]):9.1f}")


if __name__ == "__main__":
    main()

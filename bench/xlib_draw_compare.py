#!/usr/bin/env python3
"""Runs the repaint benchmark in both trees and prints the ratios.

    bench/xlib_draw_compare.py [frames per round] [rounds] [passes] [calls per case]

The Linux build draws with libX11 against an X server (the caller's DISPLAY,
or a private Xvfb started here); the Windows build draws through our
emulation under Wine (build/win/wine-run) in six modes, each a setting of
its switches x11w::g_fast_paths: fast (all on: its direct paths, advance
tables, cached text runs, stamps and the state its DCs keep, and flushes
that copy only the damage), nostamps (fast, every wide line and arc drawn
by GDI but the arcs of whole quadrants, which X's rule draws in every mode;
no_stamps), nocache (fast, every string drawn by GDI; no_run_cache), whole
(fast, with every flush copying the whole buffer; present_whole), plain
(every request on plain GDI, with the GDI object caches; plain_gdi) and
bypassed (plain, caches bypassed; bypass_caches).
The two builds run in turns, `passes` times, on the same display, so that
both sides see the same load on a shared machine. Each figure is the median
of its pass's rounds; the times printed are the median over the passes, and
each ratio is taken within a pass (the two builds side by side) and printed
as the median and the worst over the passes.

Five frames (see bench/xlib_draw_frame.h): "grid", fills, outlines, lines and
300 strings; "sheet", the spreadsheet's repaint with about 500 measured
strings; "repaint", a clear and the application's seven widget areas, each
drawn and flushed, and a last flush; "words" and "words_utf8", 408 cells of
words measured and drawn as the widgets draw text, in ASCII and in accented
and Cyrillic letters, whose ratio is printed for each build. And the single calls: XTextWidth and
XDrawString of 10 characters, XDrawString of 3, XDrawString of 10 into cells
of their own (the same string, a cache hit, and a new string each time, a
miss), an 84 x 20 XFillRectangle and XDrawRectangle, a rounded corner filled
and outlined (XFillArc and XDrawArc of 12 x 12 at 40 places that come round
again), a one-pixel grid line;
with GDI's own TextOutW, glyph-run ExtTextOutW and FillRect on the
emulation's DC as the floor; on the emulation one flush presenting damage of
the widgets' sizes, and the whole window's followed by the message check in
which Wine's X11 driver hands it on to the X server (Wine's share of a
frame's XSync); and the bytes the cache of text runs held at the end.
Each frame's ratio to libX11 is printed twice more: less Wine's hand-over, and
less all of Wine's presentation (the copies into the window and the
hand-over, the pass's flush cases added up as the frame flushes), which
leaves what the emulation's own drawing costs against libX11's whole frame.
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

MODES = ("x11", "fast", "nostamps", "nocache", "whole", "plain", "bypassed")
FRAMES = ("grid", "sheet", "repaint", "words", "words_utf8")
# Text beyond ASCII against the same frame in ASCII, within each build.
TEXT_RATIOS = (("words_utf8", "words", "x11"), ("words_utf8", "words", "fast"),
               ("words_utf8", "words", "plain"))
PRESENTS = ("present_whole", "present_whole_shown", "present_grid", "present_chart",
            "present_menu", "present_label", "present_two_labels", "present_none")
CALLS = ("text_width_10", "draw_string_10", "draw_string_3", "string_10_hit", "string_10_hit_warm",
         "string_10_miss",
         "fill_84x20", "rect_84x20", "corner_arcs", "line_1px")
FLOORS = (("draw_string_10", "textout_10"), ("draw_string_10", "glyphs_10"),
          ("string_10_miss", "glyphs_10_flushed"), ("fill_84x20", "fillrect_84x20"))
# Ratios within a pass: (label, case, mode, against case, against mode).
FRAME_RATIOS = (("fast / libX11", "fast", "x11"), ("nostamps / libX11", "nostamps", "x11"),
                ("fast / nostamps", "fast", "nostamps"), ("nocache / libX11", "nocache", "x11"),
                ("fast / nocache", "fast", "nocache"), ("whole / fast", "whole", "fast"),
                ("plain / fast", "plain", "fast"))
# What Wine spends presenting each frame, as the flush cases of the same pass
# add up: the grid and sheet frames present once, in their XSync, whose
# message check hands the window on to the X server; the repaint frame's
# first flush presents the whole window after its clear, and then the
# toolbar, entry and notebook (each about a menu bar's size), the label, the
# grid and the chart, and its last flush and the XSync's nothing.
PRESENTATION = {
    "grid": (("present_whole_shown", 1),),
    "sheet": (("present_whole_shown", 1),),
    "words": (("present_whole_shown", 1),),
    "words_utf8": (("present_whole_shown", 1),),
    "repaint": (("present_whole_shown", 1), ("present_menu", 3), ("present_label", 1),
                ("present_grid", 1), ("present_chart", 1), ("present_none", 2)),
}
CALL_RATIOS = (("string_10_hit", "fast", "string_10_hit", "x11"),
               ("string_10_hit", "fast", "string_10_hit", "nocache"),
               ("string_10_hit_warm", "fast", "string_10_hit_warm", "x11"),
               ("string_10_hit_warm", "fast", "string_10_hit_warm", "nocache"),
               ("string_10_miss", "fast", "string_10_miss", "x11"),
               ("string_10_miss", "fast", "string_10_miss", "nocache"),
               ("draw_string_10", "fast", "draw_string_10", "x11"),
               ("draw_string_10", "fast", "draw_string_10", "nocache"),
               ("rect_84x20", "fast", "rect_84x20", "x11"),
               ("rect_84x20", "fast", "rect_84x20", "plain"),
               ("corner_arcs", "fast", "corner_arcs", "x11"),
               ("corner_arcs", "fast", "corner_arcs", "nostamps"))


def run(command, env):
    """One program's figures: {(name, mode): value}."""
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900, check=True)
    figures = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 6 and parts[0] == "frame_us":
            figures[(parts[1], parts[2])] = [float(p) for p in parts[3:]]
        elif len(parts) == 4 and parts[0] == "call_us":
            figures[(parts[1], parts[2])] = float(parts[3])
        elif len(parts) == 2 and parts[0] == "run_cache_bytes":
            figures[("run_cache_bytes", "fast")] = float(parts[1])
    return figures


def main():
    args = sys.argv[1:] + ["30", "5", "3", "2000"][len(sys.argv) - 1:]
    frames_per_round, rounds, passes, per_case = args[:4]
    for exe in (LINUX, WINDOWS):
        if not exe.exists():
            sys.exit(f"{exe} is missing: run scripts/build first")
    runs = []  # one dict a pass, both builds' figures
    with x_display() as env:
        for _ in range(int(passes)):
            figures = run([str(LINUX), frames_per_round, rounds, per_case], env)
            figures.update(run([str(WINE_RUN), str(WINDOWS), frames_per_round, rounds, per_case],
                               env))
            runs.append(figures)

    def values(key, index=None):
        return [r[key] if index is None else r[key][index] for r in runs if key in r]

    def med(key, index=None):
        v = values(key, index)
        return statistics.median(v) if v else float("nan")

    def ratios(a, b, index=None):
        """Median and worst (largest) of a / b over the passes."""
        v = [(r[a] if index is None else r[a][index]) / (r[b] if index is None else r[b][index])
             for r in runs if a in r and b in r and (r[b] if index is None else r[b][index]) > 0]
        return (statistics.median(v), max(v)) if v else (float("nan"), float("nan"))

    print(f"repaint frames, 1200x800, {frames_per_round} frames x {rounds} rounds x {passes} passes"
          " (median microseconds per frame: total = calls + XSync)")
    for frame in FRAMES:
        for m in MODES:
            total, in_calls, sync = (med((frame, m), i) for i in range(3))
            print(f"  {frame:7} {m:9} {total:10.1f} = {in_calls:9.1f} + {sync:8.1f}")
        cells = []
        for label, a, b in FRAME_RATIOS:
            median, worst = ratios((frame, a), (frame, b), 0)
            cells.append(f"{label} {median:5.2f} (worst {worst:5.2f})")
        for i in range(0, len(cells), 3):
            print(f"  {frame:7} " + "   ".join(cells[i:i + 3]))
        # Every frame starts with a clear, so its XSync's message check hands
        # the whole window on to the X server: Wine's share, measured in the
        # same pass as a whole-window present with and without that check.
        handed = [(r[(frame, "fast")][0] - (r[("present_whole_shown", "present")] -
                                             r[("present_whole", "present")])) / r[(frame, "x11")][0]
                  for r in runs if (frame, "fast") in r and (frame, "x11") in r and
                  ("present_whole_shown", "present") in r and r[(frame, "x11")][0] > 0]
        if handed:
            print(f"  {frame:7} fast less Wine's hand-over to the X server / libX11"
                  f" {statistics.median(handed):5.2f} (worst {max(handed):5.2f})")
        # The same less all of Wine's presentation: its copies into the
        # window as well as the hand-over, a cost libX11 does not have on
        # Xvfb, whose drawing is already on its screen.
        drawn = [(r[(frame, "fast")][0] -
                  sum(k * r[(case, "present")] for case, k in PRESENTATION[frame])) /
                 r[(frame, "x11")][0]
                 for r in runs if (frame, "fast") in r and (frame, "x11") in r and
                 r[(frame, "x11")][0] > 0 and
                 all((case, "present") in r for case, _ in PRESENTATION[frame])]
        if drawn:
            print(f"  {frame:7} fast less Wine's presentation (copies and hand-over) / libX11"
                  f" {statistics.median(drawn):5.2f} (worst {max(drawn):5.2f})")
    print("text beyond ASCII: the words frame in accented and Cyrillic letters / in ASCII,"
          " median (worst)")
    for frame, ascii_frame, mode in TEXT_RATIOS:
        median, worst = ratios((frame, mode), (ascii_frame, mode), 0)
        print(f"  {mode:9} {median:5.2f} ({worst:5.2f})")
    print(f"single calls, {per_case} per run (median microseconds per call)")
    print(f"  {'':18}" + "".join(f"{m:>10}" for m in MODES))
    for case in CALLS:
        print(f"  {case:18}" + "".join(f"{med((case, m)):10.3f}" for m in MODES))
    print("  ratios within a pass: median (worst)")
    for case, mode, other, other_mode in CALL_RATIOS:
        median, worst = ratios((case, mode), (other, other_mode))
        print(f"  {case + ' ' + mode + ' / ' + other_mode:40} {median:6.2f} ({worst:6.2f})")
    for case, floor in FLOORS:
        print(f"  GDI alone: {floor:16} {med((floor, 'gdi')):8.3f}  (against {case})")
    held = values(("run_cache_bytes", "fast"))
    if held:
        print(f"  cached text runs at the end of a run: {statistics.median(held) / 1024:.0f} KiB"
              f" (at most {max(held) / 1024:.0f} KiB)")
    print("one flush presenting damage of a widget's size, emulation (microseconds per flush)")
    for case in PRESENTS:
        print(f"  {case:20} {med((case, 'present')):9.1f}")


if __name__ == "__main__":
    main()

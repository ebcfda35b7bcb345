#!/usr/bin/env python3
"""Start to first paint: how long from starting a program until its window
shows its first picture, for tabrisk.exe and a bare Win32 window program
under the same Wine, and for the Linux tabrisk on the same X server.

    bench/first_paint.py [runs]

One Xvfb, no window manager (windows land where they ask to be, at 100,
100). A run starts the program and polls a short vertical line of screen pixels
through the window's client area (one XGetImage, about every millisecond)
until it shows the colour that only the painted window has: the bare
window's own colour, or the grey of tabrisk's grid headers (the last widget
drawn above it is painted by then too, since the frame is presented whole); then the program
is ended and the next one starts. The programs take turns, so that each
sees the same machine; Wine's server stays up for the whole benchmark, as
it does for a user who starts programs one after another.
"""
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/e2e"))
import xgrab  # noqa: E402
import xwin  # noqa: E402

WINE_RUN = ROOT / "build/win/wine-run"
WINE = "/usr/lib/wine/wine64"
# The probed line: x = 300, y = 150..349, which crosses the grid's column
# headers (window rows 92..113) whether Wine frames the window (client from
# about y = 123) or not (from y = 101).
LINE = (300, 150, 200)
BARE_COLOUR = 0x3060C0
HEADER_GREY = 0xE8E8E8


def first_paint(command, env, display, done, limit=60):
    x, y0, n = LINE
    # The previous program's window may outlive it for a moment.
    deadline = time.perf_counter() + 10
    while done({display.grab(x, y0, 1, n).rgb(x, y) for y in range(y0, y0 + n)}):
        if time.perf_counter() > deadline:
            raise RuntimeError("the screen still shows a painted window")
        time.sleep(0.01)
    start = time.perf_counter()
    p = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        while time.perf_counter() - start < limit:
            img = display.grab(x, y0, 1, n)
            if done({img.rgb(x, y) for y in range(y0, y0 + n)}):
                return time.perf_counter() - start
            time.sleep(0.001)
        raise RuntimeError(f"{command[-1]}: no first paint within {limit} s")
    finally:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    # Wine is started directly (the wrapper runs it under `timeout`, in a
    # process group of its own that a kill would miss); the wrapper only
    # makes the prefix and starts the server, once, before the runs.
    programs = {
        "bare Win32 window (Wine)": [WINE, str(ROOT / "build/win/bin/bare_window.exe")],
        "tabrisk.exe (Wine)": [WINE, str(ROOT / "build/win/bin/tabrisk.exe")],
        "tabrisk (libX11)": [str(ROOT / "build/linux/bin/tabrisk")],
    }
    for command in programs.values():
        if not os.path.exists(command[-1]):
            sys.exit(f"{command[-1]} is missing: run scripts/build first")
    xvfb, name = xwin.start_xvfb()
    env = dict(os.environ, DISPLAY=name)
    env.pop("PAVLUNE_THEME", None)
    env["PV_WINEPREFIX"] = str(ROOT / "build/win/wineprefix-bench")
    env.update(WINEPREFIX=env["PV_WINEPREFIX"], WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    subprocess.run([str(WINE_RUN), str(ROOT / "build/win/bin/sheetcalc.exe"), "--help"], env=env,
                   stdout=subprocess.DEVNULL, check=True)
    display = xgrab.Display(name)
    try:
        def shows(colour):
            return lambda colours: colour in colours

        done = {"bare Win32 window (Wine)": shows(BARE_COLOUR),
                "tabrisk.exe (Wine)": shows(HEADER_GREY), "tabrisk (libX11)": shows(HEADER_GREY)}
        for label, command in programs.items():  # warm: the prefix, the server, the caches
            first_paint(command, env, display, done[label])
        times = {label: [] for label in programs}
        for _ in range(runs):
            for label, command in programs.items():
                times[label].append(first_paint(command, env, display, done[label]))
    finally:
        display.close()
        subprocess.run(["/usr/lib/wine/wineserver", "-k"],
                       env=dict(env, WINEPREFIX=env["PV_WINEPREFIX"]), stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
    med = {label: statistics.median(t) * 1000 for label, t in times.items()}
    print(f"start to first paint, median of {runs} runs (milliseconds)")
    for label, ms in med.items():
        print(f"  {label:28} {ms:8.1f}")
    bare = med["bare Win32 window (Wine)"]
    print(f"  tabrisk.exe / bare window    {med['tabrisk.exe (Wine)'] / bare:8.2f}  (target <= 1.5)")
    print(f"  tabrisk.exe / tabrisk        {med['tabrisk.exe (Wine)'] / med['tabrisk (libX11)']:8.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The running program's window, driven from outside, for either build.

    window_test.py path/to/tabrisk[.exe]

Runs in an Xvfb of its own (1920 x 1080), first with openbox as the window
manager, then without one. Each case starts the program, checks the window's
title, client size and background colour (where an empty cell shows it),
closes it the way the case says and expects exit status 0.

The Windows build gets a Wine prefix of its own (wineprefix-e2e beside the
wrapper): Wine's desktop process lives on the display of the first program
of a wineserver and dies with it, so a private display gets a private
server, ended when the test ends.
"""
import os
import subprocess
import sys
import time

import xwin
from e2e_env import EMULATOR, WINDOWS

NORD_BG = "#2e3440"
WHITE = "#ffffff"

# (arguments, client width, height, background, how to close)
WITH_WM = [
    ([], 1200, 800, WHITE, "wm"),
    (["--theme", "nord", "--geometry", "640x480"], 640, 480, NORD_BG, "wm"),
    # Openbox binds Alt+F4 to its close request.
    (["--geometry", "640x480"], 640, 480, WHITE, "alt+F4"),
]
WITHOUT_WM = [
    (["--fullscreen", "--theme", "nord"], 1918, 1078, NORD_BG, "delete"),
]
if WINDOWS:
    # Without a window manager Alt+F4 reaches the Wine window itself (while
    # the pointer is over it): the program's own close shortcut.
    WITHOUT_WM.append((["--geometry", "640x480"], 640, 480, WHITE, "alt+F4"))



def run_case(exe, env, display, with_wm, args, width, height, background, close):
    what = f"{args} closed by {close}"
    p = subprocess.Popen(EMULATOR + [exe] + args, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, start_new_session=True)
    window = xwin.wait_for_window(p, display)
    if window is None:
        xwin.stop(p)
        return [f"{what}: no window titled '{xwin.TITLE}'"]
    # The window settles (size, first repaint) shortly after it shows.
    deadline = time.monotonic() + 5
    while True:
        x, y, w, h = xwin.client_geometry(window, display)
        # An empty cell of the grid (D11), which shows the theme's background
        # in every window size the cases use.
        colour = xwin.screen_pixel(x + 330, y + 330, display)
        settled = (w, h) == (width, height) and colour == background
        if settled or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    failures = []
    if (w, h) != (width, height):
        failures.append(f"{what}: client size {w}x{h}, want {width}x{height}")
    if colour != background:
        failures.append(f"{what}: background {colour}, want {background}")

    if close == "wm":
        subprocess.run(["wmctrl", "-c", xwin.TITLE], env=env)
    elif close == "delete":
        xwin.send_delete_request(window, display)
    else:
        # The key goes to the focused window: under a window manager a newly
        # mapped window is focused a moment after it shows, so ask for the
        # focus first; without one, Wine gives the keys to the window under
        # the pointer.
        if with_wm:
            subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], env=env,
                           stderr=subprocess.DEVNULL, timeout=10)
        subprocess.run(["xdotool", "mousemove", str(x + 20), str(y + 20)], env=env)
        subprocess.run(["xdotool", "key", "alt+F4"], env=env)
    status = xwin.wait_exit(p)
    out, error = p.communicate()
    if status != 0 or out or error:
        failures.append(f"{what}: status {status}, stdout {out!r}, stderr {error!r}")
    return failures


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []
    with xwin.private_session() as env:
        display = env["DISPLAY"]
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        for case in WITH_WM:
            failures += run_case(exe, env, display, True, *case)
        wm.terminate()
        wm.wait()
        for case in WITHOUT_WM:
            failures += run_case(exe, env, display, False, *case)
    total = len(WITH_WM) + len(WITHOUT_WM)
    for f in failures:
        print("FAIL", f)
    print(f"{total} window cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

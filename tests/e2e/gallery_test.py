#!/usr/bin/env python3
"""The widget gallery as a black box, for either build.

    gallery_test.py path/to/gallery[.exe]

The common options end it before any window as in every toolkit program.
Then, in an Xvfb of its own without a window manager, it is started, its
window read back and closed with the delete request, which must end it with
status 0 and no output: in the default colours the rounded panel (right)
casts shadows where the plain panel (left) shows the background; with
PAVLUNE_ROUNDED=off the two panels are the same picture; in a dark theme the
background is the theme's and the shadows darken it.
"""
import os
import pathlib
import subprocess
import sys
import time

import xwin
from e2e_env import EMULATOR, native

HERE = pathlib.Path(__file__).resolve().parent
TITLE = "Pavlune - Widget Gallery"
WIDTH, HEIGHT, PANEL = 1200, 800, 600
# Below the middle of each panel's grid (its bottom edge is at y 484) and
# above the chart, which starts at y 496.
BELOW_GRID = 492
# The captions differ; the divider is the left panel's last column.
CAPTION_BOTTOM = 32



def capture(window, env):
    """The window's pixels as (width, height, rgb bytes)."""
    shot = subprocess.run(["xwd", "-id", str(window), "-nobdrs", "-silent"],
                          capture_output=True, env=env, check=True).stdout
    size = subprocess.run(["convert", "xwd:-", "-format", "%w %h", "info:-"], input=shot,
                          capture_output=True, check=True).stdout.split()
    rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=shot,
                         capture_output=True, check=True).stdout
    return int(size[0]), int(size[1]), rgb


def pixel(picture, x, y):
    w, _, rgb = picture
    i = 3 * (y * w + x)
    return tuple(rgb[i:i + 3])


def run_window(exe, env, extra_env):
    """Starts the gallery, waits until its picture has settled, closes it;
    (failures, picture)."""
    p = subprocess.Popen(EMULATOR + [exe], env=dict(env, **extra_env), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, start_new_session=True)
    what = f"gallery with {extra_env}"
    window = None
    deadline = time.monotonic() + 60
    while p.poll() is None and window is None and time.monotonic() < deadline:
        window = xwin.find_window(env["DISPLAY"], TITLE)
        time.sleep(0.1)
    if window is None:
        xwin.stop(p)
        return [f"{what}: no window titled '{TITLE}'"], None
    # Settled: the same picture twice, with the menu bar drawn.
    picture, last = None, None
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        picture = capture(window, env)
        if picture == last and picture[:2] == (WIDTH, HEIGHT) and \
                pixel(picture, 30, 50) != pixel(picture, 10, 400):
            break
        last = picture
        time.sleep(0.2)
    failures = []
    if picture[:2] != (WIDTH, HEIGHT):
        failures.append(f"{what}: window {picture[0]}x{picture[1]}, want {WIDTH}x{HEIGHT}")
    xwin.send_delete_request(window, env["DISPLAY"])
    status = xwin.wait_exit(p)
    out, error = p.communicate()
    if status != 0 or out or error:
        failures.append(f"{what}: status {status}, stdout {out!r}, stderr {error!r}")
    return failures, picture


def is_grey(c):
    return c[0] == c[1] == c[2]


def check_looks(picture, background, label):
    """The shadows of the rounded panel, and none in the plain one."""
    failures = []
    plain = pixel(picture, PANEL // 2, BELOW_GRID)
    rounded = pixel(picture, PANEL + PANEL // 2, BELOW_GRID)
    if plain != background:
        failures.append(f"{label}: below the plain grid {plain}, want the background {background}")
    if not (sum(rounded) < sum(background) and (not is_grey(background) or is_grey(rounded))):
        failures.append(f"{label}: below the rounded grid {rounded}, want a shadow on {background}")
    return failures


def same_panels(picture):
    """Pixels where the two panels differ, below the captions."""
    w, _, rgb = picture
    differ = 0
    for y in range(CAPTION_BOTTOM, HEIGHT):
        row = 3 * y * w
        left = rgb[row:row + 3 * (PANEL - 1)]
        right = rgb[row + 3 * PANEL:row + 3 * (2 * PANEL - 1)]
        if left != right:
            differ += sum(left[i:i + 3] != right[i:i + 3] for i in range(0, len(left), 3))
    return differ


def gallery_usage():
    """The gallery's usage: its name and description, then the common
    options as Tabrisk's usage has them (expected/usage.txt, their one
    pin), the logging lines replaced by the one of a program without log
    fields."""
    tabrisk = (HERE / "expected" / "usage.txt").read_bytes()
    common = tabrisk[tabrisk.index(b"common options:\n"):tabrisk.index(b"  --logging FILE.csv")]
    return (b"usage: gallery [common options] [app options]\n"
            b"The Pavlune widgets in the plain and the rounded look\n" + common +
            b"  --logging/--interval   not supported by this app (see README)\n")


def run_options(exe, env):
    """--help, --version and an unknown option: status and both streams,
    compared whole."""
    usage = gallery_usage()
    failures = []
    for args, status, out, err in (
            (["--help"], 0, usage, b""),
            (["--version"], 0, b"gallery 1.0.0\n", b""),
            (["--no-such-option"], 2, b"", b"error: unknown option --no-such-option\n" + usage),
    ):
        r = subprocess.run(EMULATOR + [exe] + args, env=env, capture_output=True, timeout=120)
        got = (r.returncode, r.stdout, r.stderr)
        want = (status, native(out), native(err))
        if got != want:
            failures.append(f"{args}: got status {got[0]}, stdout {got[1][:200]!r}, stderr "
                            f"{got[2][:200]!r}; want {want[0]}, {want[1][:80]!r}, {want[2][:80]!r}")
    return failures


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []
    with xwin.private_session() as env:
        env.pop("PAVLUNE_ROUNDED", None)
        failures += run_options(exe, env)

        f, picture = run_window(exe, env, {})
        failures += f
        if picture:
            failures += check_looks(picture, (255, 255, 255), "default colours")
            if same_panels(picture) == 0:
                failures.append("default colours: the two panels are the same picture")

        f, picture = run_window(exe, env, {"PAVLUNE_ROUNDED": "off"})
        failures += f
        if picture:
            differ = same_panels(picture)
            if differ:
                failures.append(f"PAVLUNE_ROUNDED=off: the panels differ in {differ} pixels")

        f, picture = run_window(exe, env, {"PAVLUNE_THEME": "nord"})
        failures += f
        if picture:
            failures += check_looks(picture, (0x2e, 0x34, 0x40), "nord")
    for f in failures:
        print("FAIL", f)
    print(f"gallery: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

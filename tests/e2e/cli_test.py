#!/usr/bin/env python3
"""Black-box test of the tabrisk command line, for either build.

    cli_test.py path/to/tabrisk[.exe]

The Windows build runs under the emulator named in PV_EMULATOR. It writes its
standard streams in the C runtime's text mode, as Windows console programs
do, so every line ends in CR LF there; the expected bytes are the Linux ones
with that one change, compared exactly.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

import xwin
from e2e_env import EMULATOR, WINDOWS, native

HERE = pathlib.Path(__file__).resolve().parent
USAGE = (HERE / "expected" / "usage.txt").read_bytes()
THEMES = (HERE / "expected" / "themes.txt").read_bytes()


def err(message):
    return b"error: " + message.encode() + b"\n" + USAGE


GEOMETRY = " (want WxH, 200x150..7680x4320)"

# (arguments, PAVLUNE_THEME or None, status, stdout, stderr)
CASES = [
    (["--version"], None, 0, b"Tabrisk 1.0.0\n", b""),
    (["--help"], None, 0, USAGE, b""),
    (["-h"], None, 0, USAGE, b""),
    (["--theme"], None, 0, THEMES, b""),
    (["--theme"], "nord", 0, THEMES, b""),
    (["--theme", "--quiet"], None, 0, THEMES, b""),
    (["--theme", "dracula", "--help"], None, 0, USAGE, b""),
    (["--theme", "Nord"], None, 2, b"", b"error: unknown theme 'Nord'\n" + THEMES),
    (["--theme=dark"], None, 2, b"", b"error: unknown theme 'dark'\n" + THEMES),
    (["--theme="], None, 2, b"", b"error: unknown theme ''\n" + THEMES),
    ([], "bogus", 2, b"", b"error: unknown theme 'bogus'\n" + THEMES),
    (["--geometry", "100x100"], None, 2, b"", err("invalid --geometry '100x100'" + GEOMETRY)),
    (["--geometry=800x600px"], None, 2, b"", err("invalid --geometry '800x600px'" + GEOMETRY)),
    (["--geometry"], None, 2, b"", err("--geometry needs WxH")),
    (["--screenshot", "shot.PNG"], None, 2, b"", err("invalid --screenshot 'shot.PNG' (want FILE.png)")),
    (["--screenshot="], None, 2, b"", err("--screenshot needs a file")),
    (["--logging"], None, 2, b"", err("--logging needs a file")),
    (["--interval", "0"], None, 2, b"", err("invalid --interval '0' (must be a number > 0)")),
    (["--interval", "inf"], None, 2, b"", err("invalid --interval 'inf' (must be a number > 0)")),
    (["--fullscreen=1"], None, 2, b"", err("unknown option --fullscreen=1")),
    (["--bogus", "--version"], None, 2, b"", err("unknown option --bogus")),
    (["--"], None, 2, b"", err("unknown option --")),
    # A usage error is reported before the theme is looked at.
    (["--theme", "bogus", "--geometry", "1x1"], None, 2, b"", err("invalid --geometry '1x1'" + GEOMETRY)),
]

# Command lines that start the program normally: each must open the window,
# end with status 0 when the window is asked to close, and write no file.
STARTING = [
    ["--logging", "out.csv"],
    ["--logging=out.csv", "--interval", "2"],
    ["--screenshot", "shot.png"],
    ["notes.csv", "-x"],
    ["--theme", "nord", "--geometry", "640x480", "--verbose"],
]


def environment(theme):
    env = dict(os.environ)
    env.pop("PAVLUNE_THEME", None)
    if theme is not None:
        env["PAVLUNE_THEME"] = theme
    return env


def start_and_close(exe, args, cwd):
    """Runs the program until its window shows, then sends the window
    manager's delete request. Returns (status, stdout, stderr); the status is
    None when there was no window or the program did not end."""
    p = subprocess.Popen(EMULATOR + [exe] + args, cwd=cwd, env=environment(None),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         start_new_session=True)
    status = None
    window = xwin.wait_for_window(p)
    if window is not None:
        xwin.send_delete_request(window)
        status = xwin.wait_exit(p)
    else:
        xwin.stop(p)
    out, error = p.communicate()
    return status, out, error


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []

    for args, theme, status, out, error in CASES:
        r = subprocess.run(EMULATOR + [exe] + args, env=environment(theme),
                           capture_output=True, timeout=60)
        got = (r.returncode, r.stdout, r.stderr)
        want = (status, native(out), native(error))
        if got != want:
            failures.append(f"{args} PAVLUNE_THEME={theme}: got {got!r}\n  want {want!r}")

    # The native build needs a display to start; scripts/test provides one.
    starting = STARTING if WINDOWS or os.environ.get("DISPLAY") else []
    if not starting:
        print("no display: the command lines that start the program are skipped")
    for args in starting:
        with tempfile.TemporaryDirectory() as cwd:
            status, out, error = start_and_close(exe, args, cwd)
            left = sorted(os.listdir(cwd))
            if status != 0 or out or error or left:
                failures.append(f"{args}: status {status}, stdout {out!r}, "
                                f"stderr {error!r}, files {left}")

    if not WINDOWS:
        # Without a display the native build ends with status 1 and says nothing.
        env = environment(None)
        env.pop("DISPLAY", None)
        r = subprocess.run([exe], env=env, capture_output=True, timeout=60)
        if (r.returncode, r.stdout, r.stderr) != (1, b"", b""):
            failures.append(f"no display: got {(r.returncode, r.stdout, r.stderr)!r}")

    total = len(CASES) + len(starting) + (0 if WINDOWS else 1)
    for f in failures:
        print("FAIL", f)
    print(f"{total - len(failures)} of {total} command lines behaved as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

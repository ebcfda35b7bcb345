"""An X display for scripts that run programs of both trees.

    with x_display() as env:   # os.environ, with DISPLAY set
        subprocess.run(..., env=env)

Uses the caller's DISPLAY, or starts a private Xvfb through scripts/lib.sh
(which lets Xvfb pick a free display number) and ends it afterwards.
"""
import contextlib
import os
import pathlib
import signal
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent


@contextlib.contextmanager
def x_display():
    env = dict(os.environ)
    if env.get("DISPLAY"):
        yield env
        return
    out = subprocess.run(["sh", "-c", f'. "{ROOT}/scripts/lib.sh" && start_xvfb 1920x1080x24 && '
                          'echo "$DISPLAY $XVFB_PID"'], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("could not start Xvfb")
    env["DISPLAY"], pid = out.stdout.split()
    try:
        yield env
    finally:
        os.kill(int(pid), signal.SIGTERM)

"""X displays for the tests and the benchmarks, started the one way the
scripts and the Wine wrapper start theirs: scripts/lib.sh's start_xvfb
(which lets Xvfb pick a free display number and waits until it takes
clients).

    server, display = start_xvfb("1920x1080x24")   # a private Xvfb
    ...
    server.terminate()
    server.wait()

    with x_display() as env:   # os.environ, with DISPLAY set
        subprocess.run(..., env=env)
"""
import contextlib
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent

# The shell that starts the server stays its parent: it prints the display
# once the server takes clients, then waits for it; told to end (SIGTERM,
# or ^C: a server started with & ignores SIGINT), it ends the server and
# waits for it before it ends itself. The trap is set before the display
# is printed, and a caller sends nothing earlier.
_SERVE = """
. "$1/scripts/lib.sh" || exit 1
start_xvfb "$2" || exit 1
trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID"; exit 0' TERM INT HUP
echo "$DISPLAY"
wait "$XVFB_PID"
"""


def start_xvfb(size="1920x1080x24"):
    """A private Xvfb: (process, ":N"). terminate() and wait() on the
    process end the server. Raises RuntimeError when it cannot start."""
    process = subprocess.Popen(["sh", "-c", _SERVE, "sh", str(ROOT), size],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    display = process.stdout.readline().strip()
    process.stdout.close()
    if not display:
        process.wait()
        raise RuntimeError(f"could not start Xvfb (screen {size})")
    return process, display


@contextlib.contextmanager
def x_display():
    """The caller's DISPLAY, or a private Xvfb for the block."""
    env = dict(os.environ)
    if env.get("DISPLAY"):
        yield env
        return
    try:
        server, env["DISPLAY"] = start_xvfb()
    except RuntimeError as e:
        sys.exit(str(e))
    try:
        yield env
    finally:
        server.terminate()
        server.wait()

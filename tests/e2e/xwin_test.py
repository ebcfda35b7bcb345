#!/usr/bin/env python3
"""Checks of the private Xvfb that every e2e session, the scripts and the
Wine wrapper start (scripts/lib.sh's start_xvfb, through
xdisplay.start_xvfb here): several started at once each get a display of
their own that takes clients at the size asked for, ending one ends its
server and leaves the others, and a server that cannot start is an error
at once, not a display that never answers."""
import os
import signal
import subprocess
import sys
import threading
import time

import xwin

SIZES = ["640x480x24", "800x600x24", "1024x768x24", "1920x1080x24"]


def dimensions(display):
    """The screen's size as xdpyinfo reports it, or None when the display
    takes no client."""
    r = subprocess.run(["xdpyinfo", "-display", display], capture_output=True, text=True,
                       timeout=30)
    for line in r.stdout.splitlines():
        if line.strip().startswith("dimensions:"):
            return line.split()[1]
    return None


def ended(pid, seconds=5):
    """Whether the process is gone (or a zombie nobody has reaped yet)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except OSError:
            return True
        time.sleep(0.05)
    return False


def main():
    failures = []
    started, errors = [None] * len(SIZES), []

    def start(i):
        try:
            started[i] = xwin.start_xvfb(SIZES[i])
        except RuntimeError as e:
            errors.append(str(e))

    threads = [threading.Thread(target=start, args=(i,)) for i in range(len(SIZES))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failures += [f"starting: {e}" for e in errors]
    servers = [s for s in started if s]
    names = [display for _, display in servers]
    if len(set(names)) != len(names):
        failures.append(f"displays shared between servers started at once: {names}")
    for size, server in zip(SIZES, started):
        if server and dimensions(server[1]) != size.rsplit("x", 1)[0]:
            failures.append(f"{server[1]} asked for {size}: {dimensions(server[1])}")

    # Ending the first leaves no server behind and the others running.
    if servers:
        process, display = servers[0]
        children = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True,
                                  text=True).stdout.split()
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            failures.append(f"{display}: terminate() did not end it")
            for pid in children:
                os.kill(int(pid), signal.SIGKILL)
            process.kill()
        if not children or not all(ended(int(pid)) for pid in children):
            failures.append(f"{display}: its server {children} outlived terminate()")
        if dimensions(display) is not None:
            failures.append(f"{display} still takes clients after terminate()")
        for _, other in servers[1:]:
            if dimensions(other) is None:
                failures.append(f"{other} stopped with {display}")
    for process, _ in servers[1:]:
        process.terminate()
        process.wait(timeout=30)

    t0 = time.monotonic()
    try:
        server = xwin.start_xvfb("0x0x7")
        failures.append(f"a screen of 0x0x7 started {server[1]}")
        server[0].terminate()
        server[0].wait()
    except RuntimeError:
        if time.monotonic() - t0 > 20:
            failures.append("a server that cannot start took over 20 s to say so")

    for f in failures:
        print("FAIL", f)
    print(f"xwin: {len(SIZES)} servers at once, one ended, one refused: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    os.environ.pop("DISPLAY", None)
    sys.exit(main())

#!/usr/bin/env python3
"""A storm of random input into the running program, on either build.

    storm_test.py path/to/tabrisk[.exe] [events]

The program runs in an Xvfb of its own with openbox. Events go in through
XTest, as a person's would, in batches of 500: key presses and releases,
button presses and releases (left, middle, right, both wheel directions)
and pointer motion, all inside the window's client area. After each batch
the test waits until the program has caught up (its window stops changing),
so the storm measures the program rather than a queue. Caught up means
idle: the program's processor time stops growing (under Wine the screen
is no sign of it, since Wine presents a busy window's pixels late). Then:

- the program must still be running and answer a click;
- closing the window through the window manager must end it with status 0
  and no output;
- its resident memory, read at 0, half and all of the events, must stay
  flat (reported; a growth of more than 32 MB from half to the end fails).
"""
import os
import random
import subprocess
import sys
import time

import gui

KEYS = ["a", "b", "z", "0", "1", "7", "9", "equal", "minus", "period", "slash", "space",
        "Return", "KP_Enter", "Tab", "Escape", "BackSpace", "Delete", "Left", "Right", "Up",
        "Down", "Home", "End", "Prior", "Next", "F2", "F5"]
BUTTONS = [1, 1, 1, 1, 2, 3, 4, 5]


def program_pid(s):
    """The process that runs the program: itself on Linux; under Wine the
    Wine process whose command line names the .exe (the largest of those,
    since the wrapper's shell and `timeout` name it too)."""
    if not gui.WINDOWS:
        return s.process.pid
    # Only this session's processes: the program runs in a session of its
    # own, and other runs of it may share the machine.
    out = subprocess.run(["pgrep", "-s", str(s.process.pid), "-f", os.path.basename(s.exe)],
                         capture_output=True, text=True).stdout
    return max((int(p) for p in out.split()), key=lambda pid: resident_kb(pid))


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except OSError:
        return None


def wait_idle(pid, quiet=0.3, limit=600):
    """Waits until the process has used no processor time for `quiet`
    seconds; False after `limit` seconds of work (a hang, or a storm the
    program cannot keep up with)."""
    deadline = time.monotonic() + limit
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = cpu_ticks(pid)
        if now is None:
            return True  # it ended; the caller sees that
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return True
    return False


def storm(s, rng, count):
    x = s.x
    codes = [x.keycode(k) for k in KEYS]
    held_keys, held_buttons = set(), set()
    for _ in range(count):
        r = rng.random()
        if r < 0.35:
            code = rng.choice(codes)
            if code in held_keys:
                x.key(code, False)
                held_keys.discard(code)
            else:
                x.key(code, True)
                held_keys.add(code)
                if rng.random() < 0.8:  # most keys are released at once
                    x.key(code, False)
                    held_keys.discard(code)
        elif r < 0.7:
            x.motion(s.ox + rng.randrange(s.width), s.oy + rng.randrange(s.height))
        else:
            b = rng.choice(BUTTONS)
            if b in held_buttons:
                x.button(b, False)
                held_buttons.discard(b)
            else:
                x.button(b, True)
                held_buttons.add(b)
                if b in (4, 5) or rng.random() < 0.5:
                    x.button(b, False)
                    held_buttons.discard(b)
    for code in held_keys:
        x.key(code, False)
    for b in held_buttons:
        x.button(b, False)
    x.sync()


def main():
    exe = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    batch = 500
    rng = random.Random(20261225)
    failures = []
    started = time.monotonic()
    with gui.Session(exe, []) as s:
        s.settle()
        pid = program_pid(s)
        wait_idle(pid)
        memory = {0: resident_kb(pid)}
        sent = 0
        while sent < total:
            n = min(batch, total - sent)
            storm(s, rng, n)
            sent += n
            if not wait_idle(pid):
                failures.append(f"the program was still busy 600 s after event {sent}")
                break
            if s.process.poll() is not None:
                failures.append(f"the program ended after {sent} events, "
                                f"status {s.process.returncode}")
                break
            if sent == total // 2 or sent == total:
                memory[sent] = resident_kb(pid)
        if not failures:
            # Still answering: a click on the grid changes what it shows
            # (selects a cell, or starts editing the current one).
            s.x.key(s.x.keycode("Escape"), True)
            s.x.key(s.x.keycode("Escape"), False)
            wait_idle(pid)
            before = s.settle()
            s.click(300, 420)
            try:
                s.wait_for(lambda f: f.image._rows != before.image._rows, seconds=30,
                           what="the window to answer a click after the storm")
            except AssertionError as e:
                failures.append(str(e))
            status = s.close()
            if status != 0 or s.out or s.err:
                failures.append(f"exit status {status}, stdout {s.out!r}, stderr {s.err!r}")
    mb = {k: v / 1024 for k, v in memory.items()}
    print(f"storm: {total} events in {time.monotonic() - started:.0f} s; resident memory "
          + ", ".join(f"{mb[k]:.1f} MB at {k}" for k in sorted(mb)))
    if total // 2 in memory and total in memory and memory[total] - memory[total // 2] > 32 * 1024:
        failures.append("resident memory grew by more than 32 MB over the second half")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

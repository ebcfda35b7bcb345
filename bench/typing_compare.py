#!/usr/bin/env python3
"""Typing long text into the running program, both builds side by side.

    bench/typing_compare.py [runs] [line keys] [editor keys] [close keys]

Each run starts the program in a private Xvfb with openbox (the Windows
build under Wine, in a prefix of its own), types with xdotool as fast as it
sends keys, and measures the processor time the program (and, under Wine,
its wineserver, apart) spent from the first key until it is quiet again:
- "line": `line keys` characters (4000) typed into the formula line;
- "editor": `editor keys` characters (1000) typed into a cell, which opens
  the grid's editor with the first of them;
- "close": `close keys` characters (3000) typed into the formula line and
  the close request sent at once; the seconds from the request until the
  program has ended.
Typing a few keys into an empty line is measured too ("line_short", 10
keys). The builds take turns, so that both see the same load; the median
and the worst of the runs are printed, and the ratio Windows / Linux of the
medians. The 4000 keys go to the bare Win32 window of bench/bare_window.c
under the same Wine too ("bare"): what Wine spends on keys for any program,
which on its own costs more than the Linux build's whole program. That is
why bench/typing_bench.cpp measures the program's own work on a key, in
process, for the ratios between texts and builds.
"""
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/e2e"))
import xwin  # noqa: E402

WINE_RUN = ROOT / "build/win/wine-run"
BUILDS = {"linux": [str(ROOT / "build/linux/bin/tabrisk")],
          "win": [str(WINE_RUN), str(ROOT / "build/win/bin/tabrisk.exe")],
          "bare": [str(WINE_RUN), str(ROOT / "build/win/bin/bare_window.exe")]}
TITLES = {"linux": xwin.TITLE, "win": xwin.TITLE, "bare": "Bare window"}
PREFIX = ROOT / "build/win/wineprefix-bench"
TICKS = os.sysconf("SC_CLK_TCK")
# Window coordinates: the formula line, and cell B12 (left of the chart).
LINE_AT = (600, 78)
CELL_AT = (46 + 84 + 42, 92 + 22 + 11 * 20 + 10)


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICKS


def program_pids(sid):
    """The processes of the program's session (under Wine, the wrapper and
    the Windows process)."""
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            if int(stat[3]) == sid:
                pids.append(int(entry.name))
        except OSError:
            continue
    return pids


def server_pids():
    """The wineserver of the bench's prefix, which runs in a session of its
    own."""
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().startswith("wineserver"):
                continue
            if b"\0WINEPREFIX=" + str(PREFIX).encode() + b"\0" in b"\0" + (entry /
                                                                          "environ").read_bytes():
                pids.append(int(entry.name))
        except OSError:
            continue
    return pids


def usage(sid):
    """Processor seconds so far: (the program, its wineserver)."""
    return cpu_seconds(program_pids(sid)), cpu_seconds(server_pids())


def quiet(sid, step=0.25, limit=300):
    """Waits until the program's processor time stops growing."""
    start = time.monotonic()
    last = usage(sid)[0]
    last_growth = time.monotonic()
    while time.monotonic() - start < limit:
        time.sleep(step)
        now = usage(sid)[0]
        if now - last > 0.02:
            last, last_growth = now, time.monotonic()
        elif time.monotonic() - last_growth > 1.0:
            return
    raise RuntimeError("the program never became quiet")


def keys(n):
    # Letters and digits only: each is one key on the US layout.
    piece = "abcdefghij0123456789"
    return (piece * (n // len(piece) + 1))[:n]


def run_once(build, scenario, count):
    xvfb, display = xwin.start_xvfb("1920x1080x24")
    env = dict(os.environ, DISPLAY=display, PV_WINEPREFIX=str(PREFIX), PV_WINE_TIMEOUT="3600",
               LC_ALL="C.UTF-8")
    env.pop("PAVLUNE_THEME", None)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    process = subprocess.Popen(BUILDS[build], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        window = None
        deadline = time.monotonic() + 60
        while window is None and process.poll() is None and time.monotonic() < deadline:
            window = xwin.find_window(display, TITLES[build])
            time.sleep(0.1)
        if window is None:
            raise RuntimeError(f"{build}: no window")
        def xdo(*args):
            subprocess.run(["xdotool", *args], env=env, check=True, timeout=600,
                           stderr=subprocess.DEVNULL)
        xdo("windowactivate", "--sync", str(window))
        ox, oy, _, _ = xwin.client_geometry(window, display)
        quiet(process.pid)
        x, y = CELL_AT if scenario == "editor" else LINE_AT
        xdo("mousemove", str(ox + x), str(oy + y), "click", "1")
        quiet(process.pid)
        before = usage(process.pid)
        xdo("type", "--delay", "0", keys(count))
        if scenario == "close":
            asked = time.monotonic()
            subprocess.run(["wmctrl", "-c", xwin.TITLE], env=env, check=True)
            if xwin.wait_exit(process, 300) is None:
                raise RuntimeError(f"{build}: the close request did nothing")
            return time.monotonic() - asked, 0.0
        quiet(process.pid)
        after = usage(process.pid)
        return after[0] - before[0], after[1] - before[1]
    finally:
        xwin.stop(process)
        if build != "linux":
            server = "/usr/lib/wine/wineserver"
            subprocess.run([server if os.path.exists(server) else "wineserver", "-k"],
                           env=dict(env, WINEPREFIX=str(PREFIX)), stderr=subprocess.DEVNULL)
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()


def main():
    args = [int(a) for a in sys.argv[1:]]
    runs = args[0] if args else 3
    counts = {"line": 4000, "line_short": 10, "editor": 1000, "close": 3000}
    for name, value in zip(("line", "editor", "close"), args[1:]):
        counts[name] = value
    results = {}
    for _ in range(runs):
        for scenario, count in counts.items():
            for build in BUILDS:
                if build == "bare" and scenario != "line":
                    continue
                results.setdefault((scenario, build), []).append(run_once(build, scenario, count))
    print(f"typing_compare: {runs} runs; processor seconds of the program (close: seconds from "
          "the request to its end), median and worst; under Wine also its wineserver's")
    print(f"  {'scenario':18} {'linux':>7} {'worst':>7} {'win':>7} {'worst':>7} {'server':>7} "
          f"{'win/linux':>9}")
    for scenario, count in counts.items():
        lx = [r[0] for r in results[(scenario, "linux")]]
        wn = [r[0] for r in results[(scenario, "win")]]
        server = statistics.median(r[1] for r in results[(scenario, "win")])
        ml, mw = statistics.median(lx), statistics.median(wn)
        print(f"  {scenario + ' ' + str(count):18} {ml:7.3f} {max(lx):7.3f} {mw:7.3f} "
              f"{max(wn):7.3f} {server:7.3f} {mw / ml if ml else float('nan'):9.2f}")
    bare = [r[0] for r in results[("line", "bare")]]
    server = statistics.median(r[1] for r in results[("line", "bare")])
    print(f"  {'bare line ' + str(counts['line']):18} {'':7} {'':7} {statistics.median(bare):7.3f} "
          f"{max(bare):7.3f} {server:7.3f}")


if __name__ == "__main__":
    main()

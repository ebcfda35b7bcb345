"""The running program, driven from outside like a person would: a private
Xvfb with openbox, the program started in it (under Wine for the Windows
build), clicks, drags and keys through xdotool, the screen read back by
pixel, and digits and capitals read by matching the program's own glyphs
(Glyphs).

    with Session(exe, ["--theme", "nord"]) as s:
        s.click(250, 180)          # window coordinates
        s.type("=B2*2"); s.key("Return")
        s.wait_for(lambda img: img.at(...) == 0x...)

Positions are window coordinates (the client area's top-left is 0, 0); the
session adds the window's place on the screen.
"""
import subprocess
import time

import xgrab
import xwin
from e2e_env import EMULATOR, WINDOWS

SCREEN = (1920, 1080)


class Frame:
    """A capture of the window's client area, in window coordinates."""

    def __init__(self, image, ox, oy):
        self.image, self.ox, self.oy = image, ox, oy

    def at(self, x, y):
        return self.image.rgb(self.ox + x, self.oy + y)

    def count(self, colour, x, y, w, h):
        return sum(self.at(c, r) == colour for r in range(y, y + h) for c in range(x, x + w))

    def colours(self, x, y, w, h):
        return {self.at(c, r) for r in range(y, y + h) for c in range(x, x + w)}


def _luma(p):
    return (p >> 16 & 255) * 0.299 + (p >> 8 & 255) * 0.587 + (p & 255) * 0.114


def _coverage(frame, x, y, w, h):
    """How strongly each pixel of an area stands out from the area's
    commonest colour (the paper), 0..1 relative to the strongest one: the
    ink of anti-aliased text as grey levels, the same whatever its colours,
    on a light theme or a dark one. {(column, row): coverage} for the pixels
    that show any; empty when nothing stands out."""
    pixels = {(c, r): _luma(frame.at(x + c, y + r)) for r in range(h) for c in range(w)}
    values = [round(v) for v in pixels.values()]
    paper = max(set(values), key=values.count)
    strongest = max(abs(v - paper) for v in pixels.values())
    if strongest < 40:
        return {}
    out = {}
    for pos, v in pixels.items():
        k = abs(v - paper) / strongest
        if k > 0.15:
            out[pos] = k
    return out


def _baseline(cov):
    """The bottom row of solid ink (more than half covered) that most of the
    glyphs (parts between gaps) share, the lowest of those that tie: where
    digits and capitals stand, above a comma's tail."""
    ends = [max(r for (_, r), k in part.items() if k > 0.5) for part in _split_at_gaps(cov)]
    return max(set(ends), key=lambda r: (ends.count(r), r))


def _on_baseline(cov, bottom=None):
    """Coverage relative to the left edge of its solid ink and to the
    baseline (`bottom` when given)."""
    left = min(c for (c, _), k in cov.items() if k > 0.5)
    if bottom is None:
        bottom = _baseline(cov)
    return {(c - left, bottom - r): k for (c, r), k in cov.items()}


def _split_at_gaps(cov):
    """Coverage split into parts at columns without solid ink."""
    solid_columns = sorted({c for (c, _), k in cov.items() if k > 0.5})
    runs, current = [], []
    for c in solid_columns:
        if current and c != current[-1] + 1:
            runs.append(current)
            current = []
        current.append(c)
    runs.append(current)
    return [{p: k for p, k in cov.items() if run[0] <= p[0] <= run[-1]} for run in runs]


class Glyphs:
    """Reads digits and capital letters off the screen by comparing them
    with the program's own rendering of them: the row numbers and the column
    letters of the grid's headers, taken from a frame of the running program.
    Whatever the font on this machine, the same font draws both.

    Glyphs are compared as grey levels, so that the faint columns of
    anti-aliased text count for what they are, and may lie a pixel apart. Reading goes left to right:
    where solid ink starts, the template nearest to what lies there is taken
    and its width skipped."""

    # The largest difference, as a share of a template's ink, still read as
    # that template.
    tolerance = 0.4

    def __init__(self, frame, grid_x, grid_y, row_header, col_header, row_h, col_w):
        # Unselected headers first: the current cell's header is highlighted,
        # and in a dark theme its light label hardly stands out from the
        # highlight.
        self.templates = {}
        for n in list(range(2, 12)) + [1]:
            top = grid_y + col_header + (n - 1) * row_h
            cov = _coverage(frame, grid_x + 1, top + 1, row_header - 2, row_h - 2)
            if not cov:
                continue
            # A one-digit label is one glyph, however anti-aliasing splits it.
            parts = [cov] if n < 10 else _split_at_gaps(cov)
            if len(parts) == len(str(n)):
                for ch, part in zip(str(n), parts):
                    self.templates.setdefault(ch, _on_baseline(part))
        for col in list(range(1, 7)) + [0]:  # the columns the chart does not cover
            left = grid_x + row_header + col * col_w
            cov = _coverage(frame, left + 1, grid_y + 1, col_w - 2, col_header - 2)
            if cov:
                self.templates.setdefault(chr(ord("A") + col), _on_baseline(cov))

    def learn(self, ch, frame, x, y, w, h, part=None):
        """Adds the glyph drawn in an area (a cell holding that one
        character as text) to the templates; or, with `part`, the glyph that
        is that part of the area's text (a comma between digits, which show
        where the baseline is)."""
        cov = _coverage(frame, x, y, w, h)
        if not cov:
            return
        if part is None:
            self.templates[ch] = _on_baseline(cov)
            return
        self.templates[ch] = _on_baseline(_split_at_gaps(cov)[part], _baseline(cov))

    def read(self, frame, x, y, w, h):
        cov = _coverage(frame, x, y, w, h)
        if not cov:
            return ""
        area = _on_baseline(cov)
        starts = sorted({c for (c, _), k in area.items() if k > 0.5})
        out, at = "", starts[0]
        while True:
            def misfit(template):
                # Anti-aliasing on another background can move a faint row
                # or column across the threshold: a shift of one pixel either
                # way is allowed.
                width = max(c for c, _ in template) + 1
                mass = sum(template.values())
                best = float("inf")
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        window = {(c - at - dx, r - dy): k for (c, r), k in area.items()
                                  if at + dx <= c < at + dx + width}
                        keys = window.keys() | template.keys()
                        diff = sum(abs(window.get(p, 0) - template.get(p, 0)) for p in keys)
                        best = min(best, diff / mass)
                return best
            ch = min(self.templates, key=lambda t: misfit(self.templates[t]))
            template = self.templates[ch]
            out += ch if misfit(template) <= self.tolerance else "?"
            at += max(c for c, _ in template) + 1
            later = [c for c in starts if c >= at]
            if not later:
                return out
            at = later[0]


class Session:
    """screen: the Xvfb's size; layout: a keyboard layout for setxkbmap
    ("de"), set before the program starts (Wine reads it then); env:
    variables for the program (a locale, say); emulator: what runs the
    program (the tree's, PV_EMULATOR, by default; [] for the Linux build when
    a test drives both); title: its window's."""

    def __init__(self, exe, args=(), wm=True, screen=SCREEN, layout=None, env=None,
                 emulator=None, title=xwin.TITLE):
        self.exe, self.args, self.wm, self.title = exe, list(args), wm, title
        self.screen, self.layout, self.extra_env = screen, layout, dict(env or {})
        self.emulator = EMULATOR if emulator is None else list(emulator)
        self.status = None
        self.out = self.err = b""

    # ---- life cycle ----

    def __enter__(self):
        self.session = xwin.private_session(f"{self.screen[0]}x{self.screen[1]}x24",
                                            self.emulator)
        self.env = self.session.__enter__()
        self.display = self.env["DISPLAY"]
        if self.layout:
            subprocess.run(["setxkbmap", self.layout], env=self.env, check=True, timeout=30)
        self.env.update(self.extra_env)
        if self.emulator:
            # A session lasts as long as its scenarios (the storm: minutes);
            # the test's own time limit bounds it.
            self.env["PV_WINE_TIMEOUT"] = "3600"
        self.wm_process = None
        if self.wm:
            self.wm_process = subprocess.Popen(["openbox"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        self.x = xgrab.Display(self.display)
        self.process = subprocess.Popen(self.emulator + [self.exe] + self.args, env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self.window = xwin.wait_for_window(self.process, self.display, title=self.title)
        if self.window is None:
            self.__exit__(None, None, None)
            raise RuntimeError(f"no window for {self.args}")
        self.ox, self.oy, self.width, self.height = xwin.client_geometry(self.window,
                                                                          self.display)
        if self.wm:
            self.xdo("windowactivate", "--sync", str(self.window))
            # The window manager may place the window after it shows (on a
            # short screen openbox moves it up to fit): a stale place would
            # send every click and capture off by that much, so the place is
            # taken once it has held for a while.
            self.ox, self.oy, self.width, self.height = self._still_geometry()
        return self

    def _still_geometry(self, held=0.5, limit=10):
        deadline = time.monotonic() + limit
        last, since = xwin.client_geometry(self.window, self.display), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = xwin.client_geometry(self.window, self.display)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= held:
                break
        return last

    def close(self):
        """Closes the window through the window manager; the exit status."""
        if self.status is None and self.process.poll() is None:
            subprocess.run(["wmctrl", "-c", self.title], env=self.env)
            self.status = xwin.wait_exit(self.process)
            self.out, self.err = self.process.communicate()
        return self.status

    def destroy(self, seconds=2):
        """Destroys the window from another client, as a window manager's
        "kill window" or `xdotool windowclose` does; the exit status, or
        None when the program outlived `seconds` (it is then killed)."""
        if self.status is None and self.process.poll() is None:
            self.xdo("windowclose", str(self.window))
            self.status = xwin.wait_exit(self.process, seconds)
            self.out, self.err = self.process.communicate()
        return self.status

    def __exit__(self, *exc):
        if self.process.poll() is None:
            xwin.stop(self.process)
        self.x.close()
        if self.wm_process:
            self.wm_process.terminate()
            self.wm_process.wait()
        self.session.__exit__(None, None, None)
        return False

    # ---- input ----

    def xdo(self, *args):
        # xdotool reads the text it types in its locale's encoding: UTF-8.
        subprocess.run(["xdotool", *args], env=dict(self.env, LC_ALL="C.UTF-8"), check=True,
                       timeout=30, stderr=subprocess.DEVNULL)

    def move(self, x, y):
        self.xdo("mousemove", str(self.ox + x), str(self.oy + y))

    def click(self, x, y, button=1):
        self.xdo("mousemove", str(self.ox + x), str(self.oy + y), "click", str(button))

    def drag(self, x1, y1, x2, y2, steps=4):
        """Presses at (x1, y1), moves in steps to (x2, y2), releases."""
        args = ["mousemove", str(self.ox + x1), str(self.oy + y1), "mousedown", "1"]
        for i in range(1, steps + 1):
            args += ["mousemove", str(self.ox + x1 + (x2 - x1) * i // steps),
                     str(self.oy + y1 + (y2 - y1) * i // steps)]
        self.xdo(*args, "mouseup", "1")

    def type(self, text):
        self.xdo("type", "--delay", "30", text)

    def key(self, *names):
        self.xdo("key", "--delay", "30", *names)

    def resize(self, width, height):
        """Asks for another client size, as a user dragging the frame does;
        the session's idea of the window follows what was granted."""
        self.xdo("windowsize", "--sync", str(self.window), str(width), str(height))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.ox, self.oy, self.width, self.height = xwin.client_geometry(self.window,
                                                                              self.display)
            if (self.width, self.height) == (width, height):
                return
            time.sleep(0.1)

    # ---- output ----

    def frame(self):
        w = min(self.width, self.screen[0] - self.ox)
        h = min(self.height, self.screen[1] - self.oy)
        return Frame(self.x.grab(self.ox, self.oy, w, h), self.ox, self.oy)

    def wait_for(self, predicate, seconds=10, what="the expected picture"):
        """The first frame for which predicate(frame) holds; raises after a while."""
        deadline = time.monotonic() + seconds
        while True:
            f = self.frame()
            if predicate(f):
                return f
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}")
            time.sleep(0.05)

    def settle(self, seconds=0.3, limit=10):
        """Waits until two captures `seconds` apart are alike; the last frame.
        Raises when the window is still changing after `limit` seconds: a
        window that never stops repainting is not settled, and a frame of it
        would make any later comparison meaningless."""
        deadline = time.monotonic() + limit
        last = self.frame()
        while True:
            time.sleep(seconds)
            f = self.frame()
            if f.image._rows == last.image._rows:
                return f
            if time.monotonic() > deadline:
                raise AssertionError(f"the window was still changing after {limit} s")
            last = f


def run_scenarios(session, scenarios, prefix=""):
    """Runs each scenario(session, state) in order on one shared state, as a
    person's session goes on from where the last step left it; the failures,
    each named "prefix scenario: failure". One that raises fails alone: a
    broken scenario must not hide the rest."""
    failures, state = [], {}
    for scenario in scenarios:
        try:
            got = scenario(session, state)
        except Exception as e:
            got = [f"raised {e!r}"]
        failures += [f"{prefix}{scenario.__name__}: {g}" for g in got]
    return failures

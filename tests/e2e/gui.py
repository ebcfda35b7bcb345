"""The running program, driven from outside like a person would: a private
Xvfb with openbox, the program started in it (under Wine for the Windows
build), clicks, drags and keys through xdotool, the screen read back by
pixel, and text read by OCR of an enlarged crop.

    with Session(exe, ["--theme", "nord"]) as s:
        s.click(250, 180)          # window coordinates
        s.type("=B2*2"); s.key("Return")
        s.wait_for(lambda img: img.at(...) == 0x...)
        text = s.read_text(x, y, w, h)

Positions are window coordinates (the client area's top-left is 0, 0); the
session adds the window's place on the screen.
"""
import os
import subprocess
import tempfile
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


class Session:
    def __init__(self, exe, args=(), wm=True, size="1200x800"):
        self.exe, self.args, self.wm = exe, list(args), wm
        self.status = None
        self.out = self.err = b""

    # ---- life cycle ----

    def __enter__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(w)
        self.display = ":" + os.read(r, 16).decode().strip()
        os.close(r)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("PAVLUNE_THEME", None)
        if WINDOWS:
            self.env["PV_WINEPREFIX"] = os.path.join(os.path.dirname(EMULATOR[0]),
                                                     "wineprefix-e2e")
        self.wm_process = None
        if self.wm:
            self.wm_process = subprocess.Popen(["openbox"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        self.x = xgrab.Display(self.display)
        self.process = subprocess.Popen(EMULATOR + [self.exe] + self.args, env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self.window = xwin.wait_for_window(self.process, self.display)
        if self.window is None:
            self.__exit__(None, None, None)
            raise RuntimeError(f"no window for {self.args}")
        self.ox, self.oy, self.width, self.height = xwin.client_geometry(self.window,
                                                                          self.display)
        if self.wm:
            self.xdo("windowactivate", "--sync", str(self.window))
        return self

    def close(self):
        """Closes the window through the window manager; the exit status."""
        if self.status is None and self.process.poll() is None:
            subprocess.run(["wmctrl", "-c", xwin.TITLE], env=self.env)
            self.status = xwin.wait_exit(self.process)
            self.out, self.err = self.process.communicate()
        return self.status

    def __exit__(self, *exc):
        if self.process.poll() is None:
            xwin.stop(self.process)
        self.x.close()
        if WINDOWS:
            server = "/usr/lib/wine/wineserver"
            subprocess.run([server if os.path.exists(server) else "wineserver", "-k"],
                           env=dict(self.env, WINEPREFIX=self.env["PV_WINEPREFIX"]),
                           stderr=subprocess.DEVNULL)
        if self.wm_process:
            self.wm_process.terminate()
            self.wm_process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        return False

    # ---- input ----

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=30,
                       stderr=subprocess.DEVNULL)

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

    # ---- output ----

    def frame(self):
        w, h = min(self.width, SCREEN[0] - self.ox), min(self.height, SCREEN[1] - self.oy)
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
        """Waits until two captures `seconds` apart are alike; the last frame."""
        deadline = time.monotonic() + limit
        last = self.frame()
        while True:
            time.sleep(seconds)
            f = self.frame()
            if f.image._rows == last.image._rows or time.monotonic() > deadline:
                return f
            last = f

    def read_text(self, frame, x, y, w, h, scale=4):
        """OCR of an area of a frame, enlarged: the fonts are small bitmaps."""
        with tempfile.TemporaryDirectory() as tmp:
            src, big = os.path.join(tmp, "a.ppm"), os.path.join(tmp, "b.png")
            with open(src, "wb") as f:
                f.write(frame.image.ppm(frame.ox + x, frame.oy + y, w, h))
            subprocess.run(["convert", src, "-filter", "point", "-resize", f"{scale * 100}%",
                            "-colorspace", "Gray", "-normalize", big], check=True)
            out = subprocess.run(["tesseract", big, "-", "--psm", "7"], capture_output=True,
                                 text=True).stdout
        return out.strip()

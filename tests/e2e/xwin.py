"""Helpers for the e2e tests that drive the running program's window from
outside: finding it, reading its size and pixels, and closing it the ways a
user or a window manager does.

The delete request is sent with a few lines of Xlib through ctypes, so the
tests need no window manager for it and no Python Xlib package.
"""
import contextlib
import ctypes
import ctypes.util
import os
import pathlib
import signal
import subprocess
import sys
import time

from e2e_env import EMULATOR

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from xdisplay import start_xvfb  # noqa: E402,F401 (the e2e tests' Xvfb too)

TITLE = "Tabrisk - Spreadsheet"


@contextlib.contextmanager
def private_session(size="1920x1080x24", emulator=EMULATOR):
    """The environment for running programs on a private Xvfb (started by
    xdisplay.start_xvfb): DISPLAY set, PAVLUNE_THEME unset and, for a
    program run under Wine (`emulator`, the tree's by default), the window
    tests' Wine prefix (wineprefix-e2e beside the wrapper), whose server
    ends with the display: Wine's desktop process lives on the display of a
    server's first program and dies with it."""
    xvfb, display = start_xvfb(size)
    env = dict(os.environ, DISPLAY=display)
    env.pop("PAVLUNE_THEME", None)
    if emulator:
        env["PV_WINEPREFIX"] = os.path.join(os.path.dirname(emulator[0]), "wineprefix-e2e")
    try:
        yield env
    finally:
        if emulator:
            server = "/usr/lib/wine/wineserver"
            subprocess.run([server if os.path.exists(server) else "wineserver", "-k"],
                           env=dict(env, WINEPREFIX=env["PV_WINEPREFIX"]),
                           stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()


def find_window(display=None, title=TITLE):
    """The X window whose name is exactly `title`, or None."""
    env = _env(display)
    r = subprocess.run(["xdotool", "search", "--name", "^" + title + "$"],
                       capture_output=True, env=env)
    ids = r.stdout.split()
    return int(ids[0]) if r.returncode == 0 and ids else None


def wait_for_window(process, display=None, seconds=60, title=TITLE):
    """Waits until the window shows or the process ends; the window or None."""
    deadline = time.monotonic() + seconds
    while process.poll() is None and time.monotonic() < deadline:
        w = find_window(display, title)
        if w is not None:
            return w
        time.sleep(0.1)
    return None


def client_geometry(window, display=None):
    """(x, y, width, height) of the window on screen, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True,
                         env=_env(display)).stdout
    fields = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def screen_pixel(x, y, display=None):
    """The colour at (x, y) of the whole screen as "#rrggbb"."""
    shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, env=_env(display),
                          check=True).stdout
    out = subprocess.run(["convert", "xwd:-", "-format", f"%[hex:p{{{x},{y}}}]", "info:-"],
                         input=shot, capture_output=True, check=True).stdout
    return "#" + out.decode().strip().lower()[:6]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_request(window, display=None):
    """Sends WM_DELETE_WINDOW the way a window manager does."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    name = (display or os.environ["DISPLAY"]).encode()
    dpy = x11.XOpenDisplay(name)
    if not dpy:
        raise RuntimeError("cannot open display " + name.decode())
    e = _Event()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = window
    e.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    e.xclient.format = 32
    e.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    e.xclient.l[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(e))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


class _CursorImage(ctypes.Structure):
    # XFixesCursorImage: the pointer's picture and, since XFixes 2, its name.
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort),
                ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.c_void_p), ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


def cursor_name(display=None):
    """The name of the pointer's shape now, as XFixes reports it: the cursor
    font's glyph name for a pointer a client made with XCreateFontCursor
    ("left_ptr", "sb_h_double_arrow"); "" for one without a name."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    name = (display or os.environ["DISPLAY"]).encode()
    dpy = x11.XOpenDisplay(name)
    if not dpy:
        raise RuntimeError("cannot open display " + name.decode())
    try:
        image = xfixes.XFixesGetCursorImage(dpy)
        if not image:
            return ""
        shape = image.contents.name or b""
        x11.XFree(image)
        return shape.decode()
    finally:
        x11.XCloseDisplay(dpy)


def wait_exit(process, seconds=20):
    """The exit status, or None after killing a process that did not end."""
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        stop(process)
        return None


def stop(process):
    """Kills the process and everything it started (the Wine wrapper execs
    `timeout`, which does not pass SIGKILL on to the program)."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def _env(display):
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
    return env

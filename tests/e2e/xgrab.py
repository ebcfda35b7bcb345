"""Screen pixels and synthetic input through libX11 and XTest, with ctypes.

A capture is one XGetImage of the root window (a few milliseconds, where
xwd and ImageMagick take a few hundred), and input goes in through the XTest
extension: the same path xdotool takes, without a process per event. The
e2e scenarios click and type with xdotool (one call per gesture is cheap
enough); the storm test sends its hundred thousand events through here.
"""
import ctypes
import ctypes.util
import os

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage record on x86-64, up to what is read.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Image:
    """Pixels of a screen area as 0xRRGGBB, addressed in screen coordinates."""

    def __init__(self, x, y, width, height, rows):
        self.x, self.y, self.width, self.height, self._rows = x, y, width, height, rows

    def rgb(self, x, y):
        row = self._rows[y - self.y]
        i = (x - self.x) * 4
        return row[i + 2] << 16 | row[i + 1] << 8 | row[i]


class Display:
    def __init__(self, name=None):
        self.name = name or os.environ["DISPLAY"]
        self.dpy = _x11.XOpenDisplay(self.name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + self.name)
        self.root = _x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def grab(self, x, y, w, h):
        im = _x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not im:
            raise RuntimeError("XGetImage failed")
        try:
            rec = _XImage.from_address(im)
            if rec.bits_per_pixel != 32:
                raise RuntimeError(f"{rec.bits_per_pixel} bits per pixel")
            stride = rec.bytes_per_line
            data = ctypes.string_at(rec.data, stride * h)
            rows = [data[r * stride:r * stride + w * 4] for r in range(h)]
        finally:
            _x11.XDestroyImage(im)
        return Image(x, y, w, h, rows)

    def keycode(self, keysym_name):
        return _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(keysym_name.encode()))

    def key(self, code, down):
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)

    def button(self, number, down):
        _xtst.XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, 0)

    def motion(self, x, y):
        _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)

    def flush(self):
        _x11.XFlush(self.dpy)

    def sync(self):
        _x11.XSync(self.dpy, 0)

"""What every black-box test needs to know about the build it drives.

CTest gives each e2e test the tree's emulator (empty on Linux) in PV_EMULATOR
and the platform in PV_PLATFORM. The Windows build writes its standard
streams in the C runtime's text mode, so its lines end in CR LF.
"""
import os

WINDOWS = os.environ.get("PV_PLATFORM") == "win"
EMULATOR = [e for e in os.environ.get("PV_EMULATOR", "").split(";") if e]


def native(data):
    """The bytes the build writes for the Linux bytes `data`."""
    return data.replace(b"\n", b"\r\n") if WINDOWS else data

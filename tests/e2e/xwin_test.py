#!/usr/bin/env python3
"""Checks of the e2e helpers that need no display: the display number Xvfb
hands over through -displayfd, written the ways Xvfb and a dying Xvfb write
it, with a pause between the writes as on a busy machine."""
import os
import sys
import threading
import time

import xwin

# (writes, expected number): each write after a pause; the pipe is closed
# after the last.
CASES = [
    ([b"12", b"\n"], "12"),   # what Xvfb does: the digits, then the newline
    ([b"7\n"], "7"),
    ([b"1", b"0", b"\n"], "10"),
    ([b"3"], "3"),            # it died before the newline
    ([], ""),                 # it died before writing anything
]


def run_case(writes):
    """The number read, and the errors the writer met (a write into a pipe
    that the reader has closed fails, as it does for Xvfb)."""
    r, w = os.pipe()
    errors = []

    def writer():
        try:
            for data in writes:
                time.sleep(0.1)
                os.write(w, data)
        except OSError as e:
            errors.append(e)
        finally:
            os.close(w)

    thread = threading.Thread(target=writer)
    thread.start()
    number = xwin.read_display_number(r)
    os.close(r)
    thread.join()
    return number, errors


def main():
    failures = 0
    for writes, want in CASES:
        number, errors = run_case(writes)
        if number != want or errors:
            print(f"FAIL {writes!r}: read {number!r}, want {want!r}; writer: {errors}")
            failures += 1
    print(f"xwin: {len(CASES)} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

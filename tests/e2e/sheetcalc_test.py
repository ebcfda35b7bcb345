#!/usr/bin/env python3
"""Black-box test of sheetcalc, for either build.

    sheetcalc_test.py path/to/sheetcalc[.exe]

The Windows build runs under the emulator named in PV_EMULATOR and writes its
standard streams in text mode, so there every "\\n" it writes arrives as
CR LF (inside quoted fields too); the expected bytes are the Linux ones with
that one change. Input is read as bytes on both.

Inputs without end (/dev/zero, an endless pipe) and the largest ones the
limits allow run with the program's peak resident memory measured: it must
stay within a generous ceiling above what a tiny sheet takes.
"""
import hashlib
import itertools
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time
from e2e_env import EMULATOR, WINDOWS, native

HERE = pathlib.Path(__file__).resolve().parent
SHEETS = HERE / "sheets"
HELP = (HERE / "expected" / "sheetcalc_help.txt").read_bytes()


def sheet(name):
    return (SHEETS / name).read_bytes()


def err(message):
    return b"sheetcalc: " + message.encode() + b"\n"


# 12 fields on each of 40 lines, the most a sheet holds: the numbers 0..478
# and, in the last cell, a formula over all of them.
FULL_IN = b"".join(
    b",".join(b"%d" % (r * 12 + c) if r * 12 + c < 479 else b"=SUM(A1:K40)+SUM(L1:L39)" for c in range(12)) + b"\n"
    for r in range(40))
FULL_OUT = FULL_IN.replace(b"=SUM(A1:K40)+SUM(L1:L39)", b"%d" % (478 * 479 // 2))

# A quoted field longer than the program's read buffer, full of separators.
LONG_FIELD = b'"' + b'a""b,\n' * 40000 + b'"'

# The reading limits: the bytes of one field (after unquoting) and of the
# whole input.
MAX_FIELD = 1 << 20
MAX_INPUT = 16 << 20


def too_long(where):
    return err(f"<stdin>:{where}: field longer than {MAX_FIELD} bytes")

# (what, arguments, standard input, status, stdout, stderr)
CASES = [
    ("sales sample", ["sales.csv"], b"", 0, sheet("sales.out.csv"), b""),
    ("parts sample", ["parts.csv"], b"", 0, sheet("parts.out.csv"), b""),
    # A formula that uses a failed cell, directly or through a range, fails.
    ("errors travel", ["errors.csv"], b"", 0, sheet("errors.out.csv"), b""),
    ("standard input", [], sheet("parts.csv"), 0, sheet("parts.out.csv"), b""),
    ("- is standard input", ["-"], sheet("sales.csv"), 0, sheet("sales.out.csv"), b""),
    ("help", ["--help"], b"", 0, HELP, b""),
    ("short help", ["-h", "missing.csv"], b"", 0, HELP, b""),
    ("quoting and ragged rows",
     [], b'a,"b,c","say ""hi""","two\nlines"\r\n,,\n=1/0,"=SUM(1,2)",12 ,"=1+1"\n', 0,
     b'a,"b,c","say ""hi""","two\nlines"\n,,\n#ERR,#ERR,12 ,2\n', b""),
    ("empty lines are rows", [], b"\n\n=A5+1\n", 0, b"\n\n1\n", b""),
    ("last line without its end", [], b"1,=A1*3", 0, b"1,3\n", b""),
    ("empty input", [], b"", 0, b"", b""),
    ("byte order mark", [], b"\xef\xbb\xbf=1+1,\xef\xbb\xbf\n", 0, b"2,\xef\xbb\xbf\n", b""),
    ("half a byte order mark", [], b"\xef\xbbx\n", 0, b"\xef\xbbx\n", b""),
    ("a lone CR is data", [], b"a\rb,c\r\n", 0, b'"a\rb",c\n', b""),
    ("bytes pass through", [], b"x\x00y,\xff\n", 0, b"x\x00y,\xff\n", b""),
    # UTF-8 goes to a file or a pipe as it came, whatever the locale: the
    # decimal comma is the user's, not the CSV's, which reads the full stop.
    ("UTF-8 text passes through",
     [], "Müller,€5,Жук,日本,=2*1.5\n".encode(), 0, "Müller,€5,Жук,日本,3\n".encode(), b""),
    ("the largest sheet", [], FULL_IN, 0, FULL_OUT, b""),
    ("a field longer than the read buffer", [], LONG_FIELD + b",=A1+1\n", 0, LONG_FIELD + b",1\n", b""),
    # Bad input: one line naming file, line and cell; nothing on stdout.
    ("13 fields", [], b"a\n1,2,3,4,5,6,7,8,9,10,11,12,13\n", 2, b"",
     err("<stdin>:2: cell M2: more than 12 fields on a line")),
    ("a trailing comma makes 13", [], b"1,2,3,4,5,6,7,8,9,10,11,12,\n", 2, b"",
     err("<stdin>:1: cell M1: more than 12 fields on a line")),
    ("41 lines", [], b"x\n" * 41, 2, b"", err("<stdin>:41: cell A41: more than 40 lines")),
    ("an empty 41st line", [], b"x\n" * 40 + b"\n", 2, b"", err("<stdin>:41: cell A41: more than 40 lines")),
    ("lines of the file, rows of the sheet", [], b'"a\nb"\n' + b"x\n" * 40, 2, b"",
     err("<stdin>:42: cell A41: more than 40 lines")),
    ("unterminated quote", [], b'a,b\nc,"open\nmore\n', 2, b"",
     err("<stdin>:2: cell B2: unterminated quoted field")),
    ("text after a closing quote", [], b'x,"ab"c\n', 2, b"",
     err("<stdin>:1: cell B1: text after the closing quote")),
    ("a lone CR after a closing quote", [], b'"ab"\rc\n', 2, b"",
     err("<stdin>:1: cell A1: text after the closing quote")),
    ("missing file", ["missing.csv"], b"", 2, b"",
     err("missing.csv: cannot read: No such file or directory")),
    ("a name after --", ["--", "-x.csv"], b"", 2, b"",
     err("-x.csv: cannot read: No such file or directory")),
    ("unknown option", ["--bogus"], b"", 2, b"", err("unknown option '--bogus' (try --help)")),
    ("an option's control characters are escaped", ["--\x1b[2J\x1b]0;t\x07"], b"", 2, b"",
     err("unknown option '--\\x1b[2J\\x1b]0;t\\x07' (try --help)")),
    # The field limit counts the bytes of the field, not of its quoted form,
    # and names the cell and the line where the field began.
    ("a field of the most bytes", [], b"a" * MAX_FIELD + b",=A1+1\n", 0,
     b"a" * MAX_FIELD + b",1\n", b""),
    ("a quoted field of the most bytes, all doubled quotes", [],
     b'"' + b'""' * MAX_FIELD + b'",2\n', 0, b'"' + b'""' * MAX_FIELD + b'",2\n', b""),
    ("a field one byte longer", [], b"a" * (MAX_FIELD + 1) + b"\n", 2, b"", too_long("1: cell A1")),
    ("a lone CR past the limit is a byte of the field", [], b"a" * MAX_FIELD + b"\r,b\n", 2, b"",
     too_long("1: cell A1")),
    ("a CR LF after the most bytes ends the line", [], b"a" * MAX_FIELD + b"\r\n", 0,
     b"a" * MAX_FIELD + b"\n", b""),
    ("a quoted field over the limit, named where it began", [],
     b'x\ny,"' + b"ab\n" * (MAX_FIELD // 3 + 1), 2, b"", too_long("2: cell B2")),
    ("two files", ["sales.csv", "parts.csv"], b"", 2, b"", err("more than one input file (try --help)")),
]


def run(exe, args, data, cwd):
    r = subprocess.run(EMULATOR + [exe] + args, input=data, cwd=cwd, capture_output=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def run_into_full_device(exe, data):
    """Runs the program with its standard output on /dev/full, where every
    write fails for want of space: (status, standard error). The Windows
    build is started by Wine directly, since the tree's wrapper would take
    the output into a file of its own first."""
    command, env = EMULATOR + [exe], None
    if WINDOWS:
        tree = os.path.dirname(EMULATOR[0])
        wine = "/usr/lib/wine/wine64"
        command = [wine if os.path.exists(wine) else "wine64", exe]
        env = dict(os.environ, WINEPREFIX=os.path.join(tree, "wineprefix"), WINEARCH="win64",
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    with tempfile.TemporaryFile() as err, open("/dev/full", "wb") as full:
        r = subprocess.run(command, input=data, stdout=full, stderr=err, env=env, timeout=60)
        err.seek(0)
        return r.returncode, err.read()


def descendants_rss(pid):
    """The resident bytes of a process and all its descendants, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo += children.get(p, [])
        try:
            with open(f"/proc/{p}/statm") as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except (OSError, IndexError, ValueError):
            pass
    return total


# Starts the program named by its arguments after the first, waits for it
# and writes its peak resident memory (ru_maxrss, KiB) to the descriptor
# named by the first. A process's ru_maxrss also counts what the process was
# before it became the program, so the program is started from this small
# process rather than from the test, whose size depends on what it has done.
LAUNCHER = """
import os, sys
pid = os.fork()
if pid == 0:  # the descriptor is this process's, not the program's
    os.close(int(sys.argv[1]))
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
os.write(int(sys.argv[1]), b"%d" % usage.ru_maxrss)
sys.exit(os.waitstatus_to_exitcode(status) & 255)
"""


def run_measured(exe, args, chunks, cwd, kill_above):
    """Runs the program with standard input fed from the iterable `chunks`
    (None: no input), which may never end: the writer stops when the program
    closes the pipe. Returns (status, output length, output digest, error
    text, peak resident bytes). While it runs, a program whose processes hold
    more than `kill_above` bytes in all, or one still running after a minute,
    is killed: then the status is None and the peak what they held then."""
    r, w = os.pipe()
    p = subprocess.Popen([sys.executable, "-c", LAUNCHER, str(w)] + EMULATOR + [exe] + args,
                         cwd=cwd, start_new_session=True, pass_fds=(w,),
                         stdin=subprocess.DEVNULL if chunks is None else subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(w)
    digest, length, error = hashlib.sha256(), [0], []

    def write():
        try:
            for c in chunks:
                p.stdin.write(c)
            p.stdin.close()
        except OSError:  # the program has stopped reading
            pass

    def read_out():
        for c in iter(lambda: p.stdout.read(1 << 16), b""):
            digest.update(c)
            length[0] += len(c)

    def read_err():
        error.append(p.stderr.read(1 << 16))
        p.stderr.read()

    threads = [threading.Thread(target=f, daemon=True) for f in (read_out, read_err)]
    if chunks is not None:
        threads.append(threading.Thread(target=write, daemon=True))
    for t in threads:
        t.start()
    deadline, killed, held = time.monotonic() + 60, False, 0
    while p.poll() is None:
        held = max(held, descendants_rss(p.pid))
        if held > kill_above or time.monotonic() > deadline:
            os.killpg(p.pid, 9)
            killed = True
            p.wait()
        time.sleep(0.02)
    for t in threads[:2]:
        t.join(10)
    with os.fdopen(r, "rb") as f:
        peak = int(f.read() or b"0") * 1024
    if killed:  # the launcher died with the program: what was seen of it
        return None, length[0], digest.digest(), b"".join(error), held
    return p.returncode, length[0], digest.digest(), b"".join(error), peak


def endless(chunk):
    return itertools.repeat(chunk)


def long_lines(field_bytes, lines=None):
    """Lines of 12 fields of `field_bytes` each, `lines` of them or without
    end, made as they are written so that the test itself stays small."""
    line = b",".join([b"a" * field_bytes] * 12) + b"\n"
    return itertools.repeat(line) if lines is None else itertools.repeat(line, lines)


def largest_input():
    """Exactly MAX_INPUT bytes: a line of 12 fields, then 4 fields, each of
    MAX_FIELD - 1 bytes but the last, which holds MAX_FIELD."""
    f = b"a" * (MAX_FIELD - 1)
    yield b",".join([f] * 12) + b"\n"
    yield b",".join([f] * 3) + b"," + f + b"a"


def digest_of(chunks):
    d, n = hashlib.sha256(), 0
    for c in chunks:
        d.update(c)
        n += len(c)
    return n, d.digest()


MiB = 1 << 20
# (what, arguments, input chunks, status, the output's chunks (None: empty),
#  standard error, ceiling above the tiny sheet's peak). The ceilings leave
# room for the allocators of every build (AddressSanitizer keeps freed
# blocks a while): a field is held in at most a few times its limit, a
# sheet read whole and its output in a few times the input limit.
BOUNDED = [
    ("an endless pipe of one field", [], endless(b"x" * 65536), 2, None,
     too_long("1: cell A1"), 16 * MiB),
    ("an endless pipe of NUL bytes", [], endless(b"\0" * 65536), 2, None,
     too_long("1: cell A1"), 16 * MiB),
    ("an endless quoted field of line breaks", [],
     itertools.chain([b'"'], endless(b"ab\n" * 20000)), 2, None, too_long("1: cell A1"),
     16 * MiB),
    # 16 fields of MAX_FIELD - 1 bytes and their separators are MAX_INPUT
    # bytes: the next byte, E2's first, is one too many.
    ("an endless pipe of lines of long fields", [], long_lines(MAX_FIELD - 1), 2, None,
     err(f"<stdin>:2: cell E2: input longer than {MAX_INPUT} bytes"), 128 * MiB),
    ("one byte past the input limit", [], itertools.chain(largest_input(), [b","]), 2, None,
     err(f"<stdin>:2: cell D2: input longer than {MAX_INPUT} bytes"), 128 * MiB),
    # Within the limits: read, recalculated and written whole.
    ("the largest input", [], largest_input(), 0,
     itertools.chain(largest_input(), [b"\n"]), b"", 256 * MiB),
]
if not WINDOWS:  # no /dev/zero there; the pipe of NUL bytes stands in
    BOUNDED.append(("/dev/zero", ["/dev/zero"], None, 2, None,
                    err(f"/dev/zero:1: cell A1: field longer than {MAX_FIELD} bytes"), 16 * MiB))


def check_bounded(exe):
    """The runs whose memory is measured, each held against a tiny sheet's
    peak measured the same way."""
    failures = []
    base = run_measured(exe, [], [b"1,=A1+1\n"], SHEETS, 1 << 40)
    if base[0] != 0:
        return [f"the tiny sheet: status {base[0]}, error {base[3]!r}"]
    print(f"peak resident memory: {base[4] / MiB:.1f} MiB for a tiny sheet")
    for what, args, chunks, status, out, error, ceiling in BOUNDED:
        got = run_measured(exe, args, chunks, SHEETS, base[4] + 1024 * MiB)
        want_out = digest_of(native(c) for c in ([] if out is None else out))
        peak = got[4] - base[4]
        print(f"  {what}: status {got[0]}, {peak / MiB:+.1f} MiB")
        if got[0] is None:
            failures.append(f"{what}: killed, holding more than 1 GiB or running for a minute")
        elif (got[0], got[1], got[2], got[3]) != (status, *want_out, native(error)):
            failures.append(f"{what}: got status {got[0]}, {got[1]} bytes out, {show(got[3])}\n"
                            f"  want {status}, {want_out[0]} bytes out, {show(native(error))}")
        if peak > ceiling:
            failures.append(f"{what}: peak memory {peak / MiB:.1f} MiB above the tiny sheet's, "
                            f"more than {ceiling // MiB} MiB")
    return failures


def show(data):
    return repr(data if len(data) < 300 else data[:300] + b"...")


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = check_bounded(exe)
    for what, args, data, status, out, error in CASES:
        got = run(exe, args, data, SHEETS)
        want = (status, native(out), native(error))
        if got != want:
            failures.append(f"{what}: got {got[0]} {show(got[1])} {show(got[2])}\n"
                            f"  want {want[0]} {show(want[1])} {show(want[2])}")

    # A named file's errors carry its name, with its control characters
    # escaped; its CR LF lines end in LF.
    named = [
        (["bad.csv"], (2, b"", native(err("bad.csv:2: cell A2: unterminated quoted field")))),
        (["crlf.csv"], (0, native(b"6,b\n\nc\n"), b"")),
        (["."], (2, b"", b"sheetcalc: .: cannot read: ")),  # a directory is no sheet
        (["no\x1b[2J.csv"], (2, b"", b"sheetcalc: no\\x1b[2J.csv: cannot read: ")),
    ]
    if not WINDOWS:  # Windows allows no control characters in a file name
        named.append((["bad\x1b]0;t\x07.csv"],
                      (2, b"", err("bad\\x1b]0;t\\x07.csv:1: cell A1: unterminated quoted field"))))
    with tempfile.TemporaryDirectory() as tmp:
        pathlib.Path(tmp, "bad.csv").write_bytes(b"a,b\r\n\"x\r\n")
        pathlib.Path(tmp, "crlf.csv").write_bytes(b"=2*3,b\r\n\r\nc\r\n")
        if not WINDOWS:
            pathlib.Path(tmp, "bad\x1b]0;t\x07.csv").write_bytes(b'"x\n')
        for args, want in named:
            got = run(exe, args, b"", tmp)
            # A reason from the system is only checked for its start.
            ok = got == want if not want[2].endswith(b"cannot read: ") else (
                got[0] == 2 and got[1] == b"" and got[2].startswith(want[2])
                and got[2].count(b"\n") == 1)
            if not ok:
                failures.append(f"{args}: got {got!r}\n  want {want!r}")

    # Output that cannot be written: status 1 and one line that says so.
    got = run_into_full_device(exe, b"1,=A1+1\n")
    if got[0] != 1 or not got[1].startswith(b"sheetcalc: cannot write the output: ") or \
            got[1].count(b"\n") != 1:
        failures.append(f"standard output on /dev/full: got {got!r}\n  want status 1 and "
                        "'sheetcalc: cannot write the output: ...'")

    total = 1 + len(BOUNDED) + len(CASES) + len(named) + 1
    for f in failures:
        print("FAIL", f)
    print(f"{total - len(failures)} of {total} sheetcalc runs behaved as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Black-box test of sheetcalc, for either build.

    sheetcalc_test.py path/to/sheetcalc[.exe]

The Windows build runs under the emulator named in PV_EMULATOR and writes its
standard streams in text mode, so there every "\\n" it writes arrives as
CR LF (inside quoted fields too); the expected bytes are the Linux ones with
that one change. Input is read as bytes on both.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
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


def show(data):
    return repr(data if len(data) < 300 else data[:300] + b"...")


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []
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

    total = len(CASES) + len(named) + 1
    for f in failures:
        print("FAIL", f)
    print(f"{total - len(failures)} of {total} sheetcalc runs behaved as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The Windows package as a user gets it.

    package_test.py path/to/scripts/package BUILD_TREE

First README.txt's generator on small READMEs: the parts marked for users
taken in the generator's order whatever their order in the README, and
nothing that is not marked (a section "Using the benchmarks"); Markdown
made plain, CR LF line ends; the optional guide missing without harm; a
required part missing, and marks that go wrong (a name no part has, a part
marked twice or inside another, one that does not end, an end that began
nowhere), with an error.

Then scripts/package packages BUILD_TREE's programs (--tree, no build) twice
into two temporary folders: the zips are the same bytes and the checksum
files name them correctly; the zip holds exactly the one folder with the
three programs as built, README.txt and LICENSE.txt, all with CR LF text.

Then, as a user would, the zip is unpacked into a folder whose path has
spaces and Cyrillic letters, and the programs are run from there under Wine
on a display of their own: tabrisk.exe --version, sheetcalc.exe on a sheet
in that folder (by its full Windows path, by its name, on standard input),
and tabrisk.exe, whose window shows and which ends with status 0 at the
delete request. Then as typed in cmd (`wine cmd /c`), where `tabrisk` and
`gallery` are the console twins: their output, standard error and status,
redirected to files too, and tabrisk's window, closed, ending the twin with
status 0. The Wine prefix is the window tests' (wineprefix-e2e).
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import zipfile

import xwin
from e2e_env import EMULATOR, native

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
import readme_text  # noqa: E402

PROGRAMS = ["tabrisk.exe", "tabrisk.com", "sheetcalc.exe", "gallery.exe", "gallery.com"]

# --- README.txt from README.md

README_TOP = """# Tabrisk

```sh
scripts/run   # build and run
```

<!-- users: begin about -->
Tabrisk is a **small** spreadsheet with `SUM` and
[a chart](https://example.org/chart); see [the code](app/sheet.cpp).
A second line of the opening paragraph.
<!-- users: end -->

Developers' notes that stay out of README.txt.

![A picture](docs/screenshot.png)

## Building by hand

Not for users.
"""
README_RUNNING = """
<!-- users: begin running -->
## Running Tabrisk on Windows

Unpack the zip, then run `tabrisk-<version>` as
`tabrisk.exe
--help` in a console:

```
tabrisk.exe --theme nord
```
<!-- users: end -->
"""
README_HEAD = README_TOP + README_RUNNING
README_GUIDE = """
<!-- users: begin guide -->
## Keys and mouse

| Key | What it does |
|---|---|
| `Return` | commits |
| `a \\| b` | a pipe |

### Formulas

`=SUM(B2:E2)` <!-- a note for writers --> adds.
<!-- users: end -->
"""
# A section whose heading speaks of using, not marked: it stays out.
README_TAIL = """
<!-- users: begin options -->
## Options

```
usage: Tabrisk [common options]
```
<!-- users: end -->

<!-- users: begin environment -->
## Environment

| Variable | Effect |
|---|---|
| `PAVLUNE_THEME` | theme |
<!-- users: end -->

## Using the benchmarks

Not for users either.

<!-- users: begin licence -->
## Licence

MIT, see [`LICENSE`](LICENSE).
<!-- users: end -->
"""

TEXT_HEAD = """Tabrisk 9.8.7
=============

Tabrisk is a small spreadsheet with SUM and
a chart (https://example.org/chart); see the code.
A second line of the opening paragraph.

Running Tabrisk on Windows
==========================

Unpack the zip, then run tabrisk-9.8.7 as
tabrisk.exe
--help in a console:

    tabrisk.exe --theme nord
"""
TEXT_GUIDE = """
Keys and mouse
==============

Key     What it does
------  ------------
Return  commits
a | b   a pipe

Formulas
--------

=SUM(B2:E2)  adds.
"""
TEXT_TAIL = """
Options
=======

    usage: Tabrisk [common options]

Environment
===========

Variable       Effect
-------------  ------
PAVLUNE_THEME  theme

Licence
=======

MIT, see LICENSE.
"""

# The guide marked with its subsection.
README_NESTED = README_HEAD + """
<!-- users: begin guide -->
## Using Tabrisk

### Keys

Return commits.
<!-- users: end -->
""" + README_TAIL
TEXT_NESTED = TEXT_HEAD + """
Using Tabrisk
=============

Keys
----

Return commits.
""" + TEXT_TAIL


def crlf(text):
    return text.replace("\n", "\r\n").encode()


# A part that holds `inner`, for the cases of marks that go wrong.
def marked(name, inner=""):
    return f"\n<!-- users: begin {name} -->\n## {name}\n{inner}\n<!-- users: end -->\n"


# (what, README.md, README.txt or a part of the error, notes)
README_CASES = [
    ("with the guide", README_HEAD + README_GUIDE + README_TAIL,
     crlf(TEXT_HEAD + TEXT_GUIDE + TEXT_TAIL), 1),
    ("CR LF source", (README_HEAD + README_GUIDE + README_TAIL).replace("\n", "\r\n"),
     crlf(TEXT_HEAD + TEXT_GUIDE + TEXT_TAIL), 1),
    ("parts in another order", README_TOP + README_GUIDE + README_TAIL + README_RUNNING,
     crlf(TEXT_HEAD + TEXT_GUIDE + TEXT_TAIL), 1),
    ("without the guide", README_HEAD + README_TAIL, crlf(TEXT_HEAD + TEXT_TAIL), 2),
    ("guide with its subsection", README_NESTED, crlf(TEXT_NESTED), 1),
    ("no options section", README_HEAD + README_GUIDE,
     "README.md has no section on the options", None),
    ("marks inside code are not parts",
     README_HEAD + "\n```\n" + marked("options") + "```\n" + README_GUIDE,
     "README.md has no section on the options", None),
    ("a name no part has", README_HEAD + README_TAIL + marked("benchmarks"),
     "no part for users is named 'benchmarks'", None),
    ("a part marked twice", README_HEAD + README_TAIL + marked("licence"),
     "part 'licence' is marked twice", None),
    ("a part inside another", README_HEAD + marked("guide", marked("windows")) + README_TAIL,
     "part 'windows' begins inside part 'guide'", None),
    ("a part that does not end", README_HEAD + README_TAIL + "\n<!-- users: begin windows -->\n",
     "part 'windows' does not end", None),
    ("an end that began nowhere", README_HEAD + "\n<!-- users: end -->\n" + README_TAIL,
     "an end of a part that did not begin", None),
]


def readme_cases():
    fails = []
    for what, markdown, want, notes in README_CASES:
        try:
            got, got_notes = readme_text.convert(markdown, "9.8.7")
        except readme_text.ReadmeError as e:
            if not (isinstance(want, str) and want in str(e)):
                fails.append(f"README {what}: error {e}")
            continue
        if isinstance(want, str):
            fails.append(f"README {what}: no error, want {want!r}")
        elif got != want:
            fails.append(f"README {what}:\n{got.decode()}\nwant\n{want.decode()}")
        elif len(got_notes) != notes:
            fails.append(f"README {what}: notes {got_notes}")
    return fails


# --- The package


def package(script, tree, out):
    r = subprocess.run([sys.executable, script, "--tree", tree, "--out", out],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        raise RuntimeError(f"scripts/package: status {r.returncode}: {r.stderr}")
    zips = [n for n in os.listdir(out) if n.endswith(".zip")]
    if len(zips) != 1:
        raise RuntimeError(f"scripts/package wrote {sorted(os.listdir(out))}")
    return os.path.join(out, zips[0])


def check_zip(path, tree, version):
    fails = []
    folder = f"tabrisk-{version}"
    if os.path.basename(path) != f"{folder}-windows-x86_64.zip":
        fails.append(f"zip named {os.path.basename(path)}")
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(path + ".sha256", "rb") as f:
        line = f.read()
    if line != f"{digest}  {os.path.basename(path)}\n".encode():
        fails.append(f"checksum file {line!r}, digest {digest}")
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        want = [folder + "/"] + [f"{folder}/{n}" for n in PROGRAMS + ["README.txt", "LICENSE.txt"]]
        if names != want:
            return fails + [f"zip holds {names}, want {want}"]
        if z.testzip() is not None:
            fails.append(f"zip entry {z.testzip()} is damaged")
        if len({i.date_time for i in z.infolist()}) != 1:
            fails.append(f"entries differ in date: {[i.date_time for i in z.infolist()]}")
        for name in PROGRAMS:
            with open(os.path.join(tree, "bin", name), "rb") as f:
                if z.read(f"{folder}/{name}") != f.read():
                    fails.append(f"{name} in the zip is not the one built")
        readme = z.read(f"{folder}/README.txt")
        licence = z.read(f"{folder}/LICENSE.txt")
    for name, data in (("README.txt", readme), ("LICENSE.txt", licence)):
        if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
            fails.append(f"{name} has line ends other than CR LF")
    for needle in [f"Tabrisk {version}\r\n", "Running Tabrisk on Windows\r\n", "Options\r\n",
                   "  --version ", "Environment\r\n", "PAVLUNE_THEME"]:
        if needle.encode() not in readme:
            fails.append(f"README.txt lacks {needle!r}")
    for mark in [b"```", b"`", b"](", b"<version>"]:
        if mark in readme:
            fails.append(f"README.txt holds Markdown {mark!r}")
    if b"MIT License" not in licence or b"the Tabrisk authors" not in licence:
        fails.append("LICENSE.txt is not the MIT licence of the Tabrisk authors")
    return fails


def windows_path(path):
    """The path as a Windows program under Wine names it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def closed(process, window, env, what):
    """Sends the window the delete request: what is wrong with how the
    process then ends (it must end with status 0, having printed nothing)."""
    xwin.send_delete_request(window, env["DISPLAY"])
    status = xwin.wait_exit(process)
    out, err = process.communicate()
    if (status, out, err) != (0, b"", b""):
        return [f"{what} closed: status {status}, {out!r}, {err!r}"]
    return []


def cmd(folder, env, line, stdin=b""):
    """`line` run by cmd in the folder: (status, stdout, stderr)."""
    r = subprocess.run(EMULATOR + ["cmd", "/c", line], cwd=folder, env=env, input=stdin,
                       capture_output=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


def run_in_cmd(folder, version, env):
    """The programs as typed in a console: cmd finds the twins (PATHEXT
    lists .COM before .EXE), which print where the console is, wait for the
    program and end with its status."""
    fails = []
    status, out, _ = cmd(folder, env, "echo %PATHEXT%")
    exts = out.decode(errors="replace").strip().lower().split(";")
    if ".com" not in exts or ".exe" not in exts or exts.index(".com") > exts.index(".exe"):
        fails.append(f"cmd's PATHEXT {exts}: .com does not come before .exe")
    usage = b"error: unknown option --bogus\r\n"
    for line, want in [
        ("tabrisk --version", (0, f"Tabrisk {version}\r\n".encode(), b"")),
        ("tabrisk.com --version", (0, f"Tabrisk {version}\r\n".encode(), b"")),
        ("gallery --version", (0, f"gallery {version}\r\n".encode(), b"")),
    ]:
        got = cmd(folder, env, line)
        if got != want:
            fails.append(f"cmd /c {line}: {got!r}, want {want!r}")
    status, out, err = cmd(folder, env, "tabrisk --bogus")
    if (status, out, err[:len(usage)]) != (2, b"", usage):
        fails.append(f"cmd /c tabrisk --bogus: {status}, {out!r}, {err[:80]!r}")
    status, out, err = cmd(folder, env, "tabrisk --help")
    if status != 0 or b"--geometry WxH" not in out or err:
        fails.append(f"cmd /c tabrisk --help: {status}, {out[:80]!r}, {err!r}")
    # Redirected by the shell, to files in a folder with Cyrillic letters.
    status, _, _ = cmd(folder, env, "tabrisk --version > out.txt & tabrisk --bogus 2> err.txt")
    with open(os.path.join(folder, "out.txt"), "rb") as f:
        out = f.read()
    with open(os.path.join(folder, "err.txt"), "rb") as f:
        err = f.read()
    if (status, out, err[:len(usage)]) != (2, f"Tabrisk {version}\r\n".encode(), usage):
        fails.append(f"cmd /c with redirections: {status}, {out!r}, {err[:80]!r}")
    # The window through the twin: the shell waits until it is closed.
    p = subprocess.Popen(EMULATOR + ["cmd", "/c", "tabrisk"], cwd=folder, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    window = xwin.wait_for_window(p, env["DISPLAY"])
    if window is None:
        xwin.stop(p)
        return fails + ["cmd /c tabrisk: no window"]
    time.sleep(1)
    if p.poll() is not None:
        fails.append(f"cmd /c tabrisk: ended with {p.returncode} while its window was open")
    return fails + closed(p, window, env, "cmd /c tabrisk")


def run_unpacked(folder, version, env):
    fails = []
    tabrisk = os.path.join(folder, "tabrisk.exe")
    sheetcalc = os.path.join(folder, "sheetcalc.exe")

    r = subprocess.run(EMULATOR + [tabrisk, "--version"], cwd=folder, env=env,
                       capture_output=True, timeout=120)
    if (r.returncode, r.stdout, r.stderr) != (0, native(f"Tabrisk {version}\n".encode()), b""):
        fails.append(f"tabrisk.exe --version: {r.returncode}, {r.stdout!r}, {r.stderr!r}")

    # A sheet with Cyrillic text in a file with a Cyrillic name.
    sheet = "лист 1.csv"
    text_in = "Итого,2,3,=B1*C1\n".encode()
    with open(os.path.join(folder, sheet), "wb") as f:
        f.write(text_in)
    text_out = native("Итого,2,3,6\n".encode())
    # (what, arguments, standard input)
    for what, args, stdin in [
        ("the sheet by its full path", [windows_path(os.path.join(folder, sheet))], b""),
        ("the sheet by its name", [sheet], b""),
        ("the sheet on standard input", [], text_in),
    ]:
        r = subprocess.run(EMULATOR + [sheetcalc] + args, cwd=folder, env=env, input=stdin,
                           capture_output=True, timeout=120)
        if (r.returncode, r.stdout, r.stderr) != (0, text_out, b""):
            fails.append(f"sheetcalc.exe {what}: {r.returncode}, {r.stdout!r}, {r.stderr!r}")

    fails += run_in_cmd(folder, version, env)

    p = subprocess.Popen(EMULATOR + [tabrisk], cwd=folder, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, start_new_session=True)
    window = xwin.wait_for_window(p, env["DISPLAY"])
    if window is None:
        status = p.poll()
        xwin.stop(p)
        out, err = p.communicate()
        return fails + [f"tabrisk.exe: no window titled '{xwin.TITLE}' (status {status}, "
                        f"{out!r}, {err!r})"]
    # Seen when it has its size and has painted: an empty cell (D11) shows
    # the white background. The close request goes to a window that has
    # settled, as a user's would.
    deadline = time.monotonic() + 20
    while True:
        x, y, w, h = xwin.client_geometry(window, env["DISPLAY"])
        colour = xwin.screen_pixel(x + 330, y + 330, env["DISPLAY"])
        if ((w, h), colour) == ((1200, 800), "#ffffff") or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if ((w, h), colour) != ((1200, 800), "#ffffff"):
        fails.append(f"tabrisk.exe: window {w}x{h} showing {colour} at an empty cell")
    return fails + closed(p, window, env, "tabrisk.exe")


def main():
    script, tree = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    fails = readme_cases()
    with tempfile.TemporaryDirectory() as tmp:
        first = package(script, tree, os.path.join(tmp, "first"))
        # Zip times have a resolution of two seconds: a date taken from the
        # clock would now differ.
        time.sleep(2.1)
        second = package(script, tree, os.path.join(tmp, "second"))
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() != b.read():
                fails.append("a second packaging gave other bytes")
        version = os.path.basename(first)[len("tabrisk-"):-len("-windows-x86_64.zip")]
        fails += check_zip(first, tree, version)

        place = os.path.join(tmp, "Мои программы", "Tabrisk 1")
        os.makedirs(place)
        with zipfile.ZipFile(first) as z:
            z.extractall(place)
        folder = os.path.join(place, f"tabrisk-{version}")

        with xwin.private_session() as env:
            fails += run_unpacked(folder, version, env)
    for f in fails:
        print("FAIL", f)
    print(f"README cases, two packagings, the unpacked programs: {len(fails)} failures")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())

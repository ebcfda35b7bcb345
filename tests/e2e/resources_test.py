#!/usr/bin/env python3
"""The resources of the Windows programs, read back out of the executables.

    resources_test.py tabrisk.exe sheetcalc.exe gallery.exe

(and the console twins tabrisk.com and gallery.com found beside them)

icoutils' wrestool takes each resource out of the PE file; this test reads
them as Windows does:
- the version information (VS_VERSIONINFO): the fixed part's numbers and the
  strings FileVersion and ProductVersion equal the version --version prints,
  FileDescription the description the program's --help prints, and the
  names, the copyright and the translation are the release's;
- the application manifest: well-formed XML whose elements are in the
  namespaces Windows looks in (a misspelt one is ignored without a word): the
  identity of an x86-64 program (another architecture and Windows refuses
  to start it), system DPI awareness, the Windows 10 supportedOS entry, the
  UTF-8 code page, long paths, no elevation;
- tabrisk.exe's icon group, as a .ico: its four sizes in 32 bits, each
  with a transparent corner, an opaque middle, an AND mask that agrees with
  the alpha channel, and the chart's blue line; gallery.exe's is the same;
- the PE header: an x86-64 image without a link time stamp, so that the
  same sources give the same bytes, of the GUI subsystem for the programs
  with a window and of the console subsystem for sheetcalc and the twins.
"""
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

from e2e_env import EMULATOR

SERIES_BLUE = (50, 100, 200)
ICON_SIZES = [16, 32, 48, 256]

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resource(exe, kind, raw=True):
    """The bytes of resource 1 of type `kind` (or of every one, for a
    group), empty when there is none."""
    args = ["wrestool", "-x", "-t", str(kind)] + (["--raw", "-n", "1"] if raw else []) + [exe]
    return subprocess.run(args, capture_output=True, check=True).stdout


def run(exe, *args):
    r = subprocess.run(EMULATOR + [exe, *args], capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


# --- VS_VERSIONINFO: nodes of (length, value length, type, key, value,
# children), each aligned to 4 bytes.

def _align(n):
    return (n + 3) & ~3


def version_node(data, offset=0):
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = _align(key_end + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = data[pos:min(pos + size, end)]
    if kind == 1:
        value = value.decode("utf-16-le").split("\0")[0]
    pos = _align(pos + size)
    children = []
    while pos < end:
        child = version_node(data, pos)
        children.append(child)
        pos = _align(pos + child["length"])
    return {"length": length, "key": key, "value": value, "children": children}


def read_version(data):
    """(fixed file info as a tuple of 13 ints, {table key: {name: text}},
    translations as [(language, code page)])."""
    root = version_node(data)
    if root["key"] != "VS_VERSION_INFO":
        raise ValueError(f"root key {root['key']!r}")
    fixed = struct.unpack("<13I", root["value"])
    tables, translations = {}, []
    for block in root["children"]:
        if block["key"] == "StringFileInfo":
            for table in block["children"]:
                tables[table["key"]] = {s["key"]: s["value"] for s in table["children"]}
        elif block["key"] == "VarFileInfo":
            for var in block["children"]:
                v = var["value"]
                translations += [struct.unpack_from("<HH", v, i) for i in range(0, len(v), 4)]
    return fixed, tables, translations


def check_version(exe, name, version, description):
    fails = []
    try:
        fixed, tables, translations = read_version(resource(exe, 16))
    except (ValueError, struct.error, IndexError) as e:
        return [f"{name}: no readable version resource ({e})"]
    numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
    want_fixed = {
        "signature": (fixed[0], 0xFEEF04BD),
        "file version": ((fixed[2], fixed[3]), (numbers[0] << 16 | numbers[1],
                                                numbers[2] << 16 | numbers[3])),
        "product version": ((fixed[4], fixed[5]), (numbers[0] << 16 | numbers[1],
                                                   numbers[2] << 16 | numbers[3])),
        "flags": (fixed[7], 0),
        "OS": (fixed[8], 0x40004),  # VOS_NT_WINDOWS32
        "type": (fixed[9], 1),      # VFT_APP
    }
    for what, (got, want) in want_fixed.items():
        if got != want:
            fails.append(f"{name}: fixed {what} {got!r}, want {want!r}")
    if translations != [(0x409, 1200)] or list(tables) != ["040904B0"]:
        fails.append(f"{name}: translations {translations}, string tables {list(tables)}")
        return fails
    strings = tables["040904B0"]
    want = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "Tabrisk",
        "FileDescription": description,
        "OriginalFilename": name,
        "InternalName": os.path.splitext(name)[0],
        "CompanyName": "the Tabrisk authors",
    }
    for key, value in want.items():
        if strings.get(key) != value:
            fails.append(f"{name}: {key} {strings.get(key)!r}, want {value!r}")
    copyright = strings.get("LegalCopyright", "")
    if "the Tabrisk authors" not in copyright or "MIT License" not in copyright:
        fails.append(f"{name}: LegalCopyright {copyright!r} names no licence and holder")
    return fails


def check_manifest(exe, name, version):
    data = resource(exe, 24)
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return [f"{name}: manifest is not well-formed XML: {e}"]
    fails = []

    def expect(what, got, want):
        if got != want:
            fails.append(f"{name}: manifest {what} {got!r}, want {want!r}")

    expect("root", (root.tag, root.get("manifestVersion")), (ASM_V1 + "assembly", "1.0"))
    identity = root.find(ASM_V1 + "assemblyIdentity")
    numbers = (version.split(".") + ["0"] * 4)[:4]
    expect("identity",
           None if identity is None else
           (identity.get("type"), identity.get("version"), identity.get("processorArchitecture")),
           ("win32", ".".join(numbers), "amd64"))
    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
    aware = None if settings is None else settings.find(SETTINGS_2005 + "dpiAware")
    expect("dpiAware", None if aware is None else aware.text.strip().lower(), "true")
    page = None if settings is None else settings.find(SETTINGS_2019 + "activeCodePage")
    expect("activeCodePage", None if page is None else page.text.strip(), "UTF-8")
    long_paths = None if settings is None else settings.find(SETTINGS_2016 + "longPathAware")
    expect("longPathAware", None if long_paths is None else long_paths.text.strip().lower(), "true")
    expect("supportedOS", [e.get("Id") for e in
                           root.findall(f"{COMPAT}compatibility/{COMPAT}application/"
                                        f"{COMPAT}supportedOS")], [WINDOWS_10])
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    expect("execution level", None if level is None else level.get("level"), "asInvoker")
    return fails


# --- The icon group as a .ico file.

def read_ico(data):
    """{size: (pixels as rows of (r, g, b, a), AND mask as rows of bools)}."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError("not an icon")
    images = {}
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        n = w or 256
        header = struct.unpack_from("<IiiHHI", data, offset)
        if header[0] != 40 or header[1] != n or header[2] != 2 * n or header[4] != 32:
            raise ValueError(f"image {i}: header {header}, directory {w}x{h} {bits} bits")
        pos = offset + 40
        rows = []
        for _ in range(n):
            row = data[pos:pos + 4 * n]
            rows.append([(row[x + 2], row[x + 1], row[x], row[x + 3]) for x in range(0, 4 * n, 4)])
            pos += 4 * n
        stride = (n + 31) // 32 * 4
        mask = []
        for _ in range(n):
            row = data[pos:pos + stride]
            mask.append([bool(row[x // 8] & (0x80 >> (x % 8))) for x in range(n)])
            pos += stride
        if pos > offset + size:
            raise ValueError(f"image {i} runs past its {size} bytes")
        # Bottom-up, as in every DIB.
        images[n] = (rows[::-1], mask[::-1])
    return images


def check_icon(data, name):
    """What is wrong with the .ico file `data`."""
    if not data:
        return [f"{name}: no icon"]
    listing = subprocess.run(["icotool", "-l", "-"], input=data,
                             capture_output=True).stdout.decode().split("\n")
    sizes = sorted(int(part.split("=")[1]) for line in listing for part in line.split()
                   if part.startswith("--width=") and "--bit-depth=32" in line)
    fails = []
    if sizes != ICON_SIZES:
        fails.append(f"{name}: icotool lists 32-bit sizes {sizes}, want {ICON_SIZES}")
    try:
        images = read_ico(data)
    except (ValueError, struct.error) as e:
        return fails + [f"{name}: unreadable icon: {e}"]
    for n, (pixels, mask) in sorted(images.items()):
        corner, middle = pixels[0][0], pixels[n // 2][n // 2]
        if corner[3] != 0:
            fails.append(f"{name}: {n}px corner alpha {corner[3]}, want transparent")
        if middle[3] != 255:
            fails.append(f"{name}: {n}px middle alpha {middle[3]}, want opaque")
        disagree = [(x, y) for y in range(n) for x in range(n)
                    if mask[y][x] != (pixels[y][x][3] == 0)]
        if disagree:
            fails.append(f"{name}: {n}px AND mask disagrees with alpha at {disagree[:3]}")
        if not any(p[3] == 255 and all(abs(a - b) <= 8 for a, b in zip(p, SERIES_BLUE))
                   for row in pixels for p in row):
            fails.append(f"{name}: {n}px has no pixel of the chart's blue line")
    return fails


GUI, CONSOLE = 2, 3  # IMAGE_SUBSYSTEM_WINDOWS_GUI, IMAGE_SUBSYSTEM_WINDOWS_CUI


def check_pe_header(exe, name, subsystem):
    with open(exe, "rb") as f:
        head = f.read(4096)
    at = struct.unpack_from("<I", head, 0x3C)[0]
    signature, machine, _, stamp = struct.unpack_from("<4sHHI", head, at)
    fails = []
    if signature != b"PE\0\0" or machine != 0x8664:
        fails.append(f"{name}: PE signature {signature!r}, machine {machine:#x}, want x86-64")
    if stamp != 0:
        fails.append(f"{name}: link time stamp {stamp:#x}, want 0")
    # The optional header follows the 20 bytes of the file header; its
    # Subsystem field lies 68 bytes in, in PE32 and PE32+ alike.
    got = struct.unpack_from("<H", head, at + 24 + 68)[0]
    if got != subsystem:
        fails.append(f"{name}: subsystem {got}, want {subsystem} "
                     f"({'GUI' if subsystem == GUI else 'console'})")
    return fails


def main():
    tabrisk, sheetcalc, gallery = (os.path.abspath(p) for p in sys.argv[1:4])
    status, out = run(tabrisk, "--version")
    if status != 0 or not out.startswith("Tabrisk "):
        print(f"FAIL tabrisk.exe --version: status {status}, {out!r}")
        return 1
    version = out.split()[1]
    fails = []
    # The programs with a window are GUI programs (no console from
    # Explorer); their twins beside them (tabrisk.com) and sheetcalc are
    # console programs.
    twins = [os.path.splitext(p)[0] + ".com" for p in (tabrisk, gallery)]
    kinds = {tabrisk: GUI, gallery: GUI, sheetcalc: CONSOLE, twins[0]: CONSOLE, twins[1]: CONSOLE}
    for exe in (tabrisk, sheetcalc, gallery, *twins):
        name = os.path.basename(exe)
        if not os.path.exists(exe):
            fails.append(f"{name}: missing")
            continue
        # The description is the line under the usage line of --help, up to
        # a colon where a sentence goes on.
        status, help_text = run(exe, "--help")
        lines = help_text.split("\n")
        description = lines[1].split(":")[0] if status == 0 and len(lines) > 1 else None
        fails += check_version(exe, name, version, description)
        fails += check_manifest(exe, name, version)
        fails += check_pe_header(exe, name, kinds[exe])
    status, out = run(gallery, "--version")
    if out != f"gallery {version}\n":
        fails.append(f"gallery.exe --version {out!r}, want the version of tabrisk.exe")
    fails += check_icon(resource(tabrisk, 14, raw=False), "tabrisk.exe")
    # The gallery's window carries the same icon.
    if resource(gallery, 14, raw=False) != resource(tabrisk, 14, raw=False):
        fails.append("gallery.exe: its icon group is not tabrisk.exe's")
    for f in fails:
        print("FAIL", f)
    print(f"resources of 3 programs and 2 twins, version {version}: {len(fails)} failures")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())

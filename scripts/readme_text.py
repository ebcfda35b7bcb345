"""README.txt for the Windows package: the user's part of README.md as plain
text with CR LF line ends, so that Notepad on any Windows shows it as
written.

The user's part is what README.md marks for users, each part between two
HTML comments on lines of their own (outside code blocks), which a reader
of the README never sees:

    <!-- users: begin options -->
    ## Options
    ...
    <!-- users: end -->

README.txt holds the parts named in USER_PARTS, in that order (whatever
their order in the README), so that it follows whatever they say when it
is made, and nothing of the README that is not marked. A part the table
marks as optional (the user's guide) may be missing: README.txt then goes
without it and `convert` says so in its notes. A required part missing, a
name the table does not know, a part marked twice, and marks that do not
pair up are errors.

Markdown becomes text the way a reader would write it by hand: headings
underlined, code blocks indented by four spaces, tables as aligned columns,
links as their text, images and HTML comments dropped, backticks and bold
marks removed.
"""
import re

# (the name in the marks, what the part is, required), in README.txt's order.
USER_PARTS = [
    ("about", "what Tabrisk is", True),
    ("running", "running the package", True),
    ("guide", "the user's guide", False),
    ("windows", "notes for Windows", False),
    ("options", "the options", True),
    ("environment", "the environment", True),
    ("licence", "the licence", True),
]

_HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
_FENCE = re.compile(r"^\s*(```|~~~)")
_BEGIN = re.compile(r"^\s*<!--\s*users:\s*begin\s+(\S+)\s*-->\s*$")
_END = re.compile(r"^\s*<!--\s*users:\s*end\s*-->\s*$")


class ReadmeError(Exception):
    """A required part is missing, or the marks are wrong."""


def _marked_parts(lines):
    """{name: the lines between its marks}, from marks outside code blocks."""
    parts, open_name, start, fenced = {}, None, 0, False
    known = {name for name, _, _ in USER_PARTS}
    for i, line in enumerate(lines):
        if _FENCE.match(line):
            fenced = not fenced
            continue
        if fenced:
            continue
        if m := _BEGIN.match(line):
            name = m.group(1)
            if open_name is not None:
                raise ReadmeError(f"README.md line {i + 1}: part '{name}' begins inside "
                                  f"part '{open_name}'")
            if name not in known:
                raise ReadmeError(f"README.md line {i + 1}: no part for users is named "
                                  f"'{name}' (scripts/readme_text.py names them)")
            if name in parts:
                raise ReadmeError(f"README.md line {i + 1}: part '{name}' is marked twice")
            open_name, start = name, i + 1
        elif _END.match(line):
            if open_name is None:
                raise ReadmeError(f"README.md line {i + 1}: an end of a part that did not "
                                  "begin")
            parts[open_name] = lines[start:i]
            open_name = None
    if open_name is not None:
        raise ReadmeError(f"README.md: part '{open_name}' does not end "
                          "(<!-- users: end --> is missing)")
    return parts


def _inline(text):
    text = re.sub(r"<!--.*?-->", "", text)
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)

    def link(m):
        label, target = m.group(1), m.group(2)
        return f"{label} ({target})" if re.match(r"https?://", target) else label

    text = re.sub(r"\[([^\]]*)\]\(([^)]*)\)", link, text)
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    return text.replace("\\|", "|")


def _table(rows):
    """Markdown table rows as aligned columns, the header underlined."""
    cells = []
    for row in rows:
        inner = row.strip()
        inner = inner[1:] if inner.startswith("|") else inner
        inner = inner[:-1] if inner.endswith("|") and not inner.endswith("\\|") else inner
        cells.append([_inline(c).strip() for c in re.split(r"(?<!\\)\|", inner)])
    rule = [i for i, r in enumerate(cells) if all(re.fullmatch(r":?-+:?", c) for c in r)]
    body = [r for i, r in enumerate(cells) if i not in rule]
    n = max(len(r) for r in body)
    widths = [max(len(r[c]) if c < len(r) else 0 for r in body) for c in range(n)]
    out = []
    for i, r in enumerate(body):
        out.append("  ".join((r[c] if c < len(r) else "").ljust(widths[c])
                             for c in range(n)).rstrip())
        if i == 0 and rule:
            out.append("  ".join("-" * w for w in widths))
    return out


def _to_text(lines):
    out, fenced, table, prose = [], False, [], []

    def flush():
        # Prose is converted a paragraph at a time: inline code and links
        # may run across a line break.
        if prose:
            out.extend(line.rstrip() for line in _inline("\n".join(prose)).split("\n"))
            prose.clear()
        if table:
            out.extend(_table(table))
            table.clear()

    for line in lines:
        if _FENCE.match(line):
            flush()
            fenced = not fenced
            continue
        if fenced:
            out.append(("    " + line).rstrip())
            continue
        if line.lstrip().startswith("|"):
            if prose:
                flush()
            table.append(line)
            continue
        if table:
            flush()
        m = _HEADING.match(line)
        if m:
            flush()
            title = _inline(m.group(2))
            if out and out[-1]:
                out.append("")
            out.append(title)
            out.append(("=" if len(m.group(1)) <= 2 else "-") * len(title))
        elif not line.strip():
            flush()
            out.append("")
        elif not line.lstrip().startswith("!["):
            prose.append(line)
    flush()
    return out


def _squeeze(lines):
    """No runs of blank lines, none at either end."""
    out = []
    for line in lines:
        if line or (out and out[-1]):
            out.append(line)
    while out and not out[-1]:
        out.pop()
    return out


def convert(markdown, version):
    """(README.txt bytes, notes): the parts of `markdown` marked for users as
    UTF-8 text with CR LF line ends, `<version>` replaced by `version`; the
    notes name the optional parts that were not found. Raises ReadmeError
    when a required part is missing or the marks are wrong."""
    lines = markdown.replace("\r\n", "\n").split("\n")
    parts = _marked_parts(lines)
    title = f"Tabrisk {version}"
    text, notes = [title, "=" * len(title)], []
    for name, what, required in USER_PARTS:
        if name in parts:
            text += [""] + _to_text(parts[name])
        elif required:
            raise ReadmeError(f"README.md has no section on {what} "
                              f"(marked <!-- users: begin {name} -->)")
        else:
            notes.append(f"README.md has no section on {what}; README.txt goes without it")
    body = "\r\n".join(_squeeze(text)).replace("<version>", version) + "\r\n"
    return body.encode("utf-8"), notes

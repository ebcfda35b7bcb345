"""README.txt for the Windows package: the user's part of README.md as plain
text with CR LF line ends, so that Notepad on any Windows shows it as
written.

The user's part is the README's opening paragraph and the sections named in
USER_SECTIONS, found by their headings, so that README.txt follows whatever
those sections say when it is made. A section the table marks as optional
(the user's guide) may be missing: README.txt then goes without it and
`convert` says so in its notes.

Markdown becomes text the way a reader would write it by hand: headings
underlined, code blocks indented by four spaces, tables as aligned columns,
links as their text, images and HTML comments dropped, backticks and bold
marks removed.
"""
import re

# (what the section is, heading pattern, required), in README.txt's order.
# Every heading that matches goes in, in the README's order, with its
# subsections.
USER_SECTIONS = [
    ("running the package", r"Running Tabrisk on Windows", True),
    ("the user's guide",
     r".*\b(guide|using|user'?s?|keys|keyboard|mouse|formulas?|editing)\b.*", False),
    ("notes for Windows", r"Windows notes", False),
    ("the options", r"Options", True),
    ("the environment", r"Environment", True),
    ("the licence", r"Licen[cs]e", True),
]

_HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
_FENCE = re.compile(r"^\s*(```|~~~)")


class ReadmeError(Exception):
    """A required section is missing."""


def _headings(lines):
    """(level, title, first line, end line) of every heading outside code
    blocks; a section ends at the next heading of its level or above."""
    found, fenced = [], False
    for i, line in enumerate(lines):
        if _FENCE.match(line):
            fenced = not fenced
        elif not fenced and (m := _HEADING.match(line)):
            found.append([len(m.group(1)), m.group(2), i, len(lines)])
    for k, h in enumerate(found):
        for later in found[k + 1:]:
            if later[0] <= h[0]:
                h[3] = later[2]
                break
    return found


def _opening_paragraph(lines, headings):
    """The first paragraph of prose under the title: what the program is."""
    start = headings[0][2] + 1 if headings and headings[0][0] == 1 else 0
    end = next((h[2] for h in headings if h[2] >= start), len(lines))
    paragraph, fenced = [], False
    for line in lines[start:end]:
        if _FENCE.match(line):
            fenced = not fenced
            continue
        if fenced or line.lstrip().startswith("!["):
            continue
        if line.strip():
            paragraph.append(line)
        elif paragraph:
            break
    return paragraph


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
    """(README.txt bytes, notes): the user's part of `markdown` as UTF-8 text
    with CR LF line ends, `<version>` replaced by `version`; the notes name
    the optional sections that were not found. Raises ReadmeError when a
    required section is missing."""
    lines = markdown.replace("\r\n", "\n").split("\n")
    headings = _headings(lines)
    title = f"Tabrisk {version}"
    text = [title, "=" * len(title), ""] + _to_text(_opening_paragraph(lines, headings))
    taken, notes = [], []
    for what, pattern, required in USER_SECTIONS:
        found = False
        for h in headings:
            # A subsection of a section already taken comes with it.
            if h[0] < 2 or not re.fullmatch(pattern, h[1], re.I) or any(
                    t[2] <= h[2] < t[3] for t in taken):
                continue
            found = True
            taken.append(h)
            text += [""] + _to_text(lines[h[2]:h[3]])
        if not found:
            if required:
                raise ReadmeError(f"README.md has no section on {what} "
                                  f"(a heading matching '{pattern}')")
            notes.append(f"README.md has no section on {what}; README.txt goes without it")
    body = "\r\n".join(_squeeze(text)).replace("<version>", version) + "\r\n"
    return body.encode("utf-8"), notes

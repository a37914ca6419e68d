#!/usr/bin/env python3
"""Turns the Markdown source of a man page into roff (man macros).

The source uses a small part of Markdown: a title line "% NAME(SECTION) footer | header",
"# HEADING" for sections, paragraphs, indented blocks shown as they stand, definition lists
("term" on one line, ": text" on the next) and **bold**, *italic* and `code` in the text.

    make_manpage.py SOURCE OUTPUT [--date YYYY-MM-DD]

An OUTPUT ending in ".gz" is compressed the way Debian wants it: the best compression, and no
name or time in the header, so the same source always gives the same bytes.
"""

import argparse
import gzip
import re
import sys


def escape(text):
    text = text.replace("\\", "\\e")
    # A minus in an option or a command is a real hyphen-minus in roff.
    return text.replace("-", "\\-")


def inline(text):
    out = []
    for part in re.split(r"(\*\*[^*]+\*\*|\*[^*]+\*|`[^`]+`)", text):
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            out.append("\\fB" + escape(part[2:-2]) + "\\fR")
        elif part.startswith("`") and part.endswith("`") and len(part) > 2:
            out.append("\\fB" + escape(part[1:-1]) + "\\fR")
        elif part.startswith("*") and part.endswith("*") and len(part) > 2:
            out.append("\\fI" + escape(part[1:-1]) + "\\fR")
        else:
            out.append(escape(part))
    line = "".join(out)
    # A line that begins with a dot or an apostrophe would be read as a request.
    if line.startswith(".") or line.startswith("'"):
        line = "\\&" + line
    return line


def convert(source, date):
    lines = source.splitlines()
    out = []
    title = lines[0]
    match = re.match(r"%\s*([A-Za-z0-9-]+)\((\d)\)\s*(.*?)\s*\|\s*(.*)$", title)
    if not match:
        raise SystemExit("the first line must be '%% NAME(SECTION) footer | header'")
    name, section, footer, header = match.groups()
    out.append('.TH "%s" "%s" "%s" "%s" "%s"' % (name, section, date, footer, header))
    paragraph = []
    block = []

    def flush_paragraph():
        if paragraph:
            out.append(".PP")
            out.extend(inline(p) for p in paragraph)
            paragraph.clear()

    def flush_block():
        if block:
            out.append(".IP")
            out.append(".nf")
            out.extend(escape(b) if not b.startswith(".") else "\\&" + escape(b) for b in block)
            out.append(".fi")
            block.clear()

    i = 1
    while i < len(lines):
        line = lines[i]
        if line.startswith("    ") and not paragraph:
            block.append(line[4:])
            i += 1
            continue
        flush_block()
        if not line.strip():
            flush_paragraph()
        elif line.startswith("# "):
            flush_paragraph()
            out.append(".SH " + line[2:].strip().upper())
        elif i + 1 < len(lines) and lines[i + 1].startswith(": "):
            flush_paragraph()
            out.append(".TP")
            out.append(inline(line.strip()))
            out.append(inline(lines[i + 1][2:].strip()))
            i += 2
            # The definition goes on until an empty line.
            while i < len(lines) and lines[i].strip():
                out.append(inline(lines[i].strip()))
                i += 1
            continue
        else:
            paragraph.append(line.strip())
        i += 1
    flush_block()
    flush_paragraph()
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--date", default="2026-01-01")
    args = parser.parse_args()
    with open(args.source, encoding="utf-8") as f:
        roff = convert(f.read(), args.date)
    data = roff.encode("utf-8")
    if args.output.endswith(".gz"):
        with open(args.output, "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                               mtime=0) as f:
                f.write(data)
    else:
        with open(args.output, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

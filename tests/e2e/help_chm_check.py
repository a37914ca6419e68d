#!/usr/bin/env python3
"""Checks the compiled help: decompiled with extract_chmLib, it holds every page named by its
table of contents and index, every anchor they point at, and every page links only to pages,
anchors and pictures that exist; every picture is a GIF or PNG of the size its page gives it,
and the status page shows each picture of the account list. The start-up notices of the
configuration program each have their troubleshooting entry, quoted exactly, and every program
text a page quotes stands in the programs' sources byte for byte (help_quotes.py).

    help_chm_check.py help.chm SOURCE_ROOT
"""

import html.parser
import os
import struct
import subprocess
import sys
import tempfile

import help_quotes

# The notices with which the configuration program ends its start-up (of a prog.ini it cannot
# read, the fixed first line), and the two it goes on after: the data folder that takes no date,
# and the first-start notice.
START_UP_NOTICES = [
    "Das Programm ist bereits aktiv. Es kann nicht erneut gestartet werden !",
    "Error: can't allocate process memory for this application",
    "Error: CreateEvent() failed",
    "Error: Der Pfad zu dieser Anwendung konnte nicht korrekt ermittelt werden",
    "Die Datei key.crt wurde nicht gefunden oder ist beschädigt",
    "WSAStartup error - Windows Sockets Version 2.2 konnten nicht initialisiert werden",
    "Die Datei 'prog.ini' konnte nicht gefunden werden oder ist beschädigt",
    "Die Datei 'prog.ini' im Ordner 'data' kann nicht gelesen werden:",
    "Error: PipeServer Thread konnte nicht gestartet werden",
    "Der Ordner 'data' ist nicht beschreibbar !",
    "Sie haben den 'Vorlanek RevEve Updater' zum ersten mal gestartet.",
]

# The pictures of the account list (success, no information yet, warning, error).
STATUS_PICTURES = ["symbol_erfolg.gif", "symbol_keine_info.gif", "symbol_warnung.gif",
                   "symbol_fehler.gif"]


def picture_size(path):
    """(width, height) of a GIF or PNG file; None for anything else."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return struct.unpack("<HH", head[6:10])
    if head[:8] == b"\x89PNG\r\n\x1a\n" and len(head) == 24:
        return struct.unpack(">II", head[16:24])
    return None


class Page(html.parser.HTMLParser):
    """Collects a page's links, anchors, sitemap entries and text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.anchors, self.locals, self.names, self.text = [], set(), [], [], []
        self.pictures = []  # (src, width, height) of each img; sizes as written, or None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and a.get("href"):
            self.links.append(a["href"])
        if tag in ("link", "img", "script") and (a.get("href") or a.get("src")):
            self.links.append(a.get("href") or a.get("src"))
        if tag == "img":
            self.pictures.append((a.get("src", ""), a.get("width"), a.get("height")))
        if a.get("name") and tag == "a":
            self.anchors.add(a["name"])
        if a.get("id"):
            self.anchors.add(a["id"])
        if tag == "param" and a.get("name", "").lower() == "local":
            self.locals.append(a.get("value", ""))
        if tag == "param" and a.get("name", "").lower() == "name":
            self.names.append(a.get("value", ""))

    def handle_data(self, data):
        self.text.append(data)


def parse(path):
    page = Page()
    with open(path, "rb") as f:
        page.feed(f.read().decode("cp1252"))
    page.close()
    page.plain = " ".join(" ".join(page.text).split())
    # The text as read, where an element inside a sentence (a value in a quote) adds no blank.
    page.joined = " ".join("".join(page.text).split())
    return page


def main(chm, sources):
    problems = []
    texts = help_quotes.program_texts(sources)
    quotes = 0
    with tempfile.TemporaryDirectory(prefix="vk-chm-") as out:
        result = subprocess.run(["extract_chmLib", chm, out], capture_output=True, text=True)
        if result.returncode != 0:
            print("extract_chmLib failed:", result.stdout, result.stderr)
            return 1
        pages = {}
        for name in os.listdir(out):
            if name.lower().endswith((".html", ".htm")):
                pages[name] = parse(os.path.join(out, name))
                # The page as the viewer shows it: the help's code page is the programs' own.
                with open(os.path.join(out, name), "rb") as f:
                    found, n = help_quotes.check_page(name, f.read().decode("cp1252"), texts)
                problems += found
                quotes += n

        def target_exists(where, link):
            if link.startswith(("http:", "https:", "mailto:", "ms-its:", "mk:")):
                problems.append("%s links outside the help: %s" % (where, link))
                return
            page, _, anchor = link.partition("#")
            page = page or where
            if not os.path.exists(os.path.join(out, page)):
                problems.append("%s links to a missing file: %s" % (where, link))
            elif anchor and (page not in pages or anchor not in pages[page].anchors):
                problems.append("%s links to a missing anchor: %s" % (where, link))

        for sitemap in ("toc.hhc", "index.hhk"):
            path = os.path.join(out, sitemap)
            if not os.path.exists(path):
                problems.append("no %s in the help" % sitemap)
                continue
            entries = parse(path)
            if len(entries.locals) < 8 or len(entries.locals) != len(entries.names):
                problems.append("%s has %d entries for %d names" %
                                (sitemap, len(entries.locals), len(entries.names)))
            for local in entries.locals:
                target_exists(sitemap, local)
            if sitemap == "toc.hhc":
                listed = {local.partition("#")[0] for local in entries.locals}
                for name in sorted(set(pages) - listed):
                    problems.append("page %s is in no entry of the table of contents" % name)

        for name, page in sorted(pages.items()):
            for link in page.links:
                target_exists(name, link)
            for src, width, height in page.pictures:
                path = os.path.join(out, src)
                if not src or not os.path.exists(path):
                    continue  # reported as a missing link
                size = picture_size(path)
                if size is None:
                    problems.append("%s shows %s, which is no GIF or PNG picture" % (name, src))
                elif (width, height) != (str(size[0]), str(size[1])):
                    problems.append("%s shows %s at %sx%s, the picture is %dx%d" %
                                    (name, src, width, height, size[0], size[1]))

        shown = {src for src, _, _ in pages["status.html"].pictures} if "status.html" in pages \
            else set()
        for picture in STATUS_PICTURES:
            if picture not in shown:
                problems.append("the status page does not show %s" % picture)

        troubleshooting = pages.get("fehler.html")
        for notice in START_UP_NOTICES:
            if troubleshooting is None or notice not in troubleshooting.joined:
                problems.append("no troubleshooting entry quotes %r" % notice)
        print("%d pages checked, %d quotes of program texts among them" % (len(pages), quotes))

    for p in problems:
        print("PROBLEM:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))

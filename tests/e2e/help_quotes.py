#!/usr/bin/env python3
"""The program texts the help quotes, checked against the programs' sources.

A page marks every text of the programs it quotes (a notice, a log line, a status text) with
class="programmtext" on the quoting element. Inside such a quote:

  <i>Name</i>                   stands for a value the program fills in (a domain, a number),
  <span class="wert">x</span>   for a value shown as the user sees it (the service's name),
  <br>                          for the line break of the program's message dialog ("\\" in
                                its texts).

Each quote must stand in one text of the programs byte for byte: in one string literal of the
C++ sources (adjacent literals joined, code page 1252 as the programs keep their texts) or of
the installer script. The literal parts must be there in order; each value stands for at least
one character of that text (a format such as %s, or the words it is built from). Runs of white
space in the page count as one space, as the page shows them.

    help_quotes.py SOURCE_ROOT [PAGE.html ...]   checks the pages (default: SOURCE_ROOT/help)
"""

import difflib
import html.parser
import os
import re
import sys

# Where the texts of service.exe, vorlanek_project.exe and the installer are written.
CODE_FOLDERS = ("common", "service", "gui", "keygen")
CODE_SUFFIXES = (".cpp", ".h")
INSTALLER_SCRIPTS = (os.path.join("installer", "setup.nsi"),)

QUOTE_CLASS = "programmtext"
VALUE_CLASS = "wert"
DIALOG_LINE_BREAK = "\\"

SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


# --- the programs' texts ---------------------------------------------------------------------

def _decode_escapes(body):
    """The bytes of a C string literal's body."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("cp1252", errors="replace")
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[e].encode("ascii")
            i += 2
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF if m else 0)
            i += 2 + (len(m.group(0)) if m else 0)
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += e.encode("cp1252", errors="replace")
            i += 2
    return bytes(out)


def c_string_literals(source):
    """Every string literal of a C or C++ source, adjacent literals joined, as text in code
    page 1252. Comments and character literals are passed over."""
    texts = []
    pending = None  # bytes of the literal being joined
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c == "'":
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            i = j + 1
            continue
        m = re.compile(r'(?:u8|u|U|L)?(R?)"').match(source, i)
        if m and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            if m.group(1):  # raw literal R"delim( ... )delim"
                open_paren = source.index("(", m.end())
                delim = source[m.end():open_paren]
                close = source.index(")" + delim + '"', open_paren)
                body = source[open_paren + 1:close].encode("cp1252", errors="replace")
                i = close + len(delim) + 2
            else:
                j = m.end()
                while j < n and source[j] != '"':
                    j += 2 if source[j] == "\\" else 1
                body = _decode_escapes(source[m.end():j])
                i = j + 1
            pending = body if pending is None else pending + body
            continue
        if not c.isspace() and pending is not None:
            texts.append(pending.decode("cp1252", errors="replace"))
            pending = None
        i += 1
    if pending is not None:
        texts.append(pending.decode("cp1252", errors="replace"))
    return texts


def nsis_strings(script):
    """The quoted strings of an installer script, with its escapes ($\\n, $\\", $$) read."""
    script = re.sub(r"\\\r?\n\s*", " ", script)  # continued lines
    texts = []
    for line in script.splitlines():
        for m in re.finditer(r'"((?:[^"$]|\$\\.|\$)*)"|\'([^\']*)\'|`([^`]*)`', line):
            body = next(g for g in m.groups() if g is not None)
            body = body.replace("$\\n", "\n").replace("$\\r", "\r").replace("$\\t", "\t")
            texts.append(body.replace('$\\"', '"').replace("$$", "$"))
    return texts


def program_texts(root):
    texts = []
    for folder in CODE_FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(CODE_SUFFIXES):
                    with open(os.path.join(base, name), encoding="utf-8") as f:
                        texts += c_string_literals(f.read())
    for script in INSTALLER_SCRIPTS:
        with open(os.path.join(root, script), encoding="utf-8") as f:
            texts += nsis_strings(f.read())
    return texts


# --- the help's quotes -----------------------------------------------------------------------

class Quote:
    """One quote: its parts in order, each ("text", words), ("value", shown) or ("break",)."""

    def __init__(self, line):
        self.line = line
        self.parts = []

    def add_text(self, text):
        if self.parts and self.parts[-1][0] == "text":
            self.parts[-1] = ("text", self.parts[-1][1] + text)
        else:
            self.parts.append(("text", text))

    def normalised(self):
        """Parts with white space as the page shows it: runs as one space, none at the ends
        of the quote or beside a dialog line break."""
        parts = []
        for p in self.parts:
            if p[0] == "break":
                parts.append(p)
            elif p[0] == "value":
                parts.append(("value", " ".join(p[1].split())))
            elif p[1]:
                parts.append(("text", re.sub(r"\s+", " ", p[1])))
        for k, p in enumerate(parts):
            if p[0] != "text":
                continue
            text = p[1]
            if k == 0 or parts[k - 1][0] == "break":
                text = text.lstrip()
            if k == len(parts) - 1 or parts[k + 1][0] == "break":
                text = text.rstrip()
            parts[k] = ("text", text)
        return [p for p in parts if not (p[0] == "text" and p[1] == "")]

    def shown(self):
        out = []
        for p in self.normalised():
            out.append("<%s>" % p[1] if p[0] == "value" else "<br>" if p[0] == "break" else p[1])
        return "".join(out)

    def pattern(self):
        """A regular expression that finds the quote inside a program text."""
        out = []
        for p in self.normalised():
            if p[0] == "text":
                out.append(re.escape(p[1]))
            elif p[0] == "value":
                out.append(".+?")
            else:
                out.append(re.escape(DIALOG_LINE_BREAK))
        return re.compile("".join(out), re.S)


class QuoteParser(html.parser.HTMLParser):
    """Collects the quotes of a page and what is wrong with their mark-up."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.quotes, self.problems = [], []
        self.stack = []  # open elements: (tag, role) with role "quote", "value" or None
        self.quote = None

    @staticmethod
    def classes(attrs):
        return (dict(attrs).get("class") or "").split()

    def handle_starttag(self, tag, attrs):
        where = self.getpos()[0]
        role = None
        if QUOTE_CLASS in self.classes(attrs):
            if self.quote is not None:
                self.problems.append("line %d: a quote inside a quote" % where)
            else:
                self.quote = Quote(where)
                role = "quote"
        elif self.quote is not None:
            if tag == "br":
                self.quote.parts.append(("break",))
                return
            if tag == "i" or VALUE_CLASS in self.classes(attrs):
                if any(r == "value" for _, r in self.stack):
                    self.problems.append("line %d: a value inside a value" % where)
                self.quote.parts.append(("value", ""))
                role = "value"
        if tag not in ("br", "img", "meta", "link", "param", "hr"):
            self.stack.append((tag, role))

    def handle_startendtag(self, tag, attrs):
        if tag == "br" and self.quote is not None:
            self.quote.parts.append(("break",))

    def handle_endtag(self, tag):
        while self.stack:
            open_tag, role = self.stack.pop()
            if role == "quote":
                if not self.quote.normalised():
                    self.problems.append("line %d: an empty quote" % self.quote.line)
                self.quotes.append(self.quote)
                self.quote = None
            if open_tag == tag:
                break

    def handle_data(self, data):
        if self.quote is None:
            return
        if any(r == "value" for _, r in self.stack):
            kind, shown = self.quote.parts[-1]
            self.quote.parts[-1] = ("value", shown + data)
        else:
            self.quote.add_text(data)


def page_quotes(text):
    """(quotes, problems) of one page's HTML text."""
    parser = QuoteParser()
    parser.feed(text)
    parser.close()
    if parser.quote is not None:
        parser.problems.append("line %d: a quote is never closed" % parser.quote.line)
    return parser.quotes, parser.problems


def check_page(name, text, texts):
    """Problems of one page: mark-up faults and quotes that no program text holds."""
    quotes, faults = page_quotes(text)
    problems = ["%s %s" % (name, fault) for fault in faults]
    for quote in quotes:
        pattern = quote.pattern()
        if any(pattern.search(t) for t in texts):
            continue
        near = difflib.get_close_matches(quote.shown(), texts, n=1, cutoff=0.5)
        problems.append("%s line %d quotes %r, which no program text holds%s" %
                        (name, quote.line, quote.shown(),
                         "; nearest: %r" % near[0] if near else ""))
    return problems, len(quotes)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    root = argv[1]
    pages = argv[2:] or sorted(os.path.join(root, "help", n)
                               for n in os.listdir(os.path.join(root, "help"))
                               if n.endswith(".html"))
    texts = program_texts(root)
    problems, count = [], 0
    for page in pages:
        with open(page, encoding="utf-8") as f:
            found, n = check_page(os.path.basename(page), f.read(), texts)
        problems += found
        count += n
    print("%d quotes on %d pages checked against %d program texts" %
          (count, len(pages), len(texts)))
    for p in problems:
        print("PROBLEM:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

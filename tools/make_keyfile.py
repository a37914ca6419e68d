#!/usr/bin/env python3
"""Writes a new key file (data\\key.crt) for an installation.

The file carries 160 random bytes as four lines of 80 upper-case hexadecimal digits, ended by
CR LF. The first 100 bytes are the scrambler's symbol table: they must be pairwise different
(or stored credentials could not be told apart) and non-zero (a zero first byte would mean "not
loaded", and a zero symbol would end a text early). An optional marker line beginning with "<"
goes first.

A new key makes every credential scrambled with the old one unreadable, so an existing file
is only replaced with --force.
"""

import argparse
import os
import random
import sys

MAX_LINE = 80


def key_bytes(rng):
    table = rng.sample(range(1, 256), 100)
    spare = [rng.randrange(256) for _ in range(60)]
    return bytes(table + spare)


def key_file_text(data, marker=None):
    digits = data.hex().upper()
    lines = [digits[i:i + MAX_LINE] for i in range(0, len(digits), MAX_LINE)]
    if marker is not None:
        lines.insert(0, marker)
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def main(argv):
    parser = argparse.ArgumentParser(description="Write a new key file (data\\key.crt).")
    parser.add_argument("path", help="the key file to write, e.g. INSTALLDIR/data/key.crt")
    parser.add_argument("--marker", metavar="TEXT",
                        help='a marker line put first; "<" is added in front when missing')
    parser.add_argument("--force", action="store_true", help="replace an existing key file")
    args = parser.parse_args(argv)

    marker = args.marker
    if marker is not None:
        if not marker.startswith("<"):
            marker = "<" + marker
        if len(marker) > MAX_LINE or "\r" in marker or "\n" in marker:
            parser.error("the marker line must be one line of at most %d characters" % MAX_LINE)
        try:
            marker.encode("ascii")
        except UnicodeEncodeError:
            parser.error("the marker line must be plain ASCII")

    if os.path.exists(args.path) and not args.force:
        print("%s exists; a new key would make the stored credentials unreadable "
              "(use --force to replace it)" % args.path, file=sys.stderr)
        return 1

    text = key_file_text(key_bytes(random.SystemRandom()), marker)
    folder = os.path.dirname(os.path.abspath(args.path))
    os.makedirs(folder, exist_ok=True)
    temp = args.path + ".new"
    with open(temp, "wb") as f:
        f.write(text)
    os.replace(temp, args.path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

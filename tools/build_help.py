#!/usr/bin/env python3
"""Compiles help/ into help.chm with chmcmd.

The sources are kept in UTF-8; the help viewer reads them in the German Windows code page, so
they are converted to windows-1252 in a staging folder first (the pages declare that charset).
The pictures the pages show are drawn at build time (tools/make_artwork.py --help-pictures)
and copied into the staging folder beside them; help.hhp names each file the help holds.

    build_help.py SOURCE_FOLDER PICTURE_FOLDER OUTPUT.chm
"""

import os
import shutil
import subprocess
import sys
import tempfile

TEXT = (".html", ".hhc", ".hhk", ".hhp", ".css")


def main(source, pictures, output):
    with tempfile.TemporaryDirectory(prefix="vk-help-") as stage:
        files = [(source, name) for name in sorted(os.listdir(source))]
        files += [(pictures, name) for name in sorted(os.listdir(pictures))]
        for folder, name in files:
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue
            if name.endswith(TEXT):
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(stage, name), "w", encoding="cp1252", newline="\r\n") as f:
                    f.write(text)
            else:
                shutil.copy(path, stage)
        result = subprocess.run(["chmcmd", "--no-html-scan", "help.hhp"], cwd=stage,
                                capture_output=True, text=True, errors="replace")
        chm = os.path.join(stage, "help.chm")
        if result.returncode != 0 or not os.path.exists(chm):
            sys.stderr.write(result.stdout + result.stderr)
            return 1
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        shutil.copy(chm, output)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))

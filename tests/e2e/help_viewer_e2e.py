#!/usr/bin/env python3
"""Opens help.chm with Wine's own help viewer (hh.exe) under Xvfb, in a prefix of its own, and
reads back from outside how many entries the viewer's table of contents holds: every entry of
toc.hhc must be there. A screenshot is left beside the help file for a human look.

    help_viewer_e2e.py --chm help.chm --toc help/toc.hhc --tool e2e_tool.exe --prefix DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))

import vk_desktop  # noqa: E402
import vk_install  # noqa: E402

TITLE = "Vorlanek RevEve Updater - Hilfe"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chm", required=True)
    parser.add_argument("--toc", required=True, help="the toc.hhc the help was compiled from")
    parser.add_argument("--tool", required=True, help="e2e_tool.exe")
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    started = time.time()

    with open(args.toc, encoding="utf-8") as f:
        expected = len(re.findall(r'<OBJECT type="text/sitemap">', f.read(), re.I))

    prefix = vk_install.WinePrefix(args.prefix)
    prefix.boot()
    shutil.copy(args.chm, prefix.drive_c("help.chm"))
    shutil.copy(args.tool, prefix.drive_c("e2e_tool.exe"))
    xserver = vk_desktop.Xserver(own=True)
    prefix.env = xserver.env(prefix.env)
    viewer = None
    try:
        viewer = prefix.popen(["hh.exe", "C:\\help.chm"])
        out = prefix.run(["C:\\e2e_tool.exe", "tree", TITLE], timeout=120).stdout
        time.sleep(2)  # let the viewer paint its panes before the screenshot
        shot = os.path.join(os.path.dirname(os.path.abspath(args.chm)), "help-viewer.png")
        try:
            xserver.screenshot(shot)
        except subprocess.CalledProcessError:
            shot = "none (import failed)"
        m = re.search(r"window=(\d) items=(\d+)", out)
        if not m or m.group(1) != "1":
            print("FAILED: hh.exe showed no window titled %r (%r)" % (TITLE, out))
            return 1
        if int(m.group(2)) != expected:
            print("FAILED: the viewer lists %s entries, toc.hhc has %d" % (m.group(2), expected))
            return 1
        print("hh.exe lists all %d entries; screenshot %s" % (expected, shot))
    finally:
        prefix.kill()
        if viewer is not None:
            viewer.wait(30)
        xserver.stop()
    print("passed help viewer in %.1f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""End-to-end test of vorlanek_project.exe with real X11 input.

The program runs under Wine on the X display of $DISPLAY (tools/test.sh starts an Xvfb) from
an installation folder of its own. The test types an account with xdotool, clicks "Konto
Speichern", answers the dialogs with the mouse, and checks data\\prog.ini afterwards. The
desktop driver (tools/vk_desktop.py) reads the window through window_probe.exe, a small Win32
program in the same Wine prefix; the program itself has no test hooks.
"""

import argparse
import base64
import os
import re
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import vk_desktop as desk  # noqa: E402
import vk_install  # noqa: E402
from vk_e2e import Failure, check  # noqa: E402

SKIP = 77
FAILURE_SHOT = os.path.join(tempfile.gettempdir(), "window_e2e_failure.png")


class Session(desk.Desktop):
    """The program in an installation folder of the test's own prefix, on $DISPLAY."""

    def __init__(self, args):
        prefix = vk_install.WinePrefix(args.prefix)
        xserver = desk.Xserver()
        prefix.env = xserver.env(prefix.env)
        prefix.boot()
        self.inst = vk_install.Installation(prefix, args.program, folder="vk window e2e")
        self.inst.write_prog_ini(ip_servers=["http://127.0.0.1:9/"], accounts=[], log=False,
                                 install_date="01.01.2026 10:00:00")
        self.table = self.inst.table
        super().__init__(prefix, xserver, self.inst.dir, probe_exe=args.probe)

    def ini(self):
        with open(os.path.join(self.dir, "data", "prog.ini"), "rb") as f:
            return f.read().decode("latin-1")

    def unscramble(self, data):
        raw = base64.b64decode(data)
        out = bytearray()
        for i in range(0, len(raw), 2):
            n = self.table.index(raw[i]) * 100 + self.table.index(raw[i + 1])
            out.append((n - 350) % 1001)
        return out.decode("latin-1")

    def section(self, name):
        m = re.search(r"\[%s\]\r\n((?:[^\[\r\n][^\r\n]*\r\n)*)" % re.escape(name), self.ini())
        if not m:
            return None
        return dict(line.split("=", 1) for line in m.group(1).splitlines())

    def close(self):
        self.stop()
        self.prefix.kill()


def test_type_save_answer(args):
    s = Session(args)
    try:
        s.start()
        w = s.wait_ready()
        # The driver reads the control identifiers from the C++ enum: every one names a control
        # of the running window (the window is ready once it has read them all), and every
        # child of the window has a name but the list view's own header, which has none.
        children = set(w.controls) - {0}
        check(desk.CONTROLS == children, "the driver's control identifiers and the window differ",
              "named only: %s" % sorted(desk.CONTROLS - children),
              "in the window only: %s" % sorted(children - desk.CONTROLS))
        # Typing an account: blanks in the name and the credentials are removed on saving.
        s.type_into(desk.EDIT1, "e2e.exa mple.org")
        s.type_into(desk.EDIT2, "max")
        s.type_into(desk.EDIT3, "geheim 1")
        s.wait(lambda w: w.enabled(desk.SAVE), 10, "Konto Speichern enabled after typing")
        s.click(desk.SAVE)
        w = s.wait_dialog(what="the notice of the save")
        check("Der Eintrag wurde erfolgreich gespeichert" in w.dialog["text"],
              "unexpected dialog", w.dialog["text"])
        s.answer("close")
        section = s.section("e2e.example.org")
        check(section is not None, "prog.ini lacks the account", s.ini())
        check(s.unscramble(section["data"]) == "max:geheim1", "wrong credentials",
              s.unscramble(section["data"]))
        check("id" not in section, "an IPv4 account has no id", section)
        w = s.window()
        check(w.text(desk.EDIT1) == "", "the editor is emptied after saving", w.text(desk.EDIT1))

        # The close mark runs the shutdown and the program ends with 0.
        gone, ended, code = s.close_window()
        check(code == 0, "exit code %s" % code)
        print("presses needed per dialog: %s" % s.presses)
    except (Failure, TimeoutError) as e:
        s.screenshot(FAILURE_SHOT)
        raise Failure(str(e))
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="vorlanek_project.exe")
    parser.add_argument("--probe", required=True, help="window_probe.exe")
    parser.add_argument("--prefix", required=True, help="the test's own Wine prefix")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or not desk.have_tools():
        print("skipped: no X display, or xdotool or ImageMagick missing")
        return SKIP
    started = time.time()
    try:
        test_type_save_answer(args)
    except Failure as e:
        print("FAILED: %s (the screen at the failure: %s)" % (e, FAILURE_SHOT))
        return 1
    print("passed in %.1f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""End-to-end test of vorlanek_project.exe with real X11 input.

The program runs under Wine on the X display of $DISPLAY (tools/test.sh starts an Xvfb) from
an installation folder of its own. The test types an account with xdotool, clicks "Konto
Speichern", answers the dialogs with the mouse, and checks data\\prog.ini afterwards. The window
positions come from window_probe.exe, a small Win32 program in the same Wine prefix that finds
the windows; the program itself has no test hooks.
"""

import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import vk_install  # noqa: E402

SKIP = 77
# Child identifiers of the main window (gui/shell/main_form_win32.h).
EDIT1, EDIT2, EDIT3 = 101, 102, 103
BUTTON_SAVE = 305
# Layout: centre points of the controls in window coordinates.
AT_EDIT1, AT_EDIT2, AT_EDIT3 = (100, 62), (100, 114), (100, 166)
AT_SAVE = (491 - 220 + 50, 220)
AT_CLOSE_MARK = (472 + 5, 6 + 8)


class Failure(Exception):
    pass


def check(condition, message, *details):
    if not condition:
        raise Failure(message + "".join("\n  " + str(d) for d in details))


class Session:
    def __init__(self, args):
        self.prefix = vk_install.WinePrefix(args.prefix)
        self.prefix.env["DISPLAY"] = os.environ["DISPLAY"]
        self.prefix.boot()
        self.dir = self.prefix.drive_c("vk window e2e")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "data"))
        os.makedirs(os.path.join(self.dir, "logfiles"))
        shutil.copy(args.program, self.dir)
        self.probe_exe = args.probe
        self.key = os.path.join(self.dir, "data", "key.crt")
        vk_install.write_key_file(self.key)
        self.table = vk_install.read_key_table(self.key)
        with open(self.ini_path(), "w", newline="") as f:
            f.write("[#install]\r\ndate=01.01.2026 10:00:00\r\n\r\n"
                    "[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n\r\n")
        self.process = None
        self.dialog_clicks = []

    def ini_path(self):
        return os.path.join(self.dir, "data", "prog.ini")

    def ini(self):
        with open(self.ini_path(), "rb") as f:
            return f.read().decode("latin-1")

    def start(self):
        self.process = subprocess.Popen(
            ["wine", os.path.join(self.dir, "vorlanek_project.exe")], env=self.prefix.env,
            cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.form = self.wait_window("TForm1")
        # The first activation places the buttons; wait until the window is ready for input.
        time.sleep(1.0)

    def probe(self, *args):
        r = subprocess.run(["wine", self.probe_exe] + [str(a) for a in args], env=self.prefix.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, encoding="latin-1",
                           timeout=60)
        return r.returncode, r.stdout

    def find(self, cls):
        code, out = self.probe("find", cls)
        if code != 0:
            return None
        first, _, text = out.partition("\n")
        x, y, w, h = (int(v) for v in first.split())
        return {"x": x, "y": y, "w": w, "h": h, "text": text.rstrip("\r\n")}

    def wait_window(self, cls, timeout=30, gone=False):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find(cls)
            if (found is None) == gone:
                return found
            time.sleep(0.2)
        raise Failure("%s did not %s" % (cls, "close" if gone else "appear"))

    def click(self, window, point, button=1):
        x, y = window["x"] + point[0], window["y"] + point[1]
        xdotool("mousemove", x, y)
        time.sleep(0.3)
        xdotool("mousedown", button)
        time.sleep(0.1)
        xdotool("mouseup", button)
        time.sleep(0.3)

    def type_into(self, point, text):
        self.click(self.form, point)
        xdotool("key", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "40", text)

    def dialog_exists(self):
        return self.probe("exists", "TDialogForm")[0] == 0

    def answer(self, expected_text, choice):
        """Waits for the dialog with that text and clicks "Ja", "Nein" or the close mark."""
        dialog = self.wait_window("TDialogForm")
        check(expected_text in dialog["text"], "unexpected dialog", dialog["text"])
        time.sleep(1.0)  # shown, sized and drawn
        dialog = self.find("TDialogForm") or dialog
        w, h = dialog["w"], dialog["h"]
        q = w // 4
        where = {"Ja": (q + 5, h - 20), "Nein": (3 * q - 25, h - 20), "close": (w - 15, 14)}
        # On a bare X server (no window manager) Wine may take the first press on a window that
        # has just been mapped for focus only; the dialog then stays and is clicked again.
        for attempt in range(3):
            self.click(dialog, where[choice])
            deadline = time.time() + 3
            while self.dialog_exists() and time.time() < deadline:
                time.sleep(0.1)
            if not self.dialog_exists():
                self.dialog_clicks.append(attempt + 1)
                time.sleep(1.5)  # the window behind it is drawn again
                return
        raise Failure("the dialog did not close: " + dialog["text"])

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
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
        self.prefix.kill()


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def test_type_save_answer(args):
    s = Session(args)
    try:
        s.start()
        # Typing an account: blanks in the name and the credentials are removed on saving.
        s.type_into(AT_EDIT1, "e2e.exa mple.org")
        s.type_into(AT_EDIT2, "max")
        s.type_into(AT_EDIT3, "geheim 1")
        code, out = s.probe("enabled", "TForm1", BUTTON_SAVE)
        check(out.strip() == "1", "Konto Speichern is not enabled after typing", out)
        s.click(s.form, AT_SAVE)
        s.answer("Der Eintrag wurde erfolgreich gespeichert", "close")
        section = s.section("e2e.example.org")
        check(section is not None, "prog.ini lacks the account", s.ini())
        check(s.unscramble(section["data"]) == "max:geheim1", "wrong credentials",
              s.unscramble(section["data"]))
        check("id" not in section, "an IPv4 account has no id", section)
        code, out = s.probe("text", "TForm1", EDIT1)
        check(out.strip() == "", "the editor is emptied after saving", out)

        # The close mark runs the shutdown and the program ends with 0.
        s.click(s.form, AT_CLOSE_MARK)
        code = s.process.wait(30)
        check(code == 0, "exit code %s" % code)
        print("presses needed per dialog: %s" % s.dialog_clicks)
    except Failure:
        subprocess.run(["import", "-window", "root",
                        os.path.join(tempfile.gettempdir(), "window_e2e_failure.png")])
        raise
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="vorlanek_project.exe")
    parser.add_argument("--probe", required=True, help="window_probe.exe")
    parser.add_argument("--prefix", required=True, help="the test's own Wine prefix")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY") or shutil.which("xdotool") is None:
        print("skipped: no X display or no xdotool")
        return SKIP
    started = time.time()
    try:
        test_type_save_answer(args)
    except Failure as e:
        shot = os.path.join(tempfile.gettempdir(), "window_e2e_failure.png")
        print("FAILED: %s (the screen at the failure: %s)" % (e, shot))
        return 1
    print("passed in %.1f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

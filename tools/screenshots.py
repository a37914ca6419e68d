#!/usr/bin/env python3
"""Renders the README's pictures of the configuration program under Xvfb.

Starts an Xvfb of its own (vk_desktop.Xserver), runs build/win's vorlanek_project.exe under
Wine from an installation folder with a few accounts, and saves into docs/:
  main_ipv4.png   the main window with the IPv4 editor
  main_ipv6.png   the main window with "IPV6" chosen and the adapter tree filled
  notice.png      a Notice (the about text) over the window
  question.png    a Question (the overwrite question) over the window
Needs a Windows build (cmake --build build/win --target vorlanek_project window_probe).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import vk_desktop  # noqa: E402
import vk_install  # noqa: E402

CONVERT = "/usr/bin/convert"  # ImageMagick's, not a stand-in earlier on PATH
MARGIN = 12


class Program:
    def __init__(self, build, display):
        self.prefix = vk_install.WinePrefix(os.path.join(build, "screenshot-wineprefix"))
        self.prefix.env["DISPLAY"] = display
        self.prefix.boot()
        self.probe_exe = os.path.join(build, "tests", "e2e", "window_probe.exe")
        self.dir = self.prefix.drive_c("RevEve Updater")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "data"))
        os.makedirs(os.path.join(self.dir, "logfiles"))
        shutil.copy(os.path.join(build, "vorlanek_project.exe"), self.dir)
        key = os.path.join(self.dir, "data", "key.crt")
        vk_install.write_key_file(key)
        table = vk_install.read_key_table(key)
        text = vk_install.prog_ini(table, ["http://checkip.example.net/"], [
            {"domain": "home.example.org", "user": "max", "password": "geheim"},
            {"domain": "nas.example.org", "user": "max", "password": "geheim",
             "adapter": "{4D36E972-E325-11CE-BFC1-08002BE10318}"},
            {"domain": "xn--bro-hoa.example.net", "user": "erika", "password": "pw"},
        ])
        with open(os.path.join(self.dir, "data", "prog.ini"), "w", newline="") as f:
            f.write("[#install]\r\ndate=01.01.2026 10:00:00\r\n\r\n" + text)
        self.process = subprocess.Popen(["wine", os.path.join(self.dir, "vorlanek_project.exe")],
                                        env=self.prefix.env, cwd=self.dir,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.form = self.wait("TForm1")
        time.sleep(2)

    def find(self, cls):
        r = subprocess.run(["wine", self.probe_exe, "find", cls], env=self.prefix.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, encoding="latin-1")
        if r.returncode != 0:
            return None
        x, y, w, h = (int(v) for v in r.stdout.splitlines()[0].split())
        return (x, y, w, h)

    def wait(self, cls, gone=False, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.find(cls)
            if (found is None) == gone:
                return found
            time.sleep(0.2)
        raise SystemExit("%s did not %s" % (cls, "close" if gone else "appear"))

    def click(self, x, y, *keys):
        fx, fy = self.form[0], self.form[1]
        xdotool("mousemove", fx + x, fy + y)
        time.sleep(0.3)
        xdotool("mousedown", 1)
        time.sleep(0.1)
        xdotool("mouseup", 1)
        time.sleep(0.4)
        if keys:
            xdotool("key", *keys)
            time.sleep(0.4)

    def type_into(self, x, y, text):
        self.click(x, y)
        xdotool("type", "--delay", "30", text)

    def close_dialog(self):
        x, y, w, h = self.wait("TDialogForm")
        xdotool("mousemove", x + w - 15, y + 14)
        time.sleep(0.3)
        xdotool("mousedown", 1)
        time.sleep(0.1)
        xdotool("mouseup", 1)
        self.wait("TDialogForm", gone=True)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.prefix.kill()


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=os.environ)


def shoot(display, box, path):
    xdotool("mousemove", 0, 0)  # no hint or hover state in the picture
    time.sleep(0.5)
    x, y, w, h = box
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "screen.png")
        subprocess.run(["import", "-display", display, "-window", "root", raw], check=True)
        subprocess.run([CONVERT, raw, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                       check=True)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    x = vk_desktop.Xserver(own=True)
    os.environ["DISPLAY"] = x.display
    program = None
    try:
        program = Program(os.path.abspath(args.build), x.display)
        fx, fy, fw, fh = program.form
        around = (fx - MARGIN, fy - MARGIN, fw + 2 * MARGIN, fh + 2 * MARGIN)
        shoot(x.display, around, os.path.join(args.out, "main_ipv4.png"))

        program.click(427, 13)  # the info mark: the about text, a Notice
        program.wait("TDialogForm")
        time.sleep(1)
        shoot(x.display, around, os.path.join(args.out, "notice.png"))
        program.close_dialog()

        program.type_into(100, 62, "home.example.org")
        program.type_into(100, 114, "max")
        program.type_into(100, 166, "geheim")
        program.click(491 - 220 + 50, 220)  # Konto Speichern: the overwrite question
        program.wait("TDialogForm")
        time.sleep(1)
        shoot(x.display, around, os.path.join(args.out, "question.png"))
        program.close_dialog()

        program.click(233, 63, "Down", "Return")  # IPV6: the adapter tree
        time.sleep(2)
        if program.find("TDialogForm") is not None:  # no public IPv6 address on this machine
            program.close_dialog()
        time.sleep(1)
        shoot(x.display, around, os.path.join(args.out, "main_ipv6.png"))
    finally:
        if program is not None:
            program.stop()
        x.stop()


if __name__ == "__main__":
    main()

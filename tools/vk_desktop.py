"""The configuration program's window on an X display, driven and read from outside.

Used by the end-to-end test of both programs and by tools/run.sh: an X display (Xvfb when
there is none), the program started under Wine, the window probe (tests/e2e/window_probe)
that reads the window's controls, real mouse clicks with xdotool, and screenshots.
"""

import json
import os
import shutil
import subprocess
import threading
import time

import vk_install

# ImageMagick's own convert (another one may come earlier on PATH).
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
# Control identifiers of the main window (as the window gives them to its children).
EDIT1, COMBOBOX1, STATICTEXT4, LISTVIEW1, TREEVIEW1, PANEL1 = 101, 104, 109, 111, 112, 113
LABEL2, LABEL4, LABEL6 = 114, 115, 116
INSTALL, UNINSTALL, START, STOP, SAVE, DELETE = 301, 302, 303, 304, 305, 306
SERVICE_BUTTONS = (INSTALL, UNINSTALL, START, STOP)

# Places on the window (its own coordinates), as laid out.
BUTTON_CENTRES = {INSTALL: (429, 250), UNINSTALL: (429, 280), START: (429, 310),
                  STOP: (429, 340), SAVE: (321, 220), DELETE: (429, 220)}
CLOSE_MARK = (477, 14)
COMBOBOX1_CENTRE = (233, 63)
LABEL6_RECT = (18, 269, 363, 285)  # Panel1 (12, 240) + Label6 (6, 29), panel width 357 - 12


class Xserver:
    """The display to use: $DISPLAY when set (unless own=True), else an Xvfb of our own."""

    def __init__(self, own=False):
        self.process = None
        if os.environ.get("DISPLAY") and not own:
            self.display = os.environ["DISPLAY"]
            return
        self.process, self.display = vk_install.start_xvfb()

    @property
    def own(self):
        return self.process is not None

    def env(self, base):
        env = dict(base)
        env["DISPLAY"] = self.display
        return env

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(os.environ),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, x, y):
        """A real click of the left button at a screen position."""
        self.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.05)
        self.xdotool("click", "1")

    def key(self, *keys):
        self.xdotool("key", *keys)

    def screenshot(self, path, crop=None):
        """The screen (or crop = (left, top, right, bottom) of it) as a PNG file."""
        args = ["import", "-window", "root"]
        if crop:
            left, top, right, bottom = crop
            args += ["-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage"]
        subprocess.run(args + [path], env=self.env(os.environ), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Probe:
    """window_probe.exe under Wine, answering one JSON line per command."""

    def __init__(self, prefix, install_dir, xserver):
        self.process = subprocess.Popen(
            ["wine", os.path.join(install_dir, "window_probe.exe")],
            env=xserver.env(prefix.env), cwd=install_dir, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1,
            encoding="latin-1")
        self.lock = threading.Lock()
        line = self.process.stdout.readline()
        if not line.startswith('{"ready"'):
            raise RuntimeError("the window probe did not start: %r" % line)

    def ask(self, command):
        with self.lock:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
            line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the window probe ended")
        return json.loads(line)

    def window(self):
        return Window(self.ask("window"))

    def found(self):
        """Whether the main window exists (asks the window nothing, so it never waits)."""
        return self.ask("found")["found"]

    def wait(self, predicate, timeout, what="window state"):
        """Polls the window until predicate(window) holds; returns the last window seen."""
        deadline = time.time() + timeout
        while True:
            w = self.window()
            if predicate(w):
                return w
            if time.time() > deadline:
                raise TimeoutError("%s not reached within %d s; last: %s" % (what, timeout, w))
            time.sleep(0.2)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()


class Window:
    """One reading of the main window: controls by id, list items, the open dialog."""

    def __init__(self, data):
        self.data = data
        self.found = data.get("found", False)
        self.controls = {int(k): v for k, v in data.get("controls", {}).items()}
        self.items = data.get("items") or []
        self.dialog = data.get("dialog")
        rect = data.get("rect") or [0, 0, 0, 0]
        self.left, self.top = rect[0], rect[1]
        self.rect = rect

    def text(self, control):
        return self.controls.get(control, {}).get("text")

    def enabled(self, control):
        return self.controls.get(control, {}).get("enabled", False)

    def visible(self, control):
        return self.controls.get(control, {}).get("visible", False)

    def service_buttons(self):
        """Which of Install, Uninstall, Start, Stop are enabled."""
        return tuple(self.enabled(b) for b in SERVICE_BUTTONS)

    def item(self, key):
        for item in self.items:
            if item["key"] == key:
                return item
        return None

    def screen(self, x, y):
        return self.left + x, self.top + y

    def __str__(self):
        if not self.found:
            return "no window (dialog %s)" % (self.dialog,)
        return json.dumps({"label4": self.text(LABEL4), "label6": self.text(LABEL6),
                           "buttons": self.service_buttons(), "items": self.items,
                           "dialog": self.dialog and self.dialog["text"]}, ensure_ascii=False)


def prepare_prefix(prefix, xserver):
    """Windows the X server's window manager would manage, when it has none (Xvfb): Wine
    then does not wait two seconds for a window manager to confirm each hidden window."""
    if not xserver.own:
        return
    stamp = os.path.join(prefix.path, ".vk-unmanaged")
    if os.path.exists(stamp):
        return
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                    "/d", "N", "/f"], env=prefix.env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=prefix.env)
    open(stamp, "w").close()


def start_program(prefix, install_dir, xserver):
    """vorlanek_project.exe under Wine on the display; the Popen gives its exit code."""
    return subprocess.Popen(["wine", os.path.join(install_dir, "vorlanek_project.exe")],
                            env=xserver.env(prefix.env), cwd=install_dir,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pixels(png_path, rect):
    """The (r, g, b) pixels of rect (left, top, right, bottom) of a screenshot."""
    left, top, right, bottom = rect
    raw = subprocess.run([CONVERT, png_path, "-crop", "%dx%d+%d+%d" % (
        right - left, bottom - top, left, top), "+repage", "-depth", "8", "rgb:-"],
        check=True, stdout=subprocess.PIPE).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]


def red_pixels(png_path, rect):
    """How many clearly red pixels lie in rect of a screenshot."""
    return sum(1 for r, g, b in pixels(png_path, rect) if r > 180 and g < 80 and b < 80)


def have_tools():
    return all(shutil.which(t) for t in ("Xvfb", "xdotool", "import", "convert"))

"""The one driver of the configuration program's window: an X display, the program under Wine,
the window read from outside, real input and screenshots.

Used by the end-to-end tests (tests/e2e/window_e2e.py and gui_e2e.py, and for their X display
installer_e2e.py and help_viewer_e2e.py), by tools/screenshots.py and by tools/run.sh
(tools/run_demo.py):

- Xserver: the display ($DISPLAY, or an Xvfb of its own), xdotool input and screenshots.
- Probe: window_probe.exe (tests/e2e/window_probe_win32.cpp) in the program's Wine prefix. It
  reads the window's controls (texts, states, rectangles), the list items, the adapter tree,
  the open dialog with the places of its buttons, the service's registration and the pipe.
- Window: one reading of the main window.
- Desktop: the program of one folder on a display, with the probe: started, waited for, clicked
  and typed into as a user does, its dialogs answered, closed, photographed.

Control identifiers are read from the C++ enum ControlId when this module is imported, and
places on the window come from the running window's own rectangles: nothing of the window's
layout is written down here.
"""

import glob
import json
import os
import re
import shutil
import subprocess
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# ImageMagick's own convert (another one may come earlier on PATH).
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def read_control_ids(root=ROOT):
    """The window's control identifiers by name ("Edit1", "ButtonInstall", ...), as the C++
    enum ControlId under gui/ gives them."""
    for header in sorted(glob.glob(os.path.join(root, "gui", "**", "*.h"), recursive=True)):
        with open(header, encoding="latin-1") as f:
            m = re.search(r"\benum\s+ControlId\b[^{;]*\{(.*?)\};", f.read(), re.S)
        if m:
            break
    else:
        raise RuntimeError("no enum ControlId in the headers under %s" % os.path.join(root, "gui"))
    ids = {}
    value = -1
    for entry in re.sub(r"//[^\n]*|/\*.*?\*/", "", m.group(1), flags=re.S).split(","):
        entry = entry.strip()
        if not entry:
            continue
        e = re.fullmatch(r"kId(\w+)\s*(?:=\s*(\d+))?", entry)
        if not e:
            raise RuntimeError("%s: enum ControlId has an entry this reader does not know: %r"
                               % (header, entry))
        value = int(e.group(2)) if e.group(2) else value + 1
        ids[e.group(1)] = value
    return ids


ID = read_control_ids()


def image(number):
    """Image1 ... Image11 follow each other from Image1's identifier."""
    return ID["Image1"] + number - 1


EDIT1, EDIT2, EDIT3 = ID["Edit1"], ID["Edit2"], ID["Edit3"]
COMBOBOX1, STATICTEXT4, PANEL1 = ID["ComboBox1"], ID["StaticText4"], ID["Panel1"]
LABEL4, LABEL6 = ID["Label4"], ID["Label6"]
INSTALL, UNINSTALL = ID["ButtonInstall"], ID["ButtonUninstall"]
START, STOP = ID["ButtonStart"], ID["ButtonStop"]
SAVE, DELETE = ID["ButtonSave"], ID["ButtonDelete"]
SERVICE_BUTTONS = (INSTALL, UNINSTALL, START, STOP)
# Every control of the window by its identifier.
CONTROLS = frozenset(ID.values()) | {image(n) for n in range(1, 12)}
# The marks of the title bar, right to left.
CLOSE_MARK, MINIMISE_MARK, HELP_MARK, LOG_MARK, INFO_MARK = (image(n) for n in range(7, 12))


def start_xvfb():
    """Starts Xvfb on a display number it picks itself; returns the process and the display."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


class Xserver:
    """The display to use: $DISPLAY when set (unless own=True), else an Xvfb of our own."""

    def __init__(self, own=False):
        self.process = None
        if os.environ.get("DISPLAY") and not own:
            self.display = os.environ["DISPLAY"]
            return
        self.process, self.display = start_xvfb()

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

    def move(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y):
        """A real click of the left button at a screen position: the pointer comes to rest
        over the place first, as a hand's does, and the button is held for a moment."""
        self.move(x, y)
        time.sleep(0.3)
        self.xdotool("mousedown", 1)
        time.sleep(0.1)
        self.xdotool("mouseup", 1)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text, delay=40):
        self.xdotool("type", "--delay", delay, text)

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

    def __init__(self, env, exe, cwd):
        self.process = subprocess.Popen(
            ["wine", exe], env=env, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, bufsize=1, encoding="latin-1")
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
    """One reading of the main window: controls by id, list items, the open dialog. Rectangles
    are (left, top, right, bottom) on the screen."""

    def __init__(self, data):
        self.data = data
        self.found = data.get("found", False)
        self.controls = {int(k): v for k, v in data.get("controls", {}).items()}
        self.items = data.get("items") or []
        self.dialog = data.get("dialog")
        self.rect = data.get("rect") or [0, 0, 0, 0]

    def text(self, control):
        return self.controls.get(control, {}).get("text")

    def enabled(self, control):
        return self.controls.get(control, {}).get("enabled", False)

    def visible(self, control=None):
        """Whether a control is visible; without one, whether the window is."""
        if control is None:
            return self.data.get("visible", False)
        return self.controls.get(control, {}).get("visible", False)

    def service_buttons(self):
        """Which of Install, Uninstall, Start, Stop are enabled."""
        return tuple(self.enabled(b) for b in SERVICE_BUTTONS)

    def item(self, key):
        for item in self.items:
            if item["key"] == key:
                return item
        return None

    def screen_rect(self, control):
        if control not in self.controls:
            raise KeyError("the window has no control %d" % control)
        return tuple(self.controls[control]["rect"])

    def centre(self, control):
        """The screen position of a control's centre."""
        left, top, right, bottom = self.screen_rect(control)
        return (left + right) // 2, (top + bottom) // 2

    def __str__(self):
        if not self.found:
            return "no window (dialog %s)" % (self.dialog,)
        return json.dumps({"label4": self.text(LABEL4), "label6": self.text(LABEL6),
                           "buttons": self.service_buttons(), "items": self.items,
                           "dialog": self.dialog and self.dialog["text"]}, ensure_ascii=False)


class Desktop:
    """vorlanek_project.exe of one folder in a Wine prefix, on an X display, and the probe that
    reads it (window_probe.exe of that folder unless named)."""

    def __init__(self, prefix, xserver, program_dir, probe_exe=None):
        self.prefix = prefix
        self.xserver = xserver
        self.dir = program_dir
        self.env = xserver.env(prefix.env)
        self.program = None
        self.presses = []  # how many presses each answered dialog took
        self.probe = Probe(self.env, probe_exe or os.path.join(program_dir, "window_probe.exe"),
                           program_dir)

    def start(self):
        """Starts vorlanek_project.exe; the Popen gives its exit code."""
        self.program = subprocess.Popen(
            ["wine", os.path.join(self.dir, "vorlanek_project.exe")], env=self.env, cwd=self.dir,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.program

    def window(self):
        return self.probe.window()

    def wait(self, predicate, timeout=30, what="window state"):
        return self.probe.wait(predicate, timeout, what)

    def wait_ready(self, timeout=60):
        """The window once shown, its first activation having placed the buttons, and every
        control read. (A reading taken while the activation runs may list only some of them.)"""
        try:
            return self.wait(lambda w: w.found and w.visible() and w.visible(DELETE) and
                             CONTROLS <= set(w.controls), timeout, "the window ready for input")
        except TimeoutError as e:
            missing = sorted(CONTROLS - set(self.window().controls))
            raise TimeoutError("%s; controls never read: %s" % (e, missing)) from None

    def click(self, target):
        """A real click at a control's centre, as the window has it now, or at a screen
        position (x, y)."""
        if isinstance(target, int):
            target = self.window().centre(target)
        self.xserver.click(*target)

    def type_into(self, control, text):
        """Clicks into an edit, empties it and types the text with the keyboard."""
        self.click(control)
        self.xserver.key("ctrl+a", "BackSpace")
        self.xserver.type(text)

    def wait_dialog(self, timeout=30, what="a dialog"):
        """The window once a dialog is shown and has kept its place and size for a moment."""
        w = self.wait(lambda w: w.dialog, timeout, what)
        while True:
            time.sleep(0.3)
            again = self.wait(lambda w: w.dialog, timeout, what)
            if again.dialog["rect"] == w.dialog["rect"]:
                return again
            w = again

    def answer(self, which="close", timeout=15):
        """Clicks "Ja" (yes), "Nein" (no) or the close mark (close) of the open dialog; returns
        the window once that dialog has gone. On an X server without a window manager Wine may
        take the first press on a window just shown for its activation only; the dialog then
        stays, and the press is repeated."""
        dialog = self.wait_dialog(timeout).dialog

        def gone(w):
            return not w.dialog or w.dialog["handle"] != dialog["handle"]

        for press in range(1, 4):
            self.xserver.click(*dialog[which])
            try:
                w = self.wait(gone, 3 if press < 3 else timeout, "the dialog closed")
            except TimeoutError:
                continue
            self.presses.append(press)
            return w
        raise TimeoutError("the dialog did not close: %s" % dialog["text"])

    def close_window(self, timeout=30):
        """Clicks the close mark; returns the seconds until the window was gone and until the
        program ended, and its exit code."""
        started = time.time()
        self.click(CLOSE_MARK)
        while self.probe.found():
            if time.time() - started > timeout:
                raise TimeoutError("the window did not close within %d s" % timeout)
            time.sleep(0.05)
        gone = time.time() - started
        code = self.program.wait(timeout)
        return gone, time.time() - started, code

    def screenshot(self, path, crop=None):
        return self.xserver.screenshot(path, crop)

    def stop(self):
        """Ends the program if it still runs, and the probe."""
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait(30)
        self.probe.stop()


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

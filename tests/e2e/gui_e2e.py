#!/usr/bin/env python3
"""End-to-end tests of both programs together: vorlanek_project.exe in a real window on an X
display of its own (Xvfb) and service.exe under Wine's service manager, on one installation
folder, against the local provider on 127.0.0.1.

The window is driven with real input (xdotool clicks where the window has its controls) and
read from outside by window_probe.exe, a small program in the same Wine prefix that finds the
window and reads its controls, the open dialog, the service's registration and the status pipe,
all through the desktop driver (tools/vk_desktop.py); colours are read from screenshots.
Screenshots of every step stay in the work folder.
"""

import argparse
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
from vk_e2e import Failure, LocalProvider, check  # noqa: E402

SERVICE = vk_install.SERVICE_NAME
STAMP = r"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d"
NO_INFO = "Es sind noch keine Informationen verf\u00fcgbar"
WELCOME = ("Sie haben den 'Vorlanek RevEve Updater' zum ersten mal gestartet.\\Schliessen Sie "
           "dieses Fenster und lesen Sie unbedingt die Hilfe zur Konfiguration des Programms. "
           "Die Hilfe erreichen Sie \u00fcber das Fragezeichen oben im Rand.")
INSTALLED = ("Der Service wurde erfolgreich installiert und kann gestartet werden.\\Benutzen Sie "
             "dazu den ensprechenden Button. Bei einem Systemneustart\\wird der Service "
             "automatisch mitgestartet.")
WAITING = "Wait for messages of the service ..."
NEXT_MESSAGE = "Wait for the next message of the service ..."
ERROR_LINE = "An error has occurred - click here for details"
SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL = 0x10, 2, 1
SERVICE_STOPPED, SERVICE_RUNNING = 1, 4
NONE_ON = (False, False, False, False)


class Scene(desk.Desktop):
    """Prefix, installation, provider, X display and the window driver of one test, cleaned up
    at the end."""

    current = None  # for the failure report

    def __init__(self, args, accounts, codes="200", first_start=True):
        Scene.current = self
        self.workdir = tempfile.mkdtemp(prefix="vk-gui-e2e-")
        self.shots = []
        self.last_window = None
        self.provider = None
        xserver = desk.Xserver(own=True)
        prefix = vk_install.WinePrefix(args.prefix)
        prefix.boot()
        desk.prepare_prefix(prefix, xserver)
        self.inst = vk_install.Installation(prefix, args.install)
        self.tls = self.inst.has_openssl
        self.provider = LocalProvider(self.workdir, codes, self.tls)
        update_port = self.provider.ports["tls" if self.tls else "update"]
        self.inst.write_prog_ini(
            ip_servers=["127.0.0.1:%d/" % self.provider.ports["ip"]], accounts=accounts,
            update_url="127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>"
                       "&myip=<ipaddr>" % update_port,
            ssl=12 if self.tls else None, log=True,
            install_date=None if first_start else "01.01.2026 12:00:00")
        # The probe is the prefix's ordinary process while no window is open, so the service
        # manager stays up; a registration left over from an interrupted run goes first.
        super().__init__(prefix, xserver, self.inst.dir)
        self.inst.service("-u")

    @property
    def ini_path(self):
        return os.path.join(self.inst.dir, "data", "prog.ini")

    def ini(self):
        with open(self.ini_path, encoding="latin-1", newline="") as f:
            return f.read()

    def shot(self, name):
        path = os.path.join(self.workdir, "%02d-%s.png" % (len(self.shots) + 1, name))
        self.screenshot(path)
        self.shots.append(path)
        return path

    def tray_icons(self):
        return len(self.probe.ask("windows")["tray"])

    def command(self, button, notice, timeout):
        """Clicks a service button; its notice comes while all four buttons are off, and is
        closed. Returns the window after it."""
        self.click(button)
        w = self.wait(lambda w: w.dialog, timeout, "the notice of the command")
        check(w.dialog["text"] == notice, "notice", w.dialog["text"])
        check(w.service_buttons() == NONE_ON, "service buttons during the command",
              w.service_buttons())
        return self.answer("close")

    def close_window(self):
        """Closes with the close mark: gone within 5 s, exit code 0."""
        gone, ended, code = super().close_window()
        check(code == 0, "the program exited with %d" % code)
        check(gone < 5, "closing took %.1f s" % gone)
        return gone, ended

    def report(self):
        print("--- work folder (screenshots): %s" % self.workdir)
        print("--- window at the end:", self.last_window)
        print("--- service.log")
        print(self.inst.log())
        print("--- prog.ini")
        print(self.ini())
        if self.provider is not None:
            print("--- provider")
            for r in self.provider.requests():
                print(r["server"], r["request"].split("\r\n")[0], r["answer"])

    def close(self):
        try:
            if self.program is not None and self.program.poll() is None:
                self.program.kill()
            try:
                self.last_window = self.window()
            except (OSError, RuntimeError, ValueError) as e:
                self.last_window = "unreadable (%s)" % e
            self.inst.service("-u")
            self.stop()
        finally:
            if self.provider is not None:
                self.provider.stop()
            self.prefix.kill()
            self.xserver.stop()


def update_answers(provider):
    """The provider's answer per domain, from the update requests it received."""
    answers = {}
    for r in provider.requests():
        m = re.search(r"domain=([^&\s]+)", r["request"])
        if r["server"].startswith("update") and m:
            answers.setdefault(m.group(1), r["answer"])
    return answers


# --- tests -----------------------------------------------------------------------------------

GOOD, REFUSED = "good.example.org", "refused.example.org"
ACCOUNTS = [{"domain": GOOD, "user": "demo user", "password": "p&ss"},
            {"domain": REFUSED, "user": "wrong", "password": "wrong"}]


def test_first_start(args):
    """The first start: the welcome notice, the date written, no pipe thread, buttons off."""
    good, refused = GOOD, REFUSED
    d = Scene(args, accounts=ACCOUNTS)
    try:
        check("[#install]" not in d.ini(), "prog.ini is not fresh", d.ini())
        d.start()
        w = d.wait(lambda w: w.found and w.dialog, 90, "welcome notice")
        d.shot("first-start")
        check(w.dialog["text"] == WELCOME, "welcome notice", w.dialog["text"])
        check(re.search(r"\[#install\]\r\ndate=\S.*\r\n", d.ini()), "no install date", d.ini())
        check(not d.probe.ask("pipe")["exists"], "a status pipe server runs on a first start")
        check(w.service_buttons() == NONE_ON, "service buttons on a first start",
              w.service_buttons())
        check(w.text(desk.LABEL4) == "Server stopped", "status line", w.text(desk.LABEL4))
        check([(i["key"], i["image"], i["status"]) for i in w.items] ==
              [(good, 8, NO_INFO), (refused, 8, NO_INFO)], "account list", w.items)
        check(d.tray_icons() == 1, "tray icons while the window is open", d.tray_icons())
        d.answer("close")
        gone, ended = d.close_window()
        print("first start closed in %.1f s (exit after %.1f s)" % (gone, ended))
    finally:
        d.close()


def test_window_and_service(args):
    """A later start that installs, starts, watches, stops and uninstalls the service from the
    window, and closes it with the status pipe thread running."""
    good, refused = GOOD, REFUSED
    d = Scene(args, codes="200,401", accounts=ACCOUNTS, first_start=False)
    try:
        # A later start: the pipe thread waits, only "Install Service" is enabled.
        d.start()
        w = d.wait(lambda w: w.found and w.text(desk.LABEL4) == WAITING and
                   w.service_buttons() == (True, False, False, False), 60, "second start")
        check(not w.dialog, "a notice on the second start", w.dialog)
        check(d.probe.ask("pipe")["exists"], "no status pipe server on the second start")
        d.shot("second-start")

        # Install Service: the registration as the service manager holds it.
        d.command(desk.INSTALL, INSTALLED, 30)
        w = d.wait(lambda w: w.service_buttons() == (False, True, True, False), 20,
                   "installed, not running")
        reg = d.probe.ask("service")
        check(reg.get("exists"), "not registered", reg)
        check(reg["path"] == '"%s\\service.exe"' % d.inst.windows_dir, "registered path", reg)
        check(reg["description"] == "Vorlanek RevEve Updater f\u00fcr IPV4 und IPV6",
              "description", reg)
        check(reg["display"] == SERVICE and reg["type"] == SERVICE_WIN32_OWN_PROCESS and
              reg["start"] == SERVICE_AUTO_START and reg["error_control"] == SERVICE_ERROR_NORMAL
              and reg["state"] == SERVICE_STOPPED, "registration", reg)

        # Start Service: the service runs and its status messages reach the window.
        started = time.time()
        d.command(desk.START, "Der Service '%s' wurde erfolgreich gestartet" % SERVICE, 60)
        seen = []

        def pass_shown(w):
            line = w.text(desk.LABEL4)
            if line and (not seen or seen[-1] != line):
                seen.append(line)
            a, b = w.item(good), w.item(refused)
            return a and b and a["image"] != 8 and b["image"] != 8 and line == NEXT_MESSAGE

        w = d.wait(pass_shown, 150, "the pass shown in the window")
        print("status line showed: %s (%.1f s after Start)" % (seen, time.time() - started))
        shot = d.shot("after-pass")
        check(w.service_buttons() == (False, True, False, True), "running", w.service_buttons())
        check(d.probe.ask("service")["state"] == SERVICE_RUNNING, "service not running")
        check(update_answers(d.provider) == {good: "status=200", refused: "status=401"},
              "provider answers", update_answers(d.provider))
        a, b = w.item(good), w.item(refused)
        ssl = r"\\SSL: \S+ TLSv1\.2" if d.tls else ""
        check(a["image"] == 7 and re.fullmatch(
            r"200 - %s Update erfolgreich%s\\IP: 127\.0\.0\.1" % (STAMP, ssl), a["status"]),
            "the 200 account", a)
        check(b["image"] == 10 and b["status"].startswith("401 Benutzername oder Passwort falsch"),
              "the 401 account", b)
        # The service's messages follow each other a second or more apart, so the polling sees
        # its steps pass by in the status line.
        check("Update %s ..." % good in seen and "Connect to 127.0.0.1 success" in seen,
              "the service's progress in the status line", seen)
        check(w.text(desk.LABEL6) == ERROR_LINE, "message line", w.text(desk.LABEL6))
        label6 = w.screen_rect(desk.LABEL6)
        red = desk.red_pixels(shot, label6)
        check(red > 50, "the message line is not red (%d red pixels)" % red)

        # Stop Service: the list is rebuilt, the message line reset.
        d.command(desk.STOP, "Der Service '%s' wurde erfolgreich gestoppt" % SERVICE, 60)
        w = d.wait(lambda w: w.service_buttons() == (False, True, True, False), 20, "stopped")
        check(d.probe.ask("service")["state"] == SERVICE_STOPPED, "service not stopped")
        check([(i["key"], i["image"], i["status"]) for i in w.items] ==
              [(good, 8, NO_INFO), (refused, 8, NO_INFO)], "list after the stop", w.items)
        check(w.text(desk.LABEL6) == "...", "message line after the stop", w.text(desk.LABEL6))
        shot = d.shot("stopped")
        check(desk.red_pixels(shot, label6) == 0, "the message line is still red")

        # Uninstall Service: asked first; "Ja" removes it.
        d.click(desk.UNINSTALL)
        w = d.wait(lambda w: w.dialog, 30, "uninstall question")
        check(w.dialog["text"] == "Wollen Sie den Dienst '%s' wirklich deinstallieren ?" %
              SERVICE, "uninstall question", w.dialog["text"])
        d.shot("uninstall-question")
        d.answer("yes")
        w = d.wait(lambda w: w.dialog and "deinstalliert" in w.dialog["text"], 30,
                   "uninstall notice")
        check(w.dialog["text"] == "Der Service '%s' wurde erfolgreich deinstalliert" % SERVICE,
              "uninstall notice", w.dialog["text"])
        d.answer("close")
        w = d.wait(lambda w: w.service_buttons() == (True, False, False, False), 20,
                   "not installed")
        check(not d.probe.ask("service").get("exists"), "still registered")

        # Close with the pipe thread running: it ends, the tray icon goes, exit 0, ~2 s.
        check(d.tray_icons() == 1, "tray icons while the window is open", d.tray_icons())
        gone, ended = d.close_window()
        print("closed with the pipe thread running in %.1f s (exit after %.1f s)" % (gone, ended))
        check(d.tray_icons() == 0, "a tray icon is left", d.probe.ask("windows")["tray"])
        check(not d.probe.ask("pipe")["exists"], "the status pipe is still served")
    finally:
        d.close()


def test_adapters(args):
    """Selecting "IPV6" lists the system's adapters in the tree; one DNS-eligible IPv6 address
    fills StaticText4 with its adapter's identifier."""
    d = Scene(args, first_start=False, accounts=[
        {"domain": "v4.example.org", "user": "u", "password": "p"}])
    try:
        d.start()
        w = d.wait(lambda w: w.found and w.text(desk.LABEL4) == WAITING, 60, "window")
        check(w.visible(desk.PANEL1), "Panel1 hidden at start")
        # The combo box by the keyboard, as a user would: focus it, pick the next entry.
        d.click(desk.COMBOBOX1)
        d.xserver.key("Down", "Return")
        w = d.wait(lambda w: not w.visible(desk.PANEL1) or w.dialog, 30, "adapter tree shown")
        nodes = d.probe.ask("tree")["nodes"]
        d.shot("adapters")
        print("adapter tree:")
        for n in nodes:
            print("  " * (n["depth"] + 1) + n["text"], n["value"], "*" if n["selected"] else "")
        check(nodes, "no adapters listed")
        adapters = [n for n in nodes if n["depth"] == 0]
        check(all(n["text"] != "Loopback Pseudo-Interface 1" for n in adapters) and
              not any(n["text"] == "127.0.0.1" for n in nodes), "the loopback adapter is listed")
        eligible = [n for n in nodes if n["value"] == 2]
        marked = [n for n in nodes if n["value"] == 4]
        if len(eligible) == 1:
            # Its adapter's identifier is the marked node before it.
            check(len(marked) == 1, "marked identifiers", marked)
            check(eligible[0]["selected"], "the eligible address is not selected", eligible)
            check(w.text(desk.STATICTEXT4) == marked[0]["text"], "StaticText4",
                  w.text(desk.STATICTEXT4), marked)
            check(not w.dialog, "a notice with one eligible address", w.dialog)
            print("one DNS-eligible IPv6 address %s on %s" % (eligible[0]["text"],
                                                              marked[0]["text"]))
        elif not eligible:
            check(w.dialog and "IPV6 Adresse" in w.dialog["text"], "no notice", w.dialog)
            check(w.text(desk.STATICTEXT4) == "", "StaticText4 filled", w.text(desk.STATICTEXT4))
            d.answer("close")
        else:
            check(w.text(desk.STATICTEXT4) == "", "StaticText4 filled with several addresses")
        # Back to "IPV4": Panel1 covers the tree, StaticText4 is empty.
        d.click(desk.COMBOBOX1)
        d.xserver.key("Up", "Return")
        w = d.wait(lambda w: w.visible(desk.PANEL1), 30, "Panel1 back")
        check(w.text(desk.STATICTEXT4) == "", "StaticText4 after IPV4", w.text(desk.STATICTEXT4))
        d.close_window()
    finally:
        d.close()


TESTS = {
    "first_start": test_first_start,
    "window_and_service": test_window_and_service,
    "adapters": test_adapters,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--install", required=True, help="the assembled installation folder")
    parser.add_argument("--prefix", required=True, help="the tests' own Wine prefix")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    if not desk.have_tools():
        print("FAILED %s: Xvfb, xdotool or ImageMagick missing (tools/setup.sh)" % args.test)
        return 1
    started = time.time()
    try:
        TESTS[args.test](args)
    except (Failure, TimeoutError) as e:
        print("FAILED %s: %s" % (args.test, e))
        if Scene.current is not None:
            Scene.current.report()
        return 1
    print("passed %s in %.1f s (screenshots in %s)" % (args.test, time.time() - started,
                                                       Scene.current.workdir))
    return 0


if __name__ == "__main__":
    sys.exit(main())

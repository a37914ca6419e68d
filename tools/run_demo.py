#!/usr/bin/env python3
"""Runs the whole product under Wine: the local provider, the service and the configuration
program's window with its live status.

Assembles an installation in a Wine prefix of its own, writes a key file and a prog.ini with
one demo account whose IP server and update server are the local provider on 127.0.0.1, and
starts vorlanek_project.exe. The window appears on $DISPLAY; without a display it runs on an
Xvfb of its own and screenshots of it are saved as the update goes through. Then the demo
clicks "Install Service" and "Start Service" in the window as a user would (xdotool), and
shows what the provider receives, the service log and what the window shows, live. Ctrl+C
(or the end of the run) stops and uninstalls the service from the window and closes it.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import vk_desktop as desk  # noqa: E402
import vk_install  # noqa: E402

DOMAIN = "demo.example.org"

print_lock = threading.Lock()


def say(text):
    with print_lock:
        print(text, flush=True)


def follow_log(path, stop):
    """Prints new log entries as they are written (the file may be trimmed or recreated)."""
    position = 0
    pending = ""
    while not stop.is_set():
        try:
            size = os.path.getsize(path)
            if size < position:
                position = 0
            if size > position:
                with open(path, "rb") as f:
                    f.seek(position)
                    data = f.read()
                position += len(data)
                pending += data.decode("cp1252", errors="replace")
                *lines, pending = pending.split("\n")
                for line in lines:
                    line = line.rstrip("\r")
                    if line.strip():
                        say("[log]      " + line)
        except FileNotFoundError:
            pass
        stop.wait(0.3)


class Demo:
    def __init__(self, args):
        self.args = args
        self.shots = args.screenshots
        self.shot_count = 0
        self.last = {}

    def shot(self, name):
        """A screenshot of the window (own display only: the user sees it on theirs)."""
        if not self.xserver.own:
            return None
        w = self.desktop.window()
        if not w.found:
            return None
        crop = w.rect
        if w.dialog:  # a dialog may reach past the window
            d = w.dialog["rect"]
            crop = (min(crop[0], d[0]), min(crop[1], d[1]), max(crop[2], d[2]),
                    max(crop[3], d[3]))
        self.shot_count += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_count, name))
        self.desktop.screenshot(path, crop)
        say("[shot]     " + path)
        return path

    def wait(self, predicate, timeout, what):
        return self.desktop.wait(predicate, timeout, what)

    def show(self, w):
        """Prints what changed in the window: the status line, the message line, the items."""
        now = {"status line": w.text(desk.LABEL4), "message line": w.text(desk.LABEL6)}
        for item in w.items:
            now["account %s" % item["key"]] = "%s (image %d)" % (item["status"], item["image"])
        changed = [k for k in now if self.last.get(k) != now[k]]
        for k in changed:
            say("[window]   %s: %s" % (k, now[k]))
        self.last = now
        return changed

    def command(self, button, name, answer="close"):
        """Clicks a service button and answers its dialogs; returns the last notice's text."""
        say("[click]    %s" % name)
        self.desktop.click(button)
        w = self.wait(lambda w: w.dialog, 120, "the answer to %s" % name)
        text = w.dialog["text"]
        if answer == "yes":
            say("[dialog]   %s -> Ja" % text)
            self.desktop.answer("yes")
            w = self.wait(lambda w: w.dialog, 120, name)
            text = w.dialog["text"]
        say("[dialog]   %s" % text.replace("\\", " "))
        self.shot(name.lower().replace(" ", "-"))
        self.desktop.answer("close", 30)
        return text

    def run(self):
        args = self.args
        say("== preparing the Wine prefix %s (the first time takes a while)" % args.prefix)
        self.xserver = desk.Xserver()
        if self.xserver.own:
            os.makedirs(self.shots, exist_ok=True)
            for old in os.listdir(self.shots):
                if old.endswith(".png"):
                    os.remove(os.path.join(self.shots, old))
            say("   no display: the window runs on Xvfb %s; screenshots go to %s" %
                (self.xserver.display, self.shots))
        else:
            say("   the window appears on display %s" % self.xserver.display)
        prefix = vk_install.WinePrefix(args.prefix)
        prefix.boot()
        desk.prepare_prefix(prefix, self.xserver)
        inst = vk_install.Installation(prefix, args.install,
                                       folder="Program Files\\Vorlanek RevEve Updater")
        tls = inst.has_openssl and not args.no_tls
        workdir = os.path.join(prefix.path, "provider")
        os.makedirs(workdir, exist_ok=True)
        ready = os.path.join(workdir, "ports.json")
        if os.path.exists(ready):
            os.remove(ready)
        provider_args = [sys.executable, os.path.join(HERE, "local_provider.py"),
                         "--codes", args.codes, "--ready", ready]
        if tls:
            provider_args += ["--tls-port", "0", "--cert-dir", os.path.join(workdir, "cert")]
        provider = subprocess.Popen(provider_args)
        self.desktop = None
        program = None
        stop_log = threading.Event()
        installed = False
        try:
            deadline = time.time() + 60
            while not os.path.exists(ready):
                if provider.poll() is not None or time.time() > deadline:
                    say("the local provider did not start")
                    return 1
                time.sleep(0.1)
            with open(ready) as f:
                ports = json.load(f)
            update_port = ports["tls" if tls else "update"]
            inst.write_prog_ini(
                ip_servers=["127.0.0.1:%d/" % ports["ip"]],
                accounts=[{"domain": DOMAIN, "user": "demo", "password": "secret"}],
                update_url="127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>"
                           "&myip=<ipaddr>" % update_port,
                ssl=12 if tls else None, log=True,
                # Not the very first start, which would only show the welcome notice.
                install_date=time.strftime("%d.%m.%Y %H:%M:%S"))
            say("== installation %s" % inst.windows_dir)
            say("   IP server  http://127.0.0.1:%d/" % ports["ip"])
            say("   updates    %s://127.0.0.1:%d/update?..." % ("https" if tls else "http",
                                                               update_port))
            say("   account    %s (user demo)" % DOMAIN)

            self.desktop = desk.Desktop(prefix, self.xserver, inst.dir)
            inst.service("-u")  # a registration left over from an interrupted run
            open(inst.log_path, "w").close()
            threading.Thread(target=follow_log, args=(inst.log_path, stop_log),
                             daemon=True).start()

            say("== starting the configuration program (vorlanek_project.exe)")
            program = self.desktop.start()
            w = self.wait(lambda w: w.found and w.enabled(desk.INSTALL), 120, "the window")
            self.show(w)
            self.shot("window")

            say("== installing and starting the service from the window")
            self.command(desk.INSTALL, "Install Service")
            installed = True
            self.wait(lambda w: w.enabled(desk.START), 30, "Start Service enabled")
            self.command(desk.START, "Start Service")

            say("== the service runs; the window shows its status messages live")
            if args.duration is None and sys.stdin.isatty():
                say("   press Ctrl+C to stop and uninstall the service and close the window")
                end = None
            else:
                end = time.time() + (args.duration if args.duration is not None else 150)
            green = refused = False
            while end is None or time.time() < end:
                w = self.desktop.window()
                changed = self.show(w)
                item = w.item(DOMAIN)
                if changed and self.xserver.own:
                    self.shot("status")
                if item and item["image"] == 7 and not green:
                    green = True
                    say("== %s is green: the provider took the update" % DOMAIN)
                if item and item["image"] == 10 and not refused:
                    refused = True
                    say("== %s has the red cross: the provider refused the update" % DOMAIN)
                if end is not None and args.duration is None and \
                        w.text(desk.LABEL4) == "Wait for the next message of the service ...":
                    end = min(end, time.time() + 1)  # the pass is over
                time.sleep(0.3)
        except KeyboardInterrupt:
            say("")
        except TimeoutError as e:
            say("!! %s" % e)
        finally:
            signal.signal(signal.SIGINT, signal.SIG_IGN)  # finish the clean-up undisturbed
            try:
                if program is not None and program.poll() is None and installed:
                    say("== stopping and uninstalling the service from the window")
                    self.command(desk.STOP, "Stop Service")
                    self.command(desk.UNINSTALL, "Uninstall Service", answer="yes")
                    installed = False
                if program is not None and program.poll() is None:
                    say("== closing the window")
                    say("   the program ended with %d" % self.desktop.close_window()[2])
            except (TimeoutError, subprocess.TimeoutExpired, RuntimeError) as e:
                say("!! %s" % e)
            if installed:
                inst.service("-u")
            time.sleep(1)
            stop_log.set()
            if self.desktop is not None:
                self.desktop.stop()
            provider.terminate()
            provider.wait(10)
            prefix.kill()
            self.xserver.stop()
            say("== done; the log stays in %s" % inst.log_path)
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--install", required=True, help="the assembled installation folder")
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in")
    parser.add_argument("--screenshots", required=True,
                        help="where the screenshots go when there is no display")
    parser.add_argument("--duration", type=float, default=None,
                        help="seconds to run after the start (default: until Ctrl+C on a "
                             "terminal; otherwise until the service's first pass is over)")
    parser.add_argument("--codes", default="200",
                        help="the provider's answers to successive updates, e.g. 200,401")
    parser.add_argument("--no-tls", action="store_true",
                        help="send updates over plain HTTP even when the OpenSSL DLLs exist")
    args = parser.parse_args()
    if not desk.have_tools():
        say("xdotool, ImageMagick or Xvfb missing: run tools/setup.sh")
        return 1
    return Demo(args).run()


if __name__ == "__main__":
    sys.exit(main())

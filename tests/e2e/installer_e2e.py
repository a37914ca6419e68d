#!/usr/bin/env python3
"""End-to-end tests of setup.exe under Wine: install, update, upgrade, uninstall.

Each test begins with a fresh Wine prefix of its own (a copy of the build's clean one), where
setup.exe /S installs the product; prog.ini is pointed at the local provider on 127.0.0.1 (TLS
1.2 without certificate checks, as its certificate is self-signed) and the installed service
is started with its own -i switch.

- install: every installed file is checked; the service sends an update. While the installed
  configuration program runs, setup.exe /S and uninstall.exe /S both refuse and leave every
  file, the service and the uninstall entry as they were.
- upgrade: once the service has sent its update, setup.exe /S over the running service must
  stop it, replace the programs, keep prog.ini and key.crt byte for byte and start it again,
  and the restarted service updates again.
- uninstall: uninstall.exe /S must stop and remove the running service and the program files
  and keep data\\. Installed again over the kept data\\, the user's key and settings stay; the
  uninstaller run by hand asks about data\\ and, answered "Yes" (clicked from outside),
  deletes it with the rest.

Everything runs on an Xvfb of the test's own: Wine's windows need their display from the
prefix's first process on. The status pipe recorder of e2e_tool runs from a folder of its own
the whole time: it keeps Wine's service manager alive (it ends the services once no ordinary
Wine process is left).
"""

import argparse
import filecmp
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
sys.path.insert(0, HERE)

import vk_desktop  # noqa: E402
import vk_install  # noqa: E402
from service_e2e import kinds  # noqa: E402
from vk_e2e import Failure, LocalProvider, check  # noqa: E402

PRODUCT = "Vorlanek RevEve Updater"
FOLDER = "Program Files\\" + PRODUCT
DOMAIN = "home.example.org"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
SERVICE_KEY = "HKLM\\System\\CurrentControlSet\\Services\\" + PRODUCT
UNINSTALLER_TITLE = "Deinstallation von %s 1.0.4" % PRODUCT
IDOK, IDYES = 1, 6


class Installed:
    """The installed product as the e2e helpers see it; e2e_tool lives outside it."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.dir = prefix.drive_c(*FOLDER.split("\\"))
        self.windows_dir = "C:\\" + FOLDER
        self.log_path = os.path.join(self.dir, "logfiles", "service.log")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def log(self):
        return vk_install.read_log(self.log_path)

    def run(self, program, *args, timeout=180):
        """Runs a Windows program through e2e_tool; returns its full exit code."""
        out = self.prefix.run(["C:\\vk-e2e\\e2e_tool.exe", "run", program] + list(args),
                              timeout=timeout).stdout
        m = re.search(r"^exit=(\d+)", out, re.M)
        if not m:
            raise Failure("e2e_tool gave no exit code for %s: %r" % (program, out))
        return int(m.group(1))

    def service(self, *args):
        return self.run(self.windows_dir + "\\service.exe", *args)


class RecorderHome:
    """What vk_install.StatusRecorder needs: a prefix and the folder of e2e_tool.exe."""

    def __init__(self, prefix, folder):
        self.prefix = prefix
        self.dir = folder


def files_under(folder):
    found = set()
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        for d in dirs:
            found.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            found.add(os.path.normpath(os.path.join(rel, f)))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def reg_query(prefix, key):
    return prefix.run(["reg", "query", key])


def service_state(prefix):
    out = prefix.run(["sc", "query", PRODUCT]).stdout
    m = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
    return m.group(1) if m else None


def wait_until(predicate, timeout, interval=0.5):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return predicate()


def snapshot(inst):
    """What a replacing or removing run would change: every file but the growing log, with
    its bytes, inode and change time, and the uninstall entry."""
    files = {}
    for name in sorted(files_under(inst.dir)):
        if name.endswith("/") or name == os.path.join("logfiles", "service.log"):
            continue
        st = os.stat(inst.path(name))
        files[name] = (read(inst.path(name)), st.st_ino, st.st_ctime_ns)
    return files, reg_query(inst.prefix, UNINSTALL_KEY).stdout


def check_key_file(path):
    text = read(path)
    lines = text.split(b"\r\n")
    check(lines[0].startswith(b"<") and len(lines[0]) <= 80, "key.crt marker line", lines[0])
    data = [line for line in lines[1:] if line]
    check(len(data) == 4 and all(re.fullmatch(rb"[0-9A-F]{80}", line) for line in data),
          "key.crt is not four lines of 80 hexadecimal digits", text)
    table = vk_install.read_key_table(path)
    check(len(set(table)) == 100 and 0 not in table,
          "the key table's 100 symbols are not pairwise different and non-zero", table.hex())
    return table


def check_installation(args, inst):
    expected = {
        "service.exe", "vorlanek_project.exe", "libssl-1_1.dll", "libcrypto-1_1.dll",
        "OpenSSL-LICENSE.txt", "uninstall.exe", "help/", "help/help.chm", "data/",
        "data/prog.ini", "data/key.crt", "data/cacert.pem", "logfiles/",
    }
    found = files_under(inst.dir)
    check(found == expected, "installed files", "missing: %s" % sorted(expected - found),
          "unexpected: %s" % sorted(found - expected))
    # The shipped files are the build's own.
    for name, source in [("service.exe", os.path.join(args.build, "service.exe")),
                         ("vorlanek_project.exe", os.path.join(args.build, "vorlanek_project.exe")),
                         ("help/help.chm", os.path.join(args.build, "help", "help.chm")),
                         ("libssl-1_1.dll", os.path.join(args.openssl, "libssl-1_1.dll")),
                         ("libcrypto-1_1.dll", os.path.join(args.openssl, "libcrypto-1_1.dll")),
                         ("data/prog.ini", os.path.join(ROOT, "installer", "prog.ini")),
                         ("data/cacert.pem", args.ca_bundle)]:
        check(filecmp.cmp(inst.path(*name.split("/")), source, shallow=False),
              "%s differs from %s" % (name, source))
    licence = read(inst.path("OpenSSL-LICENSE.txt")).decode("utf-8")
    check("Apache License" in licence and "Version 2.0" in licence and "OpenSSL" in licence,
          "OpenSSL-LICENSE.txt lacks the licence text")
    check(os.listdir(inst.path("logfiles")) == [], "logfiles\\ is not empty")
    check_key_file(inst.path("data", "key.crt"))
    check(read(inst.path("help", "help.chm"))[:4] == b"ITSF", "help.chm is no compiled help")

    shortcut = inst.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                   "Programs", PRODUCT + ".lnk")
    check(os.path.exists(shortcut), "no Start-menu shortcut", shortcut)
    check(inst.windows_dir + "\\vorlanek_project.exe" in read(shortcut).decode("latin-1"),
          "the shortcut does not name the configuration program")
    entry = reg_query(inst.prefix, UNINSTALL_KEY).stdout
    for value in ["DisplayName\\s+REG_SZ\\s+" + PRODUCT, "DisplayVersion\\s+REG_SZ\\s+1\\.0\\.4",
                  "UninstallString\\s+REG_SZ\\s+\"" + re.escape(inst.windows_dir) +
                  "\\\\uninstall\\.exe\""]:
        check(re.search(value, entry), "uninstall entry lacks %s" % value, entry)


class Scenario:
    """A fresh prefix on an Xvfb of its own, the recorder, the installation and the local
    provider; ended in reverse order by close()."""

    def __init__(self, args):
        self.args = args
        self.started = time.time()
        self.setup = os.path.join(args.build, "setup.exe")
        self.prefix = vk_install.WinePrefix(args.prefix)
        self.inst = Installed(self.prefix)
        self.xserver = None
        self.recorder = None
        self.provider = None
        self.workdir = tempfile.mkdtemp(prefix="vk-setup-e2e-")

    def open(self):
        # A fresh prefix: nothing of an earlier run may count as installed.
        if os.path.exists(self.args.prefix):
            self.prefix.kill()
        shutil.rmtree(self.args.prefix, ignore_errors=True)
        self.xserver = vk_desktop.Xserver(own=True)
        self.prefix.env = self.xserver.env(self.prefix.env)
        self.prefix.boot()
        vk_desktop.prepare_prefix(self.prefix, self.xserver)
        tool_dir = self.prefix.drive_c("vk-e2e")
        os.makedirs(tool_dir)
        shutil.copy(self.args.tool, tool_dir)
        # The recorder first: it keeps the service manager alive between the steps.
        self.recorder = vk_install.StatusRecorder(RecorderHome(self.prefix, tool_dir))
        self.step("prefix and recorder ready")

    def step(self, what):
        print("%s after %.1f s" % (what, time.time() - self.started), flush=True)

    def run_setup(self):
        return self.prefix.run([self.setup, "/S"], timeout=180).returncode

    def install(self):
        code = self.run_setup()
        check(code == 0, "setup.exe /S failed with %d" % code)
        self.step("installed")

    def start_service(self):
        """Points prog.ini at the local provider and installs and starts the service."""
        self.provider = LocalProvider(self.workdir, "200", tls=True)
        table = vk_install.read_key_table(self.inst.path("data", "key.crt"))
        ini = vk_install.prog_ini(
            table, ip_servers=["127.0.0.1:%d/" % self.provider.ports["ip"]],
            accounts=[{"domain": DOMAIN, "user": "demo", "password": "geheim"}],
            update_url="127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>"
                       "&myip=<ipaddr>" % self.provider.ports["tls"],
            ssl=12, log=True)
        with open(self.inst.path("data", "prog.ini"), "w", newline="", encoding="latin-1") as f:
            f.write(ini)
        check(self.inst.service("-i") == 0, "service.exe -i failed", self.inst.log())

    def wait_first_update(self):
        report = self.recorder.wait_for(lambda m: m["kind"] == 200, 150)
        check(report is not None and report["result"] == 200 and report["key"] == DOMAIN,
              "no successful update", kinds(self.recorder.messages), self.inst.log())
        check("SSL: " in report["text"], "the update did not go over TLS", report)
        updates = self.provider.requests("update-tls")
        check(len(updates) == 1 and "username=demo&password=geheim" in updates[0]["request"],
              "the provider did not get the update", self.provider.requests())
        self.step("first update")

    def close(self):
        if self.recorder is not None:
            self.recorder.stop()
        if self.provider is not None:
            self.provider.stop()
        self.prefix.kill()
        if self.xserver is not None:
            self.xserver.stop()
        shutil.rmtree(self.workdir, ignore_errors=True)


def test_install(s):
    s.install()
    check_installation(s.args, s.inst)
    s.start_service()
    s.wait_first_update()

    # While the configuration program runs, neither setup.exe /S nor uninstall.exe /S may touch
    # the installation: on Windows its files could not be replaced or removed. The real
    # program, from the installation: its first start writes the install date.
    inst, prefix = s.inst, s.prefix
    check(service_state(prefix) == "RUNNING", "service not running before the refused runs")
    program = prefix.popen([inst.windows_dir + "\\vorlanek_project.exe"])
    try:
        backup = inst.path("data", "prog.ini.bak")
        check(wait_until(lambda: b"[#install]" in read(inst.path("data", "prog.ini")) and
                         os.path.exists(backup) and
                         read(backup) == read(inst.path("data", "prog.ini")), 60),
              "the configuration program did not start")
        before = snapshot(inst)
        code = s.run_setup()
        check(code != 0, "setup.exe ran while the configuration program was running")
        # In place, as the copy it makes of itself runs, so its exit code is seen.
        code = inst.run(inst.windows_dir + "\\uninstall.exe", "/S", "_?=" + inst.windows_dir)
        check(code != 0, "uninstall.exe ran while the configuration program was running")
        after = snapshot(inst)
        check(after == before, "the refused runs changed the installation",
              [name for name in sorted(set(before[0]) | set(after[0]))
               if before[0].get(name) != after[0].get(name)], after[1])
        check(service_state(prefix) == "RUNNING" and
              inst.log().count("Der RevEve Dienst wurde beendet") == 0,
              "the refused runs touched the service", inst.log())
        check(program.poll() is None, "the configuration program has ended")
    finally:
        program.kill()
        program.wait(30)
    s.step("refused while the configuration program ran")


def test_upgrade(s):
    s.install()
    s.start_service()
    s.wait_first_update()

    # Upgrade over the running service; prog.ini and key.crt stay as they are now.
    inst, prefix, provider = s.inst, s.prefix, s.provider
    check(service_state(prefix) == "RUNNING", "service not running before the upgrade")
    kept = {name: read(inst.path("data", name)) for name in ("prog.ini", "key.crt")}
    code = s.run_setup()
    check(code == 0, "setup.exe /S over the running service failed with %d" % code)
    for name, before in kept.items():
        check(read(inst.path("data", name)) == before, "the upgrade changed %s" % name)
    log = inst.log()
    check(log.count("Der RevEve Dienst wurde beendet") == 1 and
          log.count("Der RevEve Dienst wurde gestartet") == 2,
          "the upgrade did not stop the service and start it again", log)
    check(service_state(prefix) == "RUNNING", "service not running after the upgrade",
          service_state(prefix))
    # The restarted service works: its first pass updates again.
    check(wait_until(lambda: len(provider.requests("update-tls")) == 2, 150),
          "no update from the restarted service", provider.requests(), inst.log())
    s.step("upgraded and updated again")


def test_uninstall(s):
    s.install()
    s.start_service()
    inst, prefix = s.inst, s.prefix
    check(wait_until(lambda: service_state(prefix) == "RUNNING", 60),
          "service not running before the uninstall", service_state(prefix))

    # Silent uninstall. The uninstaller copies itself away and returns at once, so the test
    # waits for its work.
    kept = {name: read(inst.path("data", name)) for name in ("prog.ini", "key.crt")}
    code = prefix.run([inst.windows_dir + "\\uninstall.exe", "/S"], timeout=180).returncode
    check(code == 0, "uninstall.exe /S failed with %d" % code)
    check(wait_until(lambda: files_under(inst.dir) <= {"data/", "data/prog.ini",
                                                     "data/prog.ini.bak", "data/key.crt",
                                                     "data/cacert.pem"} and
                     reg_query(prefix, UNINSTALL_KEY).returncode != 0, 90),
          "program files or the uninstall entry still there", sorted(files_under(inst.dir)))
    for name, before in kept.items():
        check(read(inst.path("data", name)) == before, "the uninstall changed %s" % name)
    check(reg_query(prefix, SERVICE_KEY).returncode != 0,
          "the service is still registered", reg_query(prefix, SERVICE_KEY).stdout)
    check(service_state(prefix) is None, "sc still knows the service", service_state(prefix))
    check(not os.path.exists(prefix.drive_c("ProgramData", "Microsoft", "Windows",
                                            "Start Menu", "Programs", PRODUCT + ".lnk")),
          "the Start-menu shortcut is still there")
    s.step("uninstalled silently")

    # Installing again keeps the data; the uninstaller run by hand deletes it on "Yes".
    code = s.run_setup()
    check(code == 0, "setup.exe /S over the kept data failed with %d" % code)
    for name, before in kept.items():
        check(read(inst.path("data", name)) == before, "installing again changed %s" % name)
    uninstaller = prefix.popen([inst.windows_dir + "\\uninstall.exe"])
    for button in (IDOK, IDYES):  # "Deinstallieren", then "Yes" to deleting data\
        out = prefix.run(["C:\\vk-e2e\\e2e_tool.exe", "click", UNINSTALLER_TITLE,
                          str(button)], timeout=120).stdout
        check("clicked=1" in out, "no button %d in %r" % (button, UNINSTALLER_TITLE),
              sorted(files_under(inst.dir)))
    check(wait_until(lambda: not os.path.exists(inst.dir), 60),
          "the installation folder is still there", sorted(files_under(inst.dir)))
    prefix.run(["C:\\vk-e2e\\e2e_tool.exe", "click", UNINSTALLER_TITLE, str(IDOK)])
    uninstaller.wait(60)
    s.step("uninstalled by hand with data\\")


TESTS = {
    "install": test_install,
    "upgrade": test_upgrade,
    "uninstall": test_uninstall,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build folder")
    parser.add_argument("--prefix", required=True, help="the test's own Wine prefix")
    parser.add_argument("--openssl", required=True, help="folder of the OpenSSL DLLs")
    parser.add_argument("--ca-bundle", required=True)
    parser.add_argument("--tool", required=True, help="e2e_tool.exe")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    s = Scenario(args)
    try:
        s.open()
        TESTS[args.test](s)
    except Failure as e:
        print("FAILED %s: %s" % (args.test, e))
        print("--- service.log")
        print(s.inst.log())
        return 1
    finally:
        s.close()
    print("passed %s in %.1f s" % (args.test, time.time() - s.started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

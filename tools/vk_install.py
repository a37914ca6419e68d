"""Installation folders of the service under Wine, for the demo run and the end-to-end tests.

An installation is service.exe with its OpenSSL DLLs (when built), data\\key.crt,
data\\prog.ini and logfiles\\, placed inside a Wine prefix of its own. The service is
registered with that prefix's service manager by its own "-i" switch.
"""

import base64
import json
import os
import random
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVICE_NAME = "Vorlanek RevEve Updater"


# --- key file and credentials ---------------------------------------------------------------

def write_key_file(path):
    """Writes a new key file with tools/make_keyfile.py."""
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_keyfile.py"),
                    "--marker", "<RevEve key>", "--force", path], check=True,
                   stdout=subprocess.DEVNULL)


def read_key_table(path):
    """The 100-byte symbol table of a key file."""
    data = bytearray()
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            line = line.strip()
            if not line or line.startswith("<"):
                continue
            data += bytes.fromhex(line)
    if len(data) != 160:
        raise ValueError("key file carries %d bytes, not 160" % len(data))
    return bytes(data[:100])


def scramble(table, plain, rng=None):
    """Scrambles plain text (bytes) with the key table into the Base64 text of "data"."""
    rng = rng or random.SystemRandom()
    out = bytearray()
    for b in plain:
        n = b + 350 + 1001 * rng.randrange(10)
        out.append(table[n // 100])
        out.append(table[n % 100])
    return base64.b64encode(bytes(out)).decode("ascii")


def prog_ini(table, ip_servers, accounts, update_url=None, ssl=None, dns=None, log=True,
             install_date=None):
    """The text of data\\prog.ini in the form the configuration program writes.

    accounts: list of dicts with domain, user, password and, for IPv6, adapter.
    install_date: the date the configuration program wrote at its first start; without it,
    its next start is its first."""
    sections = []
    if install_date is not None:
        sections.append(("#install", [("date", install_date)]))
    sections.append(("#ipserver", [("server%d" % i, url) for i, url in enumerate(ip_servers)]))
    if log:
        sections.append(("#logfile", [("log", "1")]))
    server_keys = []
    if dns is not None:
        server_keys.append(("dns", str(dns)))
    if ssl is not None:
        server_keys.append(("ssl", str(ssl)))
    if update_url is not None:
        server_keys.append(("vorlanek_update_url", update_url))
    if server_keys:
        sections.append(("#updateserver", server_keys))
    for account in accounts:
        name = ("+" if account.get("adapter") else "") + account["domain"]
        keys = []
        if account.get("user") is not None:
            plain = ("%s:%s" % (account["user"], account["password"])).encode("latin-1")
            keys.append(("data", scramble(table, plain)))
        if account.get("adapter"):
            keys.append(("id", account["adapter"]))
        sections.append((name, keys))
    lines = []
    for name, keys in sections:
        lines.append("[%s]" % name)
        lines += ["%s=%s" % kv for kv in keys]
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


def read_log(path):
    """The service log's text (code page 1252), empty while there is none."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("cp1252", errors="replace")
    except FileNotFoundError:
        return ""


# --- Wine ------------------------------------------------------------------------------------

class WinePrefix:
    """A Wine prefix of our own, booted once and reused. A new one is a copy of the build's
    clean prefix when $VK_CLEAN_WINEPREFIX names it."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": "win32",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        self.env.pop("DISPLAY", None)

    def boot(self):
        stamp = os.path.join(self.path, ".vk-ready")
        clean = os.environ.get("VK_CLEAN_WINEPREFIX")
        if (not os.path.exists(self.path) and clean and
                os.path.exists(os.path.join(clean, ".vk-ready"))):
            # The build's clean prefix (see cmake/wine.cmake), copied in a second instead of
            # booted in twenty; it carries both stamps.
            subprocess.run(["cp", "-a", clean, self.path], check=True)
        if not os.path.exists(stamp):
            os.makedirs(self.path, exist_ok=True)
            subprocess.run(["wineboot", "-u"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            subprocess.run(["wineserver", "-w"], env=self.env)
            open(stamp, "w").close()
        # The fonts the window names, as the build's own prefix has them (also for a prefix
        # booted before this step existed).
        fonts_stamp = os.path.join(self.path, ".vk-fonts")
        if not os.path.exists(fonts_stamp):
            subprocess.run(["sh", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "wine_fonts.sh")], env=self.env, check=True)
            open(fonts_stamp, "w").close()

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def run(self, args, cwd=None, timeout=120):
        return subprocess.run(["wine"] + list(args), env=self.env, cwd=cwd, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def popen(self, args, cwd=None):
        return subprocess.Popen(["wine"] + list(args), env=self.env, cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                bufsize=1)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)


class Installation:
    """An installation folder inside a prefix, copied from the one the build assembled (or
    holding the one program given), with a new key file."""

    def __init__(self, prefix, assembled, folder="Program Files\\RevEve Updater"):
        self.prefix = prefix
        self.windows_dir = "C:\\" + folder
        self.dir = prefix.drive_c(*folder.split("\\"))
        if os.path.exists(self.dir):
            shutil.rmtree(self.dir)
        if os.path.isdir(assembled):
            shutil.copytree(assembled, self.dir)
        else:
            os.makedirs(self.dir)
            shutil.copy(assembled, self.dir)
        os.makedirs(os.path.join(self.dir, "data"), exist_ok=True)
        os.makedirs(os.path.join(self.dir, "logfiles"), exist_ok=True)
        self.key_path = os.path.join(self.dir, "data", "key.crt")
        write_key_file(self.key_path)
        self.table = read_key_table(self.key_path)

    @property
    def log_path(self):
        return os.path.join(self.dir, "logfiles", "service.log")

    @property
    def has_openssl(self):
        return os.path.exists(os.path.join(self.dir, "libssl-1_1.dll"))

    def write_prog_ini(self, **kwargs):
        with open(os.path.join(self.dir, "data", "prog.ini"), "w", newline="",
                  encoding="latin-1") as f:
            f.write(prog_ini(self.table, **kwargs))

    def log(self):
        return read_log(self.log_path)

    def service(self, *args):
        """Runs service.exe with args; returns its full exit code (via e2e_tool when present)."""
        tool = os.path.join(self.dir, "e2e_tool.exe")
        if os.path.exists(tool):
            out = self.prefix.run(["e2e_tool.exe", "run", "service.exe"] + list(args),
                                  cwd=self.dir).stdout
            for line in out.splitlines():
                if line.startswith("exit="):
                    return int(line[5:])
            raise RuntimeError("e2e_tool gave no exit code: %r" % out)
        return self.prefix.run(["service.exe"] + list(args), cwd=self.dir).returncode


class StatusRecorder:
    """The status pipe server of e2e_tool, collecting messages as dicts.

    mode "squat" holds the pipe without ever answering (see e2e_tool)."""

    def __init__(self, installation, mode="record"):
        self.process = installation.prefix.popen(["e2e_tool.exe", mode],
                                                 cwd=installation.dir)
        self.messages = []
        self.ready = threading.Event()
        self.lock = threading.Condition()
        self.listeners = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        if not self.ready.wait(120):
            raise RuntimeError("the status pipe recorder did not start")

    def _read(self):
        for line in self.process.stdout:
            line = line.strip()
            if not line.startswith("{"):
                continue
            entry = json.loads(line)
            if entry.get("ready"):
                self.ready.set()
                continue
            with self.lock:
                self.messages.append(entry)
                self.lock.notify_all()
            for listener in self.listeners:
                listener(entry)

    def wait_for(self, predicate, timeout):
        deadline = time.time() + timeout
        with self.lock:
            while True:
                for m in self.messages:
                    if predicate(m):
                        return m
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(30)

#!/usr/bin/env python3
"""End-to-end tests of vorlanek-updater, the Linux edition, run in the foreground.

Each test makes an installation folder of its own (keygen, prog.ini, accounts added with the
program's own "account add"), starts tools/local_provider.py on 127.0.0.1 and the daemon with
--dir, and reads what the provider received, the log, standard error and "status". The wake
test runs in a network namespace that it makes itself (unshare), so it may add addresses.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from vk_e2e import Failure, LocalProvider, check, wait_until  # noqa: E402

DOMAIN = "home.example.org"
PUBLIC = "203.0.113.7"  # what the local IP server reports
STAMP = r"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d"
SKIP = 77


class Installation:
    def __init__(self, program, work):
        self.program = program
        self.dir = os.path.join(work, "install")
        os.makedirs(self.dir)
        code, out, err = self.cli("keygen")
        check(code == 0, "keygen failed", out, err)

    def cli(self, *args, password=None, timeout=30):
        process = subprocess.run([self.program] + list(args) + ["--dir", self.dir],
                                 input=password.encode() if password is not None else b"",
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return process.returncode, process.stdout.decode(), process.stderr.decode()

    def write_settings(self, provider=None, update_url=None, extra="", ip_url=None):
        ip = ip_url or "127.0.0.1:%d/" % provider.ports["ip"]
        url = update_url or ("127.0.0.1:%d/update?username=<user>&password=<pass>"
                             "&domain=<domain>&myip=<ipaddr>" % provider.ports["update"])
        text = ("[#ipserver]\r\nserver1=%s\r\n\r\n[#logfile]\r\nlog=1\r\n\r\n"
                "[#updateserver]\r\nvorlanek_update_url=%s\r\n%s\r\n" % (ip, url, extra))
        with open(os.path.join(self.dir, "data", "prog.ini"), "wb") as f:
            f.write(text.encode("cp1252"))

    def add(self, domain, user, password, ipv6=None):
        args = ["account", "add", domain, "--user", user]
        if ipv6:
            args += ["--ipv6", ipv6]
        code, out, err = self.cli(*args, password=password + "\n")
        check(code == 0, "account add %s failed" % domain, out, err)
        return out

    def log(self):
        path = os.path.join(self.dir, "logfiles", "service.log")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("cp1252")

    def socket(self):
        return os.path.join(self.dir, "status.sock")


class Daemon:
    def __init__(self, install):
        self.install = install
        self.lines = []
        self.process = subprocess.Popen([install.program, "run", "--dir", install.dir],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        check(wait_until(lambda: os.path.exists(install.socket()) or
                         self.process.poll() is not None, 20) and self.process.poll() is None,
              "the daemon did not start", self.stderr())

    def _read(self):
        for raw in self.process.stderr:
            self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def stderr(self):
        return "\n".join(self.lines)

    def wait_log(self, pattern, timeout, count=1):
        return wait_until(lambda: len(re.findall(pattern, self.install.log())) >= count, timeout)

    def stop(self, sig=signal.SIGTERM):
        """Sends the signal; returns the seconds until the process ended."""
        started = time.time()
        self.process.send_signal(sig)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("the daemon did not stop\n" + self.stderr())
        self.reader.join(5)
        return time.time() - started

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Scenario:
    """Everything a test starts, ended in reverse order; the work folder is kept on failure."""

    def __init__(self, program):
        self.work = tempfile.mkdtemp(prefix="vk-linux-e2e-")
        self.program = program
        self.started = []
        self.install = None

    def provider(self, **kwargs):
        p = LocalProvider(self.work, address=PUBLIC, **kwargs)
        self.started.append(p.stop)
        return p

    def installation(self):
        self.install = Installation(self.program, self.work)
        return self.install

    def daemon(self):
        d = Daemon(self.install)
        self.started.append(d.kill)
        return d

    def close(self, ok):
        for stop in reversed(self.started):
            try:
                stop()
            except Exception:  # noqa: BLE001 - ending what is left must go on
                pass
        if ok:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print("work folder kept:", self.work)
            if self.install is not None:
                print("--- service.log\n" + self.install.log())


def status(install, follow=False):
    code, out, err = install.cli("status", *(["--follow"] if follow else []), timeout=10)
    return code, out, err


def request_line(entry):
    return entry["request"].split("\r\n", 1)[0]


def update_line(domain, user="hans%40example", password="geheim%261", address=PUBLIC):
    return ("GET /update?username=%s&password=%s&domain=%s&myip=%s HTTP/1.1"
            % (user, password, domain, address))


# --- the tests -------------------------------------------------------------------------------

def test_first_pass(s):
    provider = s.provider()
    install = s.installation()
    install.write_settings(provider, extra="dns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    daemon = s.daemon()
    check(provider.wait_updates(1, 40), "no update request", daemon.stderr())
    update = provider.updates()[0]
    check(update["request"] ==
          update_line(DOMAIN) + "\r\nHost: 127.0.0.1\r\nUser-Agent: Vorlanek RevEve Updater "
          "1.0.3\r\nConnection: close\r\n\r\n", "the request is not the service's", update)
    ip = provider.requests("ip")
    check(len(ip) == 1 and request_line(ip[0]) == "GET / HTTP/1.0", "the IP server was asked "
          "otherwise", ip)
    check(daemon.wait_log(r"200 -> Update %s with %s success" % (DOMAIN, PUBLIC), 20),
          "no success entry", install.log())

    # The status answers at once, also in the pause: the window's picture.
    success = r"%s \(IPv4\) \[OK\] 200 - %s Update erfolgreich \| IP: %s" % (
        re.escape(DOMAIN), STAMP, re.escape(PUBLIC))
    check(wait_until(lambda: re.search(success, status(install)[1]), 10),
          "status shows no success", status(install))
    waiting = "Status: Wait for the next message of the service ..."
    check(wait_until(lambda: status(install)[1].startswith(waiting + "\n"), 15),
          "the pass did not end", status(install))
    started = time.time()
    code, out, err = status(install)
    took = time.time() - started
    check(code == 0 and took < 1.0, "status failed or was slow (%.1f s)" % took, out, err)
    lines = out.splitlines()
    check(lines[0] == waiting and re.fullmatch(success, lines[-1]), "status in the pause", out)

    took = daemon.stop()
    check(daemon.process.returncode == 0, "exit code %s" % daemon.process.returncode)
    check(took < 1.0, "stopping took %.2f s" % took)
    log = install.log()
    for entry in ["Der RevEve Dienst wurde gestartet", "Update: %s ..." % DOMAIN,
                  "Connect to: 127.0.0.1 ...",
                  "200 -> Update %s with %s success" % (DOMAIN, PUBLIC)]:
        check(re.search(STAMP + " " + re.escape(entry) + "\r\n", log), "log lacks " + entry, log)
    check(log.endswith("Der RevEve Dienst wurde beendet\r\n" + "-" * 60 + "\r\n"),
          "the log does not end with the stop entry", log[-300:])
    # Standard error: the same entries, one line each, without time stamps.
    err_lines = daemon.lines
    check(err_lines[0] == "Der RevEve Dienst wurde gestartet" and
          "200 -> Update %s with %s success" % (DOMAIN, PUBLIC) in err_lines and
          err_lines[-1] == "Der RevEve Dienst wurde beendet", "standard error differs",
          daemon.stderr())
    check(not os.path.exists(install.socket()), "the status socket was left behind")
    print("first pass: %s; stopped in %.2f s" % (request_line(update), took))


def test_refusal_then_reload(s):
    provider = s.provider(codes="401,200")
    install = s.installation()
    install.write_settings(provider, extra="dns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    daemon = s.daemon()
    check(daemon.wait_log(r"401 Update: %s failed - updates are closed one hour" % DOMAIN, 40),
          "no refusal entry", install.log())
    check(daemon.wait_log("Der RevEve Dienst wurde gestartet", 1), "no start entry")
    time.sleep(2)  # to the end of the pass
    code, out, err = status(install)
    check(code == 0, "status failed", err)
    # (Nobody listened, so, as with the window closed, the error note of kind 28 was kept back.)
    check("%s (IPv4) [Fehler] 401 Benutzername oder Passwort falsch" % DOMAIN
          in out.splitlines(), "status shows no refusal", out)

    # New settings at once; the account is the same, so its hour's closing holds: nothing more
    # goes to the provider, the account only reports that it is closed.
    install.add("second.example.org", "anna", "pw")
    daemon.process.send_signal(signal.SIGHUP)
    check(daemon.wait_log("Die Einstellungen werden neu gelesen", 5), "SIGHUP was not heard",
          install.log())
    check(provider.wait_updates(2, 30), "the new account was not updated", install.log())
    updates = provider.updates()
    check(len(updates) == 2 and "domain=second.example.org" in request_line(updates[1]),
          "the closed account was sent again", [request_line(u) for u in updates])
    time.sleep(3)
    check(len(provider.updates()) == 2, "more requests than expected")
    daemon.stop()
    print("refused, reloaded: %s" % request_line(updates[1]))


def make_ca(folder, name, host):
    """A test CA and a server certificate for host signed by it, as provider.crt/.key."""
    os.makedirs(folder, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, cwd=folder)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
        "/CN=%s" % name, "-keyout", "ca.key", "-out", "ca.crt")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=%s" % host,
        "-keyout", "provider.key", "-out", "provider.csr")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:%s\n" % host)
    run("x509", "-req", "-in", "provider.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
        "-CAcreateserial", "-days", "30", "-extfile", "ext.cnf", "-out", "provider.crt")
    return os.path.join(folder, "ca.crt")


def test_tls_verify(s):
    cert = os.path.join(s.work, "cert")
    ca = make_ca(cert, "Vorlanek Test CA", "localhost")
    other = make_ca(os.path.join(s.work, "other"), "Another CA", "localhost")
    provider = s.provider(tls=True, cert_dir=cert)
    install = s.installation()
    url = ("localhost:%d/update?username=<user>&password=<pass>&domain=<domain>&myip=<ipaddr>"
           % provider.ports["tls"])
    install.write_settings(provider, update_url=url, extra="ssl=12\r\nverify=1\r\ndns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    anchors = os.path.join(install.dir, "data", "cacert.pem")
    shutil.copy(ca, anchors)

    daemon = s.daemon()
    check(provider.wait_updates(1, 40), "nothing came over TLS", install.log())
    update = provider.updates()[0]
    check(update["server"] == "update-tls" and request_line(update) == update_line(DOMAIN) and
          "\r\nHost: localhost\r\n" in update["request"], "not the checked update", update)
    check(daemon.wait_log(r"SSL certificate check on: 1 certificates from %s"
                          % re.escape(anchors), 1), "no anchors entry", install.log())
    check(daemon.wait_log(r"SSL handshake success: \S+ TLSv1\.2", 1), "no handshake entry",
          install.log())
    check(daemon.wait_log(r"200 -> Update", 20), "no success", install.log())
    check(wait_until(lambda: re.search(r"\[OK\] 200 - .* Update erfolgreich \| SSL: \S+ "
                                       r"TLSv1\.2 \| IP: ", status(install)[1]), 10),
          "status lacks the SSL part", status(install))
    daemon.stop()

    # Anchors of another CA: refused before anything is sent.
    shutil.copy(other, anchors)
    daemon = s.daemon()
    check(daemon.wait_log(r"SSL certificate of localhost refused: ", 40), "not refused",
          install.log())
    check(daemon.wait_log(r"550 No onnect to: localhost error 6", 10), "no failed connect",
          install.log())
    daemon.stop()
    # Without cacert.pem the system's anchors count, which do not know the test CA either.
    os.remove(anchors)
    daemon = s.daemon()
    check(daemon.wait_log(r"SSL certificate check on: \d+ certificates from "
                          r"/etc/ssl/certs/ca-certificates\.crt", 20), "no system anchors",
          install.log())
    check(daemon.wait_log(r"SSL certificate of localhost refused: ", 40, count=2),
          "the system's anchors took the test certificate", install.log())
    daemon.stop()
    check(len(provider.updates()) == 1, "a refused server got a request")
    print("TLS with verify: %s" % request_line(update))


class BlackHole:
    """A port on 127.0.0.1 whose connects never finish: its backlog is full."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(0)
        self.port = self.sock.getsockname()[1]
        self.held = []
        for _ in range(3):
            c = socket.socket()
            c.setblocking(False)
            try:
                c.connect(("127.0.0.1", self.port))
            except BlockingIOError:
                pass
            self.held.append(c)
        probe = socket.socket()
        probe.settimeout(1)
        try:
            probe.connect(("127.0.0.1", self.port))
            self.hangs = False
        except OSError:
            self.hangs = True
        probe.close()

    def close(self):
        for c in self.held:
            c.close()
        self.sock.close()


def test_stop_during_connect_then_reload(s):
    hole = BlackHole()
    s.started.append(hole.close)
    if not hole.hangs:
        print("SKIP: connects to a full backlog do not hang here")
        raise SystemExit(SKIP)
    provider = s.provider()
    install = s.installation()
    url = ("127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>&myip=<ipaddr>"
           % hole.port)
    install.write_settings(provider, update_url=url, extra="dns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    daemon = s.daemon()
    check(daemon.wait_log(r"Connect to: 127\.0\.0\.1 \.\.\.", 40), "no connect", install.log())
    time.sleep(0.5)  # inside the connect's 60-second wait
    took = daemon.stop()
    check(daemon.process.returncode == 0, "exit code %s" % daemon.process.returncode)
    check(took < 1.0, "stopping during the connect took %.2f s" % took)
    log = install.log()
    check("No onnect" not in log, "a stop was logged as a failed connect", log)
    check(log.endswith("Der RevEve Dienst wurde beendet\r\n" + "-" * 60 + "\r\n"),
          "no stop entry at the end", log[-300:])
    print("stopped %.2f s after SIGTERM during the connect" % took)

    # Then SIGHUP: the settings are read again and the next pass begins at once.
    install.write_settings(provider, extra="dns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    daemon = s.daemon()
    check(provider.wait_updates(1, 40), "no update", install.log())
    check(daemon.wait_log(r"200 -> Update", 10), "no success entry", install.log())
    time.sleep(1)
    install.add("second.example.org", "anna", "pw")
    sent = time.time()
    daemon.process.send_signal(signal.SIGHUP)
    check(provider.wait_updates(2, 40), "SIGHUP did not bring the new account", install.log())
    took = time.time() - sent
    check(len(provider.updates()) == 2 and
          "domain=second.example.org" in request_line(provider.updates()[1]),
          "the unchanged account was sent again", [request_line(u) for u in provider.updates()])
    daemon.stop()
    print("the new account's request %.1f s after SIGHUP" % took)


def test_status_follow(s):
    provider = s.provider()
    install = s.installation()
    install.write_settings(provider, extra="dns=0\r\n")
    install.add(DOMAIN, "hans@example", "geheim&1")
    install.add("v6.example.org", "anna", "pw", ipv6="no-such-if0")
    daemon = s.daemon()
    mode = os.stat(install.socket()).st_mode
    check(stat.S_ISSOCK(mode) and stat.S_IMODE(mode) == 0o600, "socket mode %o" % mode)

    follow = subprocess.Popen([install.program, "status", "--follow", "--dir", install.dir],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = []
    reader = threading.Thread(target=lambda: [lines.append(l.decode().rstrip("\n"))
                                              for l in follow.stdout], daemon=True)
    reader.start()
    wanted = [
        "Status: Check IP %s ..." % DOMAIN,
        "Status: Update %s ..." % DOMAIN,
        "Status: Connect to 127.0.0.1 success",
        "Status: Check IP v6.example.org fail",
        "Meldung: An error has occurred - click here for details",
        "Status: Wait for the next message of the service ...",
    ]
    check(wait_until(lambda: all(w in lines for w in wanted), 60), "follow missed messages",
          "\n".join(lines))
    check(any(re.fullmatch(r"%s \(IPv4\) \[OK\] 200 - %s Update erfolgreich \| IP: %s"
                           % (re.escape(DOMAIN), STAMP, re.escape(PUBLIC)), l) for l in lines),
          "follow missed the success", "\n".join(lines))
    # The order in which they came.
    positions = [lines.index(w) for w in wanted]
    check(positions == sorted(positions), "out of order", "\n".join(lines))

    # A second daemon for the same folder is refused; the first goes on.
    code, out, err = install.cli("run")
    check(code == 1 and "ein anderer Dienst bedient ihn schon" in err, "second daemon", err)
    check(daemon.process.poll() is None, "the first daemon ended")

    # A status without --follow answers at once in the pause, with every account.
    code, out, err = status(install)
    check(code == 0 and out.splitlines()[0] == "Status: Wait for the next message of the "
          "service ..." and "v6.example.org (IPv6) [-] Es sind noch keine Informationen "
          "verfügbar" in out, "status in the pause", out)
    daemon.stop()
    follow.wait(10)
    reader.join(5)
    check(follow.returncode == 0, "follow ended with %s" % follow.returncode)
    print("status --follow saw %d lines" % len(lines))


def test_command_line(s):
    program = s.program
    install = s.installation()

    def run(*args, password=None):
        p = subprocess.run([program] + list(args), input=(password or "").encode(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    # Usage errors: 2 and a usage line.
    for args in [[], ["frobnicate"], ["account", "add", DOMAIN],
                 ["account", "add", DOMAIN, "--user", "u", "--password", "p"],
                 ["status", "--dir"], ["run", "extra"]]:
        code, out, err = run(*args)
        lines = err.splitlines()
        check(code == 2 and len(lines) == 2 and lines[1].startswith("Aufruf: vorlanek-updater"),
              "usage error %s" % args, code, err)
    code, out, err = run("--help")
    check(code == 0 and "account add DOMAIN --user USER" in out, "help", out)

    # Other failures: 1 and one line.
    code, out, err = run("run", "--dir", os.path.join(s.work, "missing"))
    check(code == 1 and len(err.splitlines()) == 1, "a missing folder", err)
    code, out, err = install.cli("status")
    check(code == 1 and err.startswith("vorlanek-updater: kein Dienst an "), "no daemon", err)

    # The key: 0600, never replaced.
    key = os.path.join(install.dir, "data", "key.crt")
    check(stat.S_IMODE(os.stat(key).st_mode) == 0o600, "key mode")
    check(stat.S_IMODE(os.stat(os.path.dirname(key)).st_mode) == 0o700, "data folder mode")
    before = open(key, "rb").read()
    code, out, err = install.cli("keygen")
    check(code == 1 and "nie ersetzt" in err and open(key, "rb").read() == before, "keygen",
          err)

    # Accounts: as the window stores them, from UTF-8.
    code, out, err = install.cli("account", "list")
    check(code == 1 and "prog.ini" in err, "list without prog.ini", err)
    install.write_settings(ip_url="127.0.0.1:1/", update_url="127.0.0.1:1/u")
    install.add("Müller.example.org", "jörg", "pass wort", ipv6="eth0")
    install.add(DOMAIN, "hans", "x")
    with open(os.path.join(install.dir, "data", "prog.ini"), "rb") as f:
        ini = f.read().decode("cp1252")
    check("[+xn--mller-kva.example.org]\r\ndata=" in ini and "id=eth0\r\n" in ini and
          "[%s]\r\ndata=" % DOMAIN in ini, "not stored as the window does", ini)
    check(not [n for n in os.listdir(os.path.join(install.dir, "data")) if ".tmp" in n],
          "a temporary file was left")
    code, out, err = install.cli("account", "list")
    check(code == 0 and out == "home.example.org    IPv4  hans\n"
          "müller.example.org  IPv6  jörg  eth0\n", "list", out)
    for args, password, message in [
            (["account", "add", "nodot", "--user", "u"], "p\n", "Fehlerhaft"),
            (["account", "add", DOMAIN, "--user", "u✓"], "p\n", "Codepage 1252"),
            (["account", "add", DOMAIN, "--user", "a:b"], "p\n", "Doppelpunkt"),
            (["account", "add", DOMAIN, "--user", "u"], "", "kein Passwort"),
            (["account", "add", DOMAIN, "--user", "u"], "\n", "Das Passwort fehlt"),
            (["account", "delete", "other.example.org"], None, "Es gibt kein Konto")]:
        before = ini
        code, out, err = install.cli(*args, password=password)
        check(code == 1 and message in err and len(err.splitlines()) == 1,
              "refusal %s" % args, code, err)
        with open(os.path.join(install.dir, "data", "prog.ini"), "rb") as f:
            check(f.read().decode("cp1252") == before, "prog.ini changed by a refusal")
    code, out, err = install.cli("account", "delete", "müller.example.org", "--ipv6")
    check(code == 0, "delete", err)
    code, out, err = install.cli("account", "list")
    check(out == "home.example.org  IPv4  hans\n", "list after delete", out)
    print("command line: usage 2, failures 1, accounts as the window stores them")


# The wake test runs inside a network namespace of its own (see main).
def test_wake_in_namespace(s):
    if os.environ.get("VK_IN_NAMESPACE") != "1":
        if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("ip"):
            print("SKIP: needs root, unshare and ip")
            raise SystemExit(SKIP)
        code = subprocess.call(["unshare", "--net", "--mount", sys.executable,
                                os.path.abspath(__file__), "--program", s.program,
                                "wake_in_namespace"], env=dict(os.environ, VK_IN_NAMESPACE="1"))
        raise SystemExit(code)

    def ip(*args):
        subprocess.run(["ip"] + list(args), check=True)
    ip("link", "set", "lo", "up")
    ip("link", "add", "veth0", "type", "veth", "peer", "name", "veth1")
    ip("link", "set", "veth0", "up")
    ip("link", "set", "veth1", "up")
    # The links' own link-local addresses settle first, so the reports that count are ours.
    check(wait_until(lambda: b"tentative" not in subprocess.run(
        ["ip", "-6", "addr", "show"], stdout=subprocess.PIPE).stdout, 10),
        "the link-local addresses stay tentative")
    # The account reaches the update server over IPv6: a name for ::1, in this namespace only.
    hosts = os.path.join(s.work, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n::1 provider.test\n")
    subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)

    provider = s.provider(update_host="::1")
    install = s.installation()
    url = ("provider.test:%d/update?username=<user>&password=<pass>&domain=<domain>"
           "&myip=<ipaddr>" % provider.ports["update"])
    install.write_settings(provider, update_url=url, extra="dns=0\r\n")
    install.add("v6.example.org", "anna", "pw", ipv6="veth0")
    daemon = s.daemon()
    check(daemon.wait_log(r"550 Es konnte keine gültige IPV6 Adresse ermittelt werden \( 4 \)",
                          30), "the first pass found an address", install.log())
    time.sleep(3)  # well into the 120-second pause
    check(not provider.updates(), "an update without an address")

    # A global address, through duplicate address detection as in life: the first report
    # (tentative) starts a pass at once, the next (detection done) one more.
    added = time.time()
    ip("-6", "addr", "add", "2001:db8::42/64", "dev", "veth0")
    check(provider.wait_updates(1, 15), "no update within 15 s of the new address",
          install.log())
    took = time.time() - added
    update = provider.updates()[0]
    check(request_line(update) == update_line("v6.example.org", "anna", "pw",
                                              "2001:0db8:0000:0000:0000:0000:0000:0042"),
          "not the new address", update)
    check("Adressänderung gemeldet - neue Prüfung" in install.log(), "no early pass entry",
          install.log())
    daemon.stop()

    # wake=0: the same change waits for the end of the pause.
    install.write_settings(provider, update_url=url, extra="dns=0\r\nwake=0\r\n")
    install.add("v6.example.org", "anna", "pw", ipv6="veth0")
    ip("-6", "addr", "del", "2001:db8::42/64", "dev", "veth0")
    failures = install.log().count("550 Es konnte keine gültige IPV6 Adresse")
    daemon = s.daemon()
    check(daemon.wait_log(r"550 Es konnte keine gültige IPV6 Adresse", 30, count=failures + 1),
          "the first pass found an address", install.log())
    ip("-6", "addr", "add", "2001:db8::43/64", "dev", "veth0", "nodad")
    time.sleep(16)
    check(len(provider.updates()) == 1, "wake=0 still woke the daemon")
    daemon.stop()
    print("the new address went out %.1f s after it was added: %s" % (took, request_line(update)))


TESTS = {
    "first_pass": test_first_pass,
    "refusal_then_reload": test_refusal_then_reload,
    "tls_verify": test_tls_verify,
    "stop_during_connect_then_reload": test_stop_during_connect_then_reload,
    "status_follow": test_status_follow,
    "command_line": test_command_line,
    "wake_in_namespace": test_wake_in_namespace,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the built vorlanek-updater")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    scenario = Scenario(os.path.abspath(args.program))
    started = time.time()
    ok = False
    try:
        TESTS[args.test](scenario)
        ok = True
    except Failure as e:
        print("FAILED %s: %s" % (args.test, e))
        return 1
    except SystemExit as e:  # a skip, or the test's own run in a namespace
        ok = e.code in (0, SKIP)
        return e.code
    finally:
        scenario.close(ok)
    print("passed %s in %.1f s" % (args.test, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

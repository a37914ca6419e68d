#!/usr/bin/env python3
"""The benchmark of vorlanek-updater against ddclient and inadyn (run by tools/bench.sh).

Runs inside a network namespace that tools/bench.sh makes (unshare -n --mount): loopback and
a veth pair, a hosts file that names the local provider "provider.test" (127.0.0.1 and ::1),
and one tools/local_provider.py per run for all three clients. Each client gets the same
work: three accounts (a.<tag>.example.org and b.<tag>.example.org by IPv4 from the IP
server, v6.<tag>.example.org by the IPv6 address of veth0; each client is a customer of its
own, <tag> tells them apart), a pass every 60 s where it lets us choose, its
quietest log that still records updates. The three start together; at 210 s a new global
IPv6 address is added to veth0, halfway between two passes of a client that checks every
60 s, and the run ends 65 s later. Three runs; every figure is the median of the three.

What each client used is measured from outside: CPU time from a cgroup of its own (the
process, its threads and whatever it starts), resident memory from /proc, requests from the
provider's record (told apart by their User-Agent). It writes the Markdown table to standard
output and to docs/benchmark.md, and the chart docs/benchmark.png with gnuplot. A second,
separate table measures service.exe under Wine.

This is a benchmark, not a test: nothing here passes or fails on a figure.
"""

import argparse
import datetime
import glob
import ipaddress
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from vk_e2e import Failure, LocalProvider  # noqa: E402

HOST = "provider.test"
PUBLIC_V4 = "203.0.113.7"  # what the IP server reports
IFACE, PEER = "veth0", "veth1"
V6_START = "2001:db8:0:1::10"  # on veth0 before the clients start
V6_NEW = "2001:db8:0:2::10"  # added during the run
ACCOUNTS = [  # name, user, password, interface (IPv6) or None (IPv4)
    ("a", "anna", "pw-anna", None),
    ("b", "bert", "pw-bert", None),
    ("v6", "cora", "pw-cora", IFACE),
]
PERIOD = 60  # the pass period asked of every client that lets us set it
ADD_AT = 210  # s after the start: halfway between the passes at 180 and 240 s
RUN_AFTER_ADD = 65  # s the run goes on after the address was added
ANSWER_DELAY_MS = 50  # every answer of the provider, for every client
SAMPLE_S = 0.5
PASS_GAP = 20  # s without a request that separates two passes
PASS_LEAD, PASS_TAIL = 10, 25  # s around a pass's requests that its CPU window takes

CLIENTS = ["ours", "ddclient", "inadyn"]
AGENT = {"ours": "Vorlanek RevEve Updater", "ddclient": "ddclient/", "inadyn": "inadyn/"}
# Each client is a customer of its own at the provider, with accounts of its own.
TAG = {"ours": "vk", "ddclient": "dd", "inadyn": "in"}


def accounts(client):
    """The client's three accounts: domain, user, password, interface or None."""
    return [("%s.%s.example.org" % (name, TAG[client]), "%s-%s" % (user, TAG[client]), password,
             iface) for name, user, password, iface in ACCOUNTS]


def log(text):
    print("[bench] " + text, file=sys.stderr, flush=True)


def run(args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def output(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip()


# --- measuring a process from outside ------------------------------------------------------

class CpuMeter:
    """CPU time of a process and everything it starts: a cgroup (v2) of its own when the
    system lets us make one, else the process's own counters in /proc (10-ms ticks)."""

    def __init__(self, name):
        self.path = None
        self.pid = None
        base = self._cgroup2_root()
        if base:
            path = os.path.join(base, "vk-bench-%s-%d" % (name, os.getpid()))
            try:
                os.mkdir(path)
                self.path = path
            except OSError:
                self.path = None

    @staticmethod
    def _cgroup2_root():
        with open("/proc/self/mounts") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 2 and fields[2] == "cgroup2" and \
                        os.access(os.path.join(fields[1], "cgroup.procs"), os.W_OK):
                    return fields[1]
        return None

    @property
    def method(self):
        return "cgroup" if self.path else "proc"

    def enter(self):
        """For preexec_fn: puts the starting process into the cgroup before it runs."""
        if self.path:
            with open(os.path.join(self.path, "cgroup.procs"), "w") as f:
                f.write(str(os.getpid()))

    def adopt(self, pid):
        """Moves a running process (with its threads) into the cgroup."""
        self.pid = pid
        if self.path:
            try:
                with open(os.path.join(self.path, "cgroup.procs"), "w") as f:
                    f.write(str(pid))
            except OSError:
                os.rmdir(self.path)
                self.path = None

    def seconds(self):
        if self.path:
            with open(os.path.join(self.path, "cpu.stat")) as f:
                for line in f:
                    key, value = line.split()
                    if key == "usage_usec":
                        return int(value) / 1e6
            return None
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, TypeError):
            return None
        # utime, stime, cutime, cstime (fields 14 to 17)
        return sum(int(v) for v in fields[11:15]) / os.sysconf("SC_CLK_TCK")

    def close(self):
        if self.path:
            for _ in range(50):
                try:
                    os.rmdir(self.path)
                    return
                except OSError:
                    time.sleep(0.1)


def memory_kib(pid):
    """VmRSS and VmHWM of a process, in KiB (None when it is gone)."""
    values = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    values[key] = int(rest.split()[0])
    except OSError:
        return None, None
    return values.get("VmRSS"), values.get("VmHWM")


class Sampler:
    """Samples CPU time and memory of each watched process every SAMPLE_S seconds."""

    def __init__(self):
        self.watched = {}  # name -> (pid, meter)
        self.samples = {}  # name -> [(time, cpu seconds, rss, hwm)]
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._loop, daemon=True)

    def watch(self, name, pid, meter):
        self.watched[name] = (pid, meter)
        self.samples.setdefault(name, [])

    def start(self):
        self.thread.start()

    def _loop(self):
        while not self.stop.is_set():
            self.take()
            self.stop.wait(SAMPLE_S)

    def take(self):
        now = time.time()
        for name, (pid, meter) in list(self.watched.items()):
            cpu = meter.seconds()
            rss, hwm = memory_kib(pid)
            if cpu is not None and rss is not None:
                self.samples[name].append((now, cpu, rss, hwm))

    def finish(self):
        self.stop.set()
        self.thread.join(5)

    def at(self, name, when):
        """The last sample taken at or before when (the first one when none)."""
        rows = self.samples.get(name) or []
        best = rows[0] if rows else None
        for row in rows:
            if row[0] <= when:
                best = row
            else:
                break
        return best

    def cpu_between(self, name, start, end):
        a, b = self.at(name, start), self.at(name, end)
        if a is None or b is None or b[0] <= a[0]:
            return None, 0
        return b[1] - a[1], b[0] - a[0]


# --- the network namespace -----------------------------------------------------------------

def ip(*args, check=True):
    return subprocess.run(["ip"] + list(args), check=check, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def settle(timeout=15):
    """Waits until no IPv6 address is tentative (duplicate address detection is over)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if "tentative" not in ip("-6", "addr", "show").stdout:
            return True
        time.sleep(0.1)
    return False


def make_network(work):
    ip("link", "set", "lo", "up")
    ip("link", "add", IFACE, "type", "veth", "peer", "name", PEER)
    ip("link", "set", IFACE, "up")
    ip("link", "set", PEER, "up")
    ip("-6", "addr", "add", V6_START + "/64", "dev", IFACE)
    hosts = os.path.join(work, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost ip6-localhost\n"
                "127.0.0.1 %s\n::1 %s\n" % (HOST, HOST))
    # The mount namespace is the bench's own: the machine's /etc/hosts stays as it is.
    run(["mount", "--bind", hosts, "/etc/hosts"])
    settle()


def reset_address():
    ip("-6", "addr", "del", V6_NEW + "/64", "dev", IFACE, check=False)
    settle()


# --- the provider --------------------------------------------------------------------------

def start_provider(work):
    """The one local provider of a run: its IP server reports PUBLIC_V4, its update server
    listens on both loopback addresses, every answer is held equally long."""
    return LocalProvider(work, address=PUBLIC_V4, update_host="127.0.0.1,::1",
                         delay_ms=ANSWER_DELAY_MS)


def agent(entry):
    for line in entry["request"].split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "user-agent":
            return value.strip()
    return ""


def client_of(entry):
    ua = agent(entry)
    for name in CLIENTS:
        if AGENT[name] in ua:
            return name
    return None


def sent_address(entry):
    """The address an update request sends (its myip), or None."""
    target = entry["request"].split("\r\n", 1)[0].split(" ")
    if len(target) < 2:
        return None
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(target[1]).query)
    for value in query.get("myip", []):
        for part in value.split(","):
            try:
                return ipaddress.ip_address(part.strip())
            except ValueError:
                continue
    return None


# --- the clients ---------------------------------------------------------------------------

def ours_setup(work, program, ports):
    folder = os.path.join(work, "ours")
    os.makedirs(folder)
    run([program, "keygen", "--dir", folder], stdout=subprocess.DEVNULL)
    # The installer's settings as they ship, with the local servers instead of the real ones and
    # plain HTTP as for the other clients (their provider sections say ssl = false too).
    with open(os.path.join(ROOT, "installer", "prog.ini"), encoding="cp1252") as f:
        text = f.read()
    sections = re.split(r"(?m)^(?=\[)", text)
    out = []
    for section in sections:
        if section.startswith("[#ipserver]"):
            section = "[#ipserver]\nserver1=%s:%d/\n\n" % (HOST, ports["ip"])
        elif section.startswith("[#updateserver]"):
            section = re.sub(r"(?m)^ssl=.*$", "ssl=0", section)
            section = re.sub(r"(?m)^vorlanek_update_url=.*$",
                             "vorlanek_update_url=%s:%d/update?username=<user>&password=<pass>"
                             "&domain=<domain>&myip=<ipaddr>" % (HOST, ports["update"]), section)
        out.append(section)
    with open(os.path.join(folder, "data", "prog.ini"), "w", encoding="cp1252",
              newline="\r\n") as f:
        f.write("".join(out))
    for domain, user, password, iface in accounts("ours"):
        args = [program, "account", "add", domain, "--user", user, "--dir", folder]
        if iface:
            args += ["--ipv6", iface]
        run(args, input=password + "\n", text=True, stdout=subprocess.DEVNULL)
    return [program, "run", "--dir", folder]


def ddclient_setup(work, ports):
    folder = os.path.join(work, "ddclient")
    os.makedirs(folder)
    conf = os.path.join(folder, "ddclient.conf")
    # Its dyndns2 protocol sends the address of "use=" only (its newer usev6=ifv6 is not
    # used by that protocol in this version), so the IPv6 account reads the interface with
    # the command its own ifv6 runs, without deprecated addresses.
    lines = ["daemon=%d" % PERIOD, "ssl=no", "quiet=yes", "protocol=dyndns2",
             "server=%s:%d" % (HOST, ports["update"]),
             "use=web, web=http://%s:%d/" % (HOST, ports["ip"])]
    for domain, user, password, iface in accounts("ddclient"):
        if iface:
            lines.append("use=cmd, cmd='ip -6 -o addr show dev %s scope global -deprecated', "
                         "login=%s, password=%s %s" % (iface, user, password, domain))
        else:
            lines.append("login=%s, password=%s %s" % (user, password, domain))
    with open(conf, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(conf, 0o600)
    return ["ddclient", "-foreground", "-file", conf,
            "-cache", os.path.join(folder, "ddclient.cache"),
            "-pid", os.path.join(folder, "ddclient.pid")]


def inadyn_setup(work, ports):
    folder = os.path.join(work, "inadyn")
    os.makedirs(os.path.join(folder, "cache"))
    conf = os.path.join(folder, "inadyn.conf")
    parts = ["period = %d" % PERIOD, "allow-ipv6 = true", ""]
    for domain, user, password, iface in accounts("inadyn"):
        body = ["ssl = false", "username = %s" % user, "password = %s" % password,
                "ddns-server = %s:%d" % (HOST, ports["update"]),
                'ddns-path = "/nic/update?hostname=%h&myip=%i"', "hostname = %s" % domain]
        if iface:
            body.append("iface = %s" % iface)
        else:
            body += ["checkip-server = %s:%d" % (HOST, ports["ip"]), "checkip-path = /",
                     "checkip-ssl = false"]
        parts.append("custom %s@bench {\n    %s\n}\n" % (user, "\n    ".join(body)))
    with open(conf, "w") as f:
        f.write("\n".join(parts))
    os.chmod(conf, 0o600)
    return ["inadyn", "--foreground", "--loglevel", "notice", "--config", conf,
            "--cache-dir", os.path.join(folder, "cache"),
            "--pidfile", os.path.join(folder, "inadyn.pid")]


class Client:
    def __init__(self, name, command, work):
        self.name = name
        self.meter = CpuMeter(name)
        self.log_path = os.path.join(work, name + ".log")
        self.log_file = open(self.log_path, "w")
        self.started = time.time()
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log_file,
                                        stderr=subprocess.STDOUT, preexec_fn=self.meter.enter)
        self.meter.pid = self.process.pid

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log_file.close()
        self.meter.close()


# --- one run -------------------------------------------------------------------------------

def group_passes(entries):
    """The client's requests in passes: runs of requests less than PASS_GAP s apart."""
    passes = []
    for e in sorted(entries, key=lambda e: e["received"]):
        if passes and e["received"] - passes[-1][-1]["received"] < PASS_GAP:
            passes[-1].append(e)
        else:
            passes.append([e])
    return passes


def is_update(entry):
    return entry["server"].startswith("update")


def analyse(name, client, entries, sampler, t_add, t_end):
    new = ipaddress.ip_address(V6_NEW)
    passes = group_passes(entries)
    result = {"requests": len(entries), "passes": len(passes)}
    updates = [e for e in entries if is_update(e)]
    if updates:
        result["startup_s"] = min(e["received"] for e in updates) - client.started
    reacted = [e for e in updates if e["received"] >= t_add and sent_address(e) == new]
    if reacted:
        result["reaction_s"] = min(e["received"] for e in reacted) - t_add
    if passes:
        first_end = passes[0][-1]["received"]
        row = sampler.at(name, first_end + 10)
        if row:
            result["rss_start_kib"], result["hwm_start_kib"] = row[2], row[3]
    row = sampler.at(name, t_end)
    if row:
        result["rss_end_kib"], result["hwm_end_kib"] = row[2], row[3]

    # Passes after the first that end before the address change and send no update.
    quiet = [p for p in passes[1:]
             if p[-1]["received"] + PASS_TAIL < t_add and not any(is_update(e) for e in p)]
    result["quiet_passes"] = len(quiet)
    if quiet:
        result["ip_queries"] = statistics.mean(
            sum(1 for e in p if e["server"] == "ip") for p in quiet)
        result["update_requests"] = statistics.mean(
            sum(1 for e in p if is_update(e)) for p in quiet)
    # Idle: between passes, away from their requests, before the address change.
    idle_cpu = idle_time = 0.0
    for before, after in zip(passes, passes[1:]):
        start = before[-1]["received"] + PASS_TAIL
        end = min(after[0]["received"] - PASS_LEAD, t_add)
        if end - start > 5:
            cpu, span = sampler.cpu_between(name, start, end)
            if cpu is not None:
                idle_cpu += cpu
                idle_time += span
    if idle_time > 0:
        result["idle_ms_per_min"] = idle_cpu / idle_time * 60 * 1000
        result["idle_window_s"] = idle_time
    rate = idle_cpu / idle_time if idle_time > 0 else 0.0
    costs = []
    for p in quiet:
        cpu, span = sampler.cpu_between(name, p[0]["received"] - PASS_LEAD,
                                        p[-1]["received"] + PASS_TAIL)
        if cpu is not None:
            costs.append(max(0.0, cpu - rate * span))
    if costs:
        result["pass_cpu_ms"] = statistics.mean(costs) * 1000
    # How far into its own period a polling client was when the address came.
    before_add = [p for p in passes if p[0]["received"] < t_add]
    if before_add:
        result["add_after_pass_s"] = t_add - before_add[-1][0]["received"]
    return result


def one_run(number, args, work_root):
    work = os.path.join(work_root, "run%d" % number)
    os.makedirs(work)
    reset_address()
    provider = start_provider(work)
    commands = {
        "ours": ours_setup(work, args.program, provider.ports),
        "ddclient": ddclient_setup(work, provider.ports),
        "inadyn": inadyn_setup(work, provider.ports),
    }
    sampler = Sampler()
    clients = {}
    try:
        t0 = time.time()
        for name in CLIENTS:
            clients[name] = Client(name, commands[name], work)
            sampler.watch(name, clients[name].process.pid, clients[name].meter)
        sampler.start()
        log("run %d: the three clients started; the address is added at %d s, the run ends "
            "at %d s" % (number, ADD_AT, ADD_AT + RUN_AFTER_ADD))
        time.sleep(max(0.0, t0 + ADD_AT - time.time()))
        t_add = time.time()
        ip("-6", "addr", "add", V6_NEW + "/64", "dev", IFACE)
        time.sleep(max(0.0, t_add + RUN_AFTER_ADD - time.time()))
        sampler.take()
        t_end = time.time()
        for name, client in clients.items():
            if client.process.poll() is not None:
                log("run %d: %s ended early (exit %s), see %s" % (
                    number, name, client.process.returncode, client.log_path))
    finally:
        sampler.finish()
        for client in clients.values():
            client.stop()
        provider.stop()
    entries = provider.requests()
    results = {}
    for name in CLIENTS:
        mine = [e for e in entries if client_of(e) == name]
        results[name] = analyse(name, clients[name], mine, sampler, t_add, t_end)
        results[name]["cpu_method"] = clients[name].meter.method
    others = [e for e in entries if client_of(e) is None]
    if others:
        log("run %d: %d requests of no known client" % (number, len(others)))
    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    return results


# --- sizes ---------------------------------------------------------------------------------

def read_packages_lists():
    """name -> fields of apt's candidate for this machine, from its local lists (no network)."""
    arch = output(["dpkg", "--print-architecture"]) or "amd64"
    text = subprocess.run(["apt-cache", "dumpavail"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, errors="replace").stdout
    db = {}
    provides = {}
    for stanza in text.split("\n\n"):
        fields = {}
        key = None
        for line in stanza.split("\n"):
            if line.startswith((" ", "\t")) and key:
                fields[key] += line
            elif ":" in line:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        name = fields.get("Package")
        if not name or fields.get("Architecture") not in (arch, "all"):
            continue
        db[name] = fields
        for p in (fields.get("Provides") or "").split(","):
            p = p.strip().split(" ")[0]
            if p:
                provides.setdefault(p, []).append(name)
    return db, provides


def relation_names(value, db, provides, installed=frozenset(), smallest=False):
    """The packages a relation field brings in: nothing for a relation that one of installed
    satisfies, else its first alternative that exists (or, with smallest, the one
    with the fewest dependencies of its own, as a minimal system chooses)."""
    names = []
    for relation in (value or "").split(","):
        choices = []
        for alternative in relation.split("|"):
            name = alternative.strip().split(" ")[0].split("(")[0].strip().split(":")[0]
            choices += [name] if name in db else provides.get(name, [])
        if not choices or any(c in installed for c in choices):
            continue
        if smallest:
            choices.sort(key=lambda c: len((db[c].get("Depends") or "").split(",")) if
                         db[c].get("Depends") else 0)
        names.append(choices[0])
    return names


def closure(roots, db, provides, recommends, installed=frozenset(), smallest=False):
    """The packages roots bring in. What is installed already is not followed: apt adds no
    recommendation of a package that is already there."""
    seen = set()
    todo = list(roots)
    while todo:
        name = todo.pop()
        if name in seen or name in installed or name not in db:
            continue
        seen.add(name)
        fields = db[name]
        # A relation is met by what is installed, chosen already, or about to be.
        satisfied = set(installed) | seen | set(roots)
        for key in ("Pre-Depends", "Depends") + (("Recommends",) if recommends else ()):
            todo += relation_names(fields.get(key), db, provides, satisfied, smallest)
    return seen


def sizes(deb, program):
    """Program file, package and what each pulls in beyond a minimal Debian, in KiB."""
    db, provides = read_packages_lists()
    if not db:
        return None
    # A minimal Debian: what debootstrap's minbase installs (priority required, and apt).
    base_roots = [n for n, f in db.items() if f.get("Priority") == "required"] + ["apt"]
    base = closure(base_roots, db, provides, recommends=False, smallest=True)
    control = {}
    for key in ("Installed-Size", "Depends", "Pre-Depends", "Recommends"):
        control[key] = output(["dpkg-deb", "-f", deb, key])
    ours_db = dict(db)
    ours_db["vorlanek-updater"] = {"Package": "vorlanek-updater", **control}
    result = {}
    for name, package, path in (("ours", "vorlanek-updater", program),
                                ("ddclient", "ddclient", shutil.which("ddclient")),
                                ("inadyn", "inadyn", shutil.which("inadyn"))):
        pulled = closure([package], ours_db, provides, recommends=True, installed=base) - \
            {package}
        result[name] = {
            "program_kib": os.path.getsize(path) / 1024.0 if path else None,
            "package_kib": int(ours_db[package].get("Installed-Size") or 0),
            "pulled_kib": sum(int(db[p].get("Installed-Size") or 0) for p in pulled),
            "pulled": sorted(pulled),
        }
    return result


# --- Windows edition under Wine ------------------------------------------------------------

def wine_figures(args, work_root):
    import vk_install

    work = os.path.join(work_root, "wine")
    os.makedirs(work)
    reset_address()
    prefix = vk_install.WinePrefix(args.wine_prefix)
    log("Wine: preparing the prefix %s" % prefix.path)
    prefix.boot()
    folder = "Program Files\\RevEve Updater"
    install = prefix.drive_c(*folder.split("\\"))
    shutil.rmtree(install, ignore_errors=True)
    os.makedirs(os.path.join(install, "data"))
    os.makedirs(os.path.join(install, "logfiles"))
    shutil.copy(args.service_exe, install)
    key = os.path.join(install, "data", "key.crt")
    vk_install.write_key_file(key)
    provider = start_provider(work)
    # The same two IPv4 accounts; the IPv6 one needs the adapter's Windows name, which Wine
    # makes up, so it is left out here.
    with open(os.path.join(install, "data", "prog.ini"), "w", newline="",
              encoding="latin-1") as f:
        f.write(vk_install.prog_ini(
            vk_install.read_key_table(key),
            ip_servers=["%s:%d/" % (HOST, provider.ports["ip"])],
            accounts=[{"domain": d, "user": u, "password": p}
                      for d, u, p, iface in accounts("ours") if not iface],
            update_url="%s:%d/update?username=<user>&password=<pass>&domain=<domain>"
                       "&myip=<ipaddr>" % (HOST, provider.ports["update"]),
            ssl=0, dns=1, log=True))
    # Wine ends its service manager when no ordinary Wine process is left: one waits here.
    keeper = subprocess.Popen(["wine", "cmd.exe", "/c", "pause"], env=prefix.env,
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    meter = CpuMeter("wine-service")
    server_meter = CpuMeter("wineserver")
    sampler = Sampler()
    result = {"size_kib": os.path.getsize(args.service_exe) / 1024.0}
    try:
        prefix.run(["service.exe", "-u"], cwd=install)
        t0 = time.time()
        prefix.run(["service.exe", "-i"], cwd=install)
        pid = None
        deadline = time.time() + 60
        while pid is None and time.time() < deadline:
            pid = find_wine_process("service.exe", prefix.path)
            time.sleep(0.1)
        if pid is None:
            raise RuntimeError("service.exe did not start under Wine")
        meter.adopt(pid)
        sampler.watch("service", pid, meter)
        server = find_wineserver(prefix.path)
        if server:
            server_meter.adopt(server)
            sampler.watch("wineserver", server, server_meter)
        sampler.start()
        log("Wine: service.exe runs (pid %d); two passes, about 3 minutes" % pid)

        def passes():
            return group_passes([e for e in provider.requests() if client_of(e) == "ours"])

        deadline = time.time() + 240
        while time.time() < deadline and len(passes()) < 2:
            time.sleep(1)
        ps = passes()
        if not ps:
            raise RuntimeError("service.exe sent nothing to the provider under Wine")
        time.sleep(max(0.0, ps[-1][-1]["received"] + PASS_TAIL - time.time()))
        sampler.take()
        if len(ps) >= 2:
            first_end = ps[0][-1]["received"] + PASS_TAIL
            cpu, span = sampler.cpu_between("service", first_end, first_end + 60)
            if cpu is not None and span > 50:
                result["idle_ms_per_min"] = cpu / span * 60 * 1000
            wcpu, wspan = sampler.cpu_between("wineserver", first_end, first_end + 60)
            if wcpu is not None and wspan > 50:
                result["wineserver_idle_ms_per_min"] = wcpu / wspan * 60 * 1000
            rate = cpu / span if cpu is not None and span else 0.0
            p = ps[1]
            cpu, span = sampler.cpu_between("service", p[0]["received"] - PASS_LEAD,
                                            p[-1]["received"] + PASS_TAIL)
            if cpu is not None:
                result["pass_cpu_ms"] = max(0.0, cpu - rate * span) * 1000
            result["pass_requests"] = len(p)
            result["rss_kib"] = sampler.at("service", time.time())[2]
        result["startup_s"] = min(e["received"] for e in ps[0] if is_update(e)) - t0
        result["cpu_method"] = meter.method
    finally:
        sampler.finish()
        try:
            prefix.run(["service.exe", "-u"], cwd=install, timeout=60)
        except subprocess.TimeoutExpired:
            pass
        keeper.stdin.close()
        prefix.kill()
        meter.close()
        server_meter.close()
        provider.stop()
    return result


def wine_processes(prefix_path):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("latin-1")
        except OSError:
            continue
        if ("WINEPREFIX=" + prefix_path).encode() in env:
            yield int(entry), cmdline


def find_wine_process(exe, prefix_path):
    for pid, cmdline in wine_processes(prefix_path):
        if cmdline.lower().rstrip().endswith(exe.lower()) and "-i" not in cmdline.split():
            return pid
    return None


def find_wineserver(prefix_path):
    for pid, cmdline in wine_processes(prefix_path):
        if "wineserver" in cmdline.split(" ")[0]:
            return pid
    return None


# --- the report ----------------------------------------------------------------------------

def median(runs, name, key):
    values = [r[name][key] for r in runs if r[name].get(key) is not None]
    return statistics.median(values) if values else None


def fmt(value, digits=0, unit=""):
    if value is None:
        return "—"
    text = ("%%.%df" % digits) % value
    return text + unit


def machine():
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    cpu = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    debian = ""
    if os.path.exists("/etc/debian_version"):
        with open("/etc/debian_version") as f:
            debian = f.read().strip()
    return "%s, %d cores, %.0f GiB, Linux %s, Debian %s (load average %s at the end)" % (
        cpu or platform.processor(), os.cpu_count(), mem_kib / 1048576.0, platform.release(),
        debian, load)


def versions(program):
    ours = output([program, "--version"]) or ""
    m = re.search(r"\d+\.\d+\.\d+", ours)
    ours = m.group(0) if m else "1.0.4"
    commit = output(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"])
    return {
        "ours": ours + (" (%s)" % commit if commit else ""),
        "ddclient": output(["dpkg-query", "-W", "-f", "${Version}", "ddclient"]),
        "inadyn": output(["dpkg-query", "-W", "-f", "${Version}", "inadyn"]),
    }


# The figures of the table: key, label, digits, whether less is better.
ROWS = [
    ("program_kib", "program file (KiB)", 0, True),
    ("package_kib", "package, installed (KiB)", 0, True),
    ("pulled_kib", "pulled in beyond a minimal Debian (KiB)", 0, True),
    ("rss_start_kib", "memory after start-up, resident (KiB)", 0, True),
    ("hwm_start_kib", "memory after start-up, peak (KiB)", 0, True),
    ("rss_end_kib", "memory after the last pass, resident (KiB)", 0, True),
    ("hwm_end_kib", "memory after the last pass, peak (KiB)", 0, True),
    ("pass_cpu_ms", "CPU per pass without a change (ms)", 1, True),
    ("idle_ms_per_min", "CPU per minute between passes (ms)", 2, True),
    ("ip_queries", "IP-server queries per pass without a change", 1, True),
    ("update_requests", "update requests per pass without a change", 1, True),
    ("reaction_s", "new IPv6 address to its update request (s)", 1, True),
    ("startup_s", "start to the first update request (s)", 1, True),
]

# Why a figure goes to a peer, printed under the table whenever it does.
WHY = {
    "program_kib":
        "The program holds the Windows service's whole engine, the window's account editor "
        "and name conversion (so that the command line stores accounts exactly as the window "
        "does) and the status socket, in C++ with its runtime's templates; inadyn is plain C. "
        "Built for size (-Os with unused sections removed, as the Windows build already "
        "removes them) it came to about 165 KiB in a trial; the rest would need less code.",
    "package_kib":
        "Most of it is the program (above); the package adds the man page, the systemd unit "
        "and the default settings.",
    "pulled_kib":
        "libssl3 and ca-certificates (with the openssl command it needs) are not part of a "
        "minimal Debian, while inadyn's TLS library, GnuTLS, comes with apt itself. A TLS "
        "edge on GnuTLS would make ours pull in next to nothing.",
    "rss_start_kib":
        "Resident memory is mostly the pages of the C and C++ runtimes the program maps.",
    "pass_cpu_ms":
        "Both take a few milliseconds, and the figure moves from run to run on a shared "
        "machine (every run's figures are in docs/benchmark.md; ours has one such pass "
        "per run). A pass of "
        "ours is about 95 system calls and 17 context switches (perf and strace in a trial): "
        "some 30 waits of its paced pauses and a short-lived thread that resolves the "
        "server's name, so that a stop never waits for a resolver; inadyn makes its two "
        "queries in one burst. Fewer pauses while nobody watches the status would cut the "
        "wake-ups.",
    "idle_ms_per_min":
        "Between passes the daemon waits on its stop signal, the status socket and the "
        "address reports of the kernel; every report of a changed address wakes it.",
    "ip_queries":
        "The IPv4 address is asked once per pass and shared by all IPv4 accounts.",
    "update_requests":
        "An update goes out only when the address differs from the one last sent.",
    "reaction_s":
        "The early pass after an address report keeps the pass's own pauses (1.5 s + 1.5 s "
        "after each address check, 3 s after each account's report, 2 s + 2 s before a "
        "connection), made for the window's status line, and takes the accounts in their "
        "order, so the IPv6 account waits for the two IPv4 ones. Without those pauses while "
        "nobody watches the status it would be about the second or two that duplicate "
        "address detection takes before the kernel reports the address usable.",
    "startup_s":
        "The first pass paces itself for the window's status line as well: a second each for "
        "the first status message of the start and of the pass, which nobody receives, "
        "1.5 s + 1.5 s after the address check and 2 s + 2 s before the connection, so the "
        "first update request goes out after about 9 s, while the peers send at once. Without "
        "those pauses while no status client listens it would take well under a second.",
}
for _key, _same in (("hwm_start_kib", "rss_start_kib"), ("rss_end_kib", "rss_start_kib"),
                    ("hwm_end_kib", "rss_start_kib")):
    WHY[_key] = WHY[_same]


def build_table(runs, size, names):
    header = "| | %s |" % " | ".join(names[c] for c in CLIENTS)
    lines = [header, "|---|" + "---:|" * len(CLIENTS)]
    figures = {}
    for key, label, digits, _ in ROWS:
        cells = []
        for c in CLIENTS:
            if key in ("program_kib", "package_kib", "pulled_kib"):
                value = size[c][key] if size else None
            else:
                value = median(runs, c, key)
            figures.setdefault(key, {})[c] = value
            cells.append(fmt(value, digits))
        lines.append("| %s | %s |" % (label, " | ".join(cells)))
    return lines, figures


def losses(figures):
    lines = []
    for key, label, digits, less in ROWS:
        values = figures[key]
        ours = values["ours"]
        others = {c: v for c, v in values.items() if c != "ours" and v is not None}
        if ours is None or not others:
            continue
        # Equal within the table's own precision is no loss.
        best = min(others.values()) if less else max(others.values())
        step = 10 ** -digits
        if (ours - best >= step / 2) if less else (best - ours >= step / 2):
            winner = min(others, key=others.get) if less else max(others, key=others.get)
            why = WHY.get(key) or "see the notes below the table"
            lines.append("- **%s**: %s %s, we %s. %s" % (
                label, winner, fmt(best, digits), fmt(ours, digits), why))
    return lines


def chart(figures, names, path):
    """Memory and reaction time, two small bar panels, drawn by gnuplot."""
    if not shutil.which("gnuplot"):
        log("no gnuplot: no chart")
        return False

    def value(key, c, scale=1.0):
        v = figures[key][c]
        return "NaN" if v is None else "%.3f" % (v * scale)

    data = tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False)
    with data:
        for c in CLIENTS:
            data.write('"%s" %s %s %s\n' % (
                names[c].split(" ")[0], value("rss_end_kib", c, 1 / 1024.0),
                value("hwm_end_kib", c, 1 / 1024.0), value("reaction_s", c)))
    memory = [v / 1024.0 for v in figures["hwm_end_kib"].values() if v is not None] or [1]
    reaction = [v for v in figures["reaction_s"].values() if v is not None] or [1]
    script = """
set terminal pngcairo size 860,300 font "DejaVu Sans,9"
set output "%(out)s"
set multiplot layout 1,2
set style data histograms
set style histogram clustered gap 2
set style fill solid 0.85 border -1
set boxwidth 0.9
set grid ytics lc rgb "#dddddd"
set border 3
set xtics nomirror scale 0
set ytics nomirror
set key top left reverse Left samplen 2
set yrange [0:%(memory_top).1f]
set title "Resident memory after the last pass (MiB)"
plot "%(dat)s" using 2:xtic(1) title "steady" lc rgb "#3a6ea5", \\
     "" using 3 title "peak" lc rgb "#9bbbe0"
set title "New IPv6 address to its update request (s)"
unset key
set yrange [0:%(reaction_top).1f]
plot "%(dat)s" using 4:xtic(1) lc rgb "#c0504d", \\
     "" using 0:4:(sprintf("%%.0f s", $4)) with labels offset 0,0.8 notitle
unset multiplot
""" % {"out": path, "dat": data.name, "memory_top": max(memory) * 1.3,
       "reaction_top": max(reaction) * 1.25}
    ok = subprocess.run(["gnuplot"], input=script, text=True).returncode == 0
    os.unlink(data.name)
    return ok


def wine_table(wine, v):
    """The separate table of service.exe under Wine."""
    if not wine:
        return []
    return [
        "The Windows edition under Wine, our own figures and not comparable with the native "
        "peers (Wine carries every system call): service.exe %s, registered and started by its "
        "own `-i` in a Wine prefix, with the two IPv4 accounts (an IPv6 account names the "
        "adapter by its Windows name, which Wine makes up) and otherwise the settings above; "
        "one run." % v["ours"],
        "",
        "| service.exe under Wine | |",
        "|---|---:|",
        "| file (KiB) | %s |" % fmt(wine.get("size_kib")),
        "| CPU over 60 s between passes (ms) | %s |" % fmt(wine.get("idle_ms_per_min"), 2),
        "| CPU for one pass without a change (ms) | %s |" % fmt(wine.get("pass_cpu_ms"), 1),
        "| resident memory after that pass (KiB) | %s |" % fmt(wine.get("rss_kib")),
        "| start to the first update request (s) | %s |" % fmt(wine.get("startup_s"), 1),
        "",
        "Over the same 60 s Wine's own server used %s ms, as it does in a prefix without the "
        "service; a service that starts while no window listens waits 60 s before its first "
        "pass, as on Windows at boot." % fmt(wine.get("wineserver_idle_ms_per_min"), 0),
    ]


def report(runs, size, wine, program, started, chart_path, doc_link):
    v = versions(program)
    names = {"ours": "vorlanek-updater %s" % v["ours"], "ddclient": "ddclient %s" % v["ddclient"],
             "inadyn": "inadyn %s" % v["inadyn"]}
    table, figures = build_table(runs, size, names)
    lost = losses(figures)
    methods = sorted({r[c].get("cpu_method") for r in runs for c in CLIENTS})
    stamp = ("Made by `bash tools/bench.sh` on %s. Machine: %s. Every figure is the median "
             "of %d runs%s." % (
                 started.strftime("%Y-%m-%d %H:%M UTC"), machine(), len(runs),
                 "; how they are taken: [%s](%s)" % (doc_link, doc_link) if doc_link else ""))
    out = ["# Benchmark: vorlanek-updater, ddclient and inadyn", ""]
    summary = [stamp, ""] + table + ["", "![Memory and reaction time](%s)" % chart_path, "",
                                     "Where a peer does better, and why:", ""]
    summary += lost or ["Nowhere in this run."]
    wine_lines = wine_table(wine, v)
    out += summary
    if wine_lines:
        out += [""] + wine_lines
    out.append("")
    out.append("## The work")
    out.append("")
    out.append(
        "All three run at once in one network namespace made by the script (`unshare -n`), "
        "against one `tools/local_provider.py` on 127.0.0.1 (and ::1 for our IPv6 account, "
        "whose update goes over IPv6), reached by the name `%s` from a hosts file of the "
        "namespace. Its IP server reports %s; every answer of every server is held %d ms. Our "
        "client speaks our protocol (`/update?...`, answer `status=200`); the peers speak "
        "dyndns2 (`/nic/update`, Basic authentication, `good <ip>` / `nochg <ip>`), plain HTTP "
        "for all three." % (HOST, PUBLIC_V4, ANSWER_DELAY_MS))
    out.append("")
    out.append(
        "Accounts: each client is a customer of its own (`vk`, `dd`, `in`) with three accounts, "
        "each with its own user and password: `a.<tag>.example.org` and `b.<tag>.example.org` "
        "(IPv4 from the IP server) and `v6.<tag>.example.org` (the IPv6 address of `%s`, which "
        "holds %s/64 from the start). At %d s after the start the address %s/64 is added "
        "to `%s` (with duplicate address detection, as in life) and the run ends %d s later: "
        "%d s per run." % (IFACE, V6_START, ADD_AT, V6_NEW, IFACE, RUN_AFTER_ADD,
                           ADD_AT + RUN_AFTER_ADD))
    out.append("")
    out.append("How each runs (in the foreground, as root, with its own settings file):")
    out.append("")
    out.append(
        "- **vorlanek-updater**: `vorlanek-updater run --dir DIR`, the program from the "
        "`.deb`. Settings: the installer's `prog.ini` with the local servers and `ssl=0`; the "
        "accounts added by `vorlanek-updater account add`. The pass period is not a setting: "
        "a pass, then a pause of 120 s that an address report ends early. The log "
        "(`log=1`, the default) has no levels; it records updates and connections.")
    out.append(
        "- **ddclient**: `ddclient -foreground -file CONF` with `daemon=%d` (its smallest "
        "interval: it raises anything below 60 s to 60 s), `quiet=yes` (no messages for "
        "unneeded updates), `use=web` for the IPv4 accounts. Its dyndns2 protocol sends only "
        "the address of `use=` (the newer `usev6=ifv6` is ignored by that protocol in 3.10), "
        "so the IPv6 account uses `use=cmd` with the command its own interface reader runs: "
        "`ip -6 -o addr show dev %s scope global -deprecated`." % (PERIOD, IFACE))
    out.append(
        "- **inadyn**: `inadyn --foreground --loglevel notice --config CONF` with `period = "
        "%d` (its manual gives only the longest, 10 days; a trial with 5 s ran every 5 s), "
        "one `custom` section per account (`checkip-server` the local IP server for the IPv4 "
        "ones, `iface = %s` and `allow-ipv6 = true` for the IPv6 one). `notice` is its "
        "default and the quietest level that still logs an update (with `warning` the "
        "updates go unlogged)." % (PERIOD, IFACE))
    out.append(
        "- With `dns=1`, the installer's default, ours also looks each account's name up in "
        "DNS every 10 minutes, the first time 10 minutes after the start; a run is shorter. "
        "inadyn looks the names up once at its start (in the namespace there is no DNS server, "
        "so these fail at once).")
    out.append("")
    out.append("## How the figures are taken")
    out.append("")
    out.append(
        "- Sizes: the program file as installed; the package's `Installed-Size`; and the "
        "`Installed-Size` of every package it pulls in (with its recommendations, as `apt "
        "install` does) that a minimal Debian lacks, taken as what `debootstrap "
        "--variant=minbase` installs (every package of priority required, and apt).")
    for c in CLIENTS:
        if size and size[c]["pulled"]:
            out.append("  %s pulls in: %s." % (names[c], ", ".join(size[c]["pulled"])))
    out.append(
        "- Memory: VmRSS (resident) and VmHWM (peak) of the client's process, 10 s after the "
        "last request of its first pass and at the end of the run.")
    out.append(
        "- CPU: %s, sampled every %.1f s. A pass without a change is a pass after the first "
        "that sends no update, before the address change (ours makes one per run, its pause "
        "being 120 s; the peers three, of which the mean counts); its CPU is what the client "
        "used from %d s before its first request to %d s after its last, less the idle rate "
        "over that window. Between passes: the CPU from %d s after a pass's last request to %d s "
        "before the next pass, per minute." % (
            "a cgroup (v2) per client, with its threads and the programs it starts"
            if methods == ["cgroup"] else
            "the process's own counters in /proc (10-ms ticks; no cgroup could be made)",
            SAMPLE_S, PASS_LEAD, PASS_TAIL, PASS_TAIL, PASS_LEAD))
    out.append(
        "- Requests: what the provider recorded, by the client's User-Agent; a pass is a run "
        "of requests less than %d s apart." % PASS_GAP)
    out.append(
        "- Reaction: from adding the address to the provider receiving the first update "
        "request that sends it. Start-up: from starting the process to the first update "
        "request.")
    out.append("")
    out.append("Per run:")
    out.append("")
    out.append("| run | client | passes | startup s | reaction s | add after pass s | pass CPU ms "
               "| idle ms/min | RSS start/end KiB |")
    out.append("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for i, r in enumerate(runs, 1):
        for c in CLIENTS:
            x = r[c]
            out.append("| %d | %s | %s | %s | %s | %s | %s | %s | %s / %s |" % (
                i, c, x.get("passes"), fmt(x.get("startup_s"), 1), fmt(x.get("reaction_s"), 1),
                fmt(x.get("add_after_pass_s"), 0), fmt(x.get("pass_cpu_ms"), 1),
                fmt(x.get("idle_ms_per_min"), 2), fmt(x.get("rss_start_kib")),
                fmt(x.get("rss_end_kib"))))
    readme = summary + ([""] + wine_lines if wine_lines else [])
    return out, readme, figures, names


README_START = "<!-- tools/bench.sh writes from here -->"
README_END = "<!-- to here -->"


def update_readme(path, lines):
    """Replaces the text between the README's two marks with the new figures."""
    with open(path) as f:
        text = f.read()
    start, end = text.find(README_START), text.find(README_END)
    if start < 0 or end < start:
        log("%s has no benchmark marks: left as it is" % path)
        return
    block = README_START + "\n\n" + "\n".join(lines) + "\n\n"
    with open(path, "w") as f:
        f.write(text[:start] + block + text[end:])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="vorlanek-updater as the .deb has it")
    parser.add_argument("--deb", required=True, help="the .deb it came from")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--service-exe", help="service.exe for the Wine figures")
    parser.add_argument("--wine-prefix", help="the Wine prefix for them")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"),
                        help="where benchmark.md and benchmark.png go")
    parser.add_argument("--readme", help="a README whose benchmark block is to be replaced")
    args = parser.parse_args()
    if os.environ.get("VK_BENCH_NAMESPACE") != "1":
        sys.exit("bench.py runs inside the namespace that tools/bench.sh makes")

    started = datetime.datetime.now(datetime.timezone.utc)
    work_root = tempfile.mkdtemp(prefix="vk-bench-")
    log("work folder %s" % work_root)
    make_network(work_root)
    size = sizes(args.deb, args.program)
    runs = []
    for number in range(1, args.runs + 1):
        runs.append(one_run(number, args, work_root))
    wine = None
    if args.service_exe and args.wine_prefix:
        try:
            wine = wine_figures(args, work_root)
        except (RuntimeError, Failure, subprocess.CalledProcessError, OSError) as e:
            log("the Wine figures failed: %s" % e)
    os.makedirs(args.out, exist_ok=True)
    chart_file = os.path.join(args.out, "benchmark.png")
    doc_file = os.path.join(args.out, "benchmark.md")
    lines, readme, figures, names = report(runs, size, wine, args.program, started,
                                           "benchmark.png", None)
    text = "\n".join(lines) + "\n"
    with open(doc_file, "w") as f:
        f.write(text)
    chart(figures, names, chart_file)
    if args.readme:
        _, readme, _, _ = report(runs, size, wine, args.program, started,
                                 os.path.relpath(chart_file, os.path.dirname(args.readme)),
                                 os.path.relpath(doc_file, os.path.dirname(args.readme)))
        update_readme(args.readme, readme)
    with open(os.path.join(work_root, "runs.json"), "w") as f:
        json.dump({"runs": runs, "size": size, "wine": wine}, f, indent=1)
    print(text)
    log("finished in %.0f s; details in %s" % (
        (datetime.datetime.now(datetime.timezone.utc) - started).total_seconds(), work_root))
    return 0


if __name__ == "__main__":
    sys.exit(main())

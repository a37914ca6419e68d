#!/usr/bin/env python3
"""Tests of vorlanek-updater_<version>_<arch>.deb.

contents          what dpkg-deb -I and -c show, and the files themselves
scripts           install, upgrade, remove and purge with dpkg into a throwaway root; the
                  maintainer scripts act on that root through DPKG_ROOT
unit              systemd-analyze verify on the installed unit (skipped where it is missing)
installed_daemon  the packaged daemon, as installed, run as the package's user against the
                  local provider with TLS and the certificate check
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import linux_e2e  # noqa: E402  (the provider, the test CA, the waits)

SKIP = 77
USER = "vorlanek-updater"
FOLDER = "/var/lib/vorlanek-updater"


class Failure(Exception):
    pass


def check(condition, message, *details):
    if not condition:
        raise Failure(message + "".join("\n  " + str(d) for d in details))


def run(*args, **kwargs):
    p = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Root:
    """A throwaway root with an empty dpkg database and the account files useradd needs."""

    def __init__(self, work):
        self.path = os.path.join(work, "root")
        for d in ["etc", "var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers",
                  "usr/sbin", "usr/bin", "usr/lib/systemd/system"]:
            os.makedirs(os.path.join(self.path, d), exist_ok=True)
        for name in ["status", "available"]:
            open(os.path.join(self.path, "var/lib/dpkg", name), "w").close()
        with open(os.path.join(self.path, "etc/passwd"), "w") as f:
            f.write("root:x:0:0:root:/root:/bin/bash\n")
        with open(os.path.join(self.path, "etc/group"), "w") as f:
            f.write("root:x:0:\n")
        for name in ["shadow", "gshadow"]:
            with open(os.path.join(self.path, "etc", name), "w") as f:
                f.write("root:*::\n" if name == "gshadow" else "root:*:19000:0:99999:7:::\n")
            os.chmod(os.path.join(self.path, "etc", name), 0o640)
        if os.path.exists("/etc/login.defs"):
            shutil.copy("/etc/login.defs", os.path.join(self.path, "etc/login.defs"))

    def dpkg(self, *args):
        return run("dpkg", "--root=" + self.path, "--force-script-chrootless",
                   "--force-depends", "--force-not-root", *args)

    def at(self, path):
        return os.path.join(self.path, path.lstrip("/"))

    def user(self):
        with open(self.at("/etc/passwd")) as f:
            for line in f:
                fields = line.rstrip("\n").split(":")
                if fields[0] == USER:
                    return fields
        return None


def install(work, deb):
    root = Root(work)
    code, out, err = root.dpkg("-i", deb)
    check(code == 0, "dpkg -i failed", out, err)
    return root


# --- the tests -------------------------------------------------------------------------------

def test_contents(args, work):
    check(os.path.basename(args.deb) == "vorlanek-updater_1.0.4_%s.deb"
          % run("dpkg", "--print-architecture")[1].strip(), "file name", args.deb)
    code, info, err = run("dpkg-deb", "-I", args.deb)
    check(code == 0, "dpkg-deb -I", err)
    fields = dict(re.findall(r"^ (\S+): (.*)$", info, re.M))
    check(fields.get("Package") == "vorlanek-updater" and fields.get("Version") == "1.0.4",
          "package and version", info)
    check(fields.get("Section") == "net" and fields.get("Priority") == "optional", "section",
          info)
    depends = fields.get("Depends", "")
    for needed in ["libssl3", "ca-certificates", "passwd", "libc6", "libstdc++6"]:
        check(needed in depends, "Depends lacks " + needed, depends)
    check(re.search(r"^ Description: keeps the dynamic DNS records of RevEVE accounts up to "
                    r"date\n  The Linux edition", info, re.M) and ";" not in info,
          "the description", info)
    for script in ["postinst", "prerm", "postrm"]:
        check(re.search(r"^ +\d+ bytes, +\d+ lines +\* +%s +#!/bin/sh$" % script, info, re.M),
              "no executable " + script, info)

    code, listing, err = run("dpkg-deb", "-c", args.deb)
    check(code == 0, "dpkg-deb -c", err)
    files = {}
    for line in listing.splitlines():
        parts = line.split()
        if not parts[0].startswith("d"):
            files[parts[-1]] = (parts[0], parts[1])
    expected = {
        "./usr/sbin/vorlanek-updater": "-rwxr-xr-x",
        "./usr/lib/systemd/system/vorlanek-updater.service": "-rw-r--r--",
        "./usr/share/vorlanek-updater/prog.ini": "-rw-r--r--",
        "./usr/share/man/man8/vorlanek-updater.8.gz": "-rw-r--r--",
        "./usr/share/doc/vorlanek-updater/copyright": "-rw-r--r--",
    }
    check(set(files) == set(expected), "unexpected files", sorted(files))
    for name, mode in expected.items():
        check(files[name] == (mode, "root/root"), "mode or owner of " + name, files[name])

    extract = os.path.join(work, "extract")
    check(run("dpkg-deb", "-x", args.deb, extract)[0] == 0, "dpkg-deb -x")
    program = os.path.join(extract, "usr/sbin/vorlanek-updater")
    code, out, err = run("file", program)
    check("stripped" in out and "not stripped" not in out, "the program keeps symbols", out)
    code, out, err = run(program, "--version")
    check(code == 0 and out == "vorlanek-updater 1.0.4\n", "--version", out, err)
    with open(os.path.join(extract, "usr/share/vorlanek-updater/prog.ini"), "rb") as f:
        default = f.read()
    with open(os.path.join(args.source, "installer/prog.ini"), "rb") as f:
        check(default == f.read(), "the default settings are not the Windows installer's")
    check(b"\r\nverify=1\r\n" in default and b"\r\nssl=12\r\n" in default, "no verify=1")
    with open(os.path.join(extract, "usr/share/man/man8/vorlanek-updater.8.gz"), "rb") as f:
        page = gzip.decompress(f.read())
    check(page.startswith(b'.TH "VORLANEK-UPDATER" "8"'), "not a man page of section 8")
    p = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page,
                       stderr=subprocess.PIPE)
    check(p.returncode == 0 and not p.stderr, "groff warns about the man page", p.stderr)
    with open(os.path.join(extract, "usr/share/doc/vorlanek-updater/copyright")) as f:
        check(f.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                      "copyright-format/1.0/"), "copyright format")
    print("contents: %d files, Depends: %s" % (len(files), depends))


def test_scripts(args, work):
    root = install(work, args.deb)
    user = root.user()
    check(user is not None, "no user %s" % USER)
    uid, gid = int(user[2]), int(user[3])
    check(user[5] == FOLDER and user[6] == "/usr/sbin/nologin" and uid < 1000,
          "not a system user", user)
    for path, mode in [(FOLDER, 0o750), (FOLDER + "/data", 0o700),
                       (FOLDER + "/logfiles", 0o750), (FOLDER + "/data/key.crt", 0o600),
                       (FOLDER + "/data/prog.ini", 0o600)]:
        info = os.stat(root.at(path))
        check((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)) == (uid, gid, mode),
              "owner or mode of " + path, (info.st_uid, info.st_gid, oct(info.st_mode)))
    with open(root.at(FOLDER + "/data/key.crt"), "rb") as f:
        key = f.read()
    check(re.fullmatch(rb"<[^\r\n]*>\r\n([0-9A-F]{80}\r\n){4}", key), "not a key file", key)
    with open(root.at(FOLDER + "/data/prog.ini"), "rb") as f, \
            open(os.path.join(args.source, "installer/prog.ini"), "rb") as g:
        check(f.read() == g.read(), "prog.ini is not the default")
    wants = root.at("/etc/systemd/system/multi-user.target.wants/vorlanek-updater.service")
    if shutil.which("systemctl"):
        check(os.path.islink(wants), "the unit was not enabled in the root")

    # An upgrade (the same package again) keeps the key and the changed settings.
    with open(root.at(FOLDER + "/data/prog.ini"), "ab") as f:
        f.write(b"[home.example.org]\r\ndata=kept\r\n\r\n")
    kept = {p: digest(root.at(FOLDER + "/data/" + p)) for p in ["key.crt", "prog.ini"]}
    code, out, err = root.dpkg("-i", args.deb)
    check(code == 0, "upgrade failed", out, err)
    check({p: digest(root.at(FOLDER + "/data/" + p)) for p in kept} == kept,
          "the upgrade replaced the key or the settings")
    check(len([l for l in open(root.at("/etc/passwd")) if l.startswith(USER + ":")]) == 1,
          "the user was made twice")

    # remove keeps the data, purge deletes it.
    code, out, err = root.dpkg("-r", "vorlanek-updater")
    check(code == 0, "dpkg -r failed", out, err)
    check(not os.path.exists(root.at("/usr/sbin/vorlanek-updater")), "the program stayed")
    check({p: digest(root.at(FOLDER + "/data/" + p)) for p in kept} == kept,
          "remove touched the data")
    check(not os.path.lexists(wants), "the unit stayed enabled")
    code, out, err = root.dpkg("-P", "vorlanek-updater")
    check(code == 0, "dpkg -P failed", out, err)
    check(not os.path.exists(root.at(FOLDER)), "purge left the data")
    check(root.user() is not None, "purge removed the system user")
    print("scripts: user %s (uid %d), key and settings written once, kept by upgrade and "
          "remove, gone after purge" % (USER, uid))


def test_unit(args, work):
    if not shutil.which("systemd-analyze"):
        print("SKIP: no systemd-analyze here")
        return SKIP
    root = install(work, args.deb)
    unit = root.at("/usr/lib/systemd/system/vorlanek-updater.service")
    with open(unit) as f:
        text = f.read()
    for line in ["User=vorlanek-updater", "Restart=on-failure", "NoNewPrivileges=yes",
                 "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes",
                 "ReadWritePaths=/var/lib/vorlanek-updater",
                 "RuntimeDirectory=vorlanek-updater",
                 "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX AF_NETLINK",
                 "ExecStart=/usr/sbin/vorlanek-updater run"]:
        check(re.search("^" + re.escape(line) + "$", text, re.M), "the unit lacks " + line)
    # What the unit refers to: systemd's own units and kill, beside the installed program.
    for name in os.listdir("/usr/lib/systemd/system"):
        if name.endswith(".target") and not os.path.exists(root.at("/usr/lib/systemd/system/"
                                                                    + name)):
            shutil.copy(os.path.join("/usr/lib/systemd/system", name),
                        root.at("/usr/lib/systemd/system/"))
    shutil.copy(shutil.which("kill"), root.at("/usr/bin/kill"))
    if not os.path.lexists(root.at("/bin")):
        os.symlink("usr/bin", root.at("/bin"))
    code, out, err = run("systemd-analyze", "verify", "--man=no", "--root=" + root.path,
                         "vorlanek-updater.service")
    check(code == 0 and not err.strip() and not out.strip(), "systemd-analyze verify", out, err)
    code, out, err = run("systemd-analyze", "security", "--offline=yes", "--root=" + root.path,
                         "--no-pager", "vorlanek-updater.service")
    exposure = re.search(r"Overall exposure level for vorlanek-updater\.service: ([\d.]+)", out)
    check(exposure and float(exposure.group(1)) <= 2.0, "exposure", out[-400:], err)
    print("unit: verified; exposure %s" % exposure.group(1))


def test_installed_daemon(args, work):
    # The package's user must reach its folder inside the work folder.
    os.chmod(work, 0o755)
    root = install(work, args.deb)
    user = root.user()
    uid, gid = int(user[2]), int(user[3])
    program = root.at("/usr/sbin/vorlanek-updater")
    folder = root.at(FOLDER)

    # The provider with a certificate of a test CA for "localhost"; cacert.pem holds the CA.
    cert = os.path.join(work, "cert")
    ca = linux_e2e.make_ca(cert, "Vorlanek Test CA", "localhost")
    provider = linux_e2e.LocalProvider(work, tls=True, cert_dir=cert, address=linux_e2e.PUBLIC)
    daemon = None
    try:
        shutil.copy(ca, os.path.join(folder, "data", "cacert.pem"))
        os.chown(os.path.join(folder, "data", "cacert.pem"), uid, gid)
        # The installed settings, with the provider's servers in place of the real ones.
        with open(os.path.join(folder, "data", "prog.ini"), "rb") as f:
            ini = f.read().decode("cp1252")
        ini = re.sub(r"\[#ipserver\]\r\n(.*?\r\n)*?\r\n",
                     "[#ipserver]\r\nserver1=127.0.0.1:%d/\r\n\r\n" % provider.ports["ip"], ini)
        ini = re.sub(r"vorlanek_update_url=[^/]*/", "vorlanek_update_url=localhost:%d/"
                     % provider.ports["tls"], ini).replace("dns=1", "dns=0")
        with open(os.path.join(folder, "data", "prog.ini"), "wb") as f:
            f.write(ini.encode("cp1252"))
        code, out, err = run(program, "account", "add", "home.example.org", "--user", "hans",
                             "--dir", folder, input=b"geheim\n")
        check(code == 0, "account add", out, err)
        check(os.stat(os.path.join(folder, "data", "prog.ini")).st_uid == uid,
              "root's account add took prog.ini from the daemon's user")

        # As the unit runs it: the package's user, no other rights.
        env = dict(os.environ)
        daemon = subprocess.Popen(["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid,
                                   "--clear-groups", program, "run", "--dir", folder],
                                  stderr=subprocess.PIPE, env=env)
        if not provider.wait_updates(1, 40):
            daemon.kill()
            raise Failure("no update from the installed daemon\n" + daemon.stderr.read().decode())
        update = provider.updates()[0]
        time.sleep(6)  # the account's report after the answer
        code, status, err = run(program, "status", "--dir", folder)
        daemon.send_signal(signal.SIGTERM)
        daemon.wait(10)
        journal = daemon.stderr.read().decode()
        log = open(os.path.join(folder, "logfiles", "service.log"), "rb").read().decode("cp1252")
        check(daemon.returncode == 0, "exit code %s" % daemon.returncode, journal)
        check(update["server"] == "update-tls", "not over TLS", update)
        check("SSL certificate check on: 1 certificates from" in log, "no anchors", log)
        check("200 -> Update home.example.org with 203.0.113.7 success" in log, "no success", log)
        check(os.stat(os.path.join(folder, "logfiles", "service.log")).st_uid == uid,
              "the log is not the daemon user's")
        print("--- the packaged daemon's address: 203.0.113.7 (IP server), request:")
        print(update["request"].split("\r\n", 1)[0])
        print("--- status\n" + status.rstrip())
        print("--- service.log\n" + log.replace("\r\n", "\n").rstrip())
        print("--- standard error (the journal)\n" + journal.rstrip())
    finally:
        if daemon is not None and daemon.poll() is None:
            daemon.kill()
        provider.stop()


TESTS = {
    "contents": test_contents,
    "scripts": test_scripts,
    "unit": test_unit,
    "installed_daemon": test_installed_daemon,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    if os.geteuid() != 0 and args.test != "contents":
        print("SKIP: needs root (dpkg --root, useradd --root, setpriv)")
        return SKIP
    work = tempfile.mkdtemp(prefix="vk-package-")
    try:
        result = TESTS[args.test](args, work)
    except Failure as e:
        print("FAILED %s: %s" % (args.test, e))
        print("work folder kept:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    if result == SKIP:
        return SKIP
    print("passed " + args.test)
    return 0


if __name__ == "__main__":
    sys.exit(main())

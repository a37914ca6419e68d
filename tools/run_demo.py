#!/usr/bin/env python3
"""Runs the service under Wine against a local provider and shows what happens.

Assembles an installation in a Wine prefix of its own, writes a key file and a prog.ini with
one demo account whose IP server and update server are the local provider on 127.0.0.1,
installs and starts the service with its own "-i" switch, and shows the provider's requests,
the service log and the status messages live. Ctrl+C (or the end of --duration) stops and
uninstalls the service.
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

import vk_install  # noqa: E402

KIND_NAMES = {
    11: "connect failed", 12: "connecting", 13: "connected", 14: "no answer",
    15: "pass finished", 17: "worker failed", 25: "check IP", 26: "IP found",
    27: "started", 28: "error", 30: "no IP", 230: "update due",
}

print_lock = threading.Lock()


def say(text):
    with print_lock:
        print(text, flush=True)


def show_status(message):
    kind, result = message["kind"], message["result"]
    name = KIND_NAMES.get(kind, "update result" if result else "kind %d" % kind)
    parts = ["[status]  %3d %-14s" % (kind, name)]
    if message["key"] is not None:
        parts.append("[%s]" % message["key"])
    if message["text"] is not None:
        parts.append(message["text"])
    say(" ".join(parts))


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
                        say("[log]     " + line)
        except FileNotFoundError:
            pass
        stop.wait(0.3)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--install", required=True, help="the assembled installation folder")
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in")
    parser.add_argument("--duration", type=float, default=None,
                        help="seconds to run before stopping (default: until Ctrl+C on a "
                             "terminal, 180 otherwise)")
    parser.add_argument("--codes", default="200",
                        help="the provider's answers to successive updates, e.g. 200,401")
    parser.add_argument("--no-tls", action="store_true",
                        help="send updates over plain HTTP even when the OpenSSL DLLs exist")
    args = parser.parse_args()
    duration = args.duration
    if duration is None and not sys.stdin.isatty():
        duration = 180.0

    say("== preparing the Wine prefix %s (the first time takes a while)" % args.prefix)
    prefix = vk_install.WinePrefix(args.prefix)
    prefix.boot()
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
    recorder = None
    stop_log = threading.Event()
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
            accounts=[{"domain": "demo.example.org", "user": "demo", "password": "secret"}],
            update_url="127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>"
                       "&myip=<ipaddr>" % update_port,
            ssl=12 if tls else None, log=True)
        say("== installation %s" % inst.windows_dir)
        say("   IP server  http://127.0.0.1:%d/" % ports["ip"])
        say("   updates    %s://127.0.0.1:%d/update?..." % ("https" if tls else "http",
                                                           update_port))
        say("   account    demo.example.org (user demo)")

        # The status pipe recorder plays the configuration program's part; it also keeps the
        # prefix's service manager alive.
        recorder = vk_install.StatusRecorder(inst)
        recorder.listeners.append(show_status)
        inst.service("-u")  # a registration left over from an interrupted run
        open(inst.log_path, "w").close()
        threading.Thread(target=follow_log, args=(inst.log_path, stop_log), daemon=True).start()

        say("== installing and starting the service (service.exe -i)")
        code = inst.service("-i")
        if code != 0:
            say("service.exe -i failed with %d" % code)
            return 1
        if duration is None:
            say("== running; press Ctrl+C to stop and uninstall the service")
            while True:
                time.sleep(3600)
        else:
            say("== running for %d seconds" % duration)
            time.sleep(duration)
    except KeyboardInterrupt:
        say("")
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # finish the clean-up undisturbed
        if recorder is not None:
            say("== stopping and uninstalling the service (service.exe -u)")
            inst.service("-u")
            time.sleep(2)
            stop_log.set()
            recorder.stop()
        provider.terminate()
        provider.wait(10)
        prefix.kill()
        say("== done; the log stays in %s" % inst.log_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""What the end-to-end tests of both editions share: a check that fails the test with its
details, waiting for a condition, and tools/local_provider.py as a process of the test on
127.0.0.1, with every request it got read back from its record.
"""

import json
import os
import subprocess
import sys
import time

PROVIDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "local_provider.py")


class Failure(Exception):
    pass


def check(condition, message, *details):
    if not condition:
        raise Failure(message + "".join("\n  " + str(d) for d in details))


def wait_until(predicate, timeout, step=0.1):
    """The predicate's first true value within timeout seconds (it is asked once more at the
    end); None when there was none."""
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            return None
        time.sleep(step)


class LocalProvider:
    """The IP server and the update server (over TLS too, with tls) on ports of their own.

    codes: the update server's answers in turn; address: what the IP server reports;
    update_host: the name the TLS certificate is made for (or the addresses the update
    server listens on); delay_ms: how long every answer is held."""

    def __init__(self, work, codes="200", tls=False, cert_dir=None, update_host=None,
                 address=None, delay_ms=None):
        self.record = os.path.join(work, "provider.jsonl")
        ready = os.path.join(work, "provider.json")
        args = [sys.executable, PROVIDER, "--codes", codes, "--record", self.record,
                "--ready", ready, "--quiet"]
        if address:
            args += ["--address", address]
        if tls:
            args += ["--tls-port", "0", "--cert-dir", cert_dir or os.path.join(work, "cert")]
        if update_host:
            args += ["--update-host", update_host]
        if delay_ms is not None:
            args += ["--delay", str(delay_ms)]
        self.process = subprocess.Popen(args)
        check(wait_until(lambda: os.path.exists(ready) or self.process.poll() is not None, 60)
              and self.process.poll() is None, "the local provider did not start")
        with open(ready) as f:
            self.ports = json.load(f)

    def requests(self, server=None):
        """What it got, in order; server: only those of "ip", "update" or "update-tls"."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            entries = [json.loads(line) for line in f if line.strip()]
        return [e for e in entries if server is None or e["server"] == server]

    def updates(self):
        return [e for e in self.requests() if e["server"].startswith("update")]

    def wait_updates(self, count, timeout):
        return wait_until(lambda: len(self.updates()) >= count and self.updates(), timeout)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

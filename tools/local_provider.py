#!/usr/bin/env python3
"""A stand-in for the provider on 127.0.0.1: an IP server and an update server.

The IP server answers every request with a small page that names --address. The update
server answers "status=<code>" with the codes of --codes in turn (the last one repeats),
over plain HTTP and, with --tls-port, over TLS with a self-signed certificate made by the
openssl command. Every request is printed as it arrived and, with --record, appended to a
file as one JSON object per line.

The update server also speaks the dyndns2 protocol that other updaters use: a request for
/nic/update needs Basic authentication and is answered "good <ip>" for each host of its
"hostname" whose address changed (the "myip" it names, else the caller's), "nochg <ip>"
for one that did not, and "badauth" (status 401) without credentials. --delay holds every
answer of every server for the same time, so that no client is favoured.

Ports given as 0 are chosen by the system; --ready writes the ports in use as JSON once the
servers listen, so scripts and tests can wait for it.
"""

import argparse
import base64
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

LOOPBACK = "127.0.0.1"


class Provider:
    def __init__(self, args):
        self.address = args.address
        self.codes = [c.strip() for c in args.codes.split(",") if c.strip()] or ["200"]
        self.record = args.record
        self.quiet = args.quiet
        self.delay = max(0, args.delay) / 1000.0
        self.update_count = 0
        self.dyndns2_hosts = {}  # host -> the address it was last set to
        self.lock = threading.Lock()

    def next_update_answer(self):
        with self.lock:
            index = min(self.update_count, len(self.codes) - 1)
            self.update_count += 1
            return self.codes[index]

    def dyndns2_answer(self, hosts, address):
        """One answer line per host: good when its address changed, nochg when not."""
        lines = []
        with self.lock:
            for host in hosts:
                changed = self.dyndns2_hosts.get(host) != address
                self.dyndns2_hosts[host] = address
                lines.append("%s %s" % ("good" if changed else "nochg", address))
        return "\n".join(lines)

    def hold(self):
        if self.delay:
            time.sleep(self.delay)

    def note(self, server, port, raw, answer, received=None, client=None):
        text = raw.decode("latin-1")
        entry = {"time": time.time(), "server": server, "port": port, "request": text,
                 "answer": answer}
        if received is not None:
            entry["received"] = received
        if client is not None:
            entry["client"] = client
        with self.lock:
            if self.record:
                with open(self.record, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")
            if not self.quiet:
                first = text.split("\r\n", 1)[0]
                print(f"[provider] {server} server got: {first}", flush=True)
                for line in text.split("\r\n")[1:]:
                    if line:
                        print(f"[provider]     {line}", flush=True)
                print(f"[provider]   answered: {answer}", flush=True)


def read_request(conn):
    """Reads up to the end of the header (requests have no body)."""
    data = b""
    conn.settimeout(10)
    while b"\r\n\r\n" not in data and len(data) < 65536:
        try:
            chunk = conn.recv(4096)
        except (socket.timeout, OSError):
            break
        if not chunk:
            break
        data += chunk
    return data


def http_answer(body, status="200 OK", extra_headers=""):
    body = body.encode("latin-1")
    head = ("HTTP/1.1 %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
            "%sConnection: close\r\n\r\n" % (status, len(body), extra_headers)).encode("ascii")
    return head + body


def peer_address(conn):
    try:
        return conn.getpeername()[0]
    except OSError:
        return None


def serve_ip(provider, conn, port):
    raw = read_request(conn)
    received = time.time()
    # The address stands on a line of its own, as the service's scan expects.
    body = "<html><head><title>Current IP Check</title></head><body>\r\n" \
           "Current IP Address: %s\r\n</body></html>\r\n" % provider.address
    provider.hold()
    conn.sendall(http_answer(body))
    provider.note("ip", port, raw, provider.address, received, peer_address(conn))


def basic_user(head_lines):
    """The user of a well-formed Basic authorization with a password, or None."""
    for line in head_lines:
        name, _, value = line.partition(":")
        if name.strip().lower() != "authorization":
            continue
        scheme, _, token = value.strip().partition(" ")
        if scheme.lower() != "basic":
            return None
        try:
            user, colon, password = base64.b64decode(token.strip(), validate=True) \
                .decode("latin-1").partition(":")
        except ValueError:
            return None
        return user if colon and user and password else None
    return None


def serve_dyndns2(provider, conn, port, name, raw, received, target):
    """/nic/update?hostname=a,b&myip=...: Basic authentication, one answer line per host."""
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
    lines = raw.decode("latin-1").split("\r\n")[1:]
    hosts = [h for h in ",".join(query.get("hostname", [])).split(",") if h]
    if basic_user(lines) is None:
        status, body = "401 Unauthorized", "badauth"
        extra = 'WWW-Authenticate: Basic realm="update"\r\n'
    elif not hosts:
        status, body, extra = "200 OK", "notfqdn", ""
    else:
        address = ",".join(query.get("myip", [])) or peer_address(conn) or ""
        status, body, extra = "200 OK", provider.dyndns2_answer(hosts, address), ""
    provider.hold()
    conn.sendall(http_answer(body + "\n", status, extra))
    provider.note(name, port, raw, body.replace("\n", " | "), received, peer_address(conn))


def serve_update(provider, conn, port, name):
    raw = read_request(conn)
    received = time.time()
    request_line = raw.decode("latin-1").split("\r\n", 1)[0].split(" ")
    target = request_line[1] if len(request_line) > 1 else ""
    if target.startswith("/nic/update"):
        serve_dyndns2(provider, conn, port, name, raw, received, target)
        return
    provider.hold()
    code = provider.next_update_answer()
    if code == "none":
        answer = "(closed without an answer)"
    elif code == "noheader":
        conn.sendall(b"status=200")
        answer = "status=200 without a header"
    else:
        answer = "status=%s" % code
        conn.sendall(http_answer(answer + "\r\n"))
    provider.note(name, port, raw, answer, received, peer_address(conn))


def listen(port, host=LOOPBACK):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if family == socket.AF_INET6:
        sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    sock.bind((host, port))
    sock.listen(16)
    return sock


def listen_all(port, hosts):
    """One port on each of the hosts (the system's choice on the first when port is 0)."""
    socks = []
    for host in hosts:
        socks.append(listen(port, host))
        port = socks[0].getsockname()[1]
    return socks


def accept_loop(sock, handler, tls_context=None):
    port = sock.getsockname()[1]
    while True:
        try:
            conn, _ = sock.accept()
        except OSError:
            return

        def run(conn=conn):
            try:
                if tls_context is not None:
                    conn.settimeout(10)
                    conn = tls_context.wrap_socket(conn, server_side=True)
                handler(conn, port)
            except (OSError, ssl.SSLError) as e:
                print(f"[provider] connection on port {port} failed: {e}", flush=True)
            finally:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                conn.close()

        threading.Thread(target=run, daemon=True).start()


def make_tls_context(cert_dir):
    cert = os.path.join(cert_dir, "provider.crt")
    key = os.path.join(cert_dir, "provider.key")
    if not (os.path.exists(cert) and os.path.exists(key)):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-subj", "/CN=localhost", "-days", "30",
                        "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # The service asks for exactly one protocol version, old ones included.
    context.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    try:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    except ssl.SSLError:
        pass
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ip-port", type=int, default=0)
    parser.add_argument("--update-port", type=int, default=0)
    parser.add_argument("--tls-port", type=int, default=None,
                        help="also serve the update server over TLS (0 = any port)")
    parser.add_argument("--address", default="127.0.0.1",
                        help="the public address the IP server reports")
    parser.add_argument("--codes", default="200",
                        help="status codes for successive update requests, comma-separated; "
                             "the last repeats; 'none' closes without answer, 'noheader' "
                             "answers without an HTTP header")
    parser.add_argument("--record", help="append every request to this file (JSON lines)")
    parser.add_argument("--ready", help="write the ports in use to this file (JSON)")
    parser.add_argument("--cert-dir", help="where the self-signed certificate is kept")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--update-host", default=LOOPBACK,
                        help="where the update servers listen, comma-separated, all on one "
                             "port (::1 for accounts that reach them over IPv6); the IP "
                             "server stays on 127.0.0.1")
    parser.add_argument("--delay", type=int, default=0,
                        help="milliseconds every answer of every server is held back")
    args = parser.parse_args()
    update_hosts = [h.strip() for h in args.update_host.split(",") if h.strip()] or [LOOPBACK]

    provider = Provider(args)
    ip_sock = listen(args.ip_port)
    update_socks = listen_all(args.update_port, update_hosts)
    ports = {"ip": ip_sock.getsockname()[1], "update": update_socks[0].getsockname()[1]}
    threads = [threading.Thread(target=accept_loop, daemon=True,
                                args=(ip_sock, lambda c, p: serve_ip(provider, c, p)))]
    for sock in update_socks:
        threads.append(threading.Thread(
            target=accept_loop, daemon=True,
            args=(sock, lambda c, p: serve_update(provider, c, p, "update"))))
    if args.tls_port is not None:
        cert_dir = args.cert_dir or tempfile.mkdtemp(prefix="vk-provider-")
        os.makedirs(cert_dir, exist_ok=True)
        context = make_tls_context(cert_dir)
        tls_socks = listen_all(args.tls_port, update_hosts)
        ports["tls"] = tls_socks[0].getsockname()[1]
        for sock in tls_socks:
            threads.append(threading.Thread(
                target=accept_loop, daemon=True,
                args=(sock, lambda c, p: serve_update(provider, c, p, "update-tls"), context)))
    for t in threads:
        t.start()

    if args.ready:
        tmp = args.ready + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(ports, f)
        os.replace(tmp, args.ready)
    if not args.quiet:
        hosts = [LOOPBACK] + [h for h in update_hosts if h != LOOPBACK]
        print("[provider] listening on %s: %s" % (
            " and ".join(hosts),
            ", ".join("%s port %d" % kv for kv in ports.items())), flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""TLS servers on 127.0.0.1 for the Windows tests of server names and certificate checks.

Makes a throwaway test CA and three certificates with the openssl command, then serves one
update answer per connection on three ports:

  trusted   a certificate from the test CA for "localhost"
  self      a self-signed certificate for "localhost"
  other     a certificate from the test CA for "other.example"

Every connection appends one JSON line to DIR/<port name>.jsonl: the server name the client
sent (null for none) and the request it received ("" when the handshake failed). The answer
names the server name it got, so the client can see it too. DIR/data/cacert.pem holds the
test CA (plus an unrelated certificate, as a bundle would); DIR/ready.json the ports.
The servers end when DIR/stop appears, or after --seconds.
"""

import argparse
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

LOOPBACK = "127.0.0.1"


def openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(d):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=d)
    # An unrelated anchor ahead of ours, as in a real bundle.
    openssl("req", "-x509", *ec, "-keyout", "unrelated.key", "-out", "unrelated.pem",
            "-days", "2", "-subj", "/CN=Unrelated CA", cwd=d)
    for name, host in (("trusted", "localhost"), ("other", "other.example")):
        with open(os.path.join(d, name + ".ext"), "w") as f:
            f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n" % host)
        openssl("req", "-new", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + host, cwd=d)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out",
                name + ".pem", cwd=d)
    openssl("req", "-x509", *ec, "-keyout", "self.key", "-out", "self.pem", "-days", "2",
            "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", cwd=d)
    os.makedirs(os.path.join(d, "data"), exist_ok=True)
    with open(os.path.join(d, "data", "cacert.pem"), "w") as out:
        for name in ("unrelated.pem", "ca.pem"):
            with open(os.path.join(d, name)) as f:
                out.write(f.read())


def context_for(d, name, names):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(os.path.join(d, name + ".pem"), os.path.join(d, name + ".key"))

    def remember(sslobj, server_name, _context):
        names[id(sslobj)] = server_name

    context.sni_callback = remember
    return context


def serve(d, label, sock, context, names, lock):
    while True:
        try:
            conn, _ = sock.accept()
        except OSError:
            return

        def run(conn=conn):
            request = b""
            name = None
            try:
                conn.settimeout(10)
                tls = context.wrap_socket(conn, server_side=True)
                # The callback gets the socket or its inner object, depending on the version.
                name = names.get(id(tls), names.get(id(getattr(tls, "_sslobj", None))))
                while b"\r\n\r\n" not in request:
                    piece = tls.recv(4096)
                    if not piece:
                        break
                    request += piece
                body = "status=200 name=%s" % name
                tls.sendall(("HTTP/1.0 200 OK\r\n\r\n" + body).encode())
                tls.close()
            except (OSError, ssl.SSLError):
                conn.close()
            with lock:
                with open(os.path.join(d, label + ".jsonl"), "a") as f:
                    f.write(json.dumps({"name": name, "request": request.decode("latin-1")})
                            + "\n")

        threading.Thread(target=run, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    make_certificates(args.dir)

    names = {}
    lock = threading.Lock()
    ports = {}
    for label, cert in (("trusted", "trusted"), ("self", "self"), ("other", "other")):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind((LOOPBACK, 0))
        sock.listen(8)
        ports[label] = sock.getsockname()[1]
        threading.Thread(target=serve, daemon=True,
                         args=(args.dir, label, sock, context_for(args.dir, cert, names),
                               names, lock)).start()
    tmp = os.path.join(args.dir, "ready.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(args.dir, "ready.json"))
    deadline = time.time() + args.seconds
    while time.time() < deadline and not os.path.exists(os.path.join(args.dir, "stop")):
        time.sleep(0.2)
    return 0


if __name__ == "__main__":
    sys.exit(main())

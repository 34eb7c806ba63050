#!/usr/bin/env python3
"""A small HTTP/1.1 server for the tests, on 127.0.0.1 only.

It prints "PORT <n>" once it listens, logs every request as one JSON line (--log), and serves:

  /files/<name>     the file <root>/<name> (GET or POST), with Range support: "bytes=N-" gives
                    206 with the rest, or 416 when N is at or past the end. Query options:
                      ignore_range=1  answer 200 with the whole file even to a ranged request
                      chunked=1       chunked transfer coding, no Content-Length
                      no_length=1     no Content-Length; the body ends when the connection closes
                      drop_after=N    announce the whole length, send N body bytes, then drop
                      drop_once=N     as drop_after=N for the first request of this exact
                                      target only; later requests are served whole
                      rate=B          send at most B body bytes per second
                      pause_after=N   send N body bytes, wait pause_ms=M milliseconds (1000
                                      unless given), then send the rest
                      force_206=N     answer 206 with the bytes from N on, whatever was asked
                      content_range=T send T as the Content-Range of a 206 (empty: none)
                      range_total=T   a 206's Content-Range gives T as the file's total
                      fake_length=T   send T as the Content-Length, then the body as it is,
                                      and close the connection
                      type=T          T as the Content-Type (application/octet-stream else)
                      disposition=D   D as the Content-Disposition
                    Every answer carries the file's validators: ETag "<mtime ns>-<size>" in
                    hexadecimal and Last-Modified; a request whose If-Range matches neither gets
                    the whole file (200). Query options:
                      validator=modified  Last-Modified only;  validator=none  neither
                      ignore_if_range=1   honour Range whatever If-Range says
                    The options may also follow the name after ";" (/files/a.bin;rate=B;...),
                    so that the last segment of the URL is a file name that Windows takes too.
  /status/<code>    that status; query reason=... replaces the reason phrase (sent as UTF-8),
                    body=... the body
  /redirect/<code>  that status with Location: <query to>
  /stall            headers announcing 10 bytes, then nothing until the client gives up
  /endless          200 without a length, then zero bytes for as long as the client reads
"""

import argparse
import email.utils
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
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PIECE = 64 * 1024


def etag_of(stat):
    """The ETag of a file with that status: its modification time in nanoseconds and its size."""
    return '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KestraneTestServer/1.0"

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_HEAD(self):
        self.handle_any()

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body):
        if not self.server.log_path:
            return
        entry = {
            "request_line": self.requestline,
            "method": self.command,
            "target": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_hex": body.hex(),
        }
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def handle_any(self):
        body = self.read_body()
        self.record(body)
        parsed = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        parts = parsed.path.split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        rest = urllib.parse.unquote(parts[2]) if len(parts) > 2 else ""
        if route == "files":
            name, _, options = rest.partition(";")
            query.update(urllib.parse.parse_qsl(options.replace(";", "&"), keep_blank_values=True))
            self.serve_file(name, query)
        elif route == "status":
            self.send_simple(int(rest), query.get("reason"), query.get("body", "status body"))
        elif route == "redirect":
            self.send_response(int(rest))
            self.send_header("Location", query.get("to", "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif route == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            zeros = b"\0" * (1 << 20)
            try:
                while True:
                    self.wfile.write(zeros)
            except OSError:
                pass
        elif route == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            deadline = time.time() + 60
            while time.time() < deadline and not self.peer_closed():
                time.sleep(0.05)
            self.close_connection = True
        else:
            self.send_simple(404, None, "no such route")

    def peer_closed(self):
        try:
            self.connection.setblocking(False)
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        except (BlockingIOError, ssl.SSLWantReadError):
            return False
        except OSError:
            return True
        finally:
            self.connection.setblocking(True)

    def send_simple(self, code, reason, text):
        data = text.encode("utf-8")
        if reason is None:
            self.send_response(code)
        else:
            # The reason goes out as UTF-8 bytes (the server library writes the line as Latin-1).
            self.send_response_only(code, reason.encode("utf-8").decode("latin-1"))
            self.send_header("Server", self.version_string())
            self.send_header("Date", self.date_time_string())
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def serve_file(self, name, query):
        path = os.path.join(self.server.root, name)
        if not os.path.isfile(path):
            self.send_simple(404, None, "not found")
            return
        stat = os.stat(path)
        size = stat.st_size
        validator = query.get("validator", "etag")
        etag = etag_of(stat) if validator == "etag" else None
        modified = (email.utils.formatdate(stat.st_mtime, usegmt=True)
                    if validator in ("etag", "modified") else None)
        start = 0
        ranged = self.headers.get("Range")
        if_range = self.headers.get("If-Range")
        if ranged and if_range is not None and query.get("ignore_if_range") != "1":
            if if_range not in [v for v in (etag, modified) if v is not None]:
                ranged = None
        status = 200
        if "force_206" in query:
            start = int(query["force_206"])
            status = 206
        elif ranged and query.get("ignore_range") != "1":
            spec = ranged.strip()
            if spec.startswith("bytes=") and spec.endswith("-") and spec[6:-1].isdigit():
                start = int(spec[6:-1])
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                status = 206
        self.send_response(status)
        if status == 206:
            total = query.get("range_total", str(size))
            content_range = query.get("content_range",
                                      "bytes %d-%d/%s" % (start, size - 1, total))
            if content_range:
                self.send_header("Content-Range", content_range)
        length = size - start
        chunked = query.get("chunked") == "1"
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif "fake_length" in query:
            self.send_header("Content-Length", query["fake_length"])
            self.send_header("Connection", "close")
            self.close_connection = True
        elif query.get("no_length") == "1":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.send_header("Content-Type", query.get("type", "application/octet-stream"))
        if "disposition" in query:
            self.send_header("Content-Disposition", query["disposition"])
        if etag is not None:
            self.send_header("ETag", etag)
        if modified is not None:
            self.send_header("Last-Modified", modified)
        self.end_headers()
        drop_after = int(query["drop_after"]) if "drop_after" in query else None
        if "drop_once" in query:
            with self.server.log_lock:
                if self.path not in self.server.dropped_once:
                    self.server.dropped_once.add(self.path)
                    drop_after = int(query["drop_once"])
        rate = int(query["rate"]) if "rate" in query else None
        pause_after = int(query["pause_after"]) if "pause_after" in query else None
        sent = 0
        with open(path, "rb") as source:
            source.seek(start)
            while True:
                if pause_after is not None and sent == pause_after:
                    self.wfile.flush()
                    time.sleep(int(query.get("pause_ms", "1000")) / 1000)
                    pause_after = None
                want = PIECE
                if drop_after is not None:
                    want = min(want, drop_after - sent)
                if pause_after is not None:
                    want = min(want, pause_after - sent)
                if rate is not None:
                    want = min(want, max(1, rate // 20))
                data = source.read(want) if want > 0 else b""
                if not data:
                    break
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                else:
                    self.wfile.write(data)
                sent += len(data)
                if rate is not None:
                    self.wfile.flush()
                    time.sleep(len(data) / rate)
        if drop_after is not None and sent < length:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that hangs up on an answer it refuses is no fault of the server's.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def make_tls_context():
    folder = tempfile.mkdtemp(prefix="kestrane-tls-")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log")
    parser.add_argument("--tls", action="store_true")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.dropped_once = set()
    if args.tls:
        server.socket = make_tls_context().wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())

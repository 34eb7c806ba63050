#!/usr/bin/env python3
"""Starts test HTTP servers (http_test_server.py) for tests that run under Wine.

A Windows test cannot run the server itself: a Linux child started by Wine can be neither
waited for nor stopped. This spawner runs on the Linux side instead, on 127.0.0.1, and prints
"PORT <n>" once it listens. Each connection to it asks for one server, in lines:

  START <root> <log> [tls]   start a server on Linux folder <root>, logging to <log>
                             (both percent-encoded); answer "PORT <n>", or "ERROR <text>"
  ETAG <path>                answer "ETAG <tag>": the ETag the server gives the file at Linux
                             path <path> (percent-encoded), or "ETAG" alone when it has none
  STOP                       stop the server; answer "STOPPED" and close

A connection that closes stops its server too, so a test that crashes leaves none behind.
"""

import argparse
import os
import signal
import socket
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from http_test_server import etag_of  # noqa: E402

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "http_test_server.py")


class Servers:
    """The servers running now, so that all stop when the spawner does."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = set()

    def start(self, argv):
        process = subprocess.Popen(argv, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        with self.lock:
            self.running.add(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
        process.wait()
        process.stdout.close()
        with self.lock:
            self.running.discard(process)

    def stop_all(self):
        with self.lock:
            running = list(self.running)
        for process in running:
            self.stop(process)


def serve(connection, servers):
    process = None
    with connection, connection.makefile("rwb", buffering=0) as stream:
        def answer(text):
            stream.write(text.encode("utf-8") + b"\n")

        try:
            for raw in stream:
                words = raw.decode("utf-8").split()
                if not words:
                    continue
                if words[0] == "START" and process is None and len(words) in (3, 4):
                    root, log = (urllib.parse.unquote(word) for word in words[1:3])
                    argv = [sys.executable, SERVER, "--root", root, "--log", log]
                    if words[3:] == ["tls"]:
                        argv.append("--tls")
                    process = servers.start(argv)
                    line = process.stdout.readline().decode("utf-8").split()
                    if len(line) == 2 and line[0] == "PORT":
                        answer("PORT " + line[1])
                    else:
                        answer("ERROR the test HTTP server did not start")
                        break
                elif words[0] == "ETAG" and len(words) == 2:
                    try:
                        answer("ETAG " + etag_of(os.stat(urllib.parse.unquote(words[1]))))
                    except OSError:
                        answer("ETAG")
                elif words[0] == "STOP":
                    if process is not None:
                        servers.stop(process)
                        process = None
                    answer("STOPPED")
                    break
                else:
                    answer("ERROR not understood: " + raw.decode("utf-8", "replace").strip())
        except OSError:
            pass
        finally:
            if process is not None:
                servers.stop(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    listener = socket.create_server(("127.0.0.1", args.port))
    servers = Servers()

    def finish(*_):
        servers.stop_all()
        os._exit(0)

    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, servers), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Stand-in resource web server for the downloader's and upgrader's tests.

Written on its own from HTTP/1.1 (Python's standard library only), so that a
fault in our HTTP client cannot cancel itself out. Serves the files of a
folder on 127.0.0.1 with keep-alive, Content-Length and single byte ranges
(206 with Content-Range, 416 past the end), and can be told to misbehave per
path. Prints "port N" first; then, unless --forever is given, reads command
lines on stdin and answers each with exactly one line:

  drop PATH N        -> "ok"  the next N GETs of PATH send the head and half
                              the body, then the connection closes
  status PATH N CODE -> "ok"  the next N GETs of PATH answer CODE, no body
  slow PATH MS       -> "ok"  every GET of PATH pauses MS after each 16 KiB
  norange PATH       -> "ok"  GETs of PATH ignore Range (200, whole file)
  hang PATH          -> "ok"  GETs of PATH are never answered
  clear PATH         -> "ok"  PATH behaves again
  requests PATH      -> "requests N"   GETs of PATH so far
  ranges PATH        -> "ranges R,R,..." the Range headers of PATH ("-" none)
  peak               -> "peak N"  most GETs answered at one time
  quit
PATH is the request path without the query ("/files/a.zip").

Run by hand:  python3 resource_stand_in.py --root DIR --port 8080 --forever
"""

import argparse
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

PIECE = 16384

lock = threading.Lock()
faults = {}       # path -> dict(drop=int, status=(n, code), slow=ms, norange, hang)
requests = {}     # path -> count
ranges = {}       # path -> [range header or "-"]
active = 0
peak = 0
stopping = threading.Event()


def fault(path):
    return faults.setdefault(path, {})


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        global active, peak
        # The request line arrives as Latin-1; a path sent as raw UTF-8 bytes
        # (as our client sends non-ASCII names) is UTF-8 again here.
        path = urlsplit(self.path.encode("latin-1").decode("utf-8", "replace")).path
        with lock:
            requests[path] = requests.get(path, 0) + 1
            ranges.setdefault(path, []).append(self.headers.get("Range", "-"))
            f = dict(fault(path))
            if f.get("drop", 0) > 0:
                faults[path]["drop"] -= 1
            status = f.get("status")
            if status and status[0] > 0:
                faults[path]["status"] = (status[0] - 1, status[1])
            active += 1
            peak = max(peak, active)
        try:
            self._answer(path, f)
        except (BrokenPipeError, ConnectionResetError):
            # The client went away mid-answer (a cancel): nothing to report.
            self.close_connection = True
        finally:
            with lock:
                active -= 1

    def _answer(self, path, f):
        if f.get("hang"):
            while not stopping.is_set():
                time.sleep(0.05)
            self.close_connection = True
            return
        status = f.get("status")
        if status and status[0] > 0:
            self._plain(status[1])
            return
        local = os.path.join(self.server.root, unquote(path).lstrip("/"))
        real = os.path.realpath(local)
        if not real.startswith(self.server.root + os.sep) or not os.path.isfile(real):
            self._plain(404)
            return
        with open(real, "rb") as fh:
            data = fh.read()
        size = len(data)
        start, end, code = 0, size - 1, 200
        wanted = self.headers.get("Range")
        if wanted and not f.get("norange") and wanted.startswith("bytes="):
            first, _, last = wanted[6:].partition("-")
            try:
                start = int(first)
                end = min(int(last), size - 1) if last else size - 1
            except ValueError:
                start, end = 0, size - 1
            else:
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                code = 206
        body = data[start:end + 1]
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "application/octet-stream")
        if code == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if f.get("drop", 0) > 0:
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        slow = f.get("slow", 0)
        for offset in range(0, len(body), PIECE):
            self.wfile.write(body[offset:offset + PIECE])
            if slow:
                self.wfile.flush()
                time.sleep(slow / 1000.0)
                if stopping.is_set():
                    break

    def _plain(self, code):
        self.send_response(code)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that resets its connection (a cancel) is no fault here.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def command(line):
    global peak
    words = line.split()
    if not words:
        return "error empty"
    name, args = words[0], words[1:]
    with lock:
        if name == "drop":
            fault(args[0])["drop"] = int(args[1])
        elif name == "status":
            fault(args[0])["status"] = (int(args[1]), int(args[2]))
        elif name == "slow":
            fault(args[0])["slow"] = int(args[1])
        elif name == "norange":
            fault(args[0])["norange"] = True
        elif name == "hang":
            fault(args[0])["hang"] = True
        elif name == "clear":
            faults.pop(args[0], None)
        elif name == "requests":
            return "requests %d" % requests.get(args[0], 0)
        elif name == "ranges":
            return "ranges " + ",".join(ranges.get(args[0], []))
        elif name == "peak":
            return "peak %d" % peak
        else:
            return "error unknown"
    return "ok"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--forever", action="store_true")
    options = parser.parse_args()
    server = Server(("127.0.0.1", options.port), Handler)
    server.root = os.path.realpath(options.root)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
    thread.start()
    print("port %d" % server.server_address[1], flush=True)
    if options.forever:
        try:
            thread.join()
        except KeyboardInterrupt:
            pass
        return
    for line in sys.stdin:
        line = line.strip()
        if line == "quit":
            break
        print(command(line), flush=True)
    stopping.set()
    server.shutdown()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Stand-in tunnel server for the forward engine's tests.

Written on its own from the wire format (length frames carrying key/value
packages), so that a fault in the engine's codec cannot cancel itself out.
Listens on 127.0.0.1 only, on a port the system picks, and is driven line by
line on stdin; every command is answered by exactly one line on stdout.

  accept MS                 -> "conn ID" | "timeout"
  expect ID MS              -> "pkg k=HEX ..." | "timeout" | "closed"
  count ID                  -> "count N"            (packages waiting)
  send ID k=HEX ...         -> "ok" | "closed"
  raw ID HEX                -> "ok" | "closed"      (bytes as they are)
  batch ID k=HEX ... | k=HEX ...    -> "ok"   several packages in one write
  close ID | reset ID       -> "ok"                 (FIN | RST)
  pause ID | resume ID      -> "ok"                 (stop / go on reading)
  rule DO MODE [delay=MS] k=HEX ...  -> "ok"
        MODE reply: answer with the keys and keep the package for expect;
             quiet: answer, do not keep; drop: neither answer nor keep.
  norule DO                 -> "ok"
  manage ID CID WINDOW      -> "ok"   the server is a fast peer of that cid:
        its channel_send data is collected (and credited back at once), its
        channel_recv grows the window for pushed data; neither is kept.
  push ID CID HEX           -> "ok"   data for a managed cid, sent in
        "channel_send" chunks of at most 8192 bytes within the window.
  received ID CID           -> "data HEX"
  conns                     -> "conns N"
  quit
Values and raw bytes are hexadecimal; keys are plain ASCII.
"""

import socket
import struct
import sys
import threading
import time
from collections import deque

MAGIC = b"\xda\xda\x00\x00"
CHUNK = 8192


def encode_package(pairs):
    """pairs: dict str -> bytes. Keys in the order of their UTF-16LE bytes."""
    out = bytearray()
    for key in sorted(pairs, key=lambda k: k.encode("utf-16-le")):
        kb = key.encode("utf-8")
        value = pairs[key]
        out += MAGIC + kb + b"\x00" + struct.pack("<i", len(value)) + value
    return bytes(out)


def decode_package(data):
    pairs = {}
    i = 0
    while True:
        if len(data) - i < 4 or data[i:i + 4] != MAGIC:
            break
        end = data.find(b"\x00", i + 4)
        if end < 0 or len(data) - (end + 1) < 4:
            break
        (length,) = struct.unpack("<i", data[end + 1:end + 5])
        if length < 0 or len(data) - (end + 5) < length:
            break
        key = data[i + 4:end].decode("utf-8", "replace")
        pairs[key] = data[end + 5:end + 5 + length]
        i = end + 5 + length
    return pairs


def frame(payload):
    return struct.pack("<i", len(payload) + 4) + payload


class Managed:
    def __init__(self, window):
        self.window = window
        self.out = bytearray()
        self.received = bytearray()


class Conn:
    def __init__(self, server, cid, sock):
        self.server = server
        self.id = cid
        self.sock = sock
        self.send_lock = threading.Lock()
        self.pump_lock = threading.Lock()
        self.cond = threading.Condition()
        self.queue = deque()
        self.closed = False
        self.running = threading.Event()
        self.running.set()
        self.managed = {}
        threading.Thread(target=self._read_loop, daemon=True).start()

    def send_package(self, pairs):
        return self.send_raw(frame(encode_package(pairs)))

    def send_raw(self, data):
        with self.send_lock:
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                return False

    def _read_loop(self):
        buf = bytearray()
        while True:
            self.running.wait()
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buf += chunk
            while len(buf) >= 4:
                (total,) = struct.unpack("<i", buf[:4])
                if total < 4:
                    buf.clear()
                    break
                if len(buf) < total:
                    break
                payload = bytes(buf[4:total])
                del buf[:total]
                if payload:
                    self._on_package(decode_package(payload))
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def _on_package(self, pkg):
        do = pkg.get("do", b"").decode("utf-8", "replace")
        if self._on_managed(do, pkg):
            return
        rule = self.server.rules.get(do)
        keep = True
        if rule is not None:
            mode, delay, reply = rule
            keep = mode == "reply"
            if mode != "drop":
                if delay > 0:
                    threading.Timer(delay / 1000.0, self.send_package, (dict(reply),)).start()
                else:
                    self.send_package(dict(reply))
        if keep:
            with self.cond:
                self.queue.append(pkg)
                self.cond.notify_all()

    def _on_managed(self, do, pkg):
        if do not in ("channel_send", "channel_recv"):
            return False
        try:
            cid = int(pkg.get("cid", b"0"))
        except ValueError:
            return False
        with self.cond:
            m = self.managed.get(cid)
            if m is None:
                return False
            if do == "channel_send":
                data = pkg.get("buffer", b"")
                m.received += data
                credit = len(data)
            else:
                m.window += int(pkg.get("length", b"0") or b"0")
                credit = 0
        if credit:
            self.send_package({"do": b"channel_recv", "cid": str(cid).encode(),
                               "length": str(credit).encode()})
        self.pump(cid)
        return True

    def pump(self, cid):
        # Both the command thread and the reader thread pump; taking a chunk
        # and sending it is one step, or two pumps could swap their chunks.
        with self.pump_lock:
            while True:
                with self.cond:
                    m = self.managed.get(cid)
                    if m is None or not m.out or m.window <= 0:
                        return
                    n = min(len(m.out), m.window, CHUNK)
                    data = bytes(m.out[:n])
                    del m.out[:n]
                    m.window -= n
                self.send_package({"do": b"channel_send", "cid": str(cid).encode(), "buffer": data})

    def expect(self, ms):
        deadline = time.monotonic() + ms / 1000.0
        with self.cond:
            while not self.queue:
                if self.closed:
                    return None, "closed"
                left = deadline - time.monotonic()
                if left <= 0:
                    return None, "timeout"
                self.cond.wait(left)
            return self.queue.popleft(), "pkg"

    def close(self, reset):
        try:
            if reset:
                # The reader thread sits in recv, which holds the socket open:
                # stopping the receive side wakes it, so the close with a zero
                # linger really resets.
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.sock.shutdown(socket.SHUT_RD)
            else:
                self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Server:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.rules = {}
        self.conns = {}
        self.pending = deque()
        self.cond = threading.Condition()
        threading.Thread(target=self._accept_loop, daemon=True).start()

    def _accept_loop(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.cond:
                cid = len(self.conns) + 1
                conn = Conn(self, cid, sock)
                self.conns[cid] = conn
                self.pending.append(cid)
                self.cond.notify_all()

    def accept(self, ms):
        deadline = time.monotonic() + ms / 1000.0
        with self.cond:
            while not self.pending:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)
            return self.pending.popleft()


def parse_pairs(words):
    pairs = {}
    for word in words:
        key, _, value = word.partition("=")
        pairs[key] = bytes.fromhex(value)
    return pairs


def format_pairs(pkg):
    return " ".join("%s=%s" % (k, pkg[k].hex()) for k in sorted(pkg))


def handle(server, words):
    cmd = words[0]
    if cmd == "accept":
        cid = server.accept(int(words[1]))
        return "timeout" if cid is None else "conn %d" % cid
    if cmd == "conns":
        return "conns %d" % len(server.conns)
    if cmd == "rule":
        delay = 0
        rest = words[3:]
        if rest and rest[0].startswith("delay="):
            delay = int(rest[0][6:])
            rest = rest[1:]
        server.rules[words[1]] = (words[2], delay, parse_pairs(rest))
        return "ok"
    if cmd == "norule":
        server.rules.pop(words[1], None)
        return "ok"
    conn = server.conns.get(int(words[1]))
    if conn is None:
        return "error no such connection"
    if cmd == "expect":
        pkg, status = conn.expect(int(words[2]))
        return status if pkg is None else "pkg " + format_pairs(pkg)
    if cmd == "count":
        with conn.cond:
            return "count %d" % len(conn.queue)
    if cmd == "send":
        return "ok" if conn.send_package(parse_pairs(words[2:])) else "closed"
    if cmd == "batch":
        data = b""
        group = []
        for word in words[2:] + ["|"]:
            if word == "|":
                data += frame(encode_package(parse_pairs(group)))
                group = []
            else:
                group.append(word)
        return "ok" if conn.send_raw(data) else "closed"
    if cmd == "raw":
        return "ok" if conn.send_raw(bytes.fromhex(words[2] if len(words) > 2 else "")) else "closed"
    if cmd in ("close", "reset"):
        conn.close(cmd == "reset")
        return "ok"
    if cmd == "pause":
        conn.running.clear()
        return "ok"
    if cmd == "resume":
        conn.running.set()
        return "ok"
    if cmd == "manage":
        with conn.cond:
            conn.managed[int(words[2])] = Managed(int(words[3]))
        return "ok"
    if cmd == "push":
        cid = int(words[2])
        with conn.cond:
            conn.managed[cid].out += bytes.fromhex(words[3])
        conn.pump(cid)
        return "ok"
    if cmd == "received":
        with conn.cond:
            return "data " + conn.managed[int(words[2])].received.hex()
    return "error unknown command"


def main():
    server = Server()
    print("port %d" % server.listener.getsockname()[1], flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        try:
            answer = handle(server, words)
        except Exception as error:  # a scripting mistake must not hang the test
            answer = "error %r" % (error,)
        print(answer, flush=True)


if __name__ == "__main__":
    main()

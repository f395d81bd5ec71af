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

Run by hand, it is a small tunnel server of its own for trying the forward
program on one machine:

  tunnel_stand_in.py serve [--port N] [--public-port N] [--key KEY]

It answers bind (any key, or only KEY), ping and unbind, opens a public port,
and relays every connection to that port through the bound tunnel connection
as channel_connect, channel_send, channel_recv, channel_shutdown and
channel_disconnect, within the credit each side grants. Both ports are on
127.0.0.1 (0 = chosen by the system); its first two lines name them:
"tunnel 127.0.0.1:N" and "public 127.0.0.1:N". Ctrl-C stops it.
"""

import argparse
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


def loopback_listener(port):
    """A TCP listener on 127.0.0.1 (port 0: chosen by the system)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    return listener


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
        if self.server.handler is not None:
            self.server.handler.closed(self)

    def _on_package(self, pkg):
        if self.server.handler is not None:
            self.server.handler.package(self, pkg)
            return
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
    def __init__(self, port=0, handler=None):
        self.listener = loopback_listener(port)
        # The serve mode's relay, which then takes every package.
        self.handler = handler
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


# ---- serve mode: a tunnel server to try the forward program by hand ----------

# The window each side starts with, as the engine grants it.
FIRST_WINDOW = 131072


def log(text):
    print(text, flush=True)


class PublicChannel:
    """One connection to the public port, relayed as one cid of the tunnel.

    The engine ends a cid whole on either side's channel_shutdown, so an end
    from either side closes the public connection once what the other side
    sent before it is written."""

    def __init__(self, relay, tunnel, cid, sock):
        self.relay = relay
        self.tunnel = tunnel
        self.cid = cid
        self.sock = sock
        self.cond = threading.Condition()
        self.window = 0          # bytes the client still lets us send
        self.to_public = deque()  # data from the client; a text ends the queue
        self.ended = False
        self.bytes_in = 0
        self.bytes_out = 0

    def send(self, pairs):
        pairs["cid"] = str(self.cid).encode()
        self.tunnel.send_package(pairs)

    def start(self):
        # The client reads from the local server only within this credit.
        self.send({"do": b"channel_recv", "length": str(FIRST_WINDOW).encode()})
        threading.Thread(target=self._read_public, daemon=True).start()
        threading.Thread(target=self._write_public, daemon=True).start()

    def grant(self, length):
        with self.cond:
            self.window += length
            self.cond.notify_all()

    def from_client(self, data):
        with self.cond:
            self.to_public.append(data)
            self.cond.notify_all()

    def finish(self, why):
        """Ends the channel after the data queued before it is written."""
        with self.cond:
            self.to_public.append(why)
            self.cond.notify_all()

    def end(self, reset, why):
        with self.cond:
            if self.ended:
                return
            self.ended = True
            self.cond.notify_all()
        try:
            if reset:
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.relay.forget(self)
        log("channel %d %s (%d bytes in, %d bytes out)" % (self.cid, why, self.bytes_in, self.bytes_out))

    def _read_public(self):
        while True:
            with self.cond:
                while self.window <= 0 and not self.ended:
                    self.cond.wait()
                if self.ended:
                    return
                size = min(self.window, CHUNK)
            try:
                data = self.sock.recv(size)
            except OSError:
                data = None
            if self.ended:
                return
            if data is None:
                self.send({"do": b"channel_disconnect"})
                self.end(True, "reset by the public side")
                return
            if not data:
                self.send({"do": b"channel_shutdown"})
                self.finish("closed by the public side")
                return
            with self.cond:
                self.window -= len(data)
            self.bytes_in += len(data)
            self.send({"do": b"channel_send", "buffer": data})

    def _write_public(self):
        while True:
            with self.cond:
                while not self.to_public and not self.ended:
                    self.cond.wait()
                if self.ended:
                    return
                data = self.to_public.popleft()
            if isinstance(data, str):
                self.end(False, data)
                return
            try:
                self.sock.sendall(data)
            except OSError:
                self.send({"do": b"channel_disconnect"})
                self.end(True, "reset by the public side")
                return
            self.bytes_out += len(data)
            # Credit only what was written, so a slow public client slows the
            # local server down instead of filling this process.
            self.send({"do": b"channel_recv", "length": str(len(data)).encode()})


class PublicRelay:
    """Answers the tunnel requests and relays the public port's connections."""

    def __init__(self, key, public_port):
        self.key = key
        self.lock = threading.Lock()
        self.tunnel = None
        self.channels = {}
        self.next_cid = 1
        self.public = loopback_listener(public_port)

    def start(self):
        threading.Thread(target=self._accept_public, daemon=True).start()

    def _accept_public(self):
        while True:
            try:
                sock, peer = self.public.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                tunnel = self.tunnel
                if tunnel is not None:
                    cid = self.next_cid
                    self.next_cid += 1
                    channel = PublicChannel(self, tunnel, cid, sock)
                    self.channels[cid] = channel
            if tunnel is None:
                log("public connection from %s:%d refused: no forward is bound" % peer)
                sock.close()
                continue
            log("channel %d from %s:%d" % (cid, peer[0], peer[1]))
            tunnel.send_package({"do": b"channel_connect", "cid": str(cid).encode(),
                                 "orig_addr": ("%s:%d" % peer).encode()})

    def forget(self, channel):
        with self.lock:
            if self.channels.get(channel.cid) is channel:
                del self.channels[channel.cid]

    def _drop_channels(self, tunnel, why):
        with self.lock:
            gone = [c for c in self.channels.values() if c.tunnel is tunnel]
        for channel in gone:
            channel.end(True, why)

    def package(self, conn, pkg):
        do = pkg.get("do", b"").decode("utf-8", "replace")
        if do == "bind":
            key = pkg.get("key", b"").decode("utf-8", "replace")
            if self.key is not None and key != self.key:
                log("bind refused: not the key given with --key")
                conn.send_package({"code": b"1", "msg": "unknown key".encode()})
                return
            with self.lock:
                old, self.tunnel = self.tunnel, conn
            if old is not None and old is not conn:
                self._drop_channels(old, "ended: another bind took the public port")
            log("bind accepted")
            conn.send_package({"code": b"0", "msg": b"ok"})
        elif do == "ping":
            conn.send_package({"code": b"0"})
        elif do == "unbind":
            self._unbound(conn, "unbind")
            conn.send_package({"code": b"0"})
        elif do.startswith("channel_"):
            self._channel_package(conn, do, pkg)

    def _channel_package(self, conn, do, pkg):
        try:
            cid = int(pkg.get("cid", b"0"))
        except ValueError:
            return
        with self.lock:
            channel = self.channels.get(cid)
        if channel is None or channel.tunnel is not conn:
            return
        if do == "channel_ack_connect":
            if pkg.get("connected") == b"true":
                log("channel %d connected to the local server" % cid)
                channel.start()
            else:
                channel.end(True, "refused: the local server did not accept")
        elif do == "channel_send":
            channel.from_client(pkg.get("buffer", b""))
        elif do == "channel_recv":
            try:
                channel.grant(int(pkg.get("length", b"0") or b"0"))
            except ValueError:
                pass
        elif do == "channel_shutdown":
            channel.finish("closed by the local server")
        elif do == "channel_disconnect":
            channel.end(True, "reset by the local side")

    def _unbound(self, conn, why):
        with self.lock:
            was_bound = self.tunnel is conn
            if was_bound:
                self.tunnel = None
        if was_bound:
            log("forward %s" % why)
            self._drop_channels(conn, "ended with the tunnel connection")

    def closed(self, conn):
        self._unbound(conn, "disconnected")
        conn.sock.close()


def serve(argv):
    parser = argparse.ArgumentParser(prog="tunnel_stand_in.py serve",
                                     description="A tunnel server on 127.0.0.1 for trying the forward "
                                     "program by hand.")
    parser.add_argument("--port", type=int, default=0, help="the tunnel port (0: chosen by the system)")
    parser.add_argument("--public-port", type=int, default=0,
                        help="the public port whose connections are relayed (0: chosen by the system)")
    parser.add_argument("--key", help="the only tunnel key that may bind (any key when absent)")
    args = parser.parse_args(argv)
    relay = PublicRelay(args.key, args.public_port)
    server = Server(args.port, relay)
    log("tunnel 127.0.0.1:%d" % server.listener.getsockname()[1])
    log("public 127.0.0.1:%d" % relay.public.getsockname()[1])
    relay.start()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "serve":
        serve(sys.argv[2:])
        return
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

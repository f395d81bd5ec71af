#!/usr/bin/env python3
"""Stand-in account web API for the service tests, and for trying the
program on one machine.

Written on its own from the web API's contract (a form-encoded POST to
/user_api/ with "do", "sign", "version" and "session_id", a JSON reply with
"code" and "msg"), with nothing but the standard library, so that a fault in
the program's HTTP or JSON code cannot cancel itself out. HTTP/1.1 with
keep-alive; every reply carries "Content-Length". Files below a resource
folder are served to GET /res/<path>.

Test mode (the default): listens on 127.0.0.1 on a port the system picks,
prints "port N", and is then driven line by line on stdin; every command is
answered by exactly one line on stdout.

  script DO JSON      -> "ok"  the next call whose "do" is DO ("*": any call)
                               is answered as JSON says, then the script is
                               used up; scripts of one DO queue in order:
        {"kind":"normal"}                      the usual answer
        {"kind":"fail","code":N,"msg":TEXT}    a refusal
        {"kind":"expired"}                     code 101; the session ends
        {"kind":"merge","body":{...}}          the usual answer with these
                                               members put over it
        {"kind":"reply","body":{...}}          exactly this JSON object
        {"kind":"raw","status":N,"reason":TEXT,"body":TEXT}
                                               a body that need not be JSON
        {"kind":"close"}                       the connection closes unanswered
      every kind may add "delay_ms": N (the answer comes that much later).
  set NAME JSON       -> "ok"  config (object of texts) | broadcasts (array) |
                               tunnel_servers (array) | user (object merged
                               into every account record) | login_url (text) |
                               bind_port (number: the public port of the next
                               forward created; later ones count up from it)
  account NAME PWD    -> "ok"  adds an account
  resources DIR       -> "ok"  the folder served below /res/
  count               -> "count N"     requests received so far
  request I           -> "req conn=C method=M target=HEX h.NAME=HEX ... f.KEY=HEX ..."
                               the I-th request (from 0): its connection, method,
                               target, headers (names lower-cased) and form
                               fields; the value of "pwd" is recorded as "***"
  sessions            -> "sessions N"  open login sessions
  forwards            -> "forwards N"  forwards of all accounts
  quit
Hexadecimal values are UTF-8 bytes.

Serve mode (--serve): a demo service for trying the program by hand. It
starts "tunnel_stand_in.py serve" beside this file as the tunnel server
(unless --tunnel HOST:PORT names one), whose public port the forwards it
creates name, so a client on the public address the program shows reaches
the game server; it serves until interrupted:

  api_stand_in.py --serve [--port N] [--resources DIR] [--tunnel HOST:PORT]

then run the program with ZOLV_API_HOST=127.0.0.1:N and log in with the demo
account it prints.
"""

import argparse
import collections
import json
import os
import secrets
import signal
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API_PATH = "/user_api/"
RESOURCE_PREFIX = "/res/"
SESSION_EXPIRED = 101
DEMO_NAME = "demo"
DEMO_PASSWORD = "demo123"
FIRST_BIND_PORT = 20001


class State:
    """Everything the service knows; one lock for all of it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.accounts = {DEMO_NAME: DEMO_PASSWORD}
        self.user_extra = {}
        self.sessions = {}  # session id -> account name
        self.scripts = collections.defaultdict(collections.deque)
        self.requests = []
        self.config = {}
        self.broadcasts = []
        self.tunnel_servers = []
        self.login_url = ""
        self.forwards = []  # dicts, with "owner"
        self.next_forward_id = 1
        self.next_bind_port = FIRST_BIND_PORT
        self.next_conn = 1
        self.resources = None

    def defaults(self, host, port, tunnel_host, tunnel_port):
        base = "http://%s:%d%s" % (host, port, RESOURCE_PREFIX)
        self.config = {
            "new_version": "0.2.2",
            "min_version": "0.2.0",
            "rc_servers_url": base + "servers/",
            "jre_url": base + "jre/",
            "upgrade_url": base + "upgrade/manifest.json",
            "tunnel_desc": "本地测试线路：连接本机的隧道服务器。",
        }
        self.broadcasts = [
            {"title": "欢迎使用本地测试服务", "url": "http://%s:%d/" % (host, port), "color": ""},
            {"title": "测试公告", "url": "http://%s:%d/news" % (host, port), "color": "#c04000"},
        ]
        self.tunnel_servers = [
            {"id": 1, "is_active": True, "caption": "本机测试线路", "domain": tunnel_host,
             "connect_host": tunnel_host, "connect_port": tunnel_port},
            {"id": 2, "is_active": False, "caption": "备用线路", "domain": "localhost",
             "connect_host": tunnel_host, "connect_port": tunnel_port},
        ]


def reply(code, msg, **members):
    body = {"code": code, "msg": msg}
    body.update(members)
    return body


class Api:
    """The service's answers to each "do"."""

    def __init__(self, state):
        self.state = state

    def answer(self, form):
        """The usual reply object to a form; the caller holds the lock."""
        action = form.get("do", "")
        if action == "login":
            return self._login(form)
        if action == "load_config":
            return reply(0, "ok", config=dict(self.state.config))
        if action == "load_broadcasts":
            return reply(0, "ok", broadcasts=list(self.state.broadcasts))
        if action == "ping":
            return reply(0, "pong")
        if action == "submit_error_report":
            return reply(0, "ok")
        if action not in ("logout", "enum_tunnel_servers", "query_current_user", "create_forward",
                          "enum_forwards", "remove_forward"):
            return reply(2, "未知的请求")
        name = self.state.sessions.get(form.get("session_id", ""))
        if name is None:
            return reply(SESSION_EXPIRED, "请先登录")
        if action == "logout":
            self.state.sessions.pop(form["session_id"], None)
            return reply(0, "ok")
        if action == "enum_tunnel_servers":
            return reply(0, "ok", tunnel_servers=list(self.state.tunnel_servers))
        if action == "query_current_user":
            return reply(0, "ok", user=self._user(name))
        if action == "create_forward":
            return self._create_forward(name, form.get("tunnel_server_id", ""))
        if action == "enum_forwards":
            return reply(0, "ok", forwards=[self._public(f) for f in self.state.forwards if f["owner"] == name])
        return self._remove_forward(name, form.get("forward_id", ""))

    def _login(self, form):
        extra = {"url": self.state.login_url} if self.state.login_url else {}
        name = form.get("name", "")
        if name not in self.state.accounts or self.state.accounts[name] != form.get("pwd", ""):
            return reply(1, "用户名或密码错误", **extra)
        session = secrets.token_hex(16)
        self.state.sessions[session] = name
        return reply(0, "登录成功", session_id=session, **extra)

    def _user(self, name):
        user = {"id": sorted(self.state.accounts).index(name) + 1, "name": name, "status": "正常",
                "create_time": 1700000000}
        user.update(self.state.user_extra)
        return user

    def _create_forward(self, name, server_id):
        server = next((s for s in self.state.tunnel_servers if str(s.get("id")) == server_id), None)
        if server is None:
            return reply(3, "隧道服务器不存在")
        now = int(time.time())
        forward = {
            "id": self.state.next_forward_id,
            "user_id": self._user(name)["id"],
            "tunnel_server_id": server["id"],
            "tunnel_caption": server.get("caption", ""),
            "tunnel_domain": server.get("domain", ""),
            "tunnel_bind_port": self.state.next_bind_port,
            "tunnel_key": secrets.token_hex(16),
            "tunnel_connect_host": server.get("connect_host", ""),
            "tunnel_connect_port": server.get("connect_port", 0),
            "create_time": now,
            "update_time": now,
            "owner": name,
        }
        self.state.next_forward_id += 1
        self.state.next_bind_port += 1
        self.state.forwards.append(forward)
        return reply(0, "ok", forward=self._public(forward))

    def _remove_forward(self, name, forward_id):
        for forward in self.state.forwards:
            if forward["owner"] == name and str(forward["id"]) == forward_id:
                self.state.forwards.remove(forward)
                return reply(0, "ok")
        return reply(4, "转发不存在")

    @staticmethod
    def _public(forward):
        return {k: v for k, v in forward.items() if k != "owner"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = None  # set by make_server
    api = None

    def setup(self):
        super().setup()
        with self.state.lock:
            self.conn_id = self.state.next_conn
            self.state.next_conn += 1

    def log_message(self, *args):
        pass

    def _record(self, form):
        masked = dict(form)
        if "pwd" in masked:
            masked["pwd"] = "***"
        entry = {"conn": self.conn_id, "method": self.command, "target": self.path,
                 "headers": [(k.lower(), v) for k, v in self.headers.items()], "form": masked}
        with self.state.lock:
            self.state.requests.append(entry)

    def _send(self, status, reason, body, content_type):
        self.send_response(status, reason)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _send_json(self, obj):
        self._send(200, "OK", json.dumps(obj, ensure_ascii=False).encode("utf-8"),
                   "application/json; charset=utf-8")

    def _not_found(self):
        self._send(404, "Not Found", b"not found", "text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        raw = self.rfile.read(length) if length > 0 else b""
        form = dict(urllib.parse.parse_qsl(raw.decode("utf-8", "replace"), keep_blank_values=True))
        self._record(form)
        if urllib.parse.urlsplit(self.path).path != API_PATH:
            self._not_found()
            return
        action = form.get("do", "")
        with self.state.lock:
            queue = self.state.scripts.get(action) or self.state.scripts.get("*")
            script = queue.popleft() if queue else {"kind": "normal"}
        time.sleep(script.get("delay_ms", 0) / 1000.0)
        kind = script.get("kind", "normal")
        if kind == "close":
            self.close_connection = True
            return
        if kind == "raw":
            self._send(script.get("status", 200), script.get("reason", "OK"),
                       script.get("body", "").encode("utf-8"), "text/plain; charset=utf-8")
            return
        if kind == "reply":
            self._send_json(script.get("body", {}))
            return
        if kind == "fail":
            self._send_json(reply(script.get("code", 1), script.get("msg", "")))
            return
        with self.state.lock:
            if kind == "expired":
                self.state.sessions.pop(form.get("session_id", ""), None)
                body = reply(SESSION_EXPIRED, "登录已失效，请重新登录")
            else:
                body = self.api.answer(form)
                body.update(script.get("body", {}) if kind == "merge" else {})
        self._send_json(body)

    def do_GET(self):
        self._record({})
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        with self.state.lock:
            root = self.state.resources
        if root is None or not path.startswith(RESOURCE_PREFIX):
            self._not_found()
            return
        root = os.path.realpath(root)
        target = os.path.realpath(os.path.join(root, path[len(RESOURCE_PREFIX):]))
        # Nothing outside the resource folder is ever served.
        if not target.startswith(root + os.sep) or not os.path.isfile(target):
            self._not_found()
            return
        with open(target, "rb") as f:
            data = f.read()
        self._send(200, "OK", data, "application/octet-stream")


def make_server(state, host, port):
    handler = type("BoundHandler", (Handler,), {"state": state, "api": Api(state)})
    server = ThreadingHTTPServer((host, port), handler)
    server.daemon_threads = True
    return server


def hex_of(text):
    return text.encode("utf-8").hex()


def format_request(entry):
    words = ["req", "conn=%d" % entry["conn"], "method=%s" % entry["method"],
             "target=%s" % hex_of(entry["target"])]
    words += ["h.%s=%s" % (k, hex_of(v)) for k, v in entry["headers"]]
    words += ["f.%s=%s" % (k, hex_of(v)) for k, v in sorted(entry["form"].items())]
    return " ".join(words)


def handle(state, line):
    words = line.split(None, 2)
    cmd = words[0]
    if cmd == "script":
        script = json.loads(words[2])
        with state.lock:
            state.scripts[words[1]].append(script)
        return "ok"
    if cmd == "set":
        value = json.loads(words[2])
        with state.lock:
            if words[1] == "user":
                state.user_extra = value
            else:
                setattr(state, {"config": "config", "broadcasts": "broadcasts",
                                "tunnel_servers": "tunnel_servers", "login_url": "login_url",
                                "bind_port": "next_bind_port"}[words[1]], value)
        return "ok"
    if cmd == "account":
        name, password = line.split()[1:3]
        with state.lock:
            state.accounts[name] = password
        return "ok"
    if cmd == "resources":
        with state.lock:
            state.resources = line.split(None, 1)[1].strip()
        return "ok"
    with state.lock:
        if cmd == "count":
            return "count %d" % len(state.requests)
        if cmd == "request":
            return format_request(state.requests[int(words[1])])
        if cmd == "sessions":
            return "sessions %d" % len(state.sessions)
        if cmd == "forwards":
            return "forwards %d" % len(state.forwards)
    return "error unknown command"


def run_tests_mode():
    state = State()
    server = make_server(state, "127.0.0.1", 0)
    port = server.server_address[1]
    state.defaults("127.0.0.1", port, "127.0.0.1", 1)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % port, flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        if line.split()[0] == "quit":
            break
        try:
            answer = handle(state, line.strip())
        except Exception as error:  # a scripting mistake must not hang the test
            answer = "error %r" % (error,)
        print(answer, flush=True)
    # Nothing is left to save: end at once instead of waiting for the
    # server loop's next poll.
    sys.stdout.flush()
    os._exit(0)


class TunnelChild:
    """tunnel_stand_in.py serve as the demo's tunnel server: it answers
    binds, pings and unbinds and relays its public port through the bound
    forward, so the public address the program shows can be tried."""

    def __init__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tunnel_stand_in.py")
        self.process = subprocess.Popen([sys.executable, "-u", script, "serve"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().rsplit(":", 1)[1])
        self.public_port = int(self.process.stdout.readline().rsplit(":", 1)[1])
        # Its log goes on to ours; a pipe nobody reads would stop it.
        threading.Thread(target=self._echo, daemon=True).start()

    def _echo(self):
        for line in self.process.stdout:
            print("tunnel server: " + line.rstrip("\n"), flush=True)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)


def run_serve_mode(args):
    state = State()
    server = make_server(state, args.host, args.port)
    port = server.server_address[1]
    tunnel = None
    if args.tunnel:
        tunnel_host, _, tunnel_port = args.tunnel.rpartition(":")
        tunnel_port = int(tunnel_port)
    else:
        tunnel = TunnelChild()
        tunnel_host, tunnel_port = "127.0.0.1", tunnel.port
    state.defaults(args.host, port, tunnel_host, tunnel_port)
    if tunnel:
        # The forwards it hands out name the public port the tunnel relays.
        state.next_bind_port = tunnel.public_port
    state.resources = args.resources
    print("account web API: http://%s:%d%s" % (args.host, port, API_PATH))
    print("run the program with ZOLV_API_HOST=%s:%d" % (args.host, port))
    print("demo account: %s / %s" % (DEMO_NAME, DEMO_PASSWORD))
    print("tunnel server: %s:%d" % (tunnel_host, tunnel_port)
          + (", public port %d" % tunnel.public_port if tunnel else ""))
    print("resources: %s" % (args.resources or "(none)"), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: server.shutdown())
    worker = threading.Thread(target=server.serve_forever)
    worker.start()
    try:
        while worker.is_alive():
            worker.join(0.5)
    except KeyboardInterrupt:
        server.shutdown()
        worker.join()
    if tunnel:
        tunnel.stop()


def main():
    parser = argparse.ArgumentParser(description="Stand-in account web API")
    parser.add_argument("--serve", action="store_true", help="run as a demo service until interrupted")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--resources", help="folder served below /res/")
    parser.add_argument("--tunnel", help="HOST:PORT of a tunnel server to list")
    args = parser.parse_args()
    if args.serve:
        run_serve_mode(args)
    else:
        run_tests_mode()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A local web server for the HTTP tests.

Listens on 127.0.0.1 on a free port the system picks, prints "PORT <n>" on
standard output, and serves until standard input closes (so it never outlives
the test that started it). It never connects anywhere itself.

Every request is recorded, as one JSON line in <folder>/requests.jsonl, with
its method, target, path, raw query, header fields and raw body (base64),
before it is answered. Answers come from <folder>/routes.json, read for each
request: {"<path>": answer, "*": answer for any other path}; a key holding a
query ("<path>?<query>") answers only the request of exactly that target, before
its path's answer. An answer is
{"status": 200, "headers": [["Name", "value"], ...], "body": "<base64>",
 "delay_ms": 0, "no_answer": false, "read_rate": 0}; a read_rate (bytes a
second) reads the request's body that slowly. Without a route: 404 and an empty body.

With --cert and --key the server speaks TLS. With --greeting TEXT it is no web
server at all: every connection gets TEXT at once and is closed, unread.
"""

import argparse
import base64
import json
import os
import ssl
import sys
import socketserver
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

stop = threading.Event()
record_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."

    def log_message(self, format, *args):  # quiet: the tests read the record
        pass

    def setup(self):
        # The TLS handshake runs here, on the request's own thread, so a
        # client that stalls or refuses our certificate holds up no other.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()
        super().setup()

    def _route(self, path):
        try:
            with open(os.path.join(self.folder, "routes.json"), "rb") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        if self.path in routes:
            return routes[self.path]
        return routes.get(path, routes.get("*"))

    def _handle(self):
        length = int(self.headers.get("Content-Length") or 0)
        path, _, query = self.path.partition("?")
        rate = (self._route(path) or {}).get("read_rate", 0)
        if rate and length > 0:
            # A slow line: the body is read a slice every tenth of a second.
            body = b""
            while len(body) < length:
                piece = self.rfile.read(min(max(rate // 10, 1), length - len(body)))
                if not piece:
                    break
                body += piece
                stop.wait(0.1)
        else:
            body = self.rfile.read(length) if length > 0 else b""
        record = {
            "method": self.command,
            "target": self.path,
            "path": path,
            "query": query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        with record_lock:
            with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
                f.write(json.dumps(record) + "\n")
                f.flush()

        answer = self._route(path) or {"status": 404}
        if answer.get("no_answer"):
            stop.wait()
            self.close_connection = True
            return
        delay = answer.get("delay_ms", 0)
        if delay:
            stop.wait(delay / 1000.0)
        payload = base64.b64decode(answer.get("body", ""))
        self.send_response(answer.get("status", 200))
        names = set()
        for name, value in answer.get("headers", []):
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)
        self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle


class Greeter(socketserver.BaseRequestHandler):
    greeting = b""

    def handle(self):
        self.request.sendall(self.greeting)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what some tests make


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--greeting")
    args = parser.parse_args()

    Handler.folder = args.folder
    if args.greeting is not None:
        Greeter.greeting = args.greeting.encode("utf-8")
        socketserver.ThreadingTCPServer.daemon_threads = True
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Greeter)
    else:
        server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                             do_handshake_on_connect=False)

    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    sys.stdin.read()  # returns when the test closes our input or ends
    os._exit(0)  # connections still held open end with the process

if __name__ == "__main__":
    main()

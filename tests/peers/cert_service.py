#!/usr/bin/python3
"""Certificate service for the tests, on 127.0.0.1 only (HTTP/1.0).

  POST /sert_json.php     form field "code": the reply configured for that code in <dir>/replies.json
                          (a code without one gets {"col": 0, "link_array": []})
  GET  /redirect/<n>/<p>  n redirections, then /<p>
  GET  /redirect-to?url=U one redirection to U, whatever its scheme
  GET  /big/<n>           n bytes, with Content-Length; /big-unsized/<n> the same without it
  GET  /status/<code>     an empty reply with that status
  GET  /<path>            the file <dir>/files/<path> (percent-decoded as UTF-8), else 404
Every request is appended to <dir>/requests.log as one JSON line. Prints "PORT <n>" once listening; exits when
its standard input closes, so that a crashed test leaves no server behind.
"""

import argparse
import json
import mimetypes
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARGS = None
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        }
        with LOG_LOCK, open(os.path.join(ARGS.dir, "requests.log"), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def reply(self, status, body=b"", content_type="application/octet-stream", length=True, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        path = urllib.parse.urlsplit(self.path).path
        if path != "/sert_json.php":
            return self.route()
        form = urllib.parse.parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True)
        code = form.get("code", [""])[0]
        try:
            with open(os.path.join(ARGS.dir, "replies.json"), encoding="utf-8") as f:
                replies = json.load(f)
        except FileNotFoundError:
            replies = {}
        text = replies.get(code, '{"col": 0, "link_array": []}')
        self.reply(200, text.encode("utf-8"), "text/html; charset=utf-8")

    def do_GET(self):
        self.record(b"")
        self.route()

    def route(self):
        split = urllib.parse.urlsplit(self.path)
        parts = split.path.split("/")
        if len(parts) >= 3 and parts[1] == "redirect" and parts[2].isdigit():
            n = int(parts[2])
            rest = "/".join(parts[3:])
            target = f"/redirect/{n - 1}/{rest}" if n > 1 else "/" + rest
            return self.reply(302, b"", "text/html", headers=[("Location", target)])
        if split.path == "/redirect-to":
            target = urllib.parse.parse_qs(split.query).get("url", ["/"])[0]
            return self.reply(302, b"", "text/html", headers=[("Location", target)])
        if len(parts) == 3 and parts[1] in ("big", "big-unsized") and parts[2].isdigit():
            return self.reply(200, b"x" * int(parts[2]), length=parts[1] == "big")
        if len(parts) == 3 and parts[1] == "status" and parts[2].isdigit():
            return self.reply(int(parts[2]), b"", "text/html")
        relative = urllib.parse.unquote(split.path, encoding="utf-8").lstrip("/")
        files = os.path.realpath(os.path.join(ARGS.dir, "files"))
        local = os.path.realpath(os.path.join(files, relative))
        if local.startswith(files + os.sep) and os.path.isfile(local):
            with open(local, "rb") as f:
                data = f.read()
            kind = mimetypes.guess_type(local)[0] or "application/octet-stream"
            return self.reply(200, data, kind)
        self.reply(404, b"Not found", "text/html")


def watch_stdin(server):
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        threading.Thread(target=server.shutdown, daemon=True).start()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--port", type=int, default=0)
    ARGS = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", ARGS.port), Handler)
    server.daemon_threads = True
    print(f"PORT {server.server_address[1]}", flush=True)
    threading.Thread(target=watch_stdin, args=(server,), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()

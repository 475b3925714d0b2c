#!/usr/bin/python3
"""FTP proxy for the tests, on loopback.

The client connects here and logs in as "USER name@host" or "USER name@host:port"; the proxy opens the session at
host:port (loopback only), logs in as name and relays the control channel line by line. PASV and PORT are answered
by the proxy itself, which relays each data connection between its own listening socket and the far side.
Prints "PORT <n>" on stdout once it listens and ends when its standard input closes; every USER argument goes
to --command-log.
"""

import argparse
import re
import socket
import os
import sys
import threading

CRLF = b"\r\n"
LOOPBACK = {b"127.0.0.1", b"localhost"}
TIMEOUT = 20
TRANSFERS = {b"RETR", b"STOR", b"APPE", b"STOU", b"LIST", b"NLST", b"MLSD"}


def read_line(stream):
    line = stream.readline(4096)
    if not line:
        return None
    return line.rstrip(b"\r\n")


def read_reply(stream):
    first = read_line(stream)
    if first is None or len(first) < 3 or not first[:3].isdigit():
        raise ConnectionError("bad reply")
    lines = [first]
    if first[3:4] == b"-":
        end = first[:3] + b" "
        while True:
            line = read_line(stream)
            if line is None:
                raise ConnectionError("reply cut")
            lines.append(line)
            if line.startswith(end):
                break
    return lines, int(first[:3])


def host_port(text):
    numbers = [int(n) for n in re.findall(rb"\d+", text)[-6:]]
    if len(numbers) != 6:
        return None
    return "%d.%d.%d.%d" % tuple(numbers[:4]), numbers[4] * 256 + numbers[5]


class DataRelay(object):
    """One data connection: accepts on its own socket, connects to the other side, copies both ways."""

    def __init__(self, target):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(TIMEOUT)
        self.target = target
        self.sockets = []
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.listener.getsockname()[1]

    def _copy(self, source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def _run(self):
        try:
            near, _ = self.listener.accept()
            self.sockets.append(near)
            far = socket.create_connection(self.target, timeout=TIMEOUT)
            self.sockets.append(far)
        except OSError:
            self.close()
            return
        finally:
            self.listener.close()
        other = threading.Thread(target=self._copy, args=(far, near), daemon=True)
        other.start()
        self._copy(near, far)
        other.join(TIMEOUT)
        self.close()

    def finish(self, ok):
        # A completed transfer had its data connection, even when this thread has not yet got as far as to
        # record it: the far side can send its data and its completion reply before the relay is scheduled
        # again. Wait until the data is through instead of closing under it.
        if ok:
            self.thread.join(TIMEOUT)
        self.close()

    def close(self):
        for s in [self.listener] + self.sockets:
            try:
                s.close()
            except OSError:
                pass


class Session(object):
    def __init__(self, client, log_path):
        self.client = client
        self.client_in = client.makefile("rb")
        self.log_path = log_path
        self.server = None
        self.server_in = None
        self.relay = None

    def to_client(self, lines):
        self.client.sendall(b"".join(line + CRLF for line in lines))

    def to_server(self, line):
        self.server.sendall(line + CRLF)

    def run(self):
        try:
            self.serve()
        except (OSError, ConnectionError):
            pass
        finally:
            if self.relay:
                self.relay.close()
            for s in (self.client, self.server):
                if s:
                    s.close()

    def login(self):
        self.to_client([b"220 Proxy ready."])
        line = read_line(self.client_in)
        if line is None:
            return False
        verb, _, arg = line.partition(b" ")
        if verb.upper() != b"USER" or b"@" not in arg:
            self.to_client([b"530 Log in as user@host."])
            return False
        if self.log_path:
            with open(self.log_path, "ab") as log:
                log.write(arg + b"\n")
        user, _, target = arg.rpartition(b"@")
        host, _, port = target.partition(b":")
        if host not in LOOPBACK:
            self.to_client([b"530 Only loopback servers are reachable."])
            return False
        try:
            self.server = socket.create_connection((host.decode(), int(port or 21)), timeout=TIMEOUT)
        except (OSError, ValueError):
            self.to_client([b"421 Cannot reach " + target + b"."])
            return False
        self.server_in = self.server.makefile("rb")
        greeting, code = read_reply(self.server_in)
        if code != 220:
            self.to_client(greeting)
            return False
        self.to_server(b"USER " + user)
        reply, _ = read_reply(self.server_in)
        self.to_client(reply)
        return True

    def new_relay(self, target):
        if self.relay:
            self.relay.close()
        self.relay = DataRelay(target)
        return self.relay.port

    def passive(self):
        self.to_server(b"PASV")
        reply, code = read_reply(self.server_in)
        target = host_port(reply[-1]) if code == 227 else None
        if target is None:
            self.to_client(reply)
            return
        port = self.new_relay(target)
        self.to_client([b"227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port // 256, port % 256)])

    def active(self, arg):
        target = host_port(arg)
        if target is None:
            self.to_client([b"501 Bad PORT."])
            return
        port = self.new_relay(target)
        self.to_server(b"PORT 127,0,0,1,%d,%d" % (port // 256, port % 256))
        reply, code = read_reply(self.server_in)
        if code >= 300:
            self.relay.close()
            self.relay = None
        self.to_client(reply)

    def serve(self):
        if not self.login():
            return
        while True:
            line = read_line(self.client_in)
            if line is None:
                return
            verb, _, arg = line.partition(b" ")
            verb = verb.upper()
            if verb == b"PASV":
                self.passive()
                continue
            if verb == b"PORT":
                self.active(arg)
                continue
            if verb in (b"EPSV", b"EPRT"):
                self.to_client([b"502 Not available through this proxy."])
                continue
            self.to_server(line)
            started = False
            while True:
                reply, code = read_reply(self.server_in)
                started = started or code < 200
                if code >= 200 and self.relay and verb in TRANSFERS:
                    # The data must be through before the client reads the completion reply.
                    self.relay.finish(started and code < 300)
                    self.relay = None
                self.to_client(reply)
                if code >= 200:
                    break
            if verb == b"QUIT":
                return


def exit_with_stdin():
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--command-log")
    args = parser.parse_args()
    listener = socket.create_server(("127.0.0.1", 0))
    sys.stdout.write("PORT %d\n" % listener.getsockname()[1])
    sys.stdout.flush()
    threading.Thread(target=exit_with_stdin, daemon=True).start()
    while True:
        client, _ = listener.accept()
        client.settimeout(120)
        threading.Thread(target=Session(client, args.command_log).run, daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass

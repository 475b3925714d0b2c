#!/usr/bin/python3
"""SFTP server for the tests, on 127.0.0.1 only.

One account, password and/or keyboard-interactive login, a host key kept in a file (made when missing), the
account's tree mapped onto a directory of the test. Faults on request: uploads matching a mask keep only half
their bytes; reads of files matching a mask never answer; an upload matching a mask is stored whole and then
the connection drops (--drop-after-upload), the close is never answered (--stall-after-upload) or the close
answers with an error (--close-error); removals of matching files are refused; every request naming a matching
file fails with "File name too long"; reads of a named file end early at a given byte (--cut-read NAME:BYTES);
the attributes of a named file report its size plus a given number (--size-offset NAME:N). Prints "PORT <n>" once listening; exits when its
standard input closes, so that a crashed test leaves no server behind.
"""

import argparse
import asyncio
import fnmatch
import logging
import os
import sys
import threading
import warnings

warnings.simplefilter("ignore")
import asyncssh  # noqa: E402

logging.getLogger("asyncssh").setLevel(logging.CRITICAL)


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", required=True)
    p.add_argument("--host-key", required=True)
    p.add_argument("--key-type", default="ssh-ed25519")
    p.add_argument("--user", required=True)
    p.add_argument("--auth", default="password", help="comma-separated: password, kbdint")
    p.add_argument("--log", required=True)
    p.add_argument("--short-upload", default="")
    p.add_argument("--stall", default="")
    p.add_argument("--drop-after-upload", default="")
    p.add_argument("--stall-after-upload", default="")
    p.add_argument("--close-error", default="")
    p.add_argument("--cut-read", action="append", default=[])
    p.add_argument("--size-offset", action="append", default=[])
    p.add_argument("--refuse-remove", default="")
    p.add_argument("--refuse-name", default="")
    return p.parse_args()


def parse_pairs(items):
    result = {}
    for item in items:
        name, _, value = item.rpartition(":")
        result[name] = int(value)
    return result


ARGS = parse_args()
CUT_READ = parse_pairs(ARGS.cut_read)
SIZE_OFFSET = parse_pairs(ARGS.size_offset)
PASSWORD = os.environ.get("ZELVANO_SFTP_PASSWORD", "")
METHODS = set(filter(None, ARGS.auth.split(",")))
LOG_LOCK = threading.Lock()


def log(line):
    with LOG_LOCK, open(ARGS.log, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def matches(mask, path):
    return bool(mask) and fnmatch.fnmatchcase(os.path.basename(os.fsdecode(path)), mask)


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return "password" in METHODS

    def validate_password(self, username, password):
        ok = username == ARGS.user and password == PASSWORD
        log(f"password {username} {'ok' if ok else 'fail'}")
        return ok

    def kbdint_auth_supported(self):
        return "kbdint" in METHODS

    def get_kbdint_challenge(self, username, lang, submethods):
        self._kbdint_user = username
        self._kbdint_round = 0
        return ("", "", "", [("Password: ", False)])

    def validate_kbdint_response(self, username, responses):
        # The second round carries no prompt, as servers with a message after the password do.
        self._kbdint_round += 1
        if self._kbdint_round == 1:
            if not (username == ARGS.user and list(responses) == [PASSWORD]):
                log(f"kbdint {username} fail")
                return False
            return ("", "Welcome", "", [])
        log(f"kbdint {username} ok")
        return True


class FileServer(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=os.fsencode(ARGS.root))
        self._short = {}
        self._after = {}

    # Not lstat: the server's own listing takes every entry's attributes through it.
    @staticmethod
    def _refuse(path):
        if matches(ARGS.refuse_name, path):
            raise asyncssh.SFTPFailure("File name too long")

    def open(self, path, pflags, attrs):
        self._refuse(path)
        f = super().open(path, pflags, attrs)
        if pflags & asyncssh.FXF_WRITE and matches(ARGS.short_upload, path):
            self._short[id(f)] = self.map_path(path)
        if pflags & asyncssh.FXF_WRITE and matches(ARGS.drop_after_upload, path):
            self._after[id(f)] = "drop"
        elif pflags & asyncssh.FXF_WRITE and matches(ARGS.stall_after_upload, path):
            self._after[id(f)] = "stall"
        elif pflags & asyncssh.FXF_WRITE and matches(ARGS.close_error, path):
            self._after[id(f)] = "error"
        return f

    @staticmethod
    def _offset(path, attrs):
        offset = SIZE_OFFSET.get(os.path.basename(os.fsdecode(path)))
        if offset is None:
            return attrs
        attrs = asyncssh.SFTPAttrs.from_local(attrs)
        attrs.size += offset
        return attrs

    def stat(self, path):
        self._refuse(path)
        return self._offset(path, super().stat(path))

    def lstat(self, path):
        return self._offset(path, super().lstat(path))

    def fstat(self, file_obj):
        return self._offset(getattr(file_obj, "name", b""), super().fstat(file_obj))

    def remove(self, path):
        self._refuse(path)
        if matches(ARGS.refuse_remove, path):
            raise asyncssh.SFTPPermissionDenied("Remove refused")
        return super().remove(path)

    async def read(self, file_obj, offset, size):
        name = getattr(file_obj, "name", b"")
        if matches(ARGS.stall, name):
            await asyncio.sleep(3600)
        cut = CUT_READ.get(os.path.basename(os.fsdecode(name)))
        if cut is not None:
            size = max(0, min(size, cut - offset))
            if size == 0:
                return b""
        return super().read(file_obj, offset, size)

    async def close(self, file_obj):
        fault = self._after.pop(id(file_obj), None)
        super().close(file_obj)
        local = self._short.pop(id(file_obj), None)
        if local is not None:
            os.truncate(local, os.path.getsize(local) // 2)
        if fault == "drop":
            self._chan.get_extra_info("connection").abort()
        elif fault == "stall":
            await asyncio.sleep(3600)
        elif fault == "error":
            raise asyncssh.SFTPFailure("Close failed")


def watch_stdin(loop, stop):
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        loop.call_soon_threadsafe(stop.set)


async def main():
    if not os.path.exists(ARGS.host_key):
        asyncssh.generate_private_key(ARGS.key_type).write_private_key(ARGS.host_key)
    server = await asyncssh.listen(
        "127.0.0.1", ARGS.port, server_host_keys=[ARGS.host_key], server_factory=Server,
        sftp_factory=FileServer, allow_scp=False, reuse_address=True, login_timeout=30)
    port = server.sockets[0].getsockname()[1]
    print(f"PORT {port}", flush=True)
    stop = asyncio.Event()
    threading.Thread(target=watch_stdin, args=(asyncio.get_running_loop(), stop), daemon=True).start()
    await stop.wait()
    server.close()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except (OSError, asyncssh.Error) as e:
        print(f"ERROR {e}", file=sys.stderr, flush=True)
        sys.exit(1)

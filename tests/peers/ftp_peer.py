#!/usr/bin/python3
"""FTP server for the tests: pyftpdlib on loopback, speaking Windows-1251 on the control channel.

The wholesaler's server takes file names as Windows-1251 bytes and expands masks in NLST; pyftpdlib does neither
by itself, so both are added here. Faults the tests need are made on request:
  --short-retr NAME:BYTES   RETR of NAME sends BYTES bytes, then drops the data connection (426)
  --cut-retr NAME:BYTES     RETR of NAME sends BYTES bytes and ends the transfer as complete (226)
  --size-offset NAME:N      SIZE of NAME reports the real size plus N
  --stall-retr NAME         RETR of NAME never gets an answer
  --drop-after-stor MASK    STOR of a name matching MASK stores the whole file, then the control connection
                            closes without the final reply
  --stall-after-stor MASK   the same, but the connection stays and the final reply never comes
  --error-after-stor MASK   the same, but the final reply is an error (451) and the session goes on
  --refuse-dele MASK        DELE of a matching name is refused (550)
  --refuse-name MASK        every request naming a matching file is refused with "550 File name too long"
  --refuse-size MASK        SIZE of a matching name is not answered with a size (502)
The account's password comes in the environment (ZELVANO_FTP_PASSWORD), so that it shows in no process list.
Prints "PORT <n>" on stdout once it listens and ends when its standard input closes. Every command received
goes to --command-log (PASS masked).
"""

import argparse
import errno
import fnmatch
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS, FilesystemError
from pyftpdlib.handlers import FTPHandler, _FileReadWriteError, _strerror
from pyftpdlib.servers import FTPServer

import asynchat

ENCODING = "cp1251"


def parse_pairs(items):
    result = {}
    for item in items or []:
        name, _, value = item.rpartition(":")
        if not name:
            raise SystemExit("bad fault option: %r" % item)
        result[name] = int(value)
    return result


class Cp1251FS(AbstractedFS):
    """Listings go out in the control channel's code page instead of UTF-8."""

    def _recode(self, lines):
        for line in lines:
            yield line.decode("utf8", "replace").encode(ENCODING, "replace")

    def format_list(self, basedir, listing, ignore_err=True):
        return self._recode(AbstractedFS.format_list(self, basedir, listing, ignore_err))

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        return self._recode(AbstractedFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err))


class CutProducer(object):
    """Gives the first bytes of a file, then fails as a broken connection would."""

    def __init__(self, data):
        self.data = data

    def more(self):
        if self.data:
            data, self.data = self.data, b""
            return data
        raise _FileReadWriteError(errno.ECONNRESET, os.strerror(errno.ECONNRESET))


class PeerHandler(FTPHandler):
    encoding = ENCODING
    short_retr = {}
    cut_retr = {}
    size_offset = {}
    stall_retr = set()
    drop_after_stor = ""
    stall_after_stor = ""
    error_after_stor = ""
    refuse_dele = ""
    refuse_name = ""
    refuse_size = ""
    command_log = None
    _after_stor = None

    @staticmethod
    def _matches(mask, path):
        return bool(mask) and fnmatch.fnmatchcase(os.path.basename(path), mask)

    def decode(self, data):
        return data.decode(self.encoding, self.unicode_errors)

    def push(self, s):
        asynchat.async_chat.push(self, s.encode(self.encoding, "replace"))

    def pre_process_command(self, line, cmd, arg):
        if self.command_log:
            shown = "PASS ****" if cmd == "PASS" else line
            with open(self.command_log, "a", encoding="utf8") as log:
                log.write(shown + "\n")
        if cmd in ("RETR", "SIZE", "STOR", "APPE", "DELE", "MLST", "MDTM") and self._matches(self.refuse_name, arg):
            self.respond("550 File name too long")
            return None
        if cmd == "SIZE" and self._matches(self.refuse_size, arg):
            self.respond("502 SIZE not implemented.")
            return None
        if cmd == "DELE" and self._matches(self.refuse_dele, arg):
            self.respond("550 Delete refused.")
            return None
        if cmd == "STOR" and self._matches(self.drop_after_stor, arg):
            self._after_stor = "drop"
        elif cmd == "STOR" and self._matches(self.stall_after_stor, arg):
            self._after_stor = "stall"
        elif cmd == "STOR" and self._matches(self.error_after_stor, arg):
            self._after_stor = "error"
        return FTPHandler.pre_process_command(self, line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        # The file is complete and closed before its final reply goes out.
        if self._after_stor and resp.startswith("226"):
            fault, self._after_stor = self._after_stor, None
            if fault == "drop":
                self.close()
            elif fault == "error":
                return FTPHandler.respond(self, "451 Requested action aborted: local error in processing.")
            return None
        return FTPHandler.respond(self, resp, *args, **kwargs)

    def ftp_NLST(self, path):
        directory, mask = os.path.split(path)
        if not any(c in mask for c in "*?["):
            directory, mask = path, "*"
        try:
            if self.fs.isdir(directory):
                names = self.run_as_current_user(self.fs.listdir, directory)
            else:
                self.fs.lstat(path)  # a plain file lists as its own name
                names = [os.path.basename(path)]
        except (OSError, FilesystemError) as err:
            self.respond("550 %s." % _strerror(err))
            return None
        names = sorted(n for n in names if fnmatch.fnmatchcase(n, mask))
        data = "".join(n + "\r\n" for n in names).encode(self.encoding, "replace")
        self.push_dtp_data(data, cmd="NLST")
        return path

    def ftp_MLST(self, path):
        line = self.fs.fs2ftp(path)
        basedir, basename = os.path.split(path)
        perms = self.authorizer.get_perms(self.username)
        try:
            iterator = self.run_as_current_user(
                self.fs.format_mlsx, basedir, [basename], perms, self._current_facts, ignore_err=False)
            data = b"".join(iterator).decode(self.encoding, "replace")
        except (OSError, FilesystemError) as err:
            self.respond("550 %s." % _strerror(err))
            return None
        data = data.split(" ")[0] + " %s\r\n" % line
        self.push('250-Listing "%s":\r\n' % line)
        self.push(" " + data)
        self.respond("250 End MLST.")
        return path

    def ftp_FEAT(self, line):
        # The base class announces UTF8, which this server does not speak.
        pushed = []
        original = self.push
        self.push = lambda s: pushed.append(s)
        try:
            FTPHandler.ftp_FEAT(self, line)
        finally:
            self.push = original
        for chunk in pushed:
            kept = [l for l in chunk.split("\r\n") if l.strip() != "UTF8"]
            original("\r\n".join(kept))

    def ftp_SIZE(self, path):
        offset = self.size_offset.get(os.path.basename(path))
        if offset is None:
            return FTPHandler.ftp_SIZE(self, path)
        if self._current_type == "a":
            self.respond("550 SIZE not allowed in ASCII mode.")
            return None
        try:
            size = self.run_as_current_user(self.fs.getsize, path)
        except (OSError, FilesystemError) as err:
            self.respond("550 %s." % _strerror(err))
            return None
        self.respond("213 %s" % (size + offset))
        return None

    def ftp_RETR(self, file):
        if os.path.basename(file) in self.stall_retr:
            return None
        cut = self.cut_retr.get(os.path.basename(file))
        if cut is not None:
            try:
                with self.run_as_current_user(self.fs.open, file, "rb") as fd:
                    data = fd.read(cut)
            except (EnvironmentError, FilesystemError) as err:
                self.respond("550 %s." % _strerror(err))
                return None
            self.push_dtp_data(data, cmd="RETR")
            return file
        limit = self.short_retr.get(os.path.basename(file))
        if limit is None:
            return FTPHandler.ftp_RETR(self, file)
        try:
            with self.run_as_current_user(self.fs.open, file, "rb") as fd:
                data = fd.read(limit)
        except (EnvironmentError, FilesystemError) as err:
            self.respond("550 %s." % _strerror(err))
            return None
        self.push_dtp_data(CutProducer(data), isproducer=True, cmd="RETR")
        return file


def exit_with_stdin():
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--command-log")
    parser.add_argument("--short-retr", action="append")
    parser.add_argument("--cut-retr", action="append")
    parser.add_argument("--size-offset", action="append")
    parser.add_argument("--stall-retr", action="append")
    parser.add_argument("--drop-after-stor", default="")
    parser.add_argument("--stall-after-stor", default="")
    parser.add_argument("--error-after-stor", default="")
    parser.add_argument("--refuse-dele", default="")
    parser.add_argument("--refuse-name", default="")
    parser.add_argument("--refuse-size", default="")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ["ZELVANO_FTP_PASSWORD"], args.root, perm="elradfmwMT")

    handler = PeerHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = Cp1251FS
    handler.banner = "Test server ready."
    handler.short_retr = parse_pairs(args.short_retr)
    handler.cut_retr = parse_pairs(args.cut_retr)
    handler.size_offset = parse_pairs(args.size_offset)
    handler.stall_retr = set(args.stall_retr or [])
    handler.drop_after_stor = args.drop_after_stor
    handler.stall_after_stor = args.stall_after_stor
    handler.error_after_stor = args.error_after_stor
    handler.refuse_dele = args.refuse_dele
    handler.refuse_name = args.refuse_name
    handler.refuse_size = args.refuse_size
    handler.command_log = args.command_log
    handler.timeout = 120
    handler.auth_failed_timeout = 0.1  # pyftpdlib waits 3 s before a refusal; the tests need no such delay

    server = FTPServer(("127.0.0.1", args.port), handler)
    server.max_cons = 64
    sys.stdout.write("PORT %d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()
    threading.Thread(target=exit_with_stdin, daemon=True).start()
    try:
        server.serve_forever(timeout=0.5)
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Scripted Modbus peer with one chosen fault, on loopback TCP or a pty.

Plain sockets and our own framing (no pymodbus), so each fault is exactly the
bytes described here.  A correct reply holds, for a read, register r = r
(the register number, start address + 1 + i); a write is acknowledged with
its start and count; function 8 is echoed.

Faults (--fault):
  normal      correct replies
  silent      reads the request, never replies
  late        replies after --delay seconds (default 3.0)
  badcrc      RTU: the last CRC byte is inverted
  short       the reply without its last --short-by bytes (default: half)
  exception   exception reply of --code (default 0x02) to the request's function
  wrongunit   correct reply carrying unit id + --unit-offset (default 1)
  split       TCP reply in --segments pieces (2 or 3), --gap seconds apart;
              --split-at N,M,... cuts it after those octets instead
  close       TCP: closes the connection --delay seconds (default 0.2) after
              a request arrives, without replying
  stray       TCP: the correct reply, and in the same send a copy of it whose
              unit id is the request's + 1: input no request asked for, left
              in the connection for a client that does not drain it
  flood       TCP: from the connection on, junk octets as fast as the client
              takes them, for --delay seconds (default 5.0); requests are
              read and never answered
--count N applies the fault to the first N requests only, later requests get
correct replies; --skip N answers the first N requests correctly first.

HTTP (--http PORT): a module's web server, one reply per connection, then
the connection is closed.  The request head (up to its empty line) is logged.
Faults (--http-fault):
  reply       --status-line (default "HTTP/1.1 200 OK"), an empty line and
              the octets of --body FILE (default none)
  chunks      the same reply sent one octet at a time, --gap seconds apart
  empty       closes without sending anything
  noblank     status line and body without the empty line between them
  huge        status line, empty line and --size octets of body (default
              4 MiB + 4096)
  stall       status line, empty line and half the body, then nothing for
              --delay seconds (default 60) before the close

Prints "READY tcp 127.0.0.1 PORT control CPORT" or
"READY rtu /dev/pts/N control CPORT" once listening.  Every frame received
and sent is logged on stderr ("RX ..."/"TX ...") and kept for the control
socket: "ping", "log", "log clear", "fault KIND [key=value ...]", "quit".
"""
import argparse
import json
import os
import select
import signal
import socket
import sys
import termios
import threading
import time
import tty

# The process that started us, taken at once: a parent that ends while we
# start up is noticed all the same.
STARTED_BY = os.getppid()

FAULTS = ["normal", "silent", "late", "badcrc", "short", "exception", "wrongunit", "split", "close", "stray", "flood"]
HTTP_FAULTS = ["reply", "chunks", "empty", "noblank", "huge", "stall"]
HTTP_HEAD_MAX = 8192


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def with_crc(frame):
    c = crc16(frame)
    return frame + bytes([c & 0xFF, c >> 8])


def pdu_reply(pdu, unit):
    """Correct reply PDU (function code and data) to a request PDU."""
    fc = pdu[0]
    if fc == 3 and len(pdu) >= 5:
        addr = pdu[1] << 8 | pdu[2]
        count = pdu[3] << 8 | pdu[4]
        if not 1 <= count <= 125:
            return bytes([fc | 0x80, 0x03])
        data = b"".join(((addr + 1 + i) & 0xFFFF).to_bytes(2, "big") for i in range(count))
        return bytes([fc, 2 * count]) + data
    if fc == 16 and len(pdu) >= 5:
        return pdu[:5]
    if fc == 6 and len(pdu) >= 5:
        return pdu[:5]
    if fc == 8:
        return pdu
    return bytes([fc | 0x80, 0x01])


class Peer:
    def __init__(self, args):
        self.args = args
        self.fault = args.fault
        self.params = {"delay": args.delay, "code": args.code, "segments": args.segments,
                       "gap": args.gap, "short_by": args.short_by, "unit_offset": args.unit_offset,
                       "count": args.count, "skip": args.skip, "split_at": args.split_at}
        self.requests = 0
        self.log = []
        self.lock = threading.Lock()
        self.stop = threading.Event()

    def note(self, direction, data, where):
        entry = {"t": round(time.time(), 4), "dir": direction, "where": where, "data": data.hex()}
        with self.lock:
            self.log.append(entry)
        print("%s %s %s" % (direction.upper(), where, data.hex(" ")), file=sys.stderr, flush=True)

    def fault_now(self):
        """The fault that applies to the request just received."""
        with self.lock:
            self.requests += 1
            n = self.requests
        skip, count = self.params["skip"] or 0, self.params["count"]
        if n <= skip:
            return "normal"
        if count is not None and n > skip + count:
            return "normal"
        return self.fault

    def build(self, fault, unit, pdu, tcp_header=None):
        """Bytes to send for one request, as a list of segments (None = no reply)."""
        p = self.params
        if fault in ("silent", "close"):
            return None
        if fault == "exception":
            reply_pdu = bytes([pdu[0] | 0x80, p["code"] & 0xFF])
        else:
            reply_pdu = pdu_reply(pdu, unit)
        reply_unit = (unit + p["unit_offset"]) & 0xFF if fault == "wrongunit" else unit
        if tcp_header is not None:
            frame = tcp_header[:4] + (len(reply_pdu) + 1).to_bytes(2, "big") + bytes([reply_unit]) + reply_pdu
        else:
            frame = with_crc(bytes([reply_unit]) + reply_pdu)
            if fault == "badcrc":
                frame = frame[:-1] + bytes([frame[-1] ^ 0xFF])
        if fault == "short":
            cut = p["short_by"] if p["short_by"] is not None else len(frame) // 2
            frame = frame[:max(1, len(frame) - cut)]
        if fault == "stray" and tcp_header is not None:
            return [frame + frame[:6] + bytes([(reply_unit + 1) & 0xFF]) + reply_pdu]
        if fault == "split":
            size = len(frame)
            if p["split_at"]:
                cuts = [0] + [c for c in p["split_at"] if 0 < c < size] + [size]
            else:
                n = max(2, min(3, p["segments"]))
                cuts = [size * i // n for i in range(n + 1)]
            return [frame[cuts[i]:cuts[i + 1]] for i in range(len(cuts) - 1)]
        return [frame]

    def send(self, write, segments, where):
        for i, seg in enumerate(segments):
            if i:
                time.sleep(self.params["gap"])
            write(seg)
            self.note("tx", seg, where)

    # --------------------------------------------------------------- TCP
    def serve_tcp(self, sock):
        sock.settimeout(0.2)
        while not self.stop.is_set():
            try:
                conn, addr = sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            threading.Thread(target=self.tcp_client, args=(conn, "%s:%d" % addr), daemon=True).start()

    def flood(self, conn, where):
        seconds = self.params["delay"] if self.params["delay"] is not None else 5.0
        junk = bytes([0x5A]) * (4 << 20)
        sent = 0
        end = time.monotonic() + seconds
        try:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8 << 20)
            while time.monotonic() < end and not self.stop.is_set():
                conn.sendall(junk)
                sent += len(junk)
        except OSError:
            pass
        self.note("tx", ("<%d octets of junk>" % sent).encode(), where)

    def tcp_client(self, conn, where):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.fault == "flood":
            threading.Thread(target=self.flood, args=(conn, where), daemon=True).start()
        buf = b""
        try:
            while not self.stop.is_set():
                data = conn.recv(4096)
                if not data:
                    break
                buf += data
                while len(buf) >= 7:
                    length = buf[4] << 8 | buf[5]
                    total = 6 + length
                    if length < 2 or length > 260:
                        self.note("rx", buf, where + " (bad header)")
                        buf = b""
                        break
                    if len(buf) < total:
                        break
                    frame, buf = buf[:total], buf[total:]
                    self.note("rx", frame, where)
                    fault = self.fault_now()
                    if fault == "flood":
                        continue
                    if fault == "close":
                        time.sleep(self.params["delay"] if self.params["delay"] is not None else 0.2)
                        self.note("close", b"", where)
                        conn.shutdown(socket.SHUT_RDWR)
                        conn.close()
                        return
                    segments = self.build(fault, frame[6], frame[7:], tcp_header=frame[:6])
                    if segments is None:
                        continue
                    if fault == "late":
                        time.sleep(self.params["delay"] if self.params["delay"] is not None else 3.0)
                    self.send(conn.sendall, segments, where)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    # -------------------------------------------------------------- HTTP
    def http_client(self, conn, where):
        a = self.args
        head = b""
        try:
            conn.settimeout(5.0)
            while b"\r\n\r\n" not in head and len(head) < HTTP_HEAD_MAX:
                chunk = conn.recv(HTTP_HEAD_MAX - len(head))
                if not chunk:
                    break
                head += chunk
            self.note("rx", head, where)
            with self.lock:
                self.requests += 1
            fault = a.http_fault
            body = b""
            if a.body:
                with open(a.body, "rb") as fh:
                    body = fh.read()
            status = a.status_line.encode("latin-1") + b"\r\n"
            delay = 60.0 if a.delay is None else a.delay
            if fault == "empty":
                return
            if fault == "huge":
                size = a.size if a.size is not None else 4 * 1024 * 1024 + 4096
                conn.sendall(status + b"\r\n")
                block = bytes(range(256)) * 256
                sent = 0
                while sent < size and not self.stop.is_set():
                    n = min(len(block), size - sent)
                    conn.sendall(block[:n])
                    sent += n
                self.note("tx", status + b"\r\n" + ("<%d octets>" % sent).encode(), where)
                return
            data = status + (b"" if fault == "noblank" else b"\r\n") + body
            if fault == "stall":
                part = data[:len(status) + 2 + len(body) // 2]
                conn.sendall(part)
                self.note("tx", part, where)
                self.stop.wait(delay)
                return
            if fault == "chunks":
                for i in range(len(data)):
                    conn.sendall(data[i:i + 1])
                    if a.gap:
                        time.sleep(a.gap)
            else:
                conn.sendall(data)
            self.note("tx", data, where)
        except OSError:
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    # --------------------------------------------------------------- RTU
    def open_pty(self):
        master, slave = os.openpty()
        tty.setraw(slave)
        attrs = termios.tcgetattr(slave)
        attrs[2] = (attrs[2] & ~(termios.PARENB | termios.CSTOPB | termios.CSIZE)) | termios.CS8 | termios.CLOCAL | termios.CREAD
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.master, self.slave = master, slave
        return os.ttyname(slave)

    def rtu_expected(self, buf):
        if len(buf) < 2:
            return None
        fc = buf[1]
        if fc in (3, 6, 8):
            return 8
        if fc == 16:
            return 9 + buf[6] if len(buf) >= 7 else None
        return None

    def serve_rtu(self):
        buf = b""
        last = time.monotonic()
        while not self.stop.is_set():
            r, _, _ = select.select([self.master], [], [], 0.02)
            now = time.monotonic()
            if r:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    time.sleep(0.05)
                    continue
                buf += data
                last = now
            elif buf and now - last > 0.1:
                self.note("rx", buf, "pty (incomplete)")
                buf = b""
            while True:
                need = self.rtu_expected(buf)
                if need is None or len(buf) < need:
                    break
                frame, buf = buf[:need], buf[need:]
                self.note("rx", frame, "pty")
                if crc16(frame[:-2]) != (frame[-2] | frame[-1] << 8):
                    self.note("drop", b"", "pty (bad crc)")
                    continue
                fault = self.fault_now()
                segments = self.build(fault, frame[0], frame[1:-2])
                if segments is None:
                    continue
                if fault == "late":
                    time.sleep(self.params["delay"] if self.params["delay"] is not None else 3.0)
                self.send(lambda b: os.write(self.master, b), segments, "pty")

    # ----------------------------------------------------------- control
    def serve_control(self, sock):
        sock.settimeout(0.2)
        while not self.stop.is_set():
            try:
                conn, _ = sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            threading.Thread(target=self.control_client, args=(conn,), daemon=True).start()

    def control_client(self, conn):
        f = conn.makefile("rwb")
        try:
            for line in f:
                text = line.decode("utf-8", "replace").strip()
                if not text:
                    continue
                try:
                    reply = "OK " + self.command(text)
                except Exception as exc:
                    reply = "ERR %s" % exc
                f.write((reply + "\n").encode())
                f.flush()
                if text == "quit":
                    self.stop.set()
                    break
        except OSError:
            pass
        finally:
            conn.close()

    def command(self, text):
        args = text.split()
        cmd = args[0]
        if cmd == "ping":
            return "pong"
        if cmd == "quit":
            return "bye"
        if cmd == "log":
            with self.lock:
                if len(args) > 1 and args[1] == "clear":
                    self.log.clear()
                    return "cleared"
                return json.dumps(self.log)
        if cmd == "requests":
            return str(self.requests)
        if cmd == "fault":
            if args[1] not in FAULTS:
                raise ValueError("unknown fault %s" % args[1])
            for kv in args[2:]:
                key, value = kv.split("=", 1)
                if key not in self.params:
                    raise ValueError("unknown parameter %s" % key)
                if key == "split_at":
                    self.params[key] = sorted(int(x) for x in value.split(","))
                else:
                    self.params[key] = float(value) if key in ("delay", "gap") else int(value, 0)
            with self.lock:
                self.fault = args[1]
                self.requests = 0
            return args[1]
        raise ValueError("unknown command %s" % cmd)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    t = p.add_mutually_exclusive_group(required=True)
    t.add_argument("--tcp", type=int, metavar="PORT", help="listen on 127.0.0.1:PORT (0 = free)")
    t.add_argument("--rtu", action="store_true", help="serve on a new pseudo-terminal")
    t.add_argument("--http", type=int, metavar="PORT", help="a module's web server on 127.0.0.1:PORT (0 = free)")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--fault", choices=FAULTS, default="normal")
    p.add_argument("--delay", type=float)
    p.add_argument("--code", type=lambda s: int(s, 0), default=0x02)
    p.add_argument("--segments", type=int, default=2)
    p.add_argument("--gap", type=float, default=0.05)
    p.add_argument("--split-at", type=lambda s: sorted(int(x) for x in s.split(",")), metavar="N,M")
    p.add_argument("--short-by", type=int)
    p.add_argument("--unit-offset", type=int, default=1)
    p.add_argument("--count", type=int)
    p.add_argument("--skip", type=int)
    p.add_argument("--control-port", type=int, default=0)
    p.add_argument("--http-fault", choices=HTTP_FAULTS, default="reply")
    p.add_argument("--status-line", default="HTTP/1.1 200 OK")
    p.add_argument("--body", help="file whose octets are the reply body")
    p.add_argument("--size", type=int, help="--http-fault huge: octets of body")
    args = p.parse_args(argv)
    if not args.host.startswith("127."):
        print("faultpeer: loopback addresses only", file=sys.stderr)
        return 2
    if args.rtu and args.fault in ("close", "stray", "flood"):
        print("faultpeer: --fault %s needs --tcp" % args.fault, file=sys.stderr)
        return 2
    if args.tcp is not None and args.fault == "badcrc":
        print("faultpeer: --fault badcrc needs --rtu (Modbus/TCP has no CRC)", file=sys.stderr)
        return 2
    try:
        return serve(args)
    except OSError as exc:
        print("faultpeer: cannot listen: %s" % exc, file=sys.stderr)
        return 1


def serve(args):
    peer = Peer(args)
    signal.signal(signal.SIGTERM, lambda *_: peer.stop.set())
    ctl = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ctl.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ctl.bind((args.host, args.control_port))
    ctl.listen(4)
    cport = ctl.getsockname()[1]
    threading.Thread(target=peer.serve_control, args=(ctl,), daemon=True).start()
    if args.http is not None:
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind((args.host, args.http))
        srv.listen(8)
        peer.tcp_client = peer.http_client
        threading.Thread(target=peer.serve_tcp, args=(srv,), daemon=True).start()
        ready = "READY http %s %d control %d" % (args.host, srv.getsockname()[1], cport)
    elif args.tcp is not None:
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind((args.host, args.tcp))
        srv.listen(8)
        threading.Thread(target=peer.serve_tcp, args=(srv,), daemon=True).start()
        ready = "READY tcp %s %d control %d" % (args.host, srv.getsockname()[1], cport)
    else:
        path = peer.open_pty()
        threading.Thread(target=peer.serve_rtu, daemon=True).start()
        ready = "READY rtu %s control %d" % (path, cport)
    print(ready, flush=True)
    print("faultpeer: %s fault %s" % (ready, args.fault), file=sys.stderr, flush=True)
    try:
        while not peer.stop.is_set():
            peer.stop.wait(0.2)
            if os.getppid() != STARTED_BY:      # the test that started us is gone
                print("faultpeer: parent process gone", file=sys.stderr, flush=True)
                break
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

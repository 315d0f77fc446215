#!/usr/bin/python3
"""Modbus/TCP peer that follows each correct reply with a stray frame.

Plain sockets, loopback only.  Every request gets its correct reply (as the
fault peer gives it: register r holds r, writes are acknowledged, function 8
is echoed), and in the same send a second copy of that reply whose unit id is
the request's + 1: input that no request asked for, left in the connection.
A client that does not drain it before its next request takes the stray
frame for the next reply.

Prints "READY tcp 127.0.0.1 PORT control CPORT" once listening.  The control
socket answers "ping", "requests" (requests seen), "log" (JSON list of
{"where", "data"} for each request) and "quit".
"""
import argparse
import json
import socket
import sys
import threading


def pdu_reply(pdu):
    fc = pdu[0]
    if fc == 3 and len(pdu) >= 5:
        addr = pdu[1] << 8 | pdu[2]
        count = pdu[3] << 8 | pdu[4]
        if not 1 <= count <= 125:
            return bytes([fc | 0x80, 0x03])
        data = b"".join(((addr + 1 + i) & 0xFFFF).to_bytes(2, "big") for i in range(count))
        return bytes([fc, 2 * count]) + data
    if fc in (6, 16) and len(pdu) >= 5:
        return pdu[:5]
    if fc == 8:
        return pdu
    return bytes([fc | 0x80, 0x01])


class Peer:
    def __init__(self):
        self.log = []
        self.lock = threading.Lock()
        self.stop = threading.Event()

    def client(self, conn, where):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        buf = b""
        try:
            while not self.stop.is_set():
                data = conn.recv(4096)
                if not data:
                    break
                buf += data
                while len(buf) >= 8:
                    total = 6 + (buf[4] << 8 | buf[5])
                    if len(buf) < total:
                        break
                    frame, buf = buf[:total], buf[total:]
                    with self.lock:
                        self.log.append({"where": where, "data": frame.hex()})
                    print("RX %s %s" % (where, frame.hex(" ")), file=sys.stderr, flush=True)
                    reply_pdu = pdu_reply(frame[7:])
                    head = bytes(4) + (len(reply_pdu) + 1).to_bytes(2, "big")
                    reply = head + bytes([frame[6]]) + reply_pdu
                    stray = head + bytes([(frame[6] + 1) & 0xFF]) + reply_pdu
                    conn.sendall(reply + stray)
        except OSError:
            pass
        finally:
            conn.close()

    def serve(self, sock):
        sock.settimeout(0.2)
        while not self.stop.is_set():
            try:
                conn, addr = sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            threading.Thread(target=self.client, args=(conn, "%s:%d" % addr), daemon=True).start()

    def control(self, sock):
        sock.settimeout(0.2)
        while not self.stop.is_set():
            try:
                conn, _ = sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            f = conn.makefile("rwb")
            try:
                for line in f:
                    cmd = line.decode("utf-8", "replace").strip()
                    with self.lock:
                        if cmd == "ping":
                            reply = "OK pong"
                        elif cmd == "requests":
                            reply = "OK %d" % len(self.log)
                        elif cmd == "log":
                            reply = "OK " + json.dumps(self.log)
                        elif cmd == "quit":
                            reply = "OK bye"
                        else:
                            reply = "ERR unknown command"
                    f.write((reply + "\n").encode())
                    f.flush()
                    if cmd == "quit":
                        self.stop.set()
                        break
            except OSError:
                pass
            finally:
                conn.close()


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--tcp", type=int, required=True, metavar="PORT", help="listen on HOST:PORT (0 = free)")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--control-port", type=int, default=0)
    args = p.parse_args(argv)
    if not args.host.startswith("127."):
        print("strayframe: loopback addresses only", file=sys.stderr)
        return 2
    peer = Peer()
    ctl = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ctl.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ctl.bind((args.host, args.control_port))
    ctl.listen(4)
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind((args.host, args.tcp))
    srv.listen(8)
    threading.Thread(target=peer.control, args=(ctl,), daemon=True).start()
    threading.Thread(target=peer.serve, args=(srv,), daemon=True).start()
    print("READY tcp %s %d control %d" % (args.host, srv.getsockname()[1], ctl.getsockname()[1]), flush=True)
    try:
        while not peer.stop.is_set():
            peer.stop.wait(0.2)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.exit(main())

"""Start the simulator or a fault peer for a Python test and talk to it."""
import json
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time
import types

# pymodbus.client imports serial_asyncio for its asyncio serial client even
# when only the synchronous clients are used; Debian ships that module in a
# separate package (python3-serial-asyncio).  The tests use the synchronous
# clients only, so a stand-in is enough when the package is not installed.
try:
    import serial_asyncio  # noqa: F401
except ImportError:
    _stub = types.ModuleType("serial_asyncio")

    def _no_async_serial(*_args, **_kwargs):
        raise RuntimeError("python3-serial-asyncio is not installed")

    _stub.create_serial_connection = _no_async_serial
    sys.modules["serial_asyncio"] = _stub

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("KOLV_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
PYTHON = "/usr/bin/python3"
KOLVSIM = os.path.join(SOURCE, "tools", "kolvsim")
FAULTPEER = os.path.join(SOURCE, "tools", "peers", "faultpeer.py")


class Proc:
    """A child process that prints one READY line."""

    # The READY line may be slow to come while many tests start at once
    # (each peer imports pymodbus first): a generous wait.
    def __init__(self, argv, timeout=30.0):
        self._ctl = None
        self.errfile = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=self.errfile)
        deadline = time.monotonic() + timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                self.stop()
                log = self.stderr()
                self.errfile.close()
                raise RuntimeError("no READY line from %s: %s" % (argv, log))
            r, _, _ = select.select([self.proc.stdout], [], [], left)
            if r:
                ch = os.read(self.proc.stdout.fileno(), 1)
                if not ch:
                    continue
                line += ch
        self.ready = line.decode().split()
        if self.ready[0] != "READY":
            raise RuntimeError("unexpected first line %r" % line)
        self.kind = self.ready[1]
        if self.kind == "rtu":
            self.path = self.ready[2]
            self.host, self.port = None, None
        else:
            self.host, self.port = self.ready[2], int(self.ready[3])
        self.control_port = int(self.ready[self.ready.index("control") + 1])
        self._ctl = None

    def stderr(self):
        self.errfile.seek(0)
        return self.errfile.read().decode("utf-8", "replace")

    def control(self, line):
        if self._ctl is None:
            s = socket.create_connection((self.host or "127.0.0.1", self.control_port), timeout=30)
            self._ctl = (s, s.makefile("rwb"))
        s, f = self._ctl
        f.write((line + "\n").encode())
        f.flush()
        reply = f.readline().decode().rstrip("\n")
        if not reply.startswith("OK"):
            raise RuntimeError("control %r: %s" % (line, reply))
        return reply[3:]

    def control_json(self, line):
        return json.loads(self.control(line))

    def stop(self):
        if self._ctl:
            self._ctl[0].close()
            self._ctl = None
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc.stdout:
            self.proc.stdout.close()

    def close(self):
        self.stop()
        if not self.errfile.closed:
            self.errfile.close()


def simulator(*args, **kw):
    return Proc([PYTHON, KOLVSIM] + [str(a) for a in args], **kw)


def faultpeer(*args, **kw):
    return Proc([PYTHON, FAULTPEER] + [str(a) for a in args], **kw)


def on_device_side(argv, **kw):
    """Starts argv on the device side of tools/privnet.sh's private network."""
    pid = os.environ.get("KV_DEVNS_PID")
    if not pid:
        raise RuntimeError("no device side: run the test through tools/privnet.sh")
    return Proc(["/usr/bin/nsenter", "-t", pid, "-n"] + [str(a) for a in argv], **kw)


def private_network():
    """True when /proc/net/dev lists lo and kv* interfaces only."""
    with open("/proc/net/dev", encoding="ascii") as fh:
        names = [line.split(":", 1)[0].strip() for line in fh.readlines()[2:]]
    return bool(names) and all(n == "lo" or n.startswith("kv") for n in names)


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def rtu(frame):
    c = crc16(frame)
    return frame + bytes([c & 0xFF, c >> 8])


def mbap(unit, pdu, tid=0):
    return struct.pack(">HHHB", tid, 0, len(pdu) + 1, unit) + pdu


def read_req(unit, reg, count):
    return mbap(unit, struct.pack(">BHH", 3, reg - 1, count))


def recv_exact(sock, n, timeout=3.0):
    sock.settimeout(timeout)
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def recv_all(sock, quiet=0.3, timeout=5.0):
    """Everything that arrives until the line is quiet for `quiet` seconds,
    as a list of (time, bytes) chunks; b"" marks the peer's close."""
    chunks = []
    deadline = time.monotonic() + timeout
    sock.setblocking(False)
    last = time.monotonic()
    try:
        while time.monotonic() < deadline:
            r, _, _ = select.select([sock], [], [], 0.02)
            now = time.monotonic()
            if r:
                try:
                    data = sock.recv(4096)
                except ConnectionResetError:
                    data = b""
                chunks.append((now, data))
                last = now
                if not data:
                    break
            elif now - last > quiet and (chunks or now - last > quiet):
                break
    finally:
        sock.setblocking(True)
    return chunks


def tcp_exchange(port, request, quiet=0.3, host="127.0.0.1"):
    with socket.create_connection((host, port), timeout=3) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(request)
        return b"".join(c for _, c in recv_all(s, quiet=quiet))


class ProcTestMixin:
    """unittest helper: stops processes and prints their log on failure."""

    def start(self, proc):
        self.addCleanup(self._finish, proc)
        return proc

    def _finish(self, proc):
        proc.stop()
        outcome = getattr(self, "_outcome", None)
        failed = False
        if outcome is not None:
            result = getattr(outcome, "result", None)
            if result is not None:
                failed = any(t is self for t, _ in result.failures + result.errors)
            failed = failed or not getattr(outcome, "success", True)
        if failed:
            sys.stderr.write("---- log of %s ----\n%s\n" % (" ".join(proc.proc.args), proc.stderr()))
        proc.close()

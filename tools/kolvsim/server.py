"""Transports of the simulator: Modbus/TCP (gateway or Ostrabox module) and
Modbus RTU on a pseudo-terminal, with a request log and a control socket.

Framing, CRC and PDU coding are pymodbus's (an independent implementation);
the routing to the simulated meters, the pacing and the log are ours.
"""
import asyncio
import copy
import json
import logging
import os
import sys
import termios
import time
import tty

from pymodbus.factory import ServerDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import ReadHoldingRegistersResponse
from pymodbus.register_write_message import (WriteMultipleRegistersResponse,
                                             WriteSingleRegisterResponse)

from . import lfx
from .meter import Meter, ModbusError
from .regmap import float_to_words, u32_to_words

logging.getLogger("pymodbus").setLevel(logging.CRITICAL)

GATEWAY_NO_RESPONSE = 0x0B
FC_READ = 3
FC_WRITE_SINGLE = 6
FC_WRITE = 16
FC_DIAG = 8
RTU_FRAME_GAP = 0.1     # seconds of silence that end a frame on the pty
HTTP_REQUEST_MAX = 8192  # octets of a request head the module's web server takes
HTTP_TIMEOUT = 10.0      # seconds a client may take to send its request head
LOGGER_PATH = b"/log.dat"


def is_loopback(host):
    parts = host.split(".")
    return len(parts) == 4 and parts[0] == "127" and all(p.isdigit() and 0 <= int(p) <= 255 for p in parts)


class Fault:
    """Requests of one meter that touch registers reg .. reg+count-1 fail
    (kind "exception": exception `code`; "silent": no reply at all) or get
    their reply `delay` seconds late (kind "delay"; the request acts at once)."""

    def __init__(self, reg, count, kind, code=0x04, delay=0.0):
        self.reg, self.count, self.kind, self.code, self.delay = reg, count, kind, code, delay

    def touches(self, req):
        first = getattr(req, "address", None)
        if first is None:
            return False
        first += 1
        count = getattr(req, "count", 1) if req.function_code != FC_WRITE_SINGLE else 1
        return first < self.reg + self.count and self.reg < first + max(1, count)

    def describe(self):
        out = {"reg": self.reg, "count": self.count, "kind": self.kind}
        if self.kind == "exception":
            out["code"] = self.code
        if self.kind == "delay":
            out["delay"] = self.delay
        return out


class Simulator:
    """Meters behind one transport.

    mode "gateway": Modbus/TCP, each unit id its own meter, exception 0x0B for
    absent (or silent) units.  mode "ostrabox": Modbus/TCP to the module of one
    meter, reads carry unit 0xFF, writes the meter's address.  mode "rtu": an
    RS-232 line or RS-485 bus on a pseudo-terminal; absent units stay silent,
    0xFF reaches the meter when there is only one.
    """

    def __init__(self, mode, meters, baud=None, pace=False, reply_delay=0.0, absent="exception"):
        self.mode = mode
        self.absent = absent
        self.meters = list(meters)
        self.baud = baud
        self.pace = pace
        self.reply_delay = reply_delay
        self.log = []
        self.rxlog = []
        self.tcp_opened = 0      # connections accepted
        self.tcp_closed = 0      # connections the client closed
        self.seq = 0
        self.decoder = ServerDecoder()
        self.stopping = asyncio.Event()
        self.meter_args = {}
        self.faults = {}        # meter address -> list of Fault
        self.lfx_file = None      # served as log.dat; None: a demonstration file made per request
        self.httplog = []

    # ----------------------------------------------------------- routing
    def meter_by_address(self, unit):
        for m in self.meters:
            if m.address == unit:
                return m
        return None

    def _record(self, transport, peer, req, reply, raw, delay=0.0):
        self.seq += 1
        entry = {"seq": self.seq, "t": round(time.time(), 3), "transport": transport,
                 "peer": peer, "unit": req.unit_id, "fc": req.function_code, "reply": reply,
                 "raw": raw.hex()}
        if delay:
            entry["delay"] = delay
        if hasattr(req, "address"):
            entry["addr"] = req.address
            entry["reg"] = req.address + 1
        if hasattr(req, "count"):
            entry["count"] = req.count
        if req.function_code == FC_WRITE:
            entry["values"] = list(getattr(req, "values", []))
        if req.function_code == FC_WRITE_SINGLE:
            entry["values"] = [getattr(req, "value", 0)]
        if req.function_code == FC_DIAG:
            entry["sub"] = getattr(req, "sub_function_code", None)
            msg = getattr(req, "message", None)
            entry["data"] = msg if isinstance(msg, int) else None
        self.log.append(entry)
        if len(self.log) > 100000:
            del self.log[:50000]

    def _execute(self, meter, req):
        fc = req.function_code
        try:
            if fc == FC_READ:
                return ReadHoldingRegistersResponse(meter.read(req.address + 1, req.count))
            if fc == FC_WRITE:
                if getattr(req, "byte_count", 2 * req.count) != 2 * req.count or len(req.values) != req.count:
                    raise ModbusError(0x03)
                meter.write(req.address + 1, list(req.values))
                return WriteMultipleRegistersResponse(req.address, req.count)
            if fc == FC_WRITE_SINGLE:
                meter.write(req.address + 1, [req.value])
                return WriteSingleRegisterResponse(req.address, req.value)
            if fc == FC_DIAG:
                return req.execute(None)
        except ModbusError as exc:
            return ExceptionResponse(fc, exc.code)
        return ExceptionResponse(fc, 0x01)

    def fault_for(self, meter, req):
        """The first fault set for the meter that the request touches."""
        for fault in self.faults.get(meter.address, []):
            if req.function_code in (FC_READ, FC_WRITE, FC_WRITE_SINGLE) and fault.touches(req):
                return fault
        return None

    def _answer(self, meter, req):
        """The meter's (response, delay): a fault set for its registers
        turns the response into an exception, no reply or a late one."""
        fault = self.fault_for(meter, req)
        if fault is not None and fault.kind == "exception":
            return ExceptionResponse(req.function_code, fault.code), 0.0
        if fault is not None and fault.kind == "silent":
            return None, 0.0
        response = self._execute(meter, req)
        return response, (fault.delay if fault is not None else 0.0)

    def route(self, req):
        """The response to send (None for no reply) and the seconds to wait
        before sending it."""
        unit, fc = req.unit_id, req.function_code
        if self.mode == "ostrabox":
            meter = self.meters[0] if self.meters else None
            if meter is None or meter.silent:
                return ExceptionResponse(fc, GATEWAY_NO_RESPONSE), 0.0
            if fc == FC_READ and unit != 0xFF:
                return ExceptionResponse(fc, GATEWAY_NO_RESPONSE), 0.0
            if fc in (FC_WRITE, FC_WRITE_SINGLE) and unit not in (meter.address, 0):
                return ExceptionResponse(fc, GATEWAY_NO_RESPONSE), 0.0
            response, delay = self._answer(meter, req)
            return (None, 0.0) if unit == 0 else (response, delay)
        if unit == 0:
            if fc in (FC_WRITE, FC_WRITE_SINGLE):
                for m in self.meters:
                    if not m.silent:
                        self._answer(m, req)
            return None, 0.0
        meter = self.meter_by_address(unit)
        if meter is None and unit == 0xFF and self.mode == "rtu" and len(self.meters) == 1:
            meter = self.meters[0]
        if meter is None or meter.silent:
            if self.mode == "gateway" and self.absent == "exception":
                return ExceptionResponse(fc, GATEWAY_NO_RESPONSE), 0.0
            return None, 0.0
        return self._answer(meter, req)

    def handle(self, transport, peer, framer, req):
        """The reply packet (None for no reply) and its delay in seconds."""
        response, delay = self.route(req)
        try:
            raw = framer.buildPacket(req)
        except Exception:  # pragma: no cover - re-encoding is only for the log
            raw = b""
        if response is None:
            self._record(transport, peer, req, "none", raw)
            return None, 0.0
        response.unit_id = req.unit_id
        response.transaction_id = req.transaction_id
        if isinstance(response, ExceptionResponse):
            reply = "exception %d" % response.exception_code
        else:
            reply = "ok"
        self._record(transport, peer, req, reply, raw, delay)
        return framer.buildPacket(response), delay

    def _rx(self, peer, data):
        self.rxlog.append({"t": round(time.time(), 3), "peer": peer, "data": data.hex()})
        if len(self.rxlog) > 100000:
            del self.rxlog[:50000]

    def _decode(self, framer, data):
        requests = []
        try:
            framer.processIncomingPacket(data, requests.append, unit=0, single=True)
        except Exception:
            framer.resetFrame()
        return requests

    # --------------------------------------------------------------- TCP
    async def serve_tcp(self, host, port):
        server = await asyncio.start_server(self._tcp_client, host, port)
        self.tcp_server = server
        return server.sockets[0].getsockname()[1]

    async def move_tcp(self, host):
        """A gateway given a new IP address answers Modbus/TCP there (the old
        address stays when the new one is not this machine's)."""
        port = self.tcp_server.sockets[0].getsockname()[1]
        try:
            server = await asyncio.start_server(self._tcp_client, host, port)
        except OSError as exc:
            print("kolvsim: cannot move to %s: %s" % (host, exc), file=sys.stderr, flush=True)
            return
        self.tcp_server.close()
        self.tcp_server = server
        print("kolvsim: Modbus/TCP now on %s:%d" % (host, port), file=sys.stderr, flush=True)

    async def _tcp_client(self, reader, writer):
        peer = "%s:%d" % writer.get_extra_info("peername")[:2]
        framer = ModbusSocketFramer(self.decoder)
        self.tcp_opened += 1
        # A late reply (fault delay) leaves from a task of its own, and the
        # replies after it wait behind it, so the next request is still read
        # (and logged) on arrival; any other reply is written at once.
        late = []
        try:
            while True:
                data = await reader.read(4096)
                if not data:
                    self.tcp_closed += 1
                    break
                self._rx(peer, data)
                for req in self._decode(framer, data):
                    packet, delay = self.handle("tcp", peer, framer, req)
                    if packet is None:
                        continue
                    late = [t for t in late if not t.done()]
                    if delay or late:
                        late.append(asyncio.create_task(
                            self._late_reply(writer, packet, delay, late[-1] if late else None)))
                        continue
                    if self.reply_delay:
                        await asyncio.sleep(self.reply_delay)
                    writer.write(packet)
                    await writer.drain()
        except (ConnectionError, asyncio.CancelledError):
            pass
        finally:
            for t in late:
                t.cancel()
            try:
                writer.close()
            except Exception:
                pass

    async def _late_reply(self, writer, packet, delay, before):
        try:
            if before is not None:
                await asyncio.wait([before])
            await asyncio.sleep(self.reply_delay + delay)
            writer.write(packet)
            await writer.drain()
        except (ConnectionError, asyncio.CancelledError):
            pass

    # -------------------------------------------------------------- HTTP
    # The module's web server as far as the program uses it: "GET /log.dat"
    # gets "HTTP/1.0 200 OK", an empty line and the logger file, then the
    # connection is closed; anything else gets 404.
    async def serve_http(self, host, port):
        server = await asyncio.start_server(self._http_client, host, port)
        self.http_server = server
        return server.sockets[0].getsockname()[1]

    def logger_file(self):
        if self.lfx_file:
            with open(self.lfx_file, "rb") as fh:
                return fh.read()
        data, _ = lfx.demo_file()
        return data

    async def _http_client(self, reader, writer):
        peer = "%s:%d" % writer.get_extra_info("peername")[:2]
        head = b""
        try:
            while b"\r\n\r\n" not in head and len(head) < HTTP_REQUEST_MAX:
                chunk = await asyncio.wait_for(reader.read(HTTP_REQUEST_MAX - len(head)), HTTP_TIMEOUT)
                if not chunk:
                    break
                head += chunk
            line = head.split(b"\r\n", 1)[0]
            words = line.split()
            ok = len(words) >= 2 and words[0] == b"GET" and words[1] == LOGGER_PATH
            if ok:
                body = self.logger_file()
                writer.write(b"HTTP/1.0 200 OK\r\n\r\n" + body)
            else:
                body = b""
                writer.write(b"HTTP/1.0 404 Not Found\r\n\r\n")
            self.httplog.append({"t": round(time.time(), 3), "peer": peer, "raw": head.hex(),
                                 "status": 200 if ok else 404, "body": len(body)})
            await writer.drain()
        except (ConnectionError, asyncio.TimeoutError, asyncio.CancelledError, OSError):
            pass
        finally:
            try:
                writer.close()
            except Exception:
                pass

    # --------------------------------------------------------------- RTU
    def open_pty(self):
        master, slave = os.openpty()
        tty.setraw(slave)
        attrs = termios.tcgetattr(slave)
        attrs[2] = (attrs[2] & ~(termios.PARENB | termios.CSTOPB | termios.CSIZE)) | termios.CS8 | termios.CLOCAL | termios.CREAD
        speed = getattr(termios, "B%d" % self.baud, termios.B9600) if self.baud else termios.B9600
        attrs[4] = attrs[5] = speed
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        os.set_blocking(master, False)
        self.pty_master = master
        self.pty_slave = slave          # kept open: the line stays up between program runs
        self.pty_path = os.ttyname(slave)
        self.rtu_framer = ModbusRtuFramer(self.decoder)
        self.rtu_last_rx = 0.0
        self.rtu_frame_start, self.rtu_frame_bytes = 0.0, 0   # the frame coming in
        self.rtu_queue = asyncio.Queue()
        self.rtu_unsent = 0         # replies queued or delayed, not yet written to the pty
        loop = asyncio.get_running_loop()
        loop.add_reader(master, self._pty_readable)
        self.rtu_task = asyncio.create_task(self._rtu_writer())
        return self.pty_path

    def _pty_readable(self):
        try:
            data = os.read(self.pty_master, 4096)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            return
        if not data:
            return
        now = time.monotonic()
        if now - self.rtu_last_rx > RTU_FRAME_GAP:
            # A pause on the line ends whatever came before: a torn request
            # does not spoil the next one.
            self.rtu_framer.resetFrame()
            self.rtu_frame_bytes = 0
        if self.rtu_frame_bytes == 0:
            self.rtu_frame_start = now   # the first byte of a frame
        self.rtu_last_rx = now
        self.rtu_frame_bytes += len(data)
        self._rx("pty", data)
        for req in self._decode(self.rtu_framer, data):
            packet, delay = self.handle("rtu", "pty", self.rtu_framer, req)
            # Paced, a request has come in whole only after its wire time
            # (the pty hands it over at once).
            heard = now
            if self.pace and self.baud:
                heard = max(now, self.rtu_frame_start + self.rtu_frame_bytes * 11.0 / self.baud)
            self.rtu_frame_bytes = 0
            if packet is not None:
                self.rtu_unsent += 1
                self.rtu_queue.put_nowait((packet, delay, heard))

    async def _rtu_writer(self):
        loop = asyncio.get_running_loop()
        while True:
            packet, delay, heard = await self.rtu_queue.get()
            if self.pace and self.baud:
                # The reply starts when the request has come in whole.
                wait = heard - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
            if self.reply_delay or delay:
                await asyncio.sleep(self.reply_delay + delay)
            if not (self.pace and self.baud):
                self._pty_write(packet)
                self.rtu_unsent -= 1
                continue
            # Each chunk is handed over when its last character has crossed
            # the line, so the reply is complete only after its wire time.
            char_time = 11.0 / self.baud
            chunk = max(1, int(0.004 / char_time))
            t0 = loop.time()
            for i in range(0, len(packet), chunk):
                due = t0 + min(len(packet), i + chunk) * char_time
                delay = due - loop.time()
                if delay > 0:
                    await asyncio.sleep(delay)
                self._pty_write(packet[i:i + chunk])
            self.rtu_unsent -= 1

    def _pty_write(self, data):
        while data:
            try:
                n = os.write(self.pty_master, data)
                data = data[n:]
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                return

    # ------------------------------------------------------------ ticking
    async def ticker(self, period=0.2):
        while True:
            for m in self.meters:
                m.tick()
            await asyncio.sleep(period)

    # ------------------------------------------------------------ control
    async def serve_control(self, host, port):
        # The meters as they start, for "reset".
        self.start_meters = {m.address: copy.deepcopy(m) for m in self.meters}
        server = await asyncio.start_server(self._control_client, host, port)
        self.control_server = server
        return server.sockets[0].getsockname()[1]

    async def _control_client(self, reader, writer):
        try:
            while True:
                line = await reader.readline()
                if not line:
                    break
                text = line.decode("utf-8", "replace").strip()
                if not text:
                    continue
                try:
                    reply = "OK " + self.command(text)
                except Exception as exc:  # a bad command never stops the simulator
                    reply = "ERR %s" % exc
                writer.write((reply.rstrip() + "\n").encode())
                await writer.drain()
                if text == "quit":
                    self.stopping.set()
                    break
        except (ConnectionError, asyncio.CancelledError):
            pass
        finally:
            writer.close()

    def _meter(self, unit):
        m = self.meter_by_address(int(unit, 0))
        if m is None:
            raise ValueError("no meter at unit %s" % unit)
        return m

    def _targets(self, unit):
        return list(self.meters) if unit in ("all", "*") else [self._meter(unit)]

    def _fault_command(self, a):
        """fault UNIT REG COUNT exception [CODE] | silent | delay S;
        fault UNIT clear; fault UNIT (the faults set, as JSON)."""
        meter = self._meter(a[0]) if a else None
        if meter is None:
            raise ValueError("fault needs a unit")
        faults = self.faults.setdefault(meter.address, [])
        if len(a) == 1:
            return json.dumps([f.describe() for f in faults])
        if a[1] == "clear":
            faults.clear()
            return "cleared"
        if len(a) < 4:
            raise ValueError("fault UNIT REG COUNT exception [CODE]|silent|delay S")
        reg, count, kind = int(a[1], 0), int(a[2], 0), a[3]
        meter.check_range(reg, count)
        if kind == "exception":
            code = int(a[4], 0) if len(a) > 4 else 0x04
            if not 1 <= code <= 0xFF:
                raise ValueError("exception codes are 1..255")
            fault = Fault(reg, count, kind, code=code)
        elif kind == "silent":
            fault = Fault(reg, count, kind)
        elif kind == "delay":
            if len(a) < 5:
                raise ValueError("fault ... delay S needs the seconds")
            seconds = float(a[4])
            if not 0.0 <= seconds <= 600.0:
                raise ValueError("delays are 0..600 seconds")
            fault = Fault(reg, count, kind, delay=seconds)
        else:
            raise ValueError("fault kinds are exception, silent and delay")
        faults.append(fault)
        return "%d" % len(faults)

    def command(self, text):
        """One control command; the reply text after "OK"."""
        args = text.split()
        cmd = args[0].lower()
        a = args[1:]
        if cmd == "ping":
            return "pong"
        if cmd == "quit":
            return "bye"
        if cmd == "udp":
            if getattr(self, "udp", None) is None:
                raise ValueError("no UDP side (--udp)")
            return self.udp.command(a)
        if cmd == "module":
            if getattr(self, "modules", None) is None:
                raise ValueError("no modules (--module)")
            return self.modules.command(a)
        if cmd == "units":
            return json.dumps([m.address for m in self.meters])
        if cmd == "status":
            return json.dumps(self._meter(a[0]).describe())
        if cmd == "log":
            if a and a[0] == "clear":
                self.log.clear()
                self.rxlog.clear()
                return "cleared"
            since = int(a[0]) if a else 0
            return json.dumps([e for e in self.log if e["seq"] > since])
        if cmd == "connections":
            return json.dumps({"opened": self.tcp_opened, "closed": self.tcp_closed})
        if cmd == "rxlog":
            return json.dumps(self.rxlog)
        if cmd == "unsent":
            return str(getattr(self, "rtu_unsent", 0))
        if cmd == "httplog":
            if a and a[0] == "clear":
                self.httplog.clear()
                return "cleared"
            return json.dumps(self.httplog)
        if cmd == "lfx":
            if not a or a[0] == "demo":
                self.lfx_file = None
                return "demo"
            path = " ".join(a)
            with open(path, "rb"):
                pass
            self.lfx_file = path
            return path
        if cmd == "get":
            m = self._meter(a[0])
            reg, count = int(a[1], 0), int(a[2], 0) if len(a) > 2 else 1
            m.check_range(reg, count)
            m.tick()
            return " ".join(str(w) for w in m.regs[reg:reg + count])
        if cmd == "getf":
            m = self._meter(a[0])
            reg, count = int(a[1], 0), int(a[2], 0) if len(a) > 2 else 1
            m.check_range(reg, 2 * count)
            m.tick()
            return " ".join(repr(v) for v in m._floats(reg, count))
        if cmd in ("set", "setf", "setu32"):
            m = self._meter(a[0])
            reg = int(a[1], 0)
            words = []
            for v in a[2:]:
                if cmd == "set":
                    words.append(int(v, 0) & 0xFFFF)
                elif cmd == "setf":
                    words += float_to_words(float(v))
                else:
                    words += u32_to_words(int(v, 0))
            if not words:
                raise ValueError("no value")
            m.pin(reg, words)
            if reg <= 300 + 15 and reg + len(words) > 300:
                m._write_meters()
            return "%d" % len(words)
        if cmd == "release":
            for m in self._targets(a[0]):
                if len(a) > 1:
                    m.unpin(int(a[1], 0), int(a[2], 0) if len(a) > 2 else 1)
                else:
                    m.unpin()
            return "released"
        if cmd == "fault":
            return self._fault_command(a)
        if cmd == "model":
            self._meter(a[0]).set_model(a[1])
            return a[1]
        if cmd == "reset":
            # reset UNIT: the meter as the simulator started it (registers,
            # pins, tariff, outputs, extremes, logger), without faults; its
            # time goes on from now.
            m = self._meter(a[0])
            start = getattr(self, "start_meters", {}).get(m.address)
            if start is None:
                raise ValueError("unit %s has no start state" % a[0])
            fresh = copy.deepcopy(start)
            shift = fresh.clock() - fresh.last_tick
            fresh.last_tick += shift
            fresh.interval_start += shift
            self.meters[self.meters.index(m)] = fresh
            self.faults.pop(m.address, None)
            return "reset"
        if cmd in ("freeze", "live"):
            for m in self._targets(a[0]):
                m.tick()
                m.frozen = cmd == "freeze"
            return cmd
        if cmd == "silent":
            for m in self._targets(a[0]):
                m.silent = a[1] in ("on", "1", "yes")
            return a[1]
        if cmd == "advance":
            for m in self._targets(a[0]):
                m.advance(float(a[1]))
            return a[1]
        if cmd == "interval":
            for m in self._targets(a[0]):
                m.tick()
                m.end_interval()
            return "ended"
        if cmd == "add":
            unit = int(a[0], 0)
            if self.meter_by_address(unit):
                raise ValueError("unit %d exists" % unit)
            kwargs = dict(self.meter_args)
            kwargs["address"] = unit
            if len(a) > 1:
                kwargs["model"] = a[1]
            self.meters.append(Meter(**kwargs))
            return "%d" % unit
        if cmd == "remove":
            self.meters.remove(self._meter(a[0]))
            return a[0]
        if cmd == "logger":
            m = self._meter(a[0])
            sub = a[1]
            if sub == "seed":
                m.logger_seed(int(a[2]), float(a[3]) if len(a) > 3 else 1.0,
                              float(a[4]) if len(a) > 4 else 1.0)
                return "%d" % m.values
            if sub == "fill":
                m.logger_fill(int(a[2]))
                return "%d" % m.values
            if sub == "break":
                m.logger_break()
                return "pending"
            if sub == "reset":
                m.logger_reset()
                return "reset"
            if sub == "values":
                return json.dumps(m.logger_values())
            if sub == "status":
                return json.dumps({"channels": m.logger_channels(), "values": m.values,
                                   "mode": m.regs[950], "breaks": m.breaks})
            raise ValueError("unknown logger command %s" % sub)
        raise ValueError("unknown command %s" % cmd)

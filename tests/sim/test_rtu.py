"""Modbus RTU on the simulator's pseudo-terminal: framing, addressing, pacing."""
import os
import select
import struct
import termios
import time
import tty
import unittest

from peerproc import ProcTestMixin, crc16, rtu, simulator  # noqa: I100 (before pymodbus)

from pymodbus.client import ModbusSerialClient
from pymodbus.framer.rtu_framer import ModbusRtuFramer


def open_line(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    termios.tcflush(fd, termios.TCIOFLUSH)
    return fd


def exchange(fd, frame, expect, timeout=2.0):
    """Send a frame; collect (time, bytes) until `expect` bytes or the time-out."""
    os.write(fd, frame)
    t_sent = time.monotonic()
    chunks, total = [], 0
    deadline = t_sent + timeout
    while total < expect and time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], 0.02)
        if r:
            data = os.read(fd, 512)
            chunks.append((time.monotonic(), data))
            total += len(data)
    return t_sent, chunks


def joined(chunks):
    return b"".join(c for _, c in chunks)


class RtuTest(ProcTestMixin, unittest.TestCase):
    def test_pymodbus_client_round_trip(self):
        sim = self.start(simulator("--rtu", "--unit", 1))
        client = ModbusSerialClient(method="rtu", port=sim.path, baudrate=9600, timeout=2,
                                    framer=ModbusRtuFramer)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        rr = client.read_holding_registers(401, 4, slave=1)
        self.assertFalse(rr.isError(), rr)
        self.assertEqual(rr.registers[3], 400)
        rr = client.write_registers(299, [7, 0], slave=1)
        self.assertFalse(rr.isError(), rr)

    def test_raw_exchange_and_addressing(self):
        sim = self.start(simulator("--rtu", "--unit", 1))
        fd = open_line(sim.path)
        self.addCleanup(os.close, fd)
        # RS-232: address 0xFF reaches the single meter; 33 floats = 137 bytes.
        _, chunks = exchange(fd, rtu(bytes([0xFF, 0x03, 0x00, 0x63, 0x00, 0x42])), 137)
        reply = joined(chunks)
        self.assertEqual(len(reply), 137)
        self.assertEqual(reply[:3], bytes([0xFF, 0x03, 132]))
        self.assertEqual(crc16(reply[:-2]), reply[-2] | reply[-1] << 8)
        # Bus probe with function 8 is echoed.
        probe = rtu(bytes([0x01, 0x08, 0x00, 0x00, 0xAA, 0x55]))
        _, chunks = exchange(fd, probe, 8)
        self.assertEqual(joined(chunks), probe)
        # Another address stays silent; so does a frame with a bad CRC.
        _, chunks = exchange(fd, rtu(bytes([0x02, 0x08, 0x00, 0x00, 0xAA, 0x55])), 8, timeout=0.4)
        self.assertEqual(joined(chunks), b"")
        bad = bytearray(rtu(bytes([0x01, 0x03, 0x01, 0x91, 0x00, 0x04])))
        bad[-1] ^= 0x01
        _, chunks = exchange(fd, bytes(bad), 13, timeout=0.4)
        self.assertEqual(joined(chunks), b"")
        # An exception reply is five bytes.
        _, chunks = exchange(fd, rtu(bytes([0x01, 0x03, 0x00, 0x00, 0x00, 0x01])), 5)
        reply = joined(chunks)
        self.assertEqual(reply[:3], bytes([0x01, 0x83, 0x02]))
        self.assertEqual(len(reply), 5)
        log = sim.control_json("log")
        self.assertEqual([(e["unit"], e["fc"], e["reply"]) for e in log],
                         [(0xFF, 3, "ok"), (1, 8, "ok"), (2, 8, "none"), (1, 3, "exception 2")])

    def test_bus_with_two_meters(self):
        sim = self.start(simulator("--rtu", "--unit", 3, "--unit", "7:basic"))
        fd = open_line(sim.path)
        self.addCleanup(os.close, fd)
        for unit, code in ((3, b"Kolt"), (7, b"Kolv")):
            _, chunks = exchange(fd, rtu(bytes([unit, 0x03, 0x01, 0x99, 0x00, 0x03])), 11)
            reply = joined(chunks)
            self.assertEqual(reply[0], unit)
            self.assertEqual(reply[3:7], code)
        # With several meters 0xFF reaches nobody.
        _, chunks = exchange(fd, rtu(bytes([0xFF, 0x03, 0x01, 0x99, 0x00, 0x03])), 11, timeout=0.4)
        self.assertEqual(joined(chunks), b"")
        # A broadcast write reaches both meters and is not answered.
        frame = rtu(bytes([0x00, 0x10, 0x01, 0xA3, 0x00, 0x01, 0x02, 0x00, 0x81]))
        _, chunks = exchange(fd, frame, 8, timeout=0.4)
        self.assertEqual(joined(chunks), b"")
        self.assertEqual(sim.control("get 3 420"), "0")

    def test_pacing_at_9600_baud(self):
        sim = self.start(simulator("--rtu", "--unit", 5, "--baud", 9600, "--pace"))
        fd = open_line(sim.path)
        self.addCleanup(os.close, fd)
        t_sent, chunks = exchange(fd, rtu(bytes([0x05, 0x03, 0x00, 0x63, 0x00, 0x42])), 137)
        reply = joined(chunks)
        self.assertEqual(len(reply), 137)
        wire = 137 * 11 / 9600.0                  # 0.157 s
        request_wire = 8 * 11 / 9600.0            # 9.2 ms
        spread = chunks[-1][0] - chunks[0][0]
        self.assertGreater(spread, 0.8 * wire)
        self.assertLess(chunks[-1][0] - t_sent, wire + 0.3)
        # Paced both ways: the reply begins after the request's wire time
        # and is whole only after both wire times (never early).
        self.assertGreaterEqual(chunks[0][0] - t_sent, request_wire)
        self.assertGreaterEqual(chunks[-1][0] - t_sent, request_wire + wire)
        self.assertGreater(len(chunks), 5)        # it trickles in, not in one piece
        # Without pacing the same reply arrives at once.
        sim2 = self.start(simulator("--rtu", "--unit", 5))
        fd2 = open_line(sim2.path)
        self.addCleanup(os.close, fd2)
        t_sent, chunks = exchange(fd2, rtu(bytes([0x05, 0x03, 0x00, 0x63, 0x00, 0x42])), 137)
        self.assertEqual(len(joined(chunks)), 137)
        self.assertLess(chunks[-1][0] - chunks[0][0], 0.5 * wire)

    def test_torn_request_does_not_spoil_the_next(self):
        sim = self.start(simulator("--rtu", "--unit", 1))
        fd = open_line(sim.path)
        self.addCleanup(os.close, fd)
        request = rtu(bytes([0x01, 0x03, 0x01, 0x91, 0x00, 0x04]))
        _, chunks = exchange(fd, request[:5], 13, timeout=0.3)   # cut off mid-frame
        self.assertEqual(joined(chunks), b"")
        _, chunks = exchange(fd, request, 13)
        reply = joined(chunks)
        self.assertEqual(len(reply), 13)
        self.assertEqual(reply[:3], bytes([0x01, 0x03, 0x08]))

    def test_write_then_read_over_rtu(self):
        sim = self.start(simulator("--rtu", "--unit", 1, "--freeze"))
        fd = open_line(sim.path)
        self.addCleanup(os.close, fd)
        count = 0x87654321
        data = struct.pack(">HH", count & 0xFFFF, count >> 16) * 8
        frame = rtu(bytes([0x01, 0x10, 0x01, 0x2B, 0x00, 0x10, 0x20]) + data)
        _, chunks = exchange(fd, frame, 8)
        self.assertEqual(joined(chunks), rtu(bytes([0x01, 0x10, 0x01, 0x2B, 0x00, 0x10])))
        _, chunks = exchange(fd, rtu(bytes([0x01, 0x03, 0x01, 0x2B, 0x00, 0x02])), 9)
        self.assertEqual(joined(chunks)[3:7], bytes([0x43, 0x21, 0x87, 0x65]))


if __name__ == "__main__":
    unittest.main()

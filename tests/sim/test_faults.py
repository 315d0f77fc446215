"""The control command `fault`: requests of one meter that touch a register
range fail with an exception, get no reply, or get their reply late."""
import os
import socket
import struct
import time
import unittest

from peerproc import ProcTestMixin, mbap, read_req, recv_all, rtu, simulator, tcp_exchange


def write_req(unit, reg, values):
    pdu = struct.pack(">BHHB", 16, reg - 1, len(values), 2 * len(values))
    pdu += b"".join(struct.pack(">H", v) for v in values)
    return mbap(unit, pdu)


def exception(unit, fc, code):
    return mbap(unit, bytes([fc | 0x80, code]))


class FaultTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--unit", 2, "--freeze"))

    def test_requests_touching_the_range_fail(self):
        self.sim.control("fault 1 400 1 exception")
        self.sim.control("fault 1 430 2 exception 0x0B")
        # (unit, request, faulted with code): overlap at either end counts,
        # a neighbour or another meter does not.
        cases = [
            (1, read_req(1, 400, 1), 0x04),
            (1, read_req(1, 398, 3), 0x04),
            (1, read_req(1, 300, 16), None),
            (1, read_req(1, 402, 4), None),
            (1, write_req(1, 431, [0, 0]), 0x0B),
            (1, read_req(1, 432, 1), None),
            (2, read_req(2, 400, 1), None),
        ]
        for unit, req, code in cases:
            with self.subTest(request=req.hex()):
                reply = tcp_exchange(self.sim.port, req)
                if code is None:
                    self.assertEqual(reply[7], req[7], reply.hex())
                else:
                    self.assertEqual(reply, exception(unit, req[7], code))
        self.assertEqual(self.sim.control_json("fault 1"),
                         [{"reg": 400, "count": 1, "kind": "exception", "code": 4},
                          {"reg": 430, "count": 2, "kind": "exception", "code": 11}])

    def test_a_refused_write_does_not_act(self):
        self.sim.control("setu32 1 300 " + " ".join(["7"] * 8))
        self.sim.control("release 1")
        self.sim.control("fault 1 420 1 exception")
        self.assertEqual(tcp_exchange(self.sim.port, write_req(1, 420, [0xFF])), exception(1, 16, 4))
        self.assertEqual(self.sim.control_json("status 1")["meters"], [7] * 8)
        self.sim.control("fault 1 clear")
        self.assertEqual(self.sim.control_json("fault 1"), [])
        tcp_exchange(self.sim.port, write_req(1, 420, [0x81]))
        self.assertEqual(self.sim.control_json("status 1")["meters"], [0, 7, 7, 7, 7, 7, 7, 0])

    def test_silent_gives_no_reply(self):
        self.sim.control("fault 2 300 16 silent")
        self.assertEqual(tcp_exchange(self.sim.port, read_req(2, 300, 16)), b"")
        self.assertEqual(self.sim.control_json("log")[-1]["reply"], "none")
        self.assertEqual(len(tcp_exchange(self.sim.port, read_req(2, 320, 1))), 11)

    def test_delay_holds_the_reply_not_the_next_request(self):
        self.sim.control("fault 1 200 84 delay 1.0")
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=3) as s:
            t0 = time.monotonic()
            s.sendall(read_req(1, 200, 84))
            time.sleep(0.2)
            # A second connection's request is served (and logged) meanwhile.
            self.assertEqual(len(tcp_exchange(self.sim.port, read_req(1, 400, 1), quiet=0.1)), 11)
            log = self.sim.control_json("log")
            self.assertEqual([(e["reg"], e.get("delay")) for e in log], [(200, 1.0), (400, None)])
            chunks = recv_all(s, quiet=1.5, timeout=3)
            reply = b"".join(c for _, c in chunks)
            self.assertEqual(len(reply), 9 + 168)
            self.assertGreaterEqual(chunks[0][0] - t0, 0.95)

    def test_rtu_line(self):
        sim = self.start(simulator("--rtu", "--unit", 3, "--freeze"))
        sim.control("fault 3 320 1 exception")
        sim.control("fault 3 400 1 delay 0.5")
        fd = os.open(sim.path, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)

        def exchange(frame):
            os.write(fd, frame)
            t0 = time.monotonic()
            data, last = b"", time.monotonic()
            while (not data or time.monotonic() - last < 0.3) and time.monotonic() - t0 < 3:
                try:
                    chunk = os.read(fd, 256) if _readable(fd) else b""
                except BlockingIOError:
                    chunk = b""
                if chunk:
                    data += chunk
                    last = time.monotonic()
            return data, last - t0

        reply, _ = exchange(rtu(bytes([3, 3, 0x01, 0x3F, 0, 1])))
        self.assertEqual(reply, rtu(bytes([3, 0x83, 4])))
        reply, took = exchange(rtu(bytes([3, 3, 0x01, 0x8F, 0, 1])))
        self.assertEqual(reply[:3], bytes([3, 3, 2]))
        self.assertGreaterEqual(took, 0.45)

    def test_bad_commands_are_refused(self):
        for bad in ("fault", "fault 9 400 1 silent", "fault 1 400 1", "fault 1 400 1 wobble",
                    "fault 1 400 1 delay", "fault 1 400 1 delay -1", "fault 1 0 1 silent",
                    "fault 1 400 1 exception 0"):
            with self.subTest(command=bad):
                with self.assertRaises(RuntimeError):
                    self.sim.control(bad)
        self.assertEqual(self.sim.control_json("fault 1"), [])


def _readable(fd):
    import select
    return bool(select.select([fd], [], [], 0.02)[0])


if __name__ == "__main__":
    unittest.main()

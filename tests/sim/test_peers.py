"""Each scripted fault peer produces exactly its fault, checked on the bytes."""
import os
import socket
import time
import unittest

from peerproc import ProcTestMixin, faultpeer, mbap, read_req, recv_all, rtu
from test_rtu import exchange, joined, open_line

REQUEST = read_req(5, 402, 4)
GOOD = mbap(5, bytes([0x03, 0x08, 0x01, 0x92, 0x01, 0x93, 0x01, 0x94, 0x01, 0x95]))
RTU_REQUEST = rtu(bytes([0x05, 0x03, 0x01, 0x91, 0x00, 0x04]))
RTU_GOOD = rtu(bytes([0x05, 0x03, 0x08, 0x01, 0x92, 0x01, 0x93, 0x01, 0x94, 0x01, 0x95]))


class TcpFaultTest(ProcTestMixin, unittest.TestCase):
    def exchange(self, args, request=REQUEST, quiet=0.3, timeout=5.0):
        peer = self.start(faultpeer("--tcp", 0, *args))
        s = socket.create_connection(("127.0.0.1", peer.port), timeout=3)
        self.addCleanup(s.close)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        t0 = time.monotonic()
        s.sendall(request)
        chunks = recv_all(s, quiet=quiet, timeout=timeout)
        return peer, s, t0, chunks

    def test_faults_on_the_wire(self):
        cases = [
            ("normal", [], GOOD),
            ("short", ["--short-by", 3], GOOD[:-3]),
            ("exception", ["--code", "0x0B"], bytes.fromhex("00000000000305830b")),
            ("exception", ["--code", "2"], bytes.fromhex("0000000000030583 02".replace(" ", ""))),
            ("wrongunit", [], GOOD[:6] + bytes([6]) + GOOD[7:]),
            ("stray", [], GOOD + GOOD[:6] + bytes([6]) + GOOD[7:]),
        ]
        for fault, extra, expected in cases:
            with self.subTest(fault=fault, extra=extra):
                _, _, _, chunks = self.exchange(["--fault", fault] + extra)
                self.assertEqual(b"".join(c for _, c in chunks), expected)

    def test_function_8_and_writes_are_answered(self):
        probe = mbap(9, bytes([0x08, 0x00, 0x00, 0xAA, 0x55]))
        _, _, _, chunks = self.exchange([], request=probe)
        self.assertEqual(b"".join(c for _, c in chunks), probe)
        write = mbap(1, bytes([0x10, 0x03, 0xC9, 0x00, 0x01, 0x02, 0x00, 0x03]))
        _, _, _, chunks = self.exchange([], request=write)
        self.assertEqual(b"".join(c for _, c in chunks), mbap(1, bytes([0x10, 0x03, 0xC9, 0x00, 0x01])))

    def test_silent(self):
        peer, s, _, chunks = self.exchange(["--fault", "silent"], quiet=1.0)
        self.assertEqual(chunks, [])
        self.assertEqual(peer.control_json("log")[0]["data"], REQUEST.hex())

    def test_late(self):
        _, _, t0, chunks = self.exchange(["--fault", "late", "--delay", 0.6], quiet=1.0)
        self.assertEqual(b"".join(c for _, c in chunks), GOOD)
        self.assertGreaterEqual(chunks[0][0] - t0, 0.55)

    def test_split_in_three(self):
        _, _, _, chunks = self.exchange(["--fault", "split", "--segments", 3, "--gap", 0.15])
        self.assertEqual(b"".join(c for _, c in chunks), GOOD)
        self.assertEqual(len(chunks), 3)
        self.assertGreater(chunks[1][0] - chunks[0][0], 0.1)
        self.assertGreater(chunks[2][0] - chunks[1][0], 0.1)

    def test_split_in_two(self):
        _, _, _, chunks = self.exchange(["--fault", "split", "--segments", 2, "--gap", 0.15])
        self.assertEqual([len(c) for _, c in chunks], [len(GOOD) // 2, len(GOOD) - len(GOOD) // 2])

    def test_split_at_given_octets(self):
        _, _, _, chunks = self.exchange(["--fault", "split", "--split-at", "9", "--gap", 0.15])
        self.assertEqual([len(c) for _, c in chunks], [9, len(GOOD) - 9])
        self.assertEqual(b"".join(c for _, c in chunks), GOOD)

    def test_close_while_pending(self):
        _, _, t0, chunks = self.exchange(["--fault", "close", "--delay", 0.3], quiet=2.0)
        self.assertEqual([c for _, c in chunks], [b""])
        self.assertGreaterEqual(chunks[0][0] - t0, 0.25)

    def test_fault_for_the_first_requests_only(self):
        peer, s, _, chunks = self.exchange(["--fault", "wrongunit", "--count", 2])
        self.assertEqual(b"".join(c for _, c in chunks)[6], 6)
        for expected_unit in (6, 5, 5):
            s.sendall(REQUEST)
            reply = b"".join(c for _, c in recv_all(s))
            self.assertEqual(reply[6], expected_unit)
        peer.control("fault exception code=0x0B")
        s.sendall(REQUEST)
        self.assertEqual(b"".join(c for _, c in recv_all(s)), bytes.fromhex("00000000000305830b"))

    def test_refuses_crc_fault_on_tcp(self):
        with self.assertRaises(RuntimeError):
            faultpeer("--tcp", 0, "--fault", "badcrc", timeout=5)


class RtuFaultTest(ProcTestMixin, unittest.TestCase):
    def exchange(self, args, expect=len(RTU_GOOD), timeout=1.0):
        peer = self.start(faultpeer("--rtu", *args))
        fd = open_line(peer.path)
        self.addCleanup(os.close, fd)
        t0, chunks = exchange(fd, RTU_REQUEST, expect, timeout=timeout)
        return peer, t0, chunks

    def test_faults_on_the_line(self):
        bad = RTU_GOOD[:-1] + bytes([RTU_GOOD[-1] ^ 0xFF])
        cases = [
            ("normal", [], RTU_GOOD),
            ("badcrc", [], bad),
            ("short", ["--short-by", 4], RTU_GOOD[:-4]),
            ("exception", ["--code", 4], rtu(bytes([0x05, 0x83, 0x04]))),
            ("wrongunit", ["--unit-offset", 2], rtu(bytes([0x07]) + RTU_GOOD[1:-2])),
            ("silent", [], b""),
        ]
        for fault, extra, expected in cases:
            with self.subTest(fault=fault):
                _, _, chunks = self.exchange(["--fault", fault] + extra, timeout=0.6)
                self.assertEqual(joined(chunks), expected)

    def test_late_and_split(self):
        _, t0, chunks = self.exchange(["--fault", "late", "--delay", 0.5], timeout=2.0)
        self.assertEqual(joined(chunks), RTU_GOOD)
        self.assertGreaterEqual(chunks[0][0] - t0, 0.45)
        _, t0, chunks = self.exchange(["--fault", "split", "--gap", 0.2], timeout=2.0)
        self.assertEqual(joined(chunks), RTU_GOOD)
        self.assertGreater(chunks[-1][0] - chunks[0][0], 0.15)

    def test_bad_request_crc_is_ignored(self):
        peer = self.start(faultpeer("--rtu"))
        fd = open_line(peer.path)
        self.addCleanup(os.close, fd)
        bad = RTU_REQUEST[:-1] + bytes([RTU_REQUEST[-1] ^ 1])
        _, chunks = exchange(fd, bad, 13, timeout=0.5)
        self.assertEqual(joined(chunks), b"")
        _, chunks = exchange(fd, RTU_REQUEST, 13)
        self.assertEqual(joined(chunks), RTU_GOOD)


if __name__ == "__main__":
    unittest.main()

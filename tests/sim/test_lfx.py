"""The module logger file generator (tools/kolvsim/lfx.py), the simulated
module's web server and the HTTP faults of the fault peer.

asn1crypto's BER parser walks the files in their standard form as a check
independent of our writer."""
import json
import os
import socket
import struct
import sys
import tempfile
import unittest

from asn1crypto import parser

from peerproc import ProcTestMixin, faultpeer, recv_all, simulator, SOURCE

sys.path.insert(0, os.path.join(SOURCE, "tools"))
from kolvsim import lfx  # noqa: E402

REQUEST = b"GET /log.dat HTTP/1.1\r\n\r\n"


def children(contents):
    """The elements inside a constructed element's contents."""
    out = []
    pointer = 0
    while pointer < len(contents):
        info, pointer = parser._parse(contents, len(contents), pointer)
        out.append(info)
    return out


def walk(data):
    """The file's elements as asn1crypto sees them: (identifier, contents) of
    the top element's children, sequences with their children."""
    cls, method, tag, header, contents, trailer = parser.parse(data, strict=True)
    assert (cls, method, tag) == (1, 1, 0), "top element: application, constructed, tag 0"
    assert header[1] == 0x80 and trailer == b"\x00\x00"
    top = []
    for c in children(contents):
        ident = c[3][0]
        if ident == lfx.SEQ:
            top.append((ident, [(x[3][0], x[4], [(y[3][0], y[4]) for y in children(x[4])] if x[1] else None)
                                for x in children(c[4])]))
        else:
            top.append((ident, c[4]))
    return top


def seq(codes, interval, records):
    return lfx.Sequence(codes, interval, records)


class GeneratorTest(unittest.TestCase):
    def test_standard_form_as_an_independent_parser_reads_it(self):
        s = seq([2, 43, 70], 15, [(1700000000, [230.5, 50.01, 231.0]), (1700000900, [229.5, 49.99, 231.5])])
        top = walk(lfx.build([s], mac=bytes.fromhex("00a1b2c3d4e5"), name="My Box"))
        self.assertEqual(top[0], (0x41, bytes.fromhex("00a1b2c3d4e5")))
        self.assertEqual(top[1], (0x42, b"My Box"))
        ident, body = top[2]
        self.assertEqual(ident, 0x63)
        self.assertEqual(body[0][:2], (0x44, bytes([2, 43, 70])))
        self.assertEqual(body[1][:2], (0x45, bytes([15])))
        records = [r for r in body[2:]]
        self.assertEqual(len(records), 2)
        for (ident, _, inner), (stamp, values) in zip(records, s.records):
            self.assertEqual(ident, 0x30)
            self.assertEqual(inner[0], (0x80, struct.pack("<I", stamp)))
            self.assertEqual([i for i, _ in inner[1:]], [0x81, 0x82, 0x83])
            self.assertEqual([struct.unpack("<f", v)[0] for _, v in inner[1:]], [lfx.f32(v) for v in values])

    def test_forms_the_reader_must_also_take(self):
        one = seq([9], 15, [(100, [1.0])])
        cases = [
            # (options, octets expected in the file)
            ({"flat": True}, bytes([0x43, 0x00, 0x44, 0x01, 9, 0x45, 0x01, 15])),
            ({"name_eoc": True}, bytes([0x42, 0x00]) + b"Kolv module" + b"\x00\x00"),
            ({"wrappers": False}, bytes([0x45, 0x01, 15, 0x80, 0x04]) + struct.pack("<I", 100) +
             bytes([0x81, 0x04]) + struct.pack("<f", 1.0)),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                data = lfx.build([one], **options)
                self.assertIn(expected, data)
                self.assertTrue(data.startswith(bytes([0x60, 0x80])) and data.endswith(b"\x00\x00"))
        self.assertNotIn(bytes([0x63, 0x80]), lfx.build([one], flat=True))
        no_interval = lfx.Sequence([9], None, [(100, [1.0])])
        self.assertNotIn(bytes([0x45]), lfx.Sequence.body(no_interval))
        two_octets = lfx.Sequence([9], None, [], interval_octets=[0x0F, 0x00])
        self.assertIn(bytes([0x45, 0x02, 0x0F, 0x00]), two_octets.body())

    def test_long_lengths_use_the_long_form(self):
        for n, octets in ((0, b"\x00"), (127, b"\x7f"), (128, b"\x81\x80"), (300, b"\x82\x01\x2c")):
            with self.subTest(n=n):
                self.assertEqual(lfx.length_octets(n), octets)
        many = seq([2], 15, [(i * 900, [230.0]) for i in range(3)])
        many.codes = list(range(1, 24)) * 6            # a 138-octet channel set
        self.assertIn(bytes([0x44, 0x81, 138]), many.body())

    def test_command_writes_file_and_description(self):
        with tempfile.TemporaryDirectory() as d:
            out, desc = os.path.join(d, "log.dat"), os.path.join(d, "log.json")
            self.assertEqual(lfx.main(["--out", out, "--json", desc, "--codes", "2,9", "--records", "4",
                                       "--interval", "15", "--end", "1700003600", "--sequences", "2"]), 0)
            with open(desc) as fh:
                what = json.load(fh)
            self.assertEqual([s["records"] for s in what["sequences"]], [4, 4])
            self.assertEqual(what["sequences"][1]["stamps"], [1700003600 - 900 * k for k in (3, 2, 1, 0)])
            with open(out, "rb") as fh:
                top = walk(fh.read())
            self.assertEqual([i for i, _ in top], [0x41, 0x42, 0x63, 0x63])
            for (_, body), s in zip(top[2:], what["sequences"]):
                values = [struct.unpack("<f", inner[1][1])[0] for _, _, inner in body[2:]]
                self.assertEqual(values, [v[0] for v in s["values"]])


class ModuleWebServerTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--ostrabox", 0, "--http-port", 0, "--unit", 7))
        self.http = int(self.sim.ready[self.sim.ready.index("http") + 1])

    def fetch(self, request=REQUEST):
        with socket.create_connection(("127.0.0.1", self.http), timeout=3) as s:
            s.sendall(request)
            chunks = recv_all(s, quiet=2.0)
        self.assertEqual(chunks[-1][1], b"", "the module closes after its reply")
        return b"".join(c for _, c in chunks)

    def test_get_log_dat_gives_the_logger_file_and_closes(self):
        reply = self.fetch()
        self.assertTrue(reply.startswith(b"HTTP/1.0 200 OK\r\n\r\n"))
        top = walk(reply[len(b"HTTP/1.0 200 OK\r\n\r\n"):])
        seqs = [body for ident, body in top if ident == 0x63]
        self.assertEqual(len(seqs), 2)
        self.assertEqual(seqs[1][0][1], bytes(lfx.DEMO_CODES))
        self.assertEqual(len(seqs[1]) - 2, 96)
        log = self.sim.control_json("httplog")
        self.assertEqual(bytes.fromhex(log[-1]["raw"]), REQUEST)
        self.assertEqual(log[-1]["status"], 200)

    def test_other_paths_get_404_and_a_chosen_file_is_served_as_it_is(self):
        self.assertTrue(self.fetch(b"GET /index.html HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.0 404"))
        with tempfile.NamedTemporaryFile(suffix=".lfx") as f:
            f.write(b"\x60\x80\x00\x00")
            f.flush()
            self.sim.control("lfx " + f.name)
            self.assertEqual(self.fetch(), b"HTTP/1.0 200 OK\r\n\r\n\x60\x80\x00\x00")


class HttpFaultPeerTest(ProcTestMixin, unittest.TestCase):
    def exchange(self, *args, quiet=1.0):
        peer = self.start(faultpeer("--http", 0, *args))
        with socket.create_connection(("127.0.0.1", peer.port), timeout=3) as s:
            s.sendall(REQUEST)
            chunks = recv_all(s, quiet=quiet, timeout=20.0)
        self.assertEqual(bytes.fromhex(peer.control_json("log")[0]["data"]), REQUEST)
        return chunks

    def test_replies_as_scripted(self):
        with tempfile.NamedTemporaryFile() as body:
            body.write(b"BODY404")
            body.flush()
            cases = [
                (("--status-line", "HTTP/1.1 404 Not Found", "--body", body.name),
                 b"HTTP/1.1 404 Not Found\r\n\r\nBODY404"),
                (("--http-fault", "noblank", "--body", body.name), b"HTTP/1.1 200 OK\r\nBODY404"),
                (("--http-fault", "empty"), b""),
            ]
            for args, expected in cases:
                with self.subTest(args=args):
                    chunks = self.exchange(*args)
                    self.assertEqual(b"".join(c for _, c in chunks), expected)
                    self.assertEqual(chunks[-1][1], b"")
            chunks = self.exchange("--http-fault", "chunks", "--gap", "0.01", "--body", body.name)
            data = [c for _, c in chunks if c]
            self.assertEqual(b"".join(data), b"HTTP/1.1 200 OK\r\n\r\nBODY404")
            self.assertGreater(len(data), 10, "sent octet by octet")

    def test_huge_and_stall(self):
        chunks = self.exchange("--http-fault", "huge")
        self.assertEqual(sum(len(c) for _, c in chunks), len(b"HTTP/1.1 200 OK\r\n\r\n") + 4 * 1024 * 1024 + 4096)
        with tempfile.NamedTemporaryFile() as body:
            body.write(b"0123456789")
            body.flush()
            chunks = self.exchange("--http-fault", "stall", "--delay", "1.5", "--body", body.name, quiet=3.0)
            self.assertEqual(b"".join(c for _, c in chunks), b"HTTP/1.1 200 OK\r\n\r\n01234")
            self.assertEqual(chunks[-1][1], b"")
            self.assertGreater(chunks[-1][0] - chunks[0][0], 1.0, "closed only after the stall")


if __name__ == "__main__":
    unittest.main()

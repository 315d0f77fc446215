"""The simulator as a Modbus/TCP gateway with meters behind it, and as the
Modbus side of an Ostrabox module, checked byte for byte on a raw socket."""
import socket
import unittest

from peerproc import ProcTestMixin, mbap, read_req, recv_all, simulator, tcp_exchange


def probe(unit):
    return mbap(unit, bytes([0x08, 0x00, 0x00, 0xAA, 0x55]))


def exception(unit, fc, code):
    return mbap(unit, bytes([fc | 0x80, code]))


class GatewayTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--tcp", 0, "--unit", 2, "--unit", "5:basic", "--unit", 17))

    def test_device_search_by_function_8(self):
        found = []
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=3) as s:
            for unit in range(1, 33):
                s.sendall(probe(unit))
                reply = b"".join(c for _, c in recv_all(s, quiet=0.05))
                if reply == probe(unit):
                    found.append(unit)
                else:
                    self.assertEqual(reply, exception(unit, 8, 0x0B), "unit %d" % unit)
        self.assertEqual(found, [2, 5, 17])

    def test_reads_reach_each_meter(self):
        # Telegram 0 to unit 5: 00 00 00 00 00 06 05 03 00 63 00 42, 141 bytes back.
        req = bytes.fromhex("000000000006050300630042")
        self.assertEqual(read_req(5, 100, 66), req)
        reply = tcp_exchange(self.sim.port, req)
        self.assertEqual(len(reply), 141)
        self.assertEqual(reply[:9], bytes.fromhex("000000000087050384"))
        # The basic meter refuses the extended block; the extended one answers it.
        self.assertEqual(tcp_exchange(self.sim.port, read_req(5, 100, 72)), exception(5, 3, 2))
        self.assertEqual(len(tcp_exchange(self.sim.port, read_req(17, 100, 72))), 9 + 144)

    def test_units_come_and_go(self):
        self.sim.control("add 9 basic")
        self.assertEqual(tcp_exchange(self.sim.port, probe(9)), probe(9))
        status = self.sim.control_json("status 9")
        self.assertEqual((status["address"], status["model"], status["silent"]), (9, "basic", False))
        self.sim.control("silent 9 on")
        self.assertEqual(tcp_exchange(self.sim.port, probe(9)), exception(9, 8, 0x0B))
        self.sim.control("remove 9")
        self.assertEqual(tcp_exchange(self.sim.port, read_req(9, 402, 4)), exception(9, 3, 0x0B))
        self.assertEqual(self.sim.control_json("units"), [2, 5, 17])

    def test_request_log(self):
        tcp_exchange(self.sim.port, read_req(2, 402, 4))
        tcp_exchange(self.sim.port, probe(3))
        log = self.sim.control_json("log")
        self.assertEqual([(e["unit"], e["fc"], e.get("reg"), e["reply"]) for e in log],
                         [(2, 3, 402, "ok"), (3, 8, None, "exception 11")])
        self.assertEqual(log[0]["raw"], read_req(2, 402, 4).hex())
        self.assertEqual(log[1]["data"], 0xAA55)
        raw = self.sim.control_json("rxlog")
        self.assertEqual([r["data"] for r in raw], [read_req(2, 402, 4).hex(), probe(3).hex()])
        self.sim.control("log clear")
        self.assertEqual(self.sim.control_json("log"), [])

    def test_several_connections_at_once(self):
        a = socket.create_connection(("127.0.0.1", self.sim.port), timeout=3)
        b = socket.create_connection(("127.0.0.1", self.sim.port), timeout=3)
        with a, b:
            a.sendall(probe(2))
            b.sendall(probe(17))
            self.assertEqual(b"".join(c for _, c in recv_all(b)), probe(17))
            self.assertEqual(b"".join(c for _, c in recv_all(a)), probe(2))

    def test_control_errors_are_reported(self):
        with self.assertRaises(RuntimeError):
            self.sim.control("get 99 100")
        with self.assertRaises(RuntimeError):
            self.sim.control("frobnicate")
        for bad in ("set 2 -5 1", "get 2 40000", "setf 2 33099 1.0", "set 2 100"):
            with self.subTest(command=bad):
                with self.assertRaises(RuntimeError):
                    self.sim.control(bad)
        self.assertEqual(self.sim.control("ping"), "pong")


class SilentGatewayTest(ProcTestMixin, unittest.TestCase):
    def test_absent_units_without_reply(self):
        sim = self.start(simulator("--tcp", 0, "--unit", 3, "--absent", "silent"))
        self.assertEqual(tcp_exchange(sim.port, probe(3)), probe(3))
        self.assertEqual(tcp_exchange(sim.port, probe(4)), b"")
        self.assertEqual(sim.control_json("log")[-1]["reply"], "none")


class OstraboxTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--ostrabox", 0, "--http-port", 0, "--unit", 7, "--freeze"))

    def test_reads_for_unit_ff_writes_for_the_meter(self):
        self.assertEqual(self.sim.ready[1], "ostrabox")
        reply = tcp_exchange(self.sim.port, read_req(0xFF, 402, 4))
        self.assertEqual(reply[6:9], bytes([0xFF, 0x03, 8]))
        self.assertEqual(tcp_exchange(self.sim.port, read_req(7, 402, 4)), exception(7, 3, 0x0B))
        write = mbap(7, bytes([0x10, 0x01, 0xA3, 0x00, 0x01, 0x02, 0x00, 0x01]))
        self.assertEqual(tcp_exchange(self.sim.port, write), mbap(7, bytes([0x10, 0x01, 0xA3, 0x00, 0x01])))
        write_ff = mbap(0xFF, bytes([0x10, 0x01, 0xA3, 0x00, 0x01, 0x02, 0x00, 0x01]))
        self.assertEqual(tcp_exchange(self.sim.port, write_ff), exception(0xFF, 0x10, 0x0B))

    def test_refuses_what_it_cannot_be(self):
        for args in (("--ostrabox", 0, "--http-port", 0, "--unit", 1, "--unit", 2), ("--tcp", 0, "--host", "0.0.0.0"),
                     ("--tcp", 0, "--host", "10.77.0.2"), ("--ostrabox", 0, "--udp"),
                     ("--tcp", 0, "--unit", 0), ("--tcp", 0, "--set", "540"),
                     ("--tcp", 0, "--config", "/nonexistent.json"), ("--tcp", 0, "--tcp", 0, "--rtu")):
            with self.subTest(args=args):
                with self.assertRaises(RuntimeError):
                    simulator(*args, timeout=5)


if __name__ == "__main__":
    unittest.main()

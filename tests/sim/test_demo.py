"""The demonstration gateway starts and has its two meters."""
import os
import unittest

from peerproc import SOURCE, ProcTestMixin, Proc, mbap, read_req, tcp_exchange


class DemoTest(ProcTestMixin, unittest.TestCase):
    def test_demo_gateway(self):
        script = os.path.join(SOURCE, "tools", "demo", "run-sim.sh")
        sim = self.start(Proc(["/bin/sh", script, "0"]))
        self.assertEqual(sim.kind, "tcp")
        for unit in (1, 2):
            probe = mbap(unit, bytes([0x08, 0x00, 0x00, 0xAA, 0x55]))
            self.assertEqual(tcp_exchange(sim.port, probe), probe)
        status = tcp_exchange(sim.port, read_req(1, 950, 2))
        self.assertEqual(status[9:13], bytes([0x00, 0x00, 0x00, 2 * 96]))
        # The meters of unit 1 have been counting for a while.
        meters = tcp_exchange(sim.port, read_req(1, 300, 16))[9:]
        self.assertEqual(len(meters), 32)
        counts = [int.from_bytes(meters[4 * i + 2:4 * i + 4] + meters[4 * i:4 * i + 2], "big") for i in range(8)]
        self.assertTrue(all(c > 1000 for c in counts), counts)
        code = tcp_exchange(sim.port, read_req(2, 410, 3))
        self.assertNotEqual(code[9:13], b"Kolt")


if __name__ == "__main__":
    unittest.main()

"""The simulator's Ostrabox modules seen from the program side of the
private network of tools/privnet.sh: discovery by broadcast on 5001, the
75-byte records, configuration by MAC, DHCP, the raw log and the faults."""
import socket
import time
import unittest

from peerproc import KOLVSIM, PYTHON, ProcTestMixin, on_device_side, private_network, tcp_exchange, mbap

SCAN = b"02A9C4E6FFFF"
A = "mac=02A9C4E60001,ip=10.77.0.3,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=My Box"
B = "mac=02A9C4E60002,ip=10.77.0.4,mask=255.255.0.0,gw=10.77.0.1,dhcp=00,name=Second"


def modules(*specs):
    argv = [PYTHON, KOLVSIM, "--ostrabox", 502, "--unit", 1, "--http-port", 0]
    for s in specs:
        argv += ["--module", s]
    return on_device_side(argv)


def config(mac, ip, mask="FFFFFF00", gw="0A4D0001", dhcp="00", name="Box"):
    return ("%s %s %s %s %s %s" % (mac, dhcp, ip, mask, gw, name.ljust(32))).encode()


class Udp:
    def __init__(self):
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.s.bind(("0.0.0.0", 0))

    def send(self, data):
        self.s.sendto(data, ("255.255.255.255", 5001))

    def replies(self, wait=0.5):
        out = []
        self.s.settimeout(wait)
        try:
            while True:
                out.append(self.s.recvfrom(2048)[0])
        except socket.timeout:
            return out


class ModuleUdpTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.assertTrue(private_network(), "run through tools/privnet.sh")
        self.sim = self.start(modules(A, B))
        self.udp = Udp()
        self.addCleanup(self.udp.s.close)

    def test_scan_answers_one_record_per_module_uppercase_and_padded(self):
        self.udp.send(SCAN)
        got = sorted(self.udp.replies())
        self.assertEqual(got, [b"02A9C4E60001 00 0A4D0003 FFFFFF00 0A4D0001 My Box" + b" " * 26,
                               b"02A9C4E60002 00 0A4D0004 FFFF0000 0A4D0001 Second" + b" " * 26])
        self.assertTrue(all(len(d) == 75 for d in got))
        log = self.sim.control_json("module log")
        self.assertEqual(bytes.fromhex(log[0]["data"]), SCAN)
        self.assertTrue(log[0]["from"].startswith("10.77.0.1:"))

    def test_configuration_reaches_its_module_only_and_moves_modbus(self):
        # lowercase hex, as the program formats addresses; 10.77.0.5 = 0a4d0005
        rec = config("02A9C4E60002", "0a4d0005", name="Moved B")
        self.udp.send(rec)
        got = self.udp.replies()
        self.assertEqual(got, [b"02A9C4E60002 00 0A4D0005 FFFFFF00 0A4D0001 Moved B" + b" " * 25])
        mods = self.sim.control_json("module list")
        self.assertEqual([m["IP"] for m in mods], ["10.77.0.3", "10.77.0.5"])
        self.assertEqual(mods[0]["Name"], "My Box")
        self.assertEqual(bytes.fromhex(self.sim.control_json("module log")[-1]["data"]), rec)
        reply = on_device_side_read("10.77.0.5", wait=20)
        self.assertEqual(reply[7], 0x03)

    def test_malformed_and_foreign_records_change_nothing(self):
        for rec in (config("02A9C4E60009", "0A4D0006"),            # no such module
                    config("02A9C4E60002", "0A4D0006")[:74],       # 74 bytes
                    config("02A9C4E60002", "0A4D0006") + b" ",     # 76 bytes
                    config("02A9C4E60002", "0A4D00G6"),            # non-hex
                    config("02A9C4E60002", "0A4D0006", dhcp="02")):
            self.udp.send(rec)
        self.assertEqual(self.udp.replies(), [])
        self.assertEqual([m["IP"] for m in self.sim.control_json("module list")], ["10.77.0.3", "10.77.0.4"])

    def test_dhcp_on_takes_an_address_of_its_interface(self):
        self.udp.send(config("02A9C4E60001", "01020304", dhcp="01"))
        got = self.udp.replies()
        self.assertEqual(len(got), 1)
        ip = self.sim.control_json("module list")[0]["IP"]
        self.assertTrue(ip.startswith("10.77.0.") and ip != "10.77.0.4", ip)
        self.assertEqual(got[0][13:15], b"01")

    def test_faults(self):
        cases = [("silent", [], lambda got: self.assertEqual(got, [])),
                 ("junk 4", [], lambda got: self.assertEqual([len(d) for d in got], [75, 75, 74, 76, 75])),
                 ("othermac", [], lambda got: self.assertEqual(got[0][:12], b"02A9C4E60001"))]
        for fault, _, check in cases:
            with self.subTest(fault=fault):
                self.sim.control("module fault 1 " + fault)
                self.udp.send(config("02A9C4E60002", "0A4D0004", mask="FFFF0000"))
                check(self.udp.replies())
        self.sim.control("module fault 1 late 0.8")
        t0 = time.monotonic()
        self.udp.send(SCAN)
        self.udp.s.settimeout(2.0)
        first = self.udp.s.recvfrom(2048)[0]   # A answers at once
        second = self.udp.s.recvfrom(2048)[0]
        self.assertEqual((first[:12], second[:12]), (b"02A9C4E60001", b"02A9C4E60002"))
        self.assertGreater(time.monotonic() - t0, 0.7)


def on_device_side_read(host, wait=0):
    """Modbus/TCP read of register 508 at host:502 (unit 0xFF, as the program reads a module);
    with wait, up to that many seconds for a module that is just moving there to listen."""
    deadline = time.monotonic() + wait
    while True:
        try:
            reply = tcp_exchange(502, mbap(0xFF, bytes([3, 508 >> 8, 508 & 0xFF, 0, 1])), host=host)
        except OSError:
            reply = b""
        if len(reply) > 7 or time.monotonic() >= deadline:
            return reply
        time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()

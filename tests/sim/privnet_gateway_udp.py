"""The simulator's gateway UDP side, seen from the program side of the
private network of tools/privnet.sh: discovery by broadcast, configuration
texts, the raw datagram log and the faults."""
import socket
import time
import unittest

from peerproc import KOLVSIM, PYTHON, ProcTestMixin, on_device_side, private_network, tcp_exchange, mbap

SCAN = b"Module Scan\0"


def gateway(host, *extra):
    return on_device_side([PYTHON, KOLVSIM, "--tcp", 502, "--host", host, "--udp", "--unit", 3] + list(extra))


def fields(reply):
    """Values of a reply by position (the keys are the simulator's own)."""
    return [f.split(" = ", 1)[1] for f in reply.decode().split(";")[:-1]]


def config_text(mac, password, ip, sn="255.255.255.0", gw="10.77.0.1", dhcp="OFF", hn="gw", dns1="0.0.0.0",
                dns2="0.0.0.0"):
    return ("Configure: %s;Password: %s;IP = %s;SN = %s;GW = %s;DHCP = %s;HN = %s;DNS1 = %s;DNS2 = %s;"
            % (mac, password, ip, sn, gw, dhcp, hn, dns1, dns2)).encode() + b"\0"


class UdpSocket:
    def __init__(self, port=0):
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.s.bind(("0.0.0.0", port))

    def broadcast(self, data):
        self.s.sendto(data, ("255.255.255.255", 3250))

    def replies(self, wait=0.5):
        """(data, (ip, port)) of everything that arrives until wait passes quietly."""
        out = []
        self.s.settimeout(wait)
        try:
            while True:
                data, addr = self.s.recvfrom(2048)
                out.append((data, addr, time.monotonic()))
        except socket.timeout:
            return out

    def close(self):
        self.s.close()


class GatewayUdpTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.assertTrue(private_network(), "run through tools/privnet.sh")
        self.gw = self.start(gateway("10.77.0.2", "--mac", "02-00-00-00-00-07", "--hostname", "gwA",
                                     "--password", "secret", "--dhcp", "ON"))
        self.sock = UdpSocket()
        self.addCleanup(self.sock.close)

    def test_scan_answered_to_the_sender_with_twelve_fields(self):
        other = self.start(gateway("10.77.0.3", "--mac", "02-00-00-00-00-08", "--hostname", "gwB"))
        self.sock.broadcast(SCAN)
        got = sorted((fields(d), a[0]) for d, a, _ in self.sock.replies())
        self.assertEqual([len(f) for f, _ in got], [12, 12])
        self.assertEqual([f[3:12] for f, _ in got],
                         [["02-00-00-00-00-07", "10.77.0.2", "255.255.255.0", "0.0.0.0", "ON", "502", "gwA",
                           "0.0.0.0", "0.0.0.0"],
                          ["02-00-00-00-00-08", "10.77.0.3", "255.255.255.0", "0.0.0.0", "OFF", "502", "gwB",
                           "0.0.0.0", "0.0.0.0"]])
        self.assertTrue(all(len(d) <= 1066 for d, _, _ in self.sock.replies(0.1)))
        log = self.gw.control_json("udp log")
        self.assertEqual(bytes.fromhex(log[0]["data"]), SCAN)
        self.assertTrue(log[0]["from"].startswith("10.77.0.1:"))
        self.assertIsNotNone(other)

    def test_matching_configuration_applied_and_modbus_moves(self):
        cfg = UdpSocket(3250)   # the program sends its configuration from 3250
        self.addCleanup(cfg.close)
        cfg.broadcast(config_text("02-00-00-00-00-07", "secret", "10.77.0.4", gw="10.77.0.1", hn="moved"))
        got = cfg.replies()
        # Our own broadcast comes back first; the gateway's short answer after it.
        self.assertEqual([(a[0], a[1]) for _, a, _ in got], [("10.77.0.1", 3250), ("10.77.0.2", 3250)])
        self.assertEqual(got[1][0], b"OK")
        ident = self.gw.control_json("udp identity")
        self.assertEqual((ident["IP"], ident["GW"], ident["HN"], ident["DHCP"]),
                         ("10.77.0.4", "10.77.0.1", "moved", "OFF"))
        probe = mbap(3, bytes([0x08, 0x00, 0x00, 0xAA, 0x55]))
        for _ in range(50):
            try:
                self.assertEqual(tcp_exchange(502, probe, host="10.77.0.4"), probe)
                break
            except OSError:
                time.sleep(0.05)
        else:
            self.fail("Modbus/TCP did not move")
        self.sock.broadcast(SCAN)
        self.assertEqual(fields(self.sock.replies()[0][0])[4], "10.77.0.4")

    def test_wrong_password_or_mac_gets_no_answer_and_changes_nothing(self):
        for text in (config_text("02-00-00-00-00-07", "wrong", "10.77.0.5"),
                     config_text("02-00-00-00-00-99", "secret", "10.77.0.5"),
                     b"Configure: garbage\0"):
            with self.subTest(text=text):
                self.sock.broadcast(text)
                self.assertEqual(self.sock.replies(), [])
        self.assertEqual(self.gw.control_json("udp identity")["IP"], "10.77.0.2")
        self.assertEqual(len(self.gw.control_json("udp log")), 3)

    def test_silent_and_late_faults(self):
        self.gw.control("udp fault silent")
        self.sock.broadcast(SCAN)
        self.assertEqual(self.sock.replies(), [])
        self.gw.control("udp fault late 0.8")
        t0 = time.monotonic()
        self.sock.broadcast(SCAN)
        got = self.sock.replies(1.5)
        self.assertEqual(len(got), 1)
        self.assertGreater(got[0][2] - t0, 0.7)


if __name__ == "__main__":
    unittest.main()

"""The simulator's register map as an independent Modbus client (pymodbus)
sees it: every block, the encodings, and the blocks of each model."""
import json
import os
import socket
import struct
import tempfile
import unittest

from peerproc import ProcTestMixin, read_req, recv_exact, simulator  # noqa: I100 (before pymodbus)

from pymodbus.client import ModbusTcpClient

# (first register, count, extended only) of every read telegram the program sends.
READ_BLOCKS = [
    (100, 66, False), (200, 74, False), (300, 16, False), (320, 1, False), (350, 30, False),
    (402, 4, False), (410, 3, False), (500, 41, False), (537, 2, False), (400, 1, False),
    (539, 2, False), (950, 12, False), (1000, 120, False),
    (100, 72, True), (200, 84, True), (350, 50, True), (406, 1, True), (500, 70, True),
    (172, 10, True), (184, 4, True), (188, 3, True), (700, 4, True), (704, 3, True),
    (600, 42, True), (600, 14, True), (642, 42, True), (642, 14, True), (707, 42, True),
    (707, 14, True), (749, 42, True), (749, 14, True), (330, 20, True), (800, 36, True),
    (840, 36, True), (508, 1, False), (500, 75, True),
]


def f32(words):
    """Float from two registers, low-order word first."""
    return struct.unpack(">f", struct.pack(">HH", words[1], words[0]))[0]


def u32(words):
    return words[0] | words[1] << 16


class RegisterMapTest(ProcTestMixin, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = simulator("--tcp", 0, "--unit", "1", "--unit", "2:basic", "--rated-voltage", 400,
                            "--firmware", 312, "--second-version", 121, "--network", 4)

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(self.client.connect())
        self.addCleanup(self.client.close)

    def read(self, reg, count, unit=1):
        return self.client.read_holding_registers(reg - 1, count, slave=unit)

    def test_every_block_reads_on_the_extended_model(self):
        for reg, count, _ext in READ_BLOCKS:
            with self.subTest(reg=reg, count=count):
                rr = self.read(reg, count)
                self.assertFalse(rr.isError(), rr)
                self.assertEqual(len(rr.registers), count)

    def test_basic_model_refuses_the_extended_blocks(self):
        for reg, count, ext in READ_BLOCKS:
            with self.subTest(reg=reg, count=count):
                rr = self.read(reg, count, unit=2)
                if ext:
                    self.assertTrue(rr.isError(), "basic model answered %d+%d" % (reg, count))
                    self.assertEqual(rr.exception_code, 2)
                else:
                    self.assertFalse(rr.isError(), rr)

    def test_unmapped_register_is_an_illegal_address(self):
        for reg, count in ((99, 2), (182, 2), (836, 4), (401, 1), (575, 1)):
            with self.subTest(reg=reg):
                rr = self.read(reg, count)
                self.assertTrue(rr.isError())
                self.assertEqual(rr.exception_code, 2)

    def test_encodings_on_the_wire(self):
        # A float set through the control socket: 1.0 travels as 00 00 3F 80.
        self.sim.control("setf 1 100 1.0")
        self.sim.control("set 1 405 400")
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=3) as s:
            s.sendall(read_req(1, 100, 2))
            reply = recv_exact(s, 9 + 4)
            self.assertEqual(reply[6:9], bytes([1, 3, 4]))
            self.assertEqual(reply[9:13], bytes([0x00, 0x00, 0x3F, 0x80]))
            # A 16-bit word travels high byte first: 400 V = 01 90.
            s.sendall(read_req(1, 405, 1))
            reply = recv_exact(s, 9 + 2)
            self.assertEqual(reply[9:11], bytes([0x01, 0x90]))
        self.sim.control("release 1")

    def test_meter_count_above_2_31(self):
        count = 0x9ABCDEF0
        self.sim.control("freeze 1")
        try:
            rr = self.client.write_registers(300 - 1, [count & 0xFFFF, count >> 16] * 8, slave=1)
            self.assertFalse(rr.isError(), rr)
            words = self.read(300, 16).registers
            self.assertEqual(u32(words[0:2]), count)
            self.assertEqual(words[0:2], [0xDEF0, 0x9ABC])
        finally:
            self.sim.control("live 1")

    def test_type_code_and_device_info(self):
        raw = struct.pack(">3H", *self.read(410, 3).registers)
        self.assertEqual(raw[:4], b"Kolt")
        self.assertEqual(len(raw.rstrip(b"\0")), 6)
        raw = struct.pack(">3H", *self.read(410, 3, unit=2).registers)
        self.assertNotEqual(raw[:4], b"Kolt")
        self.assertEqual(self.read(402, 4).registers, [312, 121, 500, 400])

    def test_model_switch_changes_type_code_and_map(self):
        self.sim.control("model 2 extended")
        try:
            raw = struct.pack(">3H", *self.read(410, 3, unit=2).registers)
            self.assertEqual(raw[:4], b"Kolt")
            self.assertFalse(self.read(100, 72, unit=2).isError())
        finally:
            self.sim.control("model 2 basic")
        self.assertTrue(self.read(100, 72, unit=2).isError())

    def test_live_values_are_plausible(self):
        m = self.read(100, 72).registers
        v = [f32(m[2 * i:2 * i + 2]) for i in range(36)]
        for u in v[1:4]:
            self.assertAlmostEqual(u, 400 / 3 ** 0.5, delta=15)
        for u in v[4:7]:
            self.assertAlmostEqual(u, 400, delta=25)
        for i in v[8:11]:
            self.assertTrue(0 < i <= 5.0)
        self.assertAlmostEqual(v[19], sum(v[16:19]), delta=1.0)
        self.assertTrue(49.5 < v[28] < 50.5)
        self.assertTrue(0 < v[32] <= 1.0)
        self.assertAlmostEqual(v[33], sum(v[1:4]) / 3, delta=0.5)
        mm = self.read(200, 84).registers
        mmv = [f32(mm[2 * i:2 * i + 2]) for i in range(42)]
        self.assertGreaterEqual(mmv[1] + 1e-3, v[1] - 10)   # max tracks the phase voltage
        self.assertLessEqual(mmv[29], mmv[1])                # its minimum lies below
        harm = self.read(600, 42).registers
        thd = self.read(184, 4).registers
        for p in range(3):
            self.assertGreater(thd[1 + p], 0)
            self.assertGreaterEqual(thd[1 + p], max(harm[14 * p:14 * p + 14]))

    def test_configuration_block_defaults(self):
        cfg = self.read(500, 75).registers
        raw = struct.pack(">75H", *cfg)
        self.assertEqual(cfg[0:2], [100, 100])                     # pulse constants
        self.assertEqual(raw[16], 1)                               # 508 high = address
        self.assertEqual(raw[75] & 0x1F, 4)                        # System = network type
        self.assertEqual(raw[77:79], b"\x80\x80")                  # both outputs off
        self.assertEqual(raw[130:139], b"\xff" * 9)                # MeanMeas unused


class SettingsTest(ProcTestMixin, unittest.TestCase):
    """Model, versions, rated values and configuration from a JSON file and
    the command line (which wins)."""

    def test_json_file_and_command_line(self):
        settings = {
            "mode": "gateway", "rated_voltage": 100, "rated_current": 1, "network": 3,
            "firmware": 150, "registers": {"537": 0x0F03},
            "units": [{"address": 4, "model": "basic", "second_version": 99},
                      {"address": 6, "type_code": "KoltAB", "registers": {"540": 0x0C00},
                       "logger_records": 3}],
        }
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as fh:
            json.dump(settings, fh)
        self.addCleanup(os.unlink, fh.name)
        sim = self.start(simulator("--config", fh.name, "--firmware", 401))
        client = ModbusTcpClient("127.0.0.1", port=sim.port, timeout=3)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        info = client.read_holding_registers(401, 4, slave=4).registers
        self.assertEqual(info, [401, 99, 100, 100])
        code = struct.pack(">3H", *client.read_holding_registers(409, 3, slave=6).registers)
        self.assertEqual(code, b"KoltAB")
        self.assertEqual(client.read_holding_registers(536, 1, slave=4).registers, [0x0F03])
        self.assertEqual(client.read_holding_registers(950, 1, slave=6).registers, [6])
        # Network type 3: the phase-to-neutral voltages are 0, U12 is about 100 V.
        m = client.read_holding_registers(99, 14, slave=4).registers
        self.assertEqual(m[2:8], [0] * 6)
        self.assertAlmostEqual(f32(m[8:10]), 100.0, delta=6)
        # Ratios for 1 A: 100 x 10^-2 as mantissa and exponent.
        cfg = client.read_holding_registers(501, 6, slave=4).registers
        self.assertEqual(cfg[2:4], [100, 100])
        self.assertEqual(cfg[5], 0xFEFE)

    def test_ostrabox_marks_the_module(self):
        sim = self.start(simulator("--ostrabox", 0, "--http-port", 0, "--unit", 3))
        client = ModbusTcpClient("127.0.0.1", port=sim.port, timeout=3)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        word = client.read_holding_registers(507, 1, slave=0xFF).registers[0]
        self.assertEqual(word >> 8, 3)
        self.assertEqual(word & 0x40, 0x40)
        self.assertEqual(client.read_holding_registers(405, 1, slave=0xFF).registers, [2])


if __name__ == "__main__":
    unittest.main()

"""Writes act on the simulated meter as on a real one: the next read shows
their effect."""
import struct
import time
import unittest

from peerproc import ProcTestMixin, simulator  # noqa: I100 (before pymodbus)

from pymodbus.client import ModbusTcpClient


def f32(words):
    return struct.unpack(">f", struct.pack(">HH", words[1], words[0]))[0]


def floats(words):
    return [f32(words[i:i + 2]) for i in range(0, len(words), 2)]


def u32(words):
    return words[0] | words[1] << 16


class WriteTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--network", 4, "--seed", 7))
        self.client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(self.client.connect())
        self.addCleanup(self.client.close)

    def read(self, reg, count):
        rr = self.client.read_holding_registers(reg - 1, count, slave=1)
        self.assertFalse(rr.isError(), rr)
        return rr.registers

    def write(self, reg, values):
        rr = self.client.write_registers(reg - 1, list(values), slave=1)
        self.assertFalse(rr.isError(), rr)

    def test_meters_are_set_and_keep_counting(self):
        self.sim.control("freeze 1")
        counts = [1000 * (i + 1) for i in range(8)]
        self.write(300, sum(([c & 0xFFFF, c >> 16] for c in counts), []))
        words = self.read(300, 16)
        self.assertEqual([u32(words[2 * i:2 * i + 2]) for i in range(8)], counts)
        self.sim.control("live 1")
        self.sim.control("advance 1 3600")     # one hour of incoming active power
        words = self.read(300, 16)
        now = [u32(words[2 * i:2 * i + 2]) for i in range(8)]
        self.assertGreater(now[0], counts[0] + 100)   # tariff 1, P incoming, in Wh
        self.assertEqual(now[1], counts[1])           # tariff 2 idle

    def test_meter_reset_by_mask(self):
        self.sim.control("freeze 1")
        self.write(300, [5, 0] * 8)
        self.write(420, [0x0081])
        words = self.read(300, 16)
        self.assertEqual([u32(words[2 * i:2 * i + 2]) for i in range(8)], [0, 5, 5, 5, 5, 5, 5, 0])

    def test_status_word_tariff_and_output_simulation(self):
        self.assertEqual(self.read(400, 1)[0] & 0x0007, 0)
        self.write(400, [0x0C00])                       # tariff command, choice 2
        self.assertEqual(self.read(400, 1)[0] & 0x0004, 0x0004)
        self.sim.control("freeze 1")
        before = self.read(300, 16)
        self.sim.control("live 1")
        self.sim.control("advance 1 3600")
        after = self.read(300, 16)
        self.assertEqual(u32(after[0:2]), u32(before[0:2]))          # tariff 1 stands
        self.assertGreater(u32(after[2:4]), u32(before[2:4]))        # tariff 2 counts
        self.write(400, [0x0800])                       # tariff command, choice 1
        self.assertEqual(self.read(400, 1)[0] & 0x0004, 0)
        self.write(400, [0x0100 | 0x2000])              # output 1 on
        self.assertEqual(self.read(400, 1)[0] & 0x0003, 0x0001)
        self.write(400, [0x0200 | 0x4000])              # output 2 on
        self.assertEqual(self.read(400, 1)[0] & 0x0003, 0x0003)
        self.write(400, [0x0100])                       # output 1 off
        self.assertEqual(self.read(400, 1)[0] & 0x0003, 0x0002)

    def test_reset_gives_the_meter_back_as_it_started(self):
        # A meter that stands still, so that its start can be read back.
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--network", 4, "--freeze"))
        self.client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(self.client.connect())
        self.addCleanup(self.client.close)
        start = self.read(300, 16)
        self.write(400, [0x0C00 | 0x0100 | 0x2000])     # tariff 2, output 1 on
        self.write(300, [9, 0] * 8)
        self.sim.control("set 1 320 3")
        self.sim.control("live 1")
        self.sim.control("fault 1 100 2 exception")
        self.sim.control("silent 1 on")
        self.assertEqual(self.sim.control("reset 1"), "reset")
        self.assertEqual(self.read(400, 1)[0] & 0x0007, 0)
        self.assertEqual(self.read(300, 16), start)
        self.assertEqual(self.read(320, 1), [0])
        self.assertEqual(len(self.read(100, 2)), 2)      # no fault, no silence
        status = self.sim.control_json("status 1")
        self.assertEqual((status["tariff"], status["outputs"], status["frozen"]), (0, [0, 0], True))
        with self.assertRaises(RuntimeError):
            self.sim.control("reset 2")

    def test_minmax_reset_by_bit(self):
        self.sim.control("freeze 1")
        u1n = floats(self.read(100, 4))[1]
        i1 = floats(self.read(116, 2))[0]
        self.sim.control("setf 1 202 999.0")        # U1Nmax
        self.sim.control("setf 1 258 1.0")          # U1Nmin
        self.sim.control("setf 1 216 99.0")         # I1max
        cases = [(0x0001, 202, u1n), (0x0002, 258, u1n), (0x0004, 216, i1)]
        for bit, reg, expected in cases:
            with self.subTest(bit=bit):
                self.write(430, [bit])
                self.assertAlmostEqual(floats(self.read(reg, 2))[0], expected, places=3)
        # Only the chosen groups restart.
        self.sim.control("setf 1 202 999.0")
        self.write(430, [0x0004])
        self.assertEqual(floats(self.read(202, 2))[0], 999.0)

    def test_harmonic_maxima_reset(self):
        self.sim.control("freeze 1")
        self.sim.control("set 1 707 999")           # Harm_Umax, phase 1, order 2
        self.sim.control("set 1 749 999")           # Harm_Imax
        self.sim.control("set 1 700 999 999")       # UnbUmax, THDUmax[0]
        self.write(430, [0x1400])                   # current window: THD I and harmonics of I
        self.assertEqual(self.read(707, 1)[0], 999)
        self.assertEqual(self.read(749, 1)[0], self.read(642, 1)[0])
        self.write(430, [0x0B00])                   # voltage window
        self.assertEqual(self.read(707, 1)[0], self.read(600, 1)[0])
        self.assertEqual(self.read(700, 2), self.read(184, 2))

    def test_mean_value_resets(self):
        cfg = self.read(565, 5)
        raw = bytearray(struct.pack(">5H", *cfg))
        raw[0] = 0                                  # slot 0: U1N
        self.write(565, struct.unpack(">5H", bytes(raw)))
        self.sim.control("interval 1")
        mean = floats(self.read(800, 2))[0]
        self.assertAlmostEqual(mean, 400 / 3 ** 0.5, delta=15)
        self.sim.control("freeze 1")
        self.sim.control("setf 1 840 9999.0")       # AvgMinMax max of slot 0
        self.sim.control("setf 1 858 1.0")          # min of slot 0
        self.write(431, [0x0020, 0x0000])           # word 1: minima of slot 0
        self.assertAlmostEqual(floats(self.read(858, 2))[0], mean, places=3)
        self.assertEqual(floats(self.read(840, 2))[0], 9999.0)
        self.write(431, [0x0000, 0x0020])           # word 2: maxima of slot 0
        self.assertAlmostEqual(floats(self.read(840, 2))[0], mean, places=3)
        # Power quantity 0: largest at 330, smallest at 340.
        self.sim.control("setf 1 340 -5.0")
        self.write(431, [0x0001, 0x0000])
        newest = floats(self.read(350, 2))[0]
        self.assertAlmostEqual(floats(self.read(340, 2))[0], newest, places=3)

    def test_configuration_is_stored(self):
        cfg = self.read(500, 75)
        raw = bytearray(struct.pack(">75H", *cfg))
        raw[18:18 + 10] = b"Feeder 7\nA"            # Description from 509
        raw[52:54] = struct.pack(">H", 1234)        # Limit1 of output 1 (533)
        self.write(500, struct.unpack(">41H", bytes(raw[:82])))
        self.write(541, struct.unpack(">34H", bytes(raw[82:150])))
        self.assertEqual(struct.pack(">75H", *self.read(500, 75)), bytes(raw))

    def test_network_type_change_moves_the_measurands(self):
        raw = bytearray(struct.pack(">H", self.read(537, 1)[0]))
        raw[1] = 0                                   # single-phase
        self.write(537, struct.unpack(">H", bytes(raw)))
        m = floats(self.read(100, 72))
        self.assertAlmostEqual(m[0], 400 / 3 ** 0.5, delta=15)
        self.assertEqual(m[1:4], [0.0, 0.0, 0.0])
        self.assertEqual(m[8:11], [0.0, 0.0, 0.0])

    def test_display_and_outputs(self):
        self.write(537, [0x0C04])                   # brightness 12, refresh 0, network 4
        self.assertEqual(self.read(537, 1), [0x0C04])
        self.write(538, [0x0041, 0x801F])           # Image 0, output 1 pulse, output 2 off, sync 31 min
        self.assertEqual(self.read(537, 3), [0x0C04, 0x0041, 0x801F])

    def test_address_change_moves_the_meter(self):
        word = self.read(508, 1)[0]
        self.write(508, [(9 << 8) | (word & 0xFF)])
        rr = self.client.read_holding_registers(507, 1, slave=9)
        self.assertFalse(rr.isError(), rr)
        rr = self.client.read_holding_registers(507, 1, slave=1)
        self.assertTrue(rr.isError())
        self.assertEqual(rr.exception_code, 0x0B)

    def test_unwritable_registers_are_refused(self):
        for reg in (100, 402, 410, 950, 1000):
            with self.subTest(reg=reg):
                rr = self.client.write_registers(reg - 1, [1], slave=1)
                self.assertTrue(rr.isError())
                self.assertEqual(rr.exception_code, 2)


class LoggerTest(ProcTestMixin, unittest.TestCase):
    def setUp(self):
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--freeze"))
        self.client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(self.client.connect())
        self.addCleanup(self.client.close)

    def read(self, reg, count):
        rr = self.client.read_holding_registers(reg - 1, count, slave=1)
        self.assertFalse(rr.isError(), rr)
        return rr.registers

    def write(self, reg, values):
        rr = self.client.write_registers(reg - 1, list(values), slave=1)
        self.assertFalse(rr.isError(), rr)

    def set_logger(self, word):
        self.write(540, [word])

    def test_records_follow_the_interval(self):
        self.set_logger(0x0C00 | 0x1000)            # three power-interval channels
        self.sim.control("live 1")
        self.sim.control("advance 1 %d" % (15 * 60 * 4 + 1))   # four 15-minute intervals
        status = self.read(950, 12)
        self.assertEqual(status[1], 12)
        values = floats(self.read(1000, 24))
        self.assertTrue(all(v >= 0.0 for v in values))
        self.assertGreater(values[0], 100.0)        # P incoming, watts
        self.assertEqual(status[2:], [0] * 10)

    def test_logger_reset_and_interval_restart(self):
        self.set_logger(0x0C00)
        self.sim.control("logger 1 seed 5")
        self.assertEqual(self.read(951, 1), [10])
        self.assertEqual([round(v, 3) for v in floats(self.read(1000, 8))], [1.0, 1.01, 2.0, 2.01])
        self.write(970, [2])                        # restart the interval: next record is interrupted
        self.sim.control("interval 1")
        status = self.read(950, 12)
        self.assertEqual(status[1], 12)
        self.assertEqual(status[2], 1000 + 2 * 10)
        self.write(970, [3])                        # logger reset
        self.assertEqual(self.read(950, 12), [0] * 12)

    def test_block_read_from_the_top(self):
        # The way the logger window reads: whole records, newest first, in
        # blocks of at most 120 registers from one past the last value down.
        self.set_logger(0x0C00 | 0x1000 | 0x4000)   # four channels: blocks of 120 registers
        self.sim.control("logger 1 seed 77")
        values = self.read(951, 1)[0]
        n = 4
        self.assertEqual(values, 77 * n)
        start, remaining, block = 2 * values + 999, 77 * 2 * n, 120
        records = []
        while remaining > 0:
            regs = min(block, remaining)
            start -= regs
            rr = self.client.read_holding_registers(start, regs, slave=1)
            self.assertFalse(rr.isError(), rr)
            f = floats(rr.registers)
            for last in range(len(f) - 1, -1, -n):
                records.append([round(v, 3) for v in f[last - n + 1:last + 1]])
            remaining -= regs
        self.assertEqual(len(records), 77)
        self.assertEqual(records[0], [77.0, 77.01, 77.02, 77.03])
        self.assertEqual(records[-1], [1.0, 1.01, 1.02, 1.03])

    def test_full_logger_stops_or_rolls(self):
        self.set_logger(0x0C00)                     # two channels, stop when full
        self.sim.control("logger 1 seed 8000")
        self.assertEqual(self.read(950, 2), [0x0000, 16000])
        self.sim.control("interval 1")
        self.assertEqual(self.read(950, 2), [0x0100, 16000])
        self.write(970, [3])
        self.set_logger(0x0E00 | 0x1000)            # three channels, ring mode
        self.sim.control("logger 1 seed 5333")       # 15999 values: the capacity for 3
        self.sim.control("logger 1 break")
        self.sim.control("logger 1 seed 1 9000")     # one more: the oldest record goes
        status = self.read(950, 3)
        self.assertEqual(status[:2], [0x0200, 15999])
        self.assertEqual(status[2], 1000 + 2 * (15999 - 3))
        self.assertEqual(floats(self.read(1000, 2))[0], 2.0)
        last = floats(self.read(1000 + 2 * (15999 - 3), 6))
        self.assertEqual([round(v, 2) for v in last], [9000.0, 9000.01, 9000.02])

    def test_seeded_from_the_command_line(self):
        self.sim.stop()
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--set", "540=0x4C00",
                                        "--logger-records", 48))
        client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        status = client.read_holding_registers(949, 12, slave=1).registers
        self.assertEqual(status[:2], [0, 3 * 48])
        values = floats(client.read_holding_registers(999, 6, slave=1).registers)
        p, q, s = values                             # P.inc, Q.ind, S of the oldest record
        self.assertGreater(p, 0.0)
        self.assertGreaterEqual(s * 1.0001, p)

    def test_logger_fills_on_its_own(self):
        self.sim.stop()
        self.sim = self.start(simulator("--tcp", 0, "--unit", 1, "--logger-interval", 0.2,
                                        "--set", "540=0x0C00"))
        client = ModbusTcpClient("127.0.0.1", port=self.sim.port, timeout=3)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        # Records come with the simulator's own clock: a loaded machine may
        # slow it, so the test waits for them (four records, eight values).
        deadline = time.monotonic() + 30
        status = client.read_holding_registers(949, 2, slave=1).registers
        while status[1] < 8 and time.monotonic() < deadline:
            time.sleep(0.1)
            status = client.read_holding_registers(949, 2, slave=1).registers
        self.assertGreaterEqual(status[1], 8)
        self.assertEqual(status[1] % 2, 0)


if __name__ == "__main__":
    unittest.main()

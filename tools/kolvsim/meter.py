"""One simulated Kolv power meter: its registers, live values and writes."""
import math
import random
import time

from . import regmap as rm
from .regmap import float_to_words, words_to_float, u32_to_words, words_to_u32, s16

NREG = 33100


class ModbusError(Exception):
    """A request the meter answers with a Modbus exception code."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


# Harmonic profile of the voltages and currents, 0.1 % per order 2..15.
HARM_U_PROFILE = [3, 25, 2, 35, 1, 15, 1, 8, 1, 10, 1, 6, 1, 3]
HARM_I_PROFILE = [12, 90, 6, 140, 4, 60, 3, 30, 2, 35, 2, 20, 1, 10]


class Meter:
    """Register image and behaviour of one meter.

    Live values move on `tick`; `read` and `write` act on the register image
    as the device does.  Registers set through the control interface are
    pinned: the live model leaves them alone until they are released.
    """

    def __init__(self, address=1, model="extended", firmware=312, second_version=120,
                 rated_i=500, rated_u=400, network=4, type_code=None, meter_scale=0,
                 seed=1, logger_interval=None, config=None, clock=time.monotonic):
        self.regs = [0] * NREG
        self.pinned = set()
        self.rng = random.Random(seed)
        self._clock = clock
        self.offset = 0.0
        self.frozen = False
        self.silent = False
        self.address = address
        self.logger_interval_override = logger_interval
        self.tariff = 0
        self.outputs = [0, 0]
        self.meters = [0] * 8
        self.meter_frac = [0.0] * 8
        self.type_code_basic = "Kolv10"
        self.type_code_ext = "Kolt20"
        if type_code:
            if type_code.startswith("Kolt"):
                self.type_code_ext = type_code
            else:
                self.type_code_basic = type_code
        self.model = model
        self._set(rm.REG_DEVINFO, [firmware & 0xFFFF, second_version & 0xFFFF,
                                   rated_i & 0xFFFF, rated_u & 0xFFFF])
        self._set(rm.REG_METERSCALE, [meter_scale & 0xFFFF])
        self._default_config(rated_i, rated_u, network)
        if config:
            for reg, value in config.items():
                self._set(int(reg), [int(value) & 0xFFFF])
        self.set_model(model)
        self._after_config_change(500, 75)
        self.meters = [words_to_u32(self.regs[rm.REG_METERS + 2 * i:rm.REG_METERS + 2 * i + 2])
                       for i in range(8)]
        self.tariff = 1 if self.regs[rm.REG_STATUS] & rm.ST_TARIFF else 0
        # Live state.
        self.load = [0.55, 0.45, 0.5]
        self.phi = [math.radians(25), math.radians(18), math.radians(30)]
        self.uvar = [1.0, 1.0, 1.0]
        self.freq = 50.0
        self.harm_noise = [[1.0] * 14 for _ in range(6)]
        self.meas = [0.0] * 36
        self.minmax = [0.0] * 42
        self.harm_max = {}
        self.last_tick = self.clock()
        self.interval_start = self.last_tick
        self.accum = {}
        self.slow = {}
        self.accum_time = 0.0
        self.breaks_pending = False
        self.logger_mode_stopped = False
        self.values = 0
        self.breaks = [0] * 10
        self.break_next = 0
        self._compute_live(0.0)
        self._reset_all_extremes()
        self._seed_intervals()
        self._write_logger_status()

    def clock(self):
        return self._clock() + self.offset

    def advance(self, seconds):
        """Let simulated time run ahead (the logger and intervals follow)."""
        self.offset += float(seconds)
        self.tick()

    # ------------------------------------------------------------------ map
    def set_model(self, model):
        if model not in ("basic", "extended"):
            raise ValueError("model must be basic or extended")
        self.model = model
        code = self.type_code_ext if model == "extended" else self.type_code_basic
        self._set(rm.REG_TYPECODE, rm.text_to_words(code, 3))
        self._set(rm.REG_PROBE, [self.cfg_byte(541, True) if self.extended else 0])

    @property
    def extended(self):
        return self.model == "extended"

    def blocks(self):
        return rm.BASIC_BLOCKS + (rm.EXTENDED_BLOCKS if self.extended else [])

    def readable(self, first, count):
        """First is a register number; every register must be mapped."""
        blocks = self.blocks()
        return all(rm.in_blocks(blocks, r, 1) for r in range(first, first + count))

    def writable(self, first, count):
        last = first + count - 1
        for r in range(first, last + 1):
            if not any(lo <= r <= hi and (self.extended or not ext)
                       for lo, hi, ext in rm.WRITABLE):
                return False
        return True

    # ------------------------------------------------------------ registers
    def _set(self, reg, words, force=True):
        for i, w in enumerate(words):
            if force or (reg + i) not in self.pinned:
                self.regs[reg + i] = int(w) & 0xFFFF

    def _live(self, reg, words):
        """Write live values, leaving pinned registers alone."""
        self._set(reg, words, force=False)

    def _floats(self, reg, n):
        return [words_to_float(self.regs[reg + 2 * i: reg + 2 * i + 2]) for i in range(n)]

    def _live_floats(self, reg, values):
        words = []
        for v in values:
            words += float_to_words(v)
        self._live(reg, words)

    def check_range(self, reg, count):
        if reg < 1 or count < 1 or reg + count > NREG:
            raise ValueError("registers %d..%d outside 1..%d" % (reg, reg + count - 1, NREG - 1))

    def pin(self, reg, words):
        """Set registers from the control interface and keep them fixed."""
        self.check_range(reg, len(words))
        self._set(reg, words)
        for i in range(len(words)):
            self.pinned.add(reg + i)
        self._after_config_change(reg, len(words))

    def unpin(self, reg=None, count=1):
        if reg is None:
            self.pinned.clear()
        else:
            for r in range(reg, reg + count):
                self.pinned.discard(r)

    def read(self, first, count):
        """Registers first .. first+count-1 (register numbers)."""
        if count < 1 or count > 125:
            raise ModbusError(0x03)
        if not self.readable(first, count):
            raise ModbusError(0x02)
        self.tick()
        return list(self.regs[first:first + count])

    def write(self, first, values):
        count = len(values)
        if count < 1 or count > 123:
            raise ModbusError(0x03)
        if not self.writable(first, count):
            raise ModbusError(0x02)
        self.tick()
        for i, v in enumerate(values):
            self._write_one(first + i, v & 0xFFFF)
        self._after_config_change(first, count)

    def _write_one(self, reg, value):
        if rm.REG_METERS <= reg < rm.REG_METERS + 16:
            self.regs[reg] = value
            i = (reg - rm.REG_METERS) // 2
            self.meters[i] = words_to_u32(self.regs[rm.REG_METERS + 2 * i: rm.REG_METERS + 2 * i + 2])
            self.meter_frac[i] = 0.0
        elif reg == rm.REG_STATUS:
            self._write_status(value)
        elif reg == rm.REG_RESETMETER:
            for i in range(8):
                if value & (1 << i):
                    self.meters[i] = 0
                    self.meter_frac[i] = 0.0
                    self.pinned.difference_update({rm.REG_METERS + 2 * i, rm.REG_METERS + 2 * i + 1})
            self._write_meters()
        elif reg == rm.REG_RESETMINMAX:
            self._reset_minmax(value)
        elif reg in (rm.REG_RESETMINMAX + 1, rm.REG_RESETMINMAX + 2):
            self._reset_mean(reg - rm.REG_RESETMINMAX, value)
        elif reg == rm.REG_LOGCMD:
            if value == 3:
                self.logger_reset()
            elif value == 2:
                self.restart_interval()
        elif rm.REG_CONFIG <= reg <= 574:
            self.regs[reg] = value
            self.pinned.discard(reg)

    def _write_status(self, value):
        if value & rm.ST_TARIFF_CMD:
            self.tariff = 1 if value & rm.ST_TARIFF_CHOICE else 0
        if value & rm.ST_SEL_OUT1:
            self.outputs[0] = 1 if value & rm.ST_OUT1_STATE else 0
        if value & rm.ST_SEL_OUT2:
            self.outputs[1] = 1 if value & rm.ST_OUT2_STATE else 0
        self._write_status_reg()

    def _write_status_reg(self):
        word = (rm.ST_OUT1 if self.outputs[0] else 0) | (rm.ST_OUT2 if self.outputs[1] else 0)
        if self.tariff:
            word |= rm.ST_TARIFF
        self._live(rm.REG_STATUS, [word])

    # -------------------------------------------------------- configuration
    def _default_config(self, rated_i, rated_u, network):
        cfg = bytearray(150)          # registers 500..574, wire order

        def put16(reg, value):
            off = 2 * (reg - 500)
            cfg[off] = (value >> 8) & 0xFF
            cfg[off + 1] = value & 0xFF

        put16(500, 100)
        put16(501, 100)
        mant, exps = rm.ratio_to_device(rated_u, rated_u, rated_i / 100.0, rated_i / 100.0)
        for i, m in enumerate(mant):
            put16(502 + i, m & 0xFFFF)
        cfg[12:16] = bytes(e & 0xFF for e in exps)
        cfg[16] = self.address & 0xFF           # 508 high: Address
        cfg[17] = 3 + 8 * 1                     # 508 low: CommByte, 9600 baud, even parity
        wc = rm.WIRING_CLASS.get(network, 2)
        cfg[74] = 0x08                          # 537 high: Display
        cfg[75] = network & 0x1F                # 537 low: System
        cfg[76] = 0                             # 538 high: Image
        cfg[77] = 0x80                          # Digout[0]
        cfg[78] = 0x80                          # Digout[1]
        cfg[79] = 15                            # EnergyControl: 15 min interval
        put16(540, 0)                           # Logger
        cfg[82] = 2                             # 541 high: Freq
        cfg[83] = 0x10                          # 541 low: DispMode
        loop = rm.LOOP_DEF[wc].ljust(22, b"\0")
        user = rm.USER_DEF[wc].ljust(22, b"\0")
        cfg[84:106] = loop
        cfg[106:128] = user
        put16(564, 0)                           # Mean_Log
        cfg[130:140] = bytes([255] * 10)        # MeanMeas
        cfg[140:150] = bytes([255] * 10)        # MinMaxLogger
        self._set(rm.REG_CONFIG, rm.bytes_to_words(bytes(cfg)))

    def config_bytes(self):
        return rm.words_to_bytes(self.regs[500:575])

    def cfg_byte(self, reg, high):
        w = self.regs[reg]
        return (w >> 8) & 0xFF if high else w & 0xFF

    @property
    def network_type(self):
        return self.cfg_byte(537, False) & 0x1F

    @property
    def wiring_class(self):
        return rm.WIRING_CLASS.get(self.network_type, 2)

    @property
    def logger_word(self):
        return self.regs[540]

    @property
    def energy_control(self):
        return self.cfg_byte(539, False)

    def mean_slots(self):
        """(slot, code) of the nine mean-value slots in use."""
        if not self.extended:
            return []
        raw = rm.words_to_bytes(self.regs[565:570])
        return [(k, raw[k]) for k in range(9) if raw[k] != 255]

    def ratios(self):
        mant = self.regs[502:506]
        e = rm.words_to_bytes(self.regs[506:508])
        exps = [b - 256 if b & 0x80 else b for b in e]
        uprim, usec, iprim, isec = rm.ratio_from_device(mant, exps)
        return uprim, usec, iprim, isec

    def _after_config_change(self, first, count):
        last = first + count - 1
        if first <= 508 <= last:
            addr = self.cfg_byte(508, True)
            if 1 <= addr <= 247:
                self.address = addr
        if first <= 541 <= last and self.extended:
            self._live(rm.REG_PROBE, [self.cfg_byte(541, True)])

    # ---------------------------------------------------------- live model
    def interval_seconds(self):
        if self.logger_interval_override:
            return float(self.logger_interval_override)
        if self.energy_control & 0x80:
            return None                         # external synchronisation
        minutes = self.energy_control & 0x3F
        return 60.0 * (minutes or 15)

    def tick(self, now=None):
        now = self.clock() if now is None else now
        dt = max(0.0, now - self.last_tick)
        self.last_tick = now
        if self.frozen:
            self.interval_start += dt
            return
        # Long gaps advance in steps so intervals and the logger keep up.
        length = self.interval_seconds()
        max_step = min(1.0, length / 2.0) if length else 1.0
        while dt > 0.0:
            step = min(dt, max_step)
            dt -= step
            self._compute_live(step)
            self._accumulate(step)
            t_end = now - dt
            if length and t_end - self.interval_start >= length:
                self.interval_start += length
                if t_end - self.interval_start > length:
                    self.interval_start = t_end
                self.end_interval()

    def _walk(self, value, lo, hi, sigma):
        value += self.rng.gauss(0.0, sigma)
        return min(hi, max(lo, value))

    def _compute_live(self, dt):
        r = self.rng
        if dt > 0:
            for p in range(3):
                self.load[p] = self._walk(self.load[p], 0.15, 0.9, 0.02 * math.sqrt(dt))
                self.phi[p] = self._walk(self.phi[p], math.radians(-15), math.radians(40),
                                         0.02 * math.sqrt(dt))
                self.uvar[p] = self._walk(self.uvar[p], 0.97, 1.03, 0.002 * math.sqrt(dt))
            self.freq = self._walk(self.freq, 49.92, 50.08, 0.005 * math.sqrt(dt))
            for row in self.harm_noise:
                for i in range(14):
                    row[i] = self._walk(row[i], 0.7, 1.3, 0.03 * math.sqrt(dt))
        uprim, _usec, iprim, _isec = self.ratios()
        ull = uprim if uprim > 0 else 400.0
        inom = iprim if iprim > 0 else 5.0
        net = self.network_type
        wc = self.wiring_class
        m = [0.0] * 36
        uph = [ull / rm.SQRT3 * self.uvar[p] for p in range(3)]
        ip = [inom * self.load[p] for p in range(3)]
        pp = [uph[p] * ip[p] * math.cos(self.phi[p]) for p in range(3)]
        qp = [uph[p] * ip[p] * math.sin(self.phi[p]) for p in range(3)]
        sp = [uph[p] * ip[p] for p in range(3)]
        if wc == 0:
            u = uph[0] if net in (0, 2) else ull * self.uvar[0]
            m[0] = u
            m[7] = ip[0]
            m[11] = self._avg("iavg0", ip[0], dt)
            factor = 1.0 if net == 0 else 3.0
            m[19] = pp[0] * factor
            m[23] = qp[0] * factor
            m[27] = sp[0] * factor
            m[32] = math.cos(self.phi[0])
        else:
            if wc == 2:
                m[1:4] = uph
                ia = complex(0, 0)
                for p in range(3):
                    ia += ip[p] * complex(math.cos(-2 * math.pi * p / 3 - self.phi[p]),
                                          math.sin(-2 * math.pi * p / 3 - self.phi[p]))
                m[15] = abs(ia)
                m[16:19] = pp
                m[20:23] = qp
                m[24:27] = sp
                m[29:32] = [math.cos(x) for x in self.phi]
                m[35] = abs(r.gauss(1.5, 0.3))
            m[4] = ull * (self.uvar[0] + self.uvar[1]) / 2
            m[5] = ull * (self.uvar[1] + self.uvar[2]) / 2
            m[6] = ull * (self.uvar[2] + self.uvar[0]) / 2
            m[8:11] = ip
            m[12:15] = [self._avg("iavg%d" % p, ip[p], dt) for p in range(3)]
            m[19] = sum(pp)
            m[23] = sum(qp)
            m[27] = sum(sp)
            m[32] = m[19] / m[27] if m[27] else 1.0
            m[33] = sum(m[1:4]) / 3 if wc == 2 else sum(m[4:7]) / 3
            m[34] = sum(ip) / 3
        m[28] = self.freq
        if not self.extended:
            m[33:36] = [0.0, 0.0, 0.0]
        self._live_floats(rm.REG_MEAS, m)
        self.meas = self._floats(rm.REG_MEAS, 36)
        self._track_minmax()
        self._count_energy(dt)
        self._harmonics()
        self._write_status_reg()

    def _avg(self, key, value, dt):
        """Slow moving average (bimetal-like current mean)."""
        state = self.slow.setdefault(key, value)
        state += (value - state) * min(1.0, dt / 60.0)
        self.slow[key] = state
        return state

    def _pf_quadrant_values(self):
        p, q, pf = self.meas[19], self.meas[23], self.meas[32]
        pf = abs(pf)
        quadrant = (0 if q >= 0 else 1) if p >= 0 else (2 if q >= 0 else 3)
        return quadrant, pf

    def _track_minmax(self, reset_indexes=None):
        mm = self._floats(rm.REG_MINMAX, 42)
        cur = self._minmax_current()
        for i in range(42):
            if reset_indexes is not None:
                if i in reset_indexes:
                    mm[i] = cur[i] if cur[i] is not None else 1.0
                continue
            if cur[i] is None:
                continue
            if i < 28 or i in (40, 41):
                mm[i] = max(mm[i], cur[i])
            else:
                mm[i] = min(mm[i], cur[i])
        if not self.extended:
            mm[37:42] = [0.0] * 5
        self._live_floats(rm.REG_MINMAX, mm)
        self.minmax = self._floats(rm.REG_MINMAX, 42)

    def _minmax_current(self):
        m = self.meas
        cur = [None] * 42
        for i in range(28):
            cur[i] = m[i]
        for i in range(7):
            cur[28 + i] = m[i]
        quadrant, pf = self._pf_quadrant_values()
        cur[35 + quadrant] = pf
        cur[39] = m[28]
        cur[40] = m[28]
        cur[41] = m[35]
        return cur

    def _reset_all_extremes(self):
        mm = [0.0] * 42
        cur = self._minmax_current()
        for i in range(42):
            mm[i] = cur[i] if cur[i] is not None else 1.0
        self._set(rm.REG_MINMAX, sum((float_to_words(v) for v in mm), []))
        self.minmax = mm
        for key in ("thdu", "thdi", "unbu", "harmu", "harmi"):
            self.harm_max.pop(key, None)
        self._harmonics()

    def _reset_minmax(self, word):
        indexes = set()
        for bit, idx in rm.MINMAX_RESET_BITS.items():
            if word & bit:
                indexes.update(idx)
        for i in indexes:
            self.pinned.difference_update({rm.REG_MINMAX + 2 * i, rm.REG_MINMAX + 2 * i + 1})
        if indexes:
            self._track_minmax(reset_indexes=indexes)
        for bit, key, reg, n in ((rm.HARM_RESET_UNBU, "unbu", rm.REG_UNBUMAX, 1),
                                 (rm.HARM_RESET_THDU, "thdu", rm.REG_UNBUMAX + 1, 3),
                                 (rm.HARM_RESET_THDI, "thdi", rm.REG_THDIMAX, 3),
                                 (rm.HARM_RESET_HARMU, "harmu", rm.REG_HARM_UMAX, 42),
                                 (rm.HARM_RESET_HARMI, "harmi", rm.REG_HARM_IMAX, 42)):
            if word & bit:
                self.harm_max.pop(key, None)
                self.pinned.difference_update(range(reg, reg + n))
        self._harmonics()

    def _count_energy(self, dt):
        if dt <= 0:
            return
        scale = 10.0 ** s16(self.regs[rm.REG_METERSCALE])
        p, q = self.meas[19], self.meas[23]
        t = self.tariff
        flows = [(0 if p >= 0 else 2, abs(p)), (4 if q >= 0 else 6, abs(q))]
        for base, power in flows:
            i = base + t
            self.meter_frac[i] += power * dt / 3600.0 / scale
            whole = int(self.meter_frac[i])
            if whole:
                self.meter_frac[i] -= whole
                self.meters[i] = (self.meters[i] + whole) & 0xFFFFFFFF
        self._write_meters()

    def _write_meters(self):
        for i in range(8):
            base = rm.REG_METERS + 2 * i
            if base in self.pinned or base + 1 in self.pinned:
                self.meters[i] = words_to_u32(self.regs[base:base + 2])
        self._live(rm.REG_METERS, sum((u32_to_words(c) for c in self.meters), []))

    def _harmonics(self):
        if not self.extended:
            return
        wc = self.wiring_class
        phases = 1 if wc == 0 else 3
        hu, hi = [0] * 42, [0] * 42
        thdu, thdi = [0, 0, 0], [0, 0, 0]
        for p in range(phases):
            for o in range(14):
                hu[14 * p + o] = int(HARM_U_PROFILE[o] * self.harm_noise[p][o])
                hi[14 * p + o] = int(HARM_I_PROFILE[o] * self.harm_noise[3 + p][o] * self.load[p] / 0.5)
            thdu[p] = int(math.sqrt(sum(v * v for v in hu[14 * p:14 * p + 14])))
            thdi[p] = int(math.sqrt(sum(v * v for v in hi[14 * p:14 * p + 14])))
        if wc == 2:
            u = self.meas[1:4]
            mean = sum(u) / 3 or 1.0
            unbu = int(1000 * max(abs(x - mean) for x in u) / mean)
        else:
            unbu = 0
        self._live(rm.REG_HARM_U, hu)
        self._live(rm.REG_HARM_I, hi)
        self._live(rm.REG_UNBU, [unbu] + thdu)
        self._live(rm.REG_THDI, thdi)
        hu = self.regs[rm.REG_HARM_U:rm.REG_HARM_U + 42]
        hi = self.regs[rm.REG_HARM_I:rm.REG_HARM_I + 42]
        unbu = self.regs[rm.REG_UNBU]
        thdu = self.regs[rm.REG_UNBU + 1:rm.REG_UNBU + 4]
        thdi = self.regs[rm.REG_THDI:rm.REG_THDI + 3]
        for key, cur, reg in (("unbu", [unbu], rm.REG_UNBUMAX), ("thdu", thdu, rm.REG_UNBUMAX + 1),
                              ("thdi", thdi, rm.REG_THDIMAX), ("harmu", hu, rm.REG_HARM_UMAX),
                              ("harmi", hi, rm.REG_HARM_IMAX)):
            old = self.harm_max.get(key)
            new = list(cur) if old is None else [max(a, b) for a, b in zip(old, cur)]
            self.harm_max[key] = new
            self._live(reg, new)

    # ------------------------------------------- power intervals and means
    def interval_quantities(self):
        """Instantaneous value of the power-interval quantities q = 0..4."""
        p, q, s = self.meas[19], self.meas[23], self.meas[27]
        if not self.extended:
            return [p, q, s]
        return [max(p, 0.0), max(-p, 0.0), max(q, 0.0), max(-q, 0.0), s]

    def slot_value(self, code):
        m = self.meas
        wc = self.wiring_class
        if code == 0:
            return m[0] if wc == 0 else m[1]
        if code in (1, 2):
            return m[1 + code]
        if 3 <= code <= 5:
            return m[code + 1]
        if code == 6:
            return m[7] if wc == 0 else m[8]
        if code in (7, 8):
            return m[code + 2]
        if code == 12:
            return m[15]
        if 21 <= code <= 23:
            return m[code + 3]
        if code == 25:
            return m[28]
        if 26 <= code <= 28:
            return m[code + 3]
        if code == 29:
            return m[32]
        if code in (31, 32, 33):
            return m[code + 2]
        if code == 39:
            return self.regs[rm.REG_UNBU] / 10.0
        if 40 <= code <= 42:
            return self.regs[rm.REG_UNBU + 1 + code - 40] / 10.0
        if 43 <= code <= 45:
            return self.regs[rm.REG_THDI + code - 43] / 10.0
        if 50 <= code <= 52:
            return max(m[16 + code - 50], 0.0)
        if 54 <= code <= 56:
            return max(-m[16 + code - 54], 0.0)
        if 58 <= code <= 60:
            return max(m[20 + code - 58], 0.0)
        if 62 <= code <= 64:
            return max(-m[20 + code - 62], 0.0)
        return 0.0

    def _add(self, key, value, dt):
        total, span = self.accum.get(key, (0.0, 0.0))
        self.accum[key] = (total + value * dt, span + dt)

    def _accumulate(self, dt):
        qv = self.interval_quantities()
        for i, v in enumerate(qv):
            self._add("q%d" % i, v, dt)
        for k, code in self.mean_slots():
            self._add("m%d" % k, self.slot_value(code), dt)
        self.accum_time += dt
        self._write_trends()

    def _running_mean(self, key, fallback):
        """Mean over the part of the interval the quantity was measured."""
        total, span = self.accum.get(key, (0.0, 0.0))
        if span <= 0:
            return fallback
        return total / span

    def _write_trends(self):
        if not self.extended:
            return
        qv = self.interval_quantities()
        self._live_floats(rm.REG_TREND, [self._running_mean("q%d" % i, qv[i]) for i in range(5)])
        avg = self._floats(rm.REG_AVGTREND, 18)
        for k in range(9):
            avg[9 + k] = 0.0
        for k, code in self.mean_slots():
            avg[9 + k] = self._running_mean("m%d" % k, self.slot_value(code))
        self._live_floats(rm.REG_AVGTREND, avg)

    def _seed_intervals(self):
        """Fill the interval history as if the meter had been running."""
        qv = self.interval_quantities()
        nq = len(qv)
        pint = []
        for q in range(nq):
            pint += [qv[q] * (1.0 + self.rng.uniform(-0.05, 0.05)) for _ in range(5)]
        self._set(rm.REG_POWERINT, sum((float_to_words(v) for v in pint), []))
        if self.extended:
            mm = [max(pint[5 * q:5 * q + 5]) for q in range(5)] + [min(pint[5 * q:5 * q + 5]) for q in range(5)]
            self._set(rm.REG_PIMINMAX, sum((float_to_words(v) for v in mm), []))
            self._write_means(seed=True)
        self._write_trends()

    def _write_means(self, seed=False):
        avg = self._floats(rm.REG_AVGTREND, 18)
        amm = self._floats(rm.REG_AVGMINMAX, 18)
        used = dict(self.mean_slots())
        for k in range(9):
            if k not in used:
                avg[k] = avg[9 + k] = amm[k] = amm[9 + k] = 0.0
                continue
            if seed:
                v = self.slot_value(used[k])
            else:
                v = self._running_mean("m%d" % k, self.slot_value(used[k]))
            avg[k] = v
            if seed:
                amm[k] = amm[9 + k] = v
            else:
                amm[k] = max(amm[k], v)
                amm[9 + k] = min(amm[9 + k], v)
        self._live_floats(rm.REG_AVGTREND, avg)
        self._live_floats(rm.REG_AVGMINMAX, amm)

    def end_interval(self):
        """The measuring interval ends: intervals shift and the logger stores."""
        qv = self.interval_quantities()
        nq = len(qv)
        means = [self._running_mean("q%d" % q, qv[q]) for q in range(nq)]
        pint = self._floats(rm.REG_POWERINT, 5 * nq)
        for q in range(nq):
            pint[5 * q:5 * q + 5] = [means[q]] + pint[5 * q:5 * q + 4]
        self._live_floats(rm.REG_POWERINT, pint)
        if self.extended:
            mm = self._floats(rm.REG_PIMINMAX, 10)
            for q in range(5):
                mm[q] = max(mm[q], means[q])
                mm[5 + q] = min(mm[5 + q], means[q])
            self._live_floats(rm.REG_PIMINMAX, mm)
            self._write_means()
        self._log_record(means)
        self.accum = {}
        self.accum_time = 0.0
        self._write_trends()

    def restart_interval(self):
        self.accum = {}
        self.accum_time = 0.0
        self.interval_start = self.clock()
        self.breaks_pending = True

    def _reset_mean(self, word_no, value):
        """Word 1 restarts minima, word 2 maxima: bits 0..4 the power
        quantities, bits 5..13 the mean-value slots."""
        if not self.extended:
            return
        mm = self._floats(rm.REG_PIMINMAX, 10)
        pint = self._floats(rm.REG_POWERINT, 25)
        for q in range(5):
            if value & (1 << q):
                idx = 5 + q if word_no == 1 else q
                mm[idx] = pint[5 * q]
                self.pinned.difference_update({rm.REG_PIMINMAX + 2 * idx, rm.REG_PIMINMAX + 2 * idx + 1})
        self._live_floats(rm.REG_PIMINMAX, mm)
        avg = self._floats(rm.REG_AVGTREND, 18)
        amm = self._floats(rm.REG_AVGMINMAX, 18)
        for k in range(9):
            if value & (0x20 << k):
                idx = 9 + k if word_no == 1 else k
                amm[idx] = avg[k]
                self.pinned.difference_update({rm.REG_AVGMINMAX + 2 * idx, rm.REG_AVGMINMAX + 2 * idx + 1})
        self._live_floats(rm.REG_AVGMINMAX, amm)

    # --------------------------------------------------------------- logger
    def logger_channels(self):
        """Number of values in one logger record."""
        word = self.logger_word
        if not self.extended:
            return bin(word & 0x0C00).count("1")
        n = bin(word & 0x7C00).count("1")
        mean_log = self.regs[564]
        n += sum(1 for k, _ in self.mean_slots() if mean_log & (1 << k))
        return n

    def logger_record(self, means):
        """Values of one record, in channel order."""
        word = self.logger_word
        values = []
        if not self.extended:
            if word & 0x800:
                values.append(means[0])
            if word & 0x400:
                values.append(means[1])
            return values
        for bit, q in ((0x800, 0), (0x400, 2), (0x2000, 1), (0x1000, 3), (0x4000, 4)):
            if word & bit:
                values.append(means[q])
        avg = self._floats(rm.REG_AVGTREND, 9)
        mean_log = self.regs[564]
        for k, _code in self.mean_slots():
            if mean_log & (1 << k):
                values.append(avg[k])
        return values

    def capacity(self, n):
        return (rm.LOGGER_CAPACITY // n) * n if n else 0

    def _log_record(self, means, record=None):
        n = self.logger_channels()
        if n == 0:
            return
        values = record if record is not None else self.logger_record(means)
        values = (list(values) + [0.0] * n)[:n]
        cap = self.capacity(n)
        if self.values + n > cap:
            if self.logger_word & 0x200:
                self._drop_oldest(n)
            else:
                self.logger_mode_stopped = True
                self._write_logger_status()
                return
        first_reg = rm.REG_LOGVALUES + 2 * self.values
        words = []
        for v in values:
            words += float_to_words(v)
        self._set(first_reg, words)
        if self.breaks_pending:
            self.breaks[self.break_next % 10] = first_reg
            self.break_next += 1
            self.breaks_pending = False
        self.values += n
        self._write_logger_status()

    def _drop_oldest(self, n):
        area = self.regs[rm.REG_LOGVALUES:rm.REG_LOGVALUES + 2 * self.values]
        self.regs[rm.REG_LOGVALUES:rm.REG_LOGVALUES + 2 * self.values] = area[2 * n:] + [0] * (2 * n)
        self.values -= n
        self.breaks = [b - 2 * n if b >= rm.REG_LOGVALUES + 2 * n else 0 for b in self.breaks]

    def _write_logger_status(self):
        mode = self.logger_word & 0x200
        if self.logger_mode_stopped and not mode:
            mode |= 0x100
        self._live(rm.REG_LOGSTATUS, [mode, self.values & 0xFFFF] + self.breaks)

    def logger_reset(self):
        self.values = 0
        self.breaks = [0] * 10
        self.break_next = 0
        self.breaks_pending = False
        self.logger_mode_stopped = False
        self.unpin(rm.REG_LOGSTATUS, 12)
        self._write_logger_status()

    def logger_seed(self, records, start=1.0, step=1.0):
        """Store records whose channel j holds start + step * record + j / 100."""
        n = self.logger_channels()
        for r in range(records):
            base = start + step * r
            self._log_record(None, [base + j / 100.0 for j in range(n)])

    def logger_fill(self, records):
        """Store records that look measured: the present interval values
        along a daily load curve, newest record now."""
        length = self.interval_seconds() or 900.0
        qv = self.interval_quantities()
        nq = len(qv)
        for r in range(records):
            age = (records - 1 - r) * length
            shape = 1.0 + 0.35 * math.sin(2 * math.pi * (time.time() - age) / 86400.0)
            means = [v * shape * (1.0 + self.rng.uniform(-0.03, 0.03)) for v in qv]
            record = self.logger_record(means[:nq])
            self._log_record(None, record)

    def logger_break(self):
        """The next record is marked as an interruption."""
        self.breaks_pending = True

    def logger_values(self):
        return self._floats(rm.REG_LOGVALUES, self.values)

    # ---------------------------------------------------------------- misc
    def describe(self):
        return {
            "address": self.address,
            "model": self.model,
            "network": self.network_type,
            "frozen": self.frozen,
            "silent": self.silent,
            "tariff": self.tariff,
            "outputs": list(self.outputs),
            "logger_channels": self.logger_channels(),
            "logger_values": self.values,
            "meters": list(self.meters),
        }

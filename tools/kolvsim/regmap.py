"""Register map of the simulated Kolv meter: blocks, encodings, defaults.

Register numbers are the device's, counted from 1 (a request carries the
number minus 1 as its start address).  32-bit values occupy two registers,
the low-order word first; each register travels high byte first, so the
float 1.0 goes on the wire as 00 00 3F 80.
"""
import math
import struct

# Readable blocks: (first register, last register, description).
BASIC_BLOCKS = [
    (100, 165, "measurands (33 floats)"),
    (200, 273, "min/max (37 floats)"),
    (300, 315, "energy meters (8 counts)"),
    (320, 320, "meter scale"),
    (350, 379, "power intervals (15 floats)"),
    (400, 400, "status"),
    (402, 405, "device info"),
    (410, 412, "type code"),
    (420, 420, "meter reset"),
    (430, 432, "min/max and mean resets"),
    (500, 540, "configuration (basic block)"),
    (950, 961, "logger status"),
    (970, 970, "logger command"),
    (1000, 32999, "logger values"),
]

EXTENDED_BLOCKS = [
    (166, 171, "Umean, Imean, UNE"),
    (172, 181, "power interval trends"),
    (184, 190, "unbalance and THD"),
    (274, 283, "min/max, extended part"),
    (330, 349, "power interval min/max"),
    (380, 399, "power intervals, extended part"),
    (406, 406, "extended-model probe"),
    (541, 574, "configuration (extended block)"),
    (600, 683, "harmonics"),
    (700, 790, "harmonic maxima"),
    (800, 835, "mean values and trends"),
    (840, 875, "mean value maxima and minima"),
]

# Writable blocks: (first, last, extended model only).
WRITABLE = [
    (300, 315, False),
    (400, 400, False),
    (420, 420, False),
    (430, 432, False),
    (500, 540, False),
    (541, 574, True),
    (970, 970, False),
]

# Registers of the data model.
REG_MEAS = 100          # Measurands[36]
REG_TREND = 172         # PowerIntTrnd[5]
REG_UNBU = 184          # UnbU, THDU[3]
REG_THDI = 188          # THDI[3]
REG_MINMAX = 200        # MinMax[42]
REG_METERS = 300        # Meters[8]
REG_METERSCALE = 320
REG_PIMINMAX = 330      # PowerIntMinMax[10]
REG_POWERINT = 350      # PowerInt[25]
REG_STATUS = 400
REG_DEVINFO = 402       # firmware, second version, rated I, rated U
REG_PROBE = 406
REG_TYPECODE = 410
REG_RESETMETER = 420
REG_RESETMINMAX = 430   # words 0..2 at 430..432
REG_CONFIG = 500        # 500..574
REG_HARM_U = 600
REG_HARM_I = 642
REG_UNBUMAX = 700       # UnbUmax, THDUmax[3]
REG_THDIMAX = 704
REG_HARM_UMAX = 707
REG_HARM_IMAX = 749
REG_AVGTREND = 800      # AvgTrend[18]
REG_AVGMINMAX = 840     # AvgMinMax[18]
REG_LOGSTATUS = 950     # Mode, Values, Breaks[10]
REG_LOGCMD = 970
REG_LOGVALUES = 1000
LOGGER_CAPACITY = 16000  # values

# Device status word (register 400).
ST_OUT1 = 0x0001        # read: output 1 active
ST_OUT2 = 0x0002        # read: output 2 active
ST_TARIFF = 0x0004      # read: tariff 2 active
ST_SEL_OUT1 = 0x0100    # write: simulate output 1
ST_SEL_OUT2 = 0x0200    # write: simulate output 2
ST_TARIFF_CHOICE = 0x0400
ST_TARIFF_CMD = 0x0800
ST_OUT1_STATE = 0x2000
ST_OUT2_STATE = 0x4000

# Min/max reset word 0 (register 430): bit -> indexes of MinMax it restarts.
MINMAX_RESET_BITS = {
    0x0001: list(range(0, 7)),      # voltage maxima
    0x0002: list(range(28, 35)),    # voltage minima
    0x0004: list(range(7, 11)),     # current maxima
    0x0008: list(range(11, 15)),    # average current maxima
    0x0010: [15],                   # neutral current maximum
    0x0020: list(range(16, 20)),    # active power maxima
    0x0040: list(range(20, 28)),    # reactive and apparent power maxima
    0x0080: [35, 36],               # power factor minima, incoming
    0x2000: [37, 38, 39, 40, 41],   # outgoing power factors, frequency, UNE
}
HARM_RESET_THDU = 0x0100
HARM_RESET_HARMU = 0x0200
HARM_RESET_THDI = 0x0400
HARM_RESET_UNBU = 0x0800
HARM_RESET_HARMI = 0x1000

# Network types and their wiring class.
WIRING_CLASS = {0: 0, 1: 0, 2: 0, 3: 1, 4: 2, 19: 1, 20: 2}
SQRT3 = 1.73205081


def in_blocks(blocks, first, count):
    """True when registers first .. first+count-1 lie inside one block."""
    last = first + count - 1
    return any(lo <= first and last <= hi for lo, hi, *_ in blocks)


def float_to_words(value):
    """A float as two registers, low-order word first."""
    hi, lo = struct.unpack(">HH", struct.pack(">f", value))
    return [lo, hi]


def words_to_float(words):
    return struct.unpack(">f", struct.pack(">HH", words[1] & 0xFFFF, words[0] & 0xFFFF))[0]


def u32_to_words(value):
    value &= 0xFFFFFFFF
    return [value & 0xFFFF, value >> 16]


def words_to_u32(words):
    return (words[0] & 0xFFFF) | ((words[1] & 0xFFFF) << 16)


def s16(value):
    value &= 0xFFFF
    return value - 0x10000 if value & 0x8000 else value


def text_to_words(text, nregs):
    raw = text.encode("latin-1")[: 2 * nregs].ljust(2 * nregs, b"\0")
    return [raw[2 * i] << 8 | raw[2 * i + 1] for i in range(nregs)]


def words_to_bytes(words):
    return b"".join(struct.pack(">H", w & 0xFFFF) for w in words)


def bytes_to_words(raw):
    if len(raw) % 2:
        raw += b"\0"
    return [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]


# Default display-page masks per wiring class (Loop, User).
LOOP_DEF = [
    bytes([0x03, 0x00, 0x02]),
    bytes([0x09, 0x00, 0x20]),
    bytes([0x01, 0x01, 0x00, 0x00, 0x04]),
]
USER_DEF = [
    bytes([0xC3, 0x07, 0xBE, 0x3F, 0x00, 0x00, 0x00, 0xA8, 0x2A]),
    bytes([0x1D, 0x74, 0xE0, 0x8F, 0x3F, 0x00, 0x00, 0x00, 0xA8, 0x2A, 0xAA, 0x8A, 0xAA, 0x20]),
    bytes([0xC5, 0x13, 0xC0, 0x0E, 0xFC, 0x71, 0xFC, 0x01, 0x00, 0x00, 0x40, 0x55, 0x51, 0x55, 0x54, 0x15]),
]


def ratio_to_device(uprim, usec, iprim, isec):
    """Transformer ratios in the device's mantissa/exponent form."""
    def primary(v, exp):
        while v >= 1000.0 and exp < 60:
            v /= 10.0
            exp += 1
        return int(v + 0.5), exp

    um, ue = primary(float(uprim), 0)
    usm, use = int(usec), 0
    im, ie = primary(100.0 * float(iprim), -2)
    ism, ise = int(1000.0 * float(isec) + 0.5), -3
    if ism >= 999:
        ism, ise = int(100.0 * float(isec) + 0.5), -2
    return [um, usm, im, ism], [ue, use, ie, ise]


def ratio_from_device(mant, exps):
    """Primary and secondary values back from mantissas and exponents."""
    floors = [0, 0, -2, -3]
    out = []
    for m, e, floor in zip(mant, exps, floors):
        m = s16(m) if floor != 0 or m < 0x8000 else m
        e = max(e, floor)
        out.append(m * math.pow(10.0, e))
    return out

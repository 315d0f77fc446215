"""Module logger files: the BER tag-length-value file the Ostrabox module
serves as "log.dat" and the program saves as "*.LFX".

Written element by element by hand (no ASN.1 library), so it checks the
program's reader from outside:

    top element      0x60 0x80 ... 0x00 0x00   (application, constructed, tag 0, no length)
      module id      0x41 len MAC(6 octets)
      device name    0x42 len TEXT, or 0x42 0x00 TEXT 0x00 0x00 (--name-eoc)
      sequence       0x63 0x80 ... 0x00 0x00   (or the flat form: 0x43 0x00, then its elements)
        channel set  0x44 len CODE...
        interval     0x45 len MINUTES [more octets]
        record       0x30 len  (definite length; --no-wrappers leaves it out)
          stamp      0x80 0x04 seconds since 1970, least significant octet first
          value j    0x81+j 0x04 IEEE single, least significant octet first

Used as a module (build(), demo_file()) by the simulator and the tests, and
as a command:

    python3 lfx.py --out log.dat [--json what.json] [--codes 2,9,13] [--interval 15]
                   [--records 96] [--sequences 1] [--end STAMP] [--flat] [--name-eoc]
                   [--no-interval] [--no-wrappers] [--name TEXT] [--mac 00-11-22-33-44-55]
"""
import argparse
import json
import math
import random
import struct
import sys
import time

TOP = 0x60          # application, constructed, tag 0: holds everything
SEQ = 0x63          # application, constructed, tag 3: one sequence
SEQ_FLAT = 0x43     # application, primitive, tag 3: opens a sequence
MODULE_ID = 0x41
DEVICE_NAME = 0x42
CHANNELS = 0x44
INTERVAL = 0x45
RECORD = 0x30       # universal, constructed SEQUENCE: a record wrapper
STAMP = 0x80
VALUE0 = 0x81       # channel j is 0x81 + j (j < 30)
EOC = b"\x00\x00"
INDEFINITE = 0x80


def length_octets(n):
    """Definite length: short form below 128, else the long form."""
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def element(ident, content):
    return bytes([ident]) + length_octets(len(content)) + content


def f32(v):
    """The value as the module stores it (single precision)."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


class Sequence:
    """codes: channel codes; interval: minutes (None: no interval element);
    records: [(stamp since 1970, [value per channel])], oldest first;
    interval_octets: the interval element's content as given (overrides interval)."""

    def __init__(self, codes, interval=15, records=(), interval_octets=None):
        self.codes = list(codes)
        self.interval = interval
        self.records = [(int(s), list(v)) for s, v in records]
        self.interval_octets = interval_octets

    def body(self, wrappers=True):
        out = bytearray()
        out += element(CHANNELS, bytes(self.codes))
        if self.interval_octets is not None:
            out += element(INTERVAL, bytes(self.interval_octets))
        elif self.interval is not None:
            out += element(INTERVAL, bytes([self.interval & 0xFF]))
        for stamp, values in self.records:
            rec = element(STAMP, struct.pack("<I", stamp & 0xFFFFFFFF))
            for j, v in enumerate(values):
                rec += element(VALUE0 + j, struct.pack("<f", v))
            out += element(RECORD, rec) if wrappers else rec
        return bytes(out)

    def describe(self):
        return {"codes": self.codes, "interval": self.interval,
                "interval_octets": list(self.interval_octets) if self.interval_octets is not None else None,
                "records": len(self.records),
                "stamps": [s for s, _ in self.records],
                "values": [[f32(v) if math.isfinite(v) else repr(v) for v in vals] for _, vals in self.records]}


def build(sequences, mac=b"\x00\x0e\x8c\x01\x02\x03", name=b"Kolv module", flat=False, name_eoc=False,
          wrappers=True):
    """The whole file as bytes."""
    if isinstance(name, str):
        name = name.encode("cp1252")
    out = bytearray([TOP, INDEFINITE])
    out += element(MODULE_ID, bytes(mac))
    if name_eoc:
        out += bytes([DEVICE_NAME, 0x00]) + name + EOC
    else:
        out += element(DEVICE_NAME, name)
    for seq in sequences:
        if flat:
            out += bytes([SEQ_FLAT, 0x00]) + seq.body(wrappers)
        else:
            out += bytes([SEQ, INDEFINITE]) + seq.body(wrappers) + EOC
    out += EOC
    return bytes(out)


def describe(sequences, mac, name, **options):
    return {"mac": "-".join("%02x" % b for b in mac),
            "name": name if isinstance(name, str) else name.decode("cp1252"),
            "options": options, "sequences": [s.describe() for s in sequences]}


# Plausible values per channel code, for the demonstration and the command.
def _value(code, t, rng):
    day = (t % 86400) / 86400.0
    load = 0.55 + 0.35 * math.sin(math.pi * max(0.0, min(1.0, (day - 0.25) / 0.6)))
    if 1 <= code <= 4 or code == 48 or 70 <= code <= 73 or 98 <= code <= 101:
        return 230.0 + rng.uniform(-2.5, 2.5)
    if 5 <= code <= 7 or 74 <= code <= 76 or 102 <= code <= 104:
        return 398.4 + rng.uniform(-4, 4)
    if 8 <= code <= 12 or code == 49 or 77 <= code <= 85:
        return 40.0 * load + rng.uniform(-0.5, 0.5)
    if 13 <= code <= 21 or 86 <= code <= 89:
        return 27600.0 * load + rng.uniform(-200, 200)
    if 22 <= code <= 38 or 90 <= code <= 93:
        return 6100.0 * load + rng.uniform(-80, 80)
    if 39 <= code <= 42 or 94 <= code <= 97:
        return 28300.0 * load + rng.uniform(-200, 200)
    if code in (43, 109, 110):
        return 50.0 + rng.uniform(-0.05, 0.05)
    if 44 <= code <= 47 or 105 <= code <= 108:
        return 0.97 + rng.uniform(-0.02, 0.02)
    return 2.0 + rng.uniform(0, 1.5)


def synthetic(codes, interval, records, end, seed=1):
    """One sequence of `records` records `interval` minutes apart, the newest at `end`."""
    rng = random.Random(seed)
    step = interval * 60
    first = end - (records - 1) * step
    recs = []
    for i in range(records):
        t = first + i * step
        recs.append((t, [_value(c, t, rng) for c in codes]))
    return Sequence(codes, interval, recs)


DEMO_CODES = [2, 3, 4, 9, 10, 11, 13, 22, 43, 44, 70, 77]


def demo_file(now=None, records=96, interval=15):
    """What the simulated module serves: an older short sequence, then a day
    of 15-minute records ending at the last full interval before now."""
    now = int(time.time() if now is None else now)
    end = now - now % (interval * 60)
    older = synthetic([2, 9, 13], 60, 6, end - records * interval * 60 - 7200, seed=2)
    today = synthetic(DEMO_CODES, interval, records, end, seed=1)
    return build([older, today], name=b"Kolv demo module"), [older, today]


def main(argv=None):
    p = argparse.ArgumentParser(prog="lfx.py", description="Write a module logger file (BER TLV)")
    p.add_argument("--out", required=True)
    p.add_argument("--json", help="write a description of what was written")
    p.add_argument("--codes", default="2,9,13", help="channel codes, comma separated")
    p.add_argument("--interval", type=int, default=15, help="minutes")
    p.add_argument("--records", type=int, default=96)
    p.add_argument("--sequences", type=int, default=1)
    p.add_argument("--end", type=int, help="stamp of the newest record (seconds since 1970)")
    p.add_argument("--name", default="Kolv module")
    p.add_argument("--mac", default="00-0e-8c-01-02-03")
    p.add_argument("--flat", action="store_true", help="sequences opened by 0x43 instead of 0x63 0x80")
    p.add_argument("--name-eoc", action="store_true", help="device name of length 0, ended by 0x00 0x00")
    p.add_argument("--no-interval", action="store_true", help="no interval element")
    p.add_argument("--no-wrappers", action="store_true", help="records without their wrapper element")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args(argv)
    codes = [int(c, 0) for c in a.codes.split(",") if c]
    end = a.end if a.end is not None else int(time.time()) // 900 * 900
    mac = bytes(int(x, 16) for x in a.mac.replace(":", "-").split("-"))
    seqs = []
    for k in range(a.sequences):
        seq_end = end - (a.sequences - 1 - k) * (a.records * a.interval * 60 + 3600)
        s = synthetic(codes, a.interval, a.records, seq_end, seed=a.seed + k)
        if a.no_interval:
            s.interval = None
        seqs.append(s)
    options = {"flat": a.flat, "name_eoc": a.name_eoc, "wrappers": not a.no_wrappers}
    data = build(seqs, mac=mac, name=a.name, **options)
    with open(a.out, "wb") as fh:
        fh.write(data)
    if a.json:
        with open(a.json, "w", encoding="utf-8") as fh:
            json.dump(describe(seqs, mac, a.name, **options), fh, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

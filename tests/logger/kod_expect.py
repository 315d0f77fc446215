"""Writes the device logger file that a read of the given logger values
must produce, from the file format alone (no code of the program).

    /usr/bin/python3 kod_expect.py SPEC.json OUT.kod

SPEC: {"address": 5, "descr": "...", "names": [...], "units": [...],
       "channels": [{"group": 2, "div": 1000.0, "dec": 2, "inval": false}, ...],
       "values": [oldest float first, ...], "capacity": 15988,
       "breaks": [register, ...], "newest": unix seconds, "interval": seconds}
Dates are local time of the TZ the script runs in.
"""
import json
import math
import struct
import sys
import time


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def value_text(v, ch):
    g = ch["group"]
    if g == 6 and (v < f32(-1.001) or v > f32(1.001)):
        return "---"
    if g == 5 and v < 45.0:
        return "<45"
    if g == 5 and v > 65.0:
        return ">65"
    if ch.get("inval"):
        return "inval."
    if math.isnan(v) or math.isinf(v) or abs(v) > f32(9e30):
        return "OVL"
    d = f32(v / f32(ch["div"]))
    places = ch["dec"] if ch["dec"] in (2, 3, 4) else 1
    text = "%7.*f" % (places, d)
    return text if len(text) <= 9 else "OVL"


def main():
    spec = json.load(open(sys.argv[1]))
    n = len(spec["channels"])
    values = [f32(v) if v is not None else float("nan") for v in spec["values"]]
    values = values[: spec["capacity"]]
    records = len(values) // n
    first = len(values) - records * n  # leftover oldest values are not read
    lines = ["Device: \t%2d\t%s" % (spec["address"], spec["descr"].replace("\n", "\x01")),
             "\t".join(["status", "date", "time"] + spec["names"]),
             "\t".join(["", "", ""] + spec["units"])]
    t = spec["newest"]
    for i in range(records):
        start = first + (records - 1 - i) * n
        regs = {1000 + 2 * (start + j) for j in range(n)}
        status = "--" if regs & set(spec["breaks"]) else "OK"
        lt = time.localtime(t)
        stamp = "%02d.%02d.%02d\t%02d:%02d:%02d" % (lt.tm_mday, lt.tm_mon, lt.tm_year - 2000,
                                                   lt.tm_hour, lt.tm_min, lt.tm_sec)
        fields = [value_text(values[start + j], spec["channels"][j]) for j in range(n)]
        lines.append("\t".join([status, stamp] + fields))
        t -= spec["interval"]
    with open(sys.argv[2], "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("cp1252"))


if __name__ == "__main__":
    main()

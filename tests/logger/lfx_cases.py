"""Writes the module logger files the reader tests read, with the simulator's
own LFX writer (tools/kolvsim/lfx.py): python3 lfx_cases.py DIR

Each case is DIR/NAME.lfx. Stamps start at T0 (2027-03-02 00:00 UTC)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "kolvsim"))
import lfx  # noqa: E402

T0 = 1803945600
NAN = float("nan")


def seq(codes, values, interval=15, step=900, interval_octets=None):
    return lfx.Sequence(codes, interval, [(T0 + i * step, v) for i, v in enumerate(values)],
                        interval_octets=interval_octets)


def cases():
    yield "interval_one_octet", lfx.build([seq([2], [[230.0], [231.0]], interval_octets=[0x0F], step=60)])
    yield "interval_two_octets", lfx.build([seq([2], [[230.0], [231.0]], interval_octets=[0x0F, 0x00], step=60)])
    yield "derived_interval", lfx.build([seq([2], [[230.0], [231.0], [232.0]], interval=None)])
    yield "derived_zero", lfx.build([seq([2], [[230.0], [231.0]], interval=0)])
    yield "one_record", lfx.build([seq([2], [[230.0]], interval=None)])
    # A sequence element, then one opened by the flat form.
    both = bytearray(lfx.build([seq([2], [[230.0]])]))[:-2]
    both += bytes([lfx.SEQ_FLAT, 0x00]) + seq([9, 13], [[5.0, 1000.0], [6.0, 1100.0]]).body()
    both += lfx.EOC
    yield "element_then_flat", bytes(both)
    yield "power_factor", lfx.build([seq([44], [[0.9], [1.0005], [1.002], [-1.0005]])])
    yield "frequency", lfx.build([seq([43], [[45.0], [65.0], [44.99], [65.01], [50.0]])])
    yield "all_invalid", lfx.build([seq([2], [[NAN], [1e31]])])
    yield "equal_maxima", lfx.build([seq([2], [[231.0], [230.0], [231.0]])])
    yield "empty_middle", lfx.build([seq([2], [[230.0]]), seq([2], []), seq([9], [[5.0], [6.0]])])
    yield "unbalance", lfx.build([seq([12, 77], [[0.5, 7.0]])])
    # Power with a prefix, a current, and a voltage with no valid value.
    yield "extremes", lfx.build([seq([13, 9, 2], [[27600.0, 5.0, NAN], [30000.0, 4.0, 1e31], [25000.0, 6.5, NAN]])])
    yield "wide", lfx.build([seq(list(range(1, 24)), [[float(c) for c in range(1, 24)]])])
    demo, _ = lfx.demo_file(now=T0)
    yield "demo", demo
    older, today = lfx.demo_file(now=T0)[1]
    yield "demo_flat", lfx.build([older, today], name=b"Kolv demo module", flat=True)
    yield "demo_name_eoc", lfx.build([older, today], name=b"Kolv demo module", name_eoc=True)
    yield "demo_no_wrappers", lfx.build([older, today], name=b"Kolv demo module", wrappers=False)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in cases():
        with open(os.path.join(out, name + ".lfx"), "wb") as fh:
            fh.write(data)


if __name__ == "__main__":
    main()

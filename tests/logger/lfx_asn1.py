"""What asn1crypto's BER parser reads from a module logger file in its
standard form, as text the reader tests compare with their own reading:

    name HEX
    seq codes=HEX interval=N records=N
    rec STAMP VALUEHEX...

python3 lfx_asn1.py FILE"""
import sys

from asn1crypto import parser


def children(contents):
    out, pointer = [], 0
    while pointer < len(contents):
        info, pointer = parser._parse(contents, len(contents), pointer)
        out.append(info)
    return out


def main():
    with open(sys.argv[1], "rb") as fh:
        data = fh.read()
    cls, method, tag, header, contents, trailer = parser.parse(data, strict=True)
    if (cls, method, tag) != (1, 1, 0):
        sys.exit("not a module logger file")
    for element in children(contents):
        ident, body = element[3][0], element[4]
        if ident == 0x42:
            print("name", body.hex())
        elif ident == 0x63:
            codes, interval, records = b"", 0, []
            for x in children(body):
                if x[3][0] == 0x44:
                    codes = x[4]
                elif x[3][0] == 0x45 and x[4]:
                    interval = x[4][0]
                elif x[3][0] == 0x30:
                    parts = children(x[4])
                    stamp = int.from_bytes(parts[0][4], "little")
                    records.append("rec %d %s" % (stamp, " ".join(p[4].hex() for p in parts[1:])))
            print("seq codes=%s interval=%d records=%d" % (codes.hex(), interval, len(records)))
            for r in records:
                print(r)


if __name__ == "__main__":
    main()

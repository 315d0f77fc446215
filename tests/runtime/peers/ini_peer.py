"""An independent reader and writer of the settings files, on Python's
configparser, for the INI tests.

  ini_peer.py dump FILE     print the file as JSON: [[section, [[tag, hex of value], ...]], ...]
                            (quoted values unescaped, bytes as Latin-1)
  ini_peer.py write FILE    write a file by hand the way a person or another program might
"""
import configparser
import json
import re
import sys


def unescape(value):
    if not (len(value) >= 2 and value[0] == '"'):
        return value
    out, i = [], 1
    while i < len(value):
        c = value[i]
        if c == '"':
            return "".join(out)
        if c == "\\" and i + 1 < len(value):
            e = value[i + 1]
            simple = {"t": "\t", "n": "\n", "r": "\r", '"': '"', "\\": "\\"}
            if e in simple:
                out.append(simple[e])
                i += 2
                continue
            if e == "x" and re.fullmatch(r"[0-9A-Fa-f]{2}", value[i + 2:i + 4] or ""):
                out.append(chr(int(value[i + 2:i + 4], 16)))
                i += 4
                continue
        out.append(c)
        i += 1
    raise ValueError("unterminated string: " + value)


def dump(path):
    cp = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                   comment_prefixes=(";",), empty_lines_in_values=False)
    cp.optionxform = str
    with open(path, encoding="latin-1", newline="") as f:
        raw = f.read()
    assert "\n" not in raw.replace("\r\n", ""), "a line end that is not CR LF"
    cp.read_string(raw)
    result = []
    for section in cp.sections():
        items = [[tag, unescape(v).encode("latin-1").hex()] for tag, v in cp.items(section)]
        result.append([section, items])
    print(json.dumps(result))


def write(path):
    long_text = "".join(chr(0x41 + i % 26) for i in range(200))
    lines = [
        "; settings edited by hand",
        "# another comment style",
        "",
        "[Options]",
        "Language=2",
        "   Module   =    0   ",
        "Unknown = 5",
        "RatedI = +600",
        "DevType = notanumber",
        "[Extra Section]",
        "foo = \"bar\"",
        "[gateway1]",  # case differs from what the program asks for
        "GatewayIP = \"192.168.1.10\" ; trailing comment",
        "GatewayName = Werk S\xfcd, Halle 3",  # unquoted, Windows-1252
        r'Hostile = "q\" b\\ t\t cr\r lf\n bell\x07 esc\x1b del\x7F \q \x4"',
        "Long Line0001 = \"%s\"" % long_text[:80],
        "Long Line0002 = \"%s\"" % long_text[80:160],
        "Long Line0003 = \"%s\"" % long_text[160:],
        "Empty = \"\"",
        "Bare =",
    ]
    # CR LF for most lines, a lone LF for one, no line end at the very end.
    text = "\r\n".join(lines[:6]) + "\n" + "\r\n".join(lines[6:])
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


if __name__ == "__main__":
    {"dump": dump, "write": write}[sys.argv[1]](sys.argv[2])

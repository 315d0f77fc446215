"""Reads and writes the program's settings files with Python's configparser.

  settings_peer.py dump FILE         -> JSON {section: {tag: value}} (strings unquoted)
  settings_peer.py write FILE LAYOUT   -> writes FILE from the JSON file LAYOUT [[section, [[tag, raw]]]]
                                        with CR LF line ends; raw is written as it stands
"""
import configparser
import json
import sys


def unquote(v):
    if len(v) >= 2 and v[0] == '"' and v[-1] == '"':
        body, out, i = v[1:-1], [], 0
        while i < len(body):
            c = body[i]
            if c == '\\' and i + 1 < len(body):
                n = body[i + 1]
                if n == 'x':
                    out.append(chr(int(body[i + 2:i + 4], 16)))
                    i += 4
                    continue
                out.append({'t': '\t', 'n': '\n', 'r': '\r'}.get(n, n))
                i += 2
                continue
            out.append(c)
            i += 1
        return ''.join(out)
    return v


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == 'dump':
        p = configparser.ConfigParser(interpolation=None, strict=True, delimiters=('=',),
                                      comment_prefixes=(';',))
        p.optionxform = str
        with open(path, 'rb') as f:
            raw = f.read()
        assert b'\r\n' in raw and b'\n' not in raw.replace(b'\r\n', b''), 'not CR LF'
        p.read_string(raw.decode('cp1252'))
        out = {s: {k: unquote(v) for k, v in p.items(s)} for s in p.sections()}
        print(json.dumps(out, sort_keys=False))
    elif cmd == 'write':
        with open(sys.argv[3], encoding='utf-8') as f:
            layout = json.load(f)
        lines = []
        for section, items in layout:
            lines.append('[%s]' % section)
            for tag, raw in items:
                lines.append('%s = %s' % (tag, raw))
            lines.append('')
        with open(path, 'wb') as f:
            f.write('\r\n'.join(lines).encode('cp1252'))


if __name__ == '__main__':
    main()

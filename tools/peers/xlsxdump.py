#!/usr/bin/python3
"""Reads a workbook with openpyxl (an independent reader) and prints it as
JSON: per sheet its title, dimensions and every cell as [row, column, type,
value], rows and columns from 1; type "s" text, "n" number.

xlsxdump.py --ends BOOK prints only the cells of rows 1 to 4 (read by
openpyxl) and of the last row of each sheet (read from the end of the
sheet's XML, so a large workbook takes no time to scan)."""
import json
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl



def column_of(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n


def last_row(path, sheet_path):
    """The cells of the sheet's last <row> element, as openpyxl would give them."""
    with zipfile.ZipFile(path) as z:
        data = z.read(sheet_path.lstrip("/")).decode("utf-8")
    start = data.rfind("<row ")
    if start < 0:
        return []
    # The element alone, out of its document: its names carry no namespace.
    row = ET.fromstring(data[start:data.index("</row>", start) + len("</row>")])
    r = int(row.get("r"))
    cells = []
    for c in row.iter("c"):
        kind = c.get("t")
        if kind == "inlineStr":
            cells.append([r, column_of(c.get("r")), "s", "".join(t.text or "" for t in c.iter("t"))])
        elif kind in (None, "n"):
            v = c.find("v")
            if v is not None:
                cells.append([r, column_of(c.get("r")), "n", float(v.text)])
        else:
            raise SystemExit("cell type %s of the last row is not read" % kind)
    return cells


def cells_of(rows):
    cells = []
    for row in rows:
        for c in row:
            if c.value is None:
                continue
            cells.append([c.row, c.column, c.data_type, c.value])
    return cells


def main(argv):
    ends = argv[0] == "--ends"
    path = argv[1] if ends else argv[0]
    book = openpyxl.load_workbook(path, read_only=True)
    out = []
    for ws in book.worksheets:
        if ends:
            last = ws.max_row
            cells = cells_of(ws.iter_rows(min_row=1, max_row=min(4, last)))
            if last > 4:
                cells += last_row(path, ws._worksheet_path)
        else:
            cells = cells_of(ws.iter_rows())
        out.append({"title": ws.title, "max_row": ws.max_row, "max_column": ws.max_column, "cells": cells})
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

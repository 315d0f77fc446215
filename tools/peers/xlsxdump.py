#!/usr/bin/python3
"""Reads a workbook with openpyxl (an independent reader) and prints it as
JSON: per sheet its title, dimensions and every cell as [row, column, type,
value], rows and columns from 1; type "s" text, "n" number."""
import json
import sys

import openpyxl


def main(path):
    book = openpyxl.load_workbook(path, read_only=True)
    out = []
    for ws in book.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells.append([c.row, c.column, c.data_type, c.value])
        out.append({"title": ws.title, "max_row": ws.max_row, "max_column": ws.max_column, "cells": cells})
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

#!/usr/bin/env python3
"""Reads a CSV file as a spreadsheet would and prints it back for the test:
first "BOM" or "NOBOM", then one line per row, fields separated by U+001F."""
import csv
import sys

with open(sys.argv[1], "rb") as f:
    bom = f.read(3) == b"\xef\xbb\xbf"
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    rows = list(csv.reader(f, delimiter=";", strict=True))
out = ["BOM" if bom else "NOBOM"] + ["\x1f".join(r) for r in rows]
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))

#!/usr/bin/python3
"""Peer for the workbook benchmark: writes every sheet of an .xlsx as OUT_DIR/<sheet>.csv with
openpyxl in read-only mode (Debian package python3-openpyxl).
Usage: xlsx_openpyxl.py BOOK.xlsx OUT_DIR"""

import csv
import os
import sys

import openpyxl


def main():
    book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
    os.makedirs(sys.argv[2], exist_ok=True)
    for sheet in book.worksheets:
        with open(os.path.join(sys.argv[2], sheet.title + ".csv"), "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f)
            for row in sheet.iter_rows(values_only=True):
                writer.writerow(["" if v is None else v for v in row])
    book.close()


if __name__ == "__main__":
    main()

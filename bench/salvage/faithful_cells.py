#!/usr/bin/env python3
"""Faithfulness of docsalv's CSV on damaged workbooks: every corpus workbook (all of the folder)
and the salvage measurement's generated ones, damaged as salvage.py damages them inside the
largest content part (16 bytes at a quarter, half and three quarters of its compressed data, 64
zero bytes at half), converted with `docsalv -t`. Every field that holds no marker of lost bytes
must be the field at the same row and column of the CSV that docsalv writes from the intact
workbook; one that is not is a value the sheet does not hold there. Every value of a sheet's file
of unplaced values (values no cell was found for) must be a field of that sheet's intact CSV.

Usage: faithful_cells.py [OUT_DIR] [--bin DIR] [--corpus DIR] [--sweep]
Defaults as salvage.py's. With --sweep, each workbook is damaged instead with 16 random bytes at
19 places of that part (5 % to 95 % of its compressed data), two seeds each. Prints each wrong field (the first 20), then the fields placed and the
wrong ones.
"""

import csv
import io
import os
import shutil
import subprocess

import damaged_documents
import salvage

MARKER = "\ufffd"


UNPLACED_VALUES = " [unplaced values].csv"


def Sheets(docsalv, data, folder):
    """The CSV files docsalv -t writes for the workbook `data`, each as a list of rows."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    path = os.path.join(folder, "book.xlsx")
    with open(path, "wb") as f:
        f.write(data)
    subprocess.run([docsalv, "-t", path], capture_output=True, cwd=folder, timeout=300)
    sheets = {}
    for name in os.listdir(folder):
        if name.endswith(".csv"):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                sheets[name] = list(csv.reader(io.StringIO(f.read())))
    return sheets


def Damages(intact, label, sweep):
    """(name, damaged copy) of each damage the check runs."""
    if sweep:
        yield from damaged_documents.SweepDamages(intact, label, "xlsx")
        return
    for damage in salvage.IN_PART:
        yield damage, salvage.Damage(intact, damage, label + damage, "xlsx")


def Main():
    args = damaged_documents.Arguments("/tmp/docsalv-faithful-cells", "docsalv", sweep=True)
    out, docsalv = args.out, args.program
    books = damaged_documents.Documents(args.corpus, out, (".xlsx",))

    placed = unplaced = wrong = 0
    for path, label in books:
        with open(path, "rb") as f:
            intact = f.read()
        reference = Sheets(docsalv, intact, os.path.join(out, "intact"))
        damages = Damages(intact, label, args.sweep)
        while True:
            try:
                damage, data = next(damages)
            except StopIteration:
                break
            except (ValueError, IndexError):
                break  # no content part to damage
            for name, rows in Sheets(docsalv, data, os.path.join(out, "damaged")).items():
                if name.endswith(UNPLACED_VALUES):
                    # Values no cell was found for: each must be a value of the intact sheet.
                    truth = reference.get(name[:-len(UNPLACED_VALUES)] + ".csv")
                    known = {f for row in truth or [] for f in row}
                    for row in rows:
                        for field in row:
                            if not field:
                                continue
                            unplaced += 1
                            if field not in known:
                                wrong += 1
                                print("unplaced value not in the sheet: %s, %s, %s: %r"
                                      % (label, damage, name, field[:40]))
                    continue
                truth = reference.get(name)
                if truth is None:
                    continue
                for r, row in enumerate(rows):
                    for c, field in enumerate(row):
                        if not field or MARKER in field:
                            continue
                        placed += 1
                        expected = truth[r][c] if r < len(truth) and c < len(truth[r]) else None
                        if field != expected:
                            wrong += 1
                            if wrong <= 20:
                                print("wrong: %s, %s, %s row %d column %d: %r, not %r"
                                      % (label, damage, name, r + 1, c + 1, field[:40],
                                         (expected or "")[:40]))
    print("fields placed %d, values written as unplaced %d, wrong %d" % (placed, unplaced, wrong))


if __name__ == "__main__":
    Main()

#!/usr/bin/env python3
"""Faithfulness of barezip on damaged documents, as their own producers compressed them: every
corpus document (all of each folder) and the salvage measurement's generated ones, damaged as
salvage.py damages them inside the largest content part (16 bytes at a quarter, half and three
quarters of its compressed data, 64 zero bytes at half), extracted with barezip. Each known
stretch of the recovered part (between markers of lost bytes) must be a piece of the intact part,
after the piece before it; a stretch that is not holds bytes the document does not hold there.

Usage: faithful_parts.py [OUT_DIR] [--bin DIR] [--corpus DIR]
Defaults as salvage.py's. Prints each unfaithful case, then the cases, the unfaithful ones, and
the known and marker counts over all recovered parts.
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

import salvage
from corpus_path import DefaultCorpus

MARKER = "\ufffd".encode("utf-8")
DAMAGES = ["overwrite16_part25", "overwrite16_part", "overwrite16_part75", "zero64_part"]


def FirstUnfaithful(recovered, original):
    """The first known stretch that is not the next piece of `original`, or None."""
    at = 0
    for piece in recovered.split(MARKER):
        if not piece:
            continue
        found = original.find(piece, at)
        if found < 0:
            return piece
        at = found + len(piece)
    return None


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default="/tmp/docsalv-faithful")
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    barezip = os.path.join(os.path.abspath(args.bin), "barezip")
    if not os.path.exists(barezip):
        sys.exit("no barezip in %s: build the release programs first" % args.bin)
    documents = []
    for root, _, files in os.walk(args.corpus):
        for name in sorted(files):
            if name.endswith((".docx", ".xlsx", ".pptx")):
                path = os.path.join(root, name)
                documents.append((path, os.path.relpath(path, args.corpus)))
    for path in salvage.GenerateDocuments(os.path.join(out, "generated")):
        documents.append((path, os.path.basename(path)))

    cases = unfaithful = known = markers = 0
    damaged = os.path.join(out, "damaged")
    extracted = os.path.join(out, "extracted")
    for path, label in sorted(documents, key=lambda d: d[1]):
        kind = path.rsplit(".", 1)[1]
        with open(path, "rb") as f:
            intact = f.read()
        try:
            name = salvage.LargestContentPart(intact, kind)[3]
            original = zipfile.ZipFile(path).read(name)
        except (zipfile.BadZipFile, KeyError, ValueError, IndexError):
            continue
        if not name.endswith(".xml"):
            continue
        for damage in DAMAGES:
            with open(damaged + "." + kind, "wb") as f:
                f.write(salvage.Damage(intact, damage, label + damage, kind))
            shutil.rmtree(extracted, ignore_errors=True)
            subprocess.run([barezip, damaged + "." + kind, extracted], capture_output=True)
            try:
                with open(os.path.join(extracted, name), "rb") as f:
                    recovered = f.read()
            except OSError:
                continue
            cases += 1
            markers += recovered.count(MARKER)
            known += len(recovered) - recovered.count(MARKER) * len(MARKER)
            piece = FirstUnfaithful(recovered, original)
            if piece is not None:
                unfaithful += 1
                print("unfaithful: %s, %s: %r" % (label, damage, piece[:80]))
    print("cases %d, unfaithful %d, known bytes %d, markers %d" % (cases, unfaithful, known, markers))


if __name__ == "__main__":
    Main()

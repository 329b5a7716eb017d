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

import os
import shutil
import subprocess
import zipfile

import damaged_documents
import salvage

MARKER = "\ufffd".encode("utf-8")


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
    args = damaged_documents.Arguments("/tmp/docsalv-faithful", "barezip")
    out, barezip = args.out, args.program
    documents = damaged_documents.Documents(args.corpus, out, (".docx", ".xlsx", ".pptx"))

    cases = unfaithful = known = markers = 0
    damaged = os.path.join(out, "damaged")
    extracted = os.path.join(out, "extracted")
    for path, label in documents:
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
        for damage in salvage.IN_PART:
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

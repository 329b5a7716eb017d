#!/usr/bin/env python3
"""How much of a document damaged inside its text part any decoder could bring back without
making up a byte, beside what docsalv brings back. For each in-part overwrite of salvage.py (16
bytes at a quarter, half and three quarters of the largest content part's compressed data), the
ideal part is the intact stream's output with the output of every symbol whose bits meet the
damage lost, all of a block whose header they meet, and every byte copied from a lost byte; each
run of lost bytes is one marker. The ideal part goes into a copy of the document (stored, its CRC
spoiled so that it is read as recovered past damage), docsalv reads it, and both readings are
scored as salvage.py scores them: the share of the words after the damage point that come back.
The ideal knows exactly which bytes the damage hit; a decoder sees only where decoding first goes
wrong, so the difference is what not knowing the damage's extent costs.

Usage: ideal_share.py [OUT_DIR] [--bin DIR] [--corpus DIR] [--limit N] [--types docx,pptx,xlsx]
Defaults as salvage.py's. Prints a line per case, then the means per kind and damage, for the
corpus documents and the generated ones apart.
"""

import argparse
import collections
import os
import struct
import zipfile
import zlib

import salvage
import symbol_inflate
from corpus_path import DefaultCorpus

MARKER = "\ufffd".encode("utf-8")
DAMAGES = ["overwrite16_part25", "overwrite16_part", "overwrite16_part75"]


def IdealPart(compressed, first_byte, end_byte):
    """The intact stream's output with what bytes [first_byte, end_byte) held lost, and every copy
    of a lost byte."""
    out, symbols, blocks = symbol_inflate.Inflate(compressed)
    low, high = first_byte * 8, end_byte * 8
    lost_symbols = set()
    for block_first, header_end, first_symbol, end_symbol in blocks:
        if block_first < high and header_end > low:
            lost_symbols.update(range(first_symbol, end_symbol))
    lost = bytearray(len(out))
    for index, symbol in enumerate(symbols):
        hit = index in lost_symbols or (symbol.first_bit < high and symbol.end_bit > low)
        for k in range(symbol.length):
            at = symbol.out + k
            lost[at] = 1 if hit else (lost[at - symbol.distance] if symbol.distance else 0)
    ideal, at = bytearray(), 0
    while at < len(out):
        if lost[at]:
            ideal += MARKER
            while at < len(out) and lost[at]:
                at += 1
        else:
            ideal.append(out[at])
            at += 1
    return bytes(ideal)


def PartsOf(path):
    """Every part of the document by name, in its order; None when one does not read with its
    CRC: the ideal copy is made of them."""
    try:
        with zipfile.ZipFile(path) as archive:
            return [(info.filename, archive.read(info)) for info in archive.infolist()]
    except (zipfile.BadZipFile, OSError, EOFError, NotImplementedError, zlib.error):
        return None


def WithPart(parts, name, content, path):
    """A copy of the document (`parts`, from PartsOf) with `content` stored as `name`, its CRC
    spoiled in both records."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as copy:
        for part_name, data in parts:
            if part_name == name:
                copy.writestr(part_name, content, zipfile.ZIP_STORED)
            else:
                copy.writestr(part_name, data)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    # Per record: where its name's length, its name and its CRC lie.
    for signature, length_at, name_at, crc_at in ((b"PK\x03\x04", 26, 30, 14),
                                                  (b"PK\x01\x02", 28, 46, 16)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + length_at)[0]
            if data[at + name_at:at + name_at + length].decode("utf-8", "replace") == name:
                struct.pack_into("<I", data, at + crc_at, struct.unpack_from("<I", data, at + crc_at)[0] ^ 1)
            at = data.find(signature, at + 4)
    with open(path, "wb") as f:
        f.write(data)


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default="/tmp/docsalv-ideal")
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
    parser.add_argument("--limit", type=int, default=0, help="documents per type (0: all)")
    parser.add_argument("--types", default="docx,pptx,xlsx")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    for folder in ("scratch", "config"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    runner = salvage.Runner(os.path.abspath(args.bin), os.path.join(out, "scratch"),
                            os.path.join(out, "config"), 60)
    shares = collections.defaultdict(lambda: ([], []))  # (group, damage) -> ideal, docsalv
    for path, kind in salvage.SelectDocuments(args.corpus, out, args.types.split(","), args.limit):
        label = os.path.relpath(path, args.corpus) if path.startswith(args.corpus) else os.path.basename(path)
        try:
            ref_text, parts = salvage.ReferenceText(path, kind)
        except (zipfile.BadZipFile, KeyError, OSError):
            continue  # as salvage.py skips it
        ref = salvage.Words(ref_text)
        with open(path, "rb") as f:
            intact = f.read()
        _, local, csize, name = salvage.LargestContentPart(intact, kind)
        name_length, extra_length = struct.unpack_from("<HH", intact, local + 26)
        start = local + 30 + name_length + extra_length
        if not ref or struct.unpack_from("<H", intact, local + 8)[0] != 8:
            continue
        whole = PartsOf(path)
        if whole is None:
            continue
        compressed = intact[start:start + csize]
        group = ("generated " if not path.startswith(args.corpus) else "corpus ") + kind
        for damage in DAMAGES:
            fraction = salvage.IN_PART[damage]
            after = salvage.WordsAfterDamage(path, intact, kind, fraction, ref)
            if sum(after.values()) == 0:
                continue
            at = salvage.InPartOffset(intact, kind, fraction) - start
            ideal_path = os.path.join(out, "ideal." + kind)
            WithPart(whole, name, IdealPart(compressed, at, at + 16), ideal_path)
            with open(ideal_path, "rb") as f:
                ideal = salvage.AfterShare(salvage.Words(runner.Run("docsalv", kind, f.read(), parts) or ""),
                                           ref, after)
            damaged = salvage.Damage(intact, damage, label + damage, kind)
            now = salvage.AfterShare(salvage.Words(runner.Run("docsalv", kind, damaged, parts) or ""),
                                     ref, after)
            print("%s\t%s\tideal %.1f %%\tdocsalv %.1f %%\t%d words after" %
                  (label, damage, 100 * ideal, 100 * now, sum(after.values())), flush=True)
            shares[group, damage][0].append(ideal)
            shares[group, damage][1].append(now)
    print("\n| documents | damage | cases | ideal | docsalv |\n|---|---|---:|---:|---:|")
    for (group, damage), (ideal, now) in sorted(shares.items()):
        print("| %s | %s | %d | %.1f %% | %.1f %% |" %
              (group, damage, len(ideal), 100 * sum(ideal) / len(ideal), 100 * sum(now) / len(now)))


if __name__ == "__main__":
    Main()

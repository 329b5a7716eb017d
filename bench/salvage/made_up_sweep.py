#!/usr/bin/env python3
"""Words made up over many damage points: salvage.py damages each document's text part at three
places with one seed; this overwrites it with random bytes at 19 places (5 %, 10 % ... 95 % of the
largest content part's compressed data) with 3 seeds each, runs docsalv -t on every copy, and
counts the words it prints that the intact document does not hold (nor docsalv's reading of the
intact copy), as salvage.py counts them. It also gives the mean share of the intact document's
words that come back.

Usage: made_up_sweep.py [OUT_DIR] [--bin DIR] [--corpus DIR] [--types docx,pptx] [--length N]
Defaults: OUT_DIR /tmp/docsalv-made-up, --bin build/salvage-release/bin, 16 bytes. Word documents
and decks only (their text is docsalv's standard output); faithful_cells.py checks workbooks.
Prints the totals, then each case with made-up words.
"""

import argparse
import os
import random
import subprocess
import sys

import salvage
from corpus_path import DefaultCorpus

PLACES = [k / 20 for k in range(1, 20)]
SEEDS = 3


def TextOf(program, folder, kind, data):
    """The text docsalv -t prints for a copy of the document holding `data`."""
    path = os.path.join(folder, "doc." + kind)
    with open(path, "wb") as f:
        f.write(data)
    run = subprocess.run([program, "-t", path], cwd=folder, capture_output=True, timeout=120)
    text = run.stdout.decode("utf-8", "replace")
    begin = text.find("<Txt_Content_BEGIN")
    if begin < 0:
        return ""
    text = text[begin + len("<Txt_Content_BEGIN"):]
    end = text.find("/Txt_Content_END>")
    return text[:end] if end >= 0 else text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default="/tmp/docsalv-made-up")
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
    parser.add_argument("--types", default="docx,pptx")
    parser.add_argument("--length", type=int, default=16)
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.bin), "docsalv")
    if not os.path.exists(program):
        sys.exit("no docsalv in %s: build the release programs first" % args.bin)
    types = [t for t in args.types.split(",") if t in ("docx", "pptx")]
    out = os.path.abspath(args.out)
    scratch = os.path.join(out, "scratch")
    os.makedirs(scratch, exist_ok=True)
    cases, made_up, share_sum = 0, 0, 0.0
    listed = []
    for path, kind in salvage.SelectDocuments(args.corpus, out, types, None):
        try:
            ref_text, _ = salvage.ReferenceText(path, kind)
        except Exception:
            continue
        ref = salvage.Words(ref_text)
        if not ref:
            continue
        with open(path, "rb") as f:
            intact = f.read()
        known = salvage.Words(TextOf(program, scratch, kind, intact))
        label = os.path.relpath(path, args.corpus) if path.startswith(args.corpus) else os.path.basename(path)
        for place in PLACES:
            at = salvage.InPartOffset(intact, kind, place)
            for seed in range(SEEDS):
                rng = random.Random("%s %.2f %d %d" % (label, place, seed, args.length))
                noise = bytes(rng.randrange(256) for _ in range(args.length))
                got = salvage.Words(TextOf(program, scratch, kind, intact[:at] + noise + intact[at + args.length:]))
                invented = {w: n for w, n in got.items() if w not in ref and w not in known}
                cases += 1
                share_sum += salvage.Share(got, ref) or 0.0
                if invented:
                    made_up += sum(invented.values())
                    listed.append("%s at %.2f, seed %d: %s" % (label, place, seed, " ".join(sorted(invented))))
    print("%d cases of %d random bytes: mean share of the words %.2f %%, made-up words %d in %d cases"
          % (cases, args.length, 100 * share_sum / max(cases, 1), made_up, len(listed)))
    for line in listed:
        print(line)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Words made up over many damage points: salvage.py damages each document's text part at three
places with one seed; this overwrites it with random bytes at 19 places (5 %, 10 % ... 95 % of the
largest content part's compressed data) with 3 seeds each, runs docsalv -t on every copy as
salvage.py runs it (with a settings folder of its own), and counts the words it prints that the
intact document does not hold (nor docsalv's reading of the intact copy), as salvage.py counts
them. It also gives the mean share of the intact document's words that come back.

Usage: made_up_sweep.py [OUT_DIR] [--bin DIR] [--corpus DIR] [--types docx,pptx] [--length N]
Defaults: OUT_DIR /tmp/docsalv-made-up, --bin build/salvage-release/bin, 16 bytes. Word documents
and decks only (their text is docsalv's standard output); faithful_cells.py checks workbooks.
Prints the totals, then each case with made-up words.
"""

import argparse
import os
import random
import sys

import salvage
from corpus_path import DefaultCorpus

PLACES = [k / 20 for k in range(1, 20)]
SEEDS = 3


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
    for folder in ("scratch", "config"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    runner = salvage.Runner(os.path.abspath(args.bin), os.path.join(out, "scratch"),
                            os.path.join(out, "config"), 120)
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
        known = salvage.Words(runner.Docsalv(kind, intact) or "")
        label = os.path.relpath(path, args.corpus) if path.startswith(args.corpus) else os.path.basename(path)
        for place in PLACES:
            at = salvage.InPartOffset(intact, kind, place)
            for seed in range(SEEDS):
                rng = random.Random("%s %.2f %d %d" % (label, place, seed, args.length))
                noise = bytes(rng.randrange(256) for _ in range(args.length))
                got = salvage.Words(runner.Docsalv(kind, intact[:at] + noise + intact[at + args.length:]) or "")
                invented = {w: n for w, n in got.items() if w not in ref and w not in known}
                cases += 1
                share_sum += salvage.Share(got, ref) or 0.0
                if invented:
                    made_up += sum(invented.values())
                    listed.append("%s at %.2f, seed %d: %s" % (label, place, seed, " ".join(sorted(invented))))
    print("%d cases of %d random bytes: mean share of the words %.2f %%, made-up words %d in %d cases"
          % (cases, args.length, 100 * share_sum / max(cases, 1), made_up, len(listed)))
    for (tool, why), count in sorted(runner.failures.items()):
        print("%s failed %d times: %s" % (tool, count, why))
    for line in listed:
        print(line)


if __name__ == "__main__":
    main()

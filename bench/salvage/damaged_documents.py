"""What the faithfulness checks share: their arguments, and the documents they damage (every
corpus document of the kinds asked for, and the salvage measurement's generated ones)."""

import argparse
import os
import random
import sys

import salvage
from corpus_path import DefaultCorpus


def Arguments(default_out, program, sweep=False):
    """OUT_DIR, --bin and --corpus, as salvage.py takes them, and the path of `program` in --bin;
    with `sweep`, also --sweep (SweepDamages instead of salvage.py's damages)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default=default_out)
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
    if sweep:
        parser.add_argument("--sweep", action="store_true")
    args = parser.parse_args()
    args.out = os.path.abspath(args.out)
    args.program = os.path.join(os.path.abspath(args.bin), program)
    if not os.path.exists(args.program):
        sys.exit("no %s in %s: build the release programs first" % (program, args.bin))
    return args


def Documents(corpus, out, kinds):
    """(path, label) of every document of `kinds`, labelled as salvage.py labels them, so that
    each is damaged as it damages it."""
    documents = []
    for root, _, files in os.walk(corpus):
        for name in sorted(files):
            if name.endswith(kinds):
                path = os.path.join(root, name)
                documents.append((path, os.path.relpath(path, corpus)))
    for path in salvage.GenerateDocuments(os.path.join(out, "generated")):
        if path.endswith(kinds):
            documents.append((path, os.path.basename(path)))
    return sorted(documents, key=lambda d: d[1])


def SweepDamages(data, label, kind, length=16, seeds=2):
    """(name, damaged copy) for `length` random bytes at 5 %, 10 % ... 95 % of the largest content
    part's compressed data, `seeds` copies at each place: more places than salvage.py's three."""
    for k in range(1, 20):
        at = salvage.InPartOffset(data, kind, k / 20)
        for seed in range(seeds):
            rng = random.Random("%s %d %d %d" % (label, k, seed, length))
            noise = bytes(rng.randrange(256) for _ in range(length))
            yield "random%d_at%02d_seed%d" % (length, 5 * k, seed), data[:at] + noise + data[at + length:]

"""What the faithfulness checks share: their arguments, and the documents they damage (every
corpus document of the kinds asked for, and the salvage measurement's generated ones)."""

import argparse
import os
import sys

import salvage
from corpus_path import DefaultCorpus


def Arguments(default_out, program):
    """OUT_DIR, --bin and --corpus, as salvage.py takes them, and the path of `program` in --bin."""
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default=default_out)
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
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

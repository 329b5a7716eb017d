#!/usr/bin/python3
"""Peer for the slide text benchmark (Debian has no python-pptx): prints the paragraphs of every
slide of a .pptx in slide-number order, with the standard library's zip and XML readers.
Usage: pptx_stdlib.py DECK.pptx"""

import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def main():
    out = sys.stdout
    with zipfile.ZipFile(sys.argv[1]) as archive:
        slides = [n for n in archive.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)]
        slides.sort(key=lambda n: int(re.search(r"(\d+)\.xml$", n).group(1)))
        for name in slides:
            root = ElementTree.fromstring(archive.read(name))
            for paragraph in root.iter(A + "p"):
                out.write("".join(t.text or "" for t in paragraph.iter(A + "t")) + "\n")


if __name__ == "__main__":
    main()

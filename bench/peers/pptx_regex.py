#!/usr/bin/python3
"""Peer for the presentation shapes: prints the a:t text of every slide of a .pptx in slide-number
order, found with a regular expression over each slide part (the quickest a standard-library
script gets). Usage: pptx_regex.py DECK.pptx"""

import html
import re
import sys
import zipfile

TEXT = re.compile(rb"<a:t>([^<]*)</a:t>")
NUMBER = re.compile(r"(\d+)\.xml$")


def main():
    out = sys.stdout.buffer
    with zipfile.ZipFile(sys.argv[1]) as archive:
        slides = [n for n in archive.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)]
        slides.sort(key=lambda n: int(NUMBER.search(n).group(1)))
        for name in slides:
            for text in TEXT.findall(archive.read(name)):
                out.write(html.unescape(text.decode("utf-8")).encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()

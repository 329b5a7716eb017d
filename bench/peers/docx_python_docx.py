#!/usr/bin/python3
"""Peer for the Word text benchmark: prints every paragraph of a .docx, body and table cells in
document order, with python-docx (Debian package python3-docx).
Usage: docx_python_docx.py DOCUMENT.docx"""

import sys

import docx
from docx.table import Table
from docx.text.paragraph import Paragraph


def main():
    document = docx.Document(sys.argv[1])
    out = sys.stdout
    for child in document.element.body.iterchildren():
        tag = child.tag.rsplit("}", 1)[-1]
        if tag == "p":
            out.write(Paragraph(child, document).text + "\n")
        elif tag == "tbl":
            for row in Table(child, document).rows:
                for cell in row.cells:
                    for paragraph in cell.paragraphs:
                        out.write(paragraph.text + "\n")


if __name__ == "__main__":
    main()

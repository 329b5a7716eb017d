#!/usr/bin/env python3
"""Seeds for the archive listing fuzzer made of damaged archives: small generated archives and a
few small corpus documents, each cut, zeroed at the end and overwritten in the middle, plus runs of
local-header signatures and archives whose entries overlap.

Usage: make_fuzz_seeds.py [OUT_DIR] [CORPUS_DIR]   (defaults /tmp/salvage-fuzz-seeds, $DOCSALV_CORPUS or ../shared/corpus beside the source tree)
The fuzz target reads its first byte as the choice of file name; every seed starts with 0 (a .docx).
"""

import io
import os
import random
import struct
import sys
import zipfile
import zlib

from corpus_path import DefaultCorpus


class NoSeek(io.RawIOBase):
    """A stream zipfile cannot seek in, so it writes data descriptors after each entry."""

    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.buffer += data
        return len(data)


def Archive(members, stream=False, method=zipfile.ZIP_DEFLATED):
    target = NoSeek() if stream else io.BytesIO()
    with zipfile.ZipFile(target, "w", compression=method) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return bytes(target.buffer) if stream else target.getvalue()


def LocalHeader(name, data, method=8, flags=0, csize=None, usize=None, crc=None):
    body = zlib.compress(data)[2:-4] if method == 8 else data
    header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0,
                         zlib.crc32(data) if crc is None else crc,
                         len(body) if csize is None else csize,
                         len(data) if usize is None else usize, len(name), 0)
    return header + name, body


def Damaged(data, rng):
    n = len(data)
    out = []
    for share in (0.1, 0.3, 0.5, 0.8, 0.95):
        out.append(data[:int(n * share)])
    out.append(data[:n - n // 10] + bytes(n // 10))
    middle = n // 2
    out.append(data[:middle] + bytes(rng.randrange(256) for _ in range(16)) + data[middle + 16:])
    return out


def Main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/salvage-fuzz-seeds"
    corpus = sys.argv[2] if len(sys.argv) > 2 else DefaultCorpus()
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)
    seeds = {}

    xml = b'<?xml version="1.0"?><w:document><w:body>' + b"<w:p><w:r><w:t>text words</w:t></w:r></w:p>" * 60 + b"</w:body></w:document>"
    base = {
        "word": [("[Content_Types].xml", b"<Types/>"), ("word/document.xml", xml), ("word/styles.xml", b"<s/>" * 40)],
        "slides": [("ppt/slides/slide%d.xml" % i, b"<a:p><a:t>slide %d</a:t></a:p>" % i) for i in range(1, 6)],
        "book": [("xl/workbook.xml", b"<workbook/>"), ("xl/worksheets/sheet1.xml", b"<c><v>1</v></c>" * 50),
                 ("xl/sharedStrings.xml", b"<si><t>a</t></si>" * 20)],
        "empty_entries": [("a/", b""), ("b.txt", b""), ("c.txt", b"x")],
    }
    for name, members in base.items():
        for variant, archive in (("deflate", Archive(members)), ("stream", Archive(members, stream=True)),
                                 ("stored", Archive(members, method=zipfile.ZIP_STORED))):
            seeds["%s_%s" % (name, variant)] = archive
            for number, damaged in enumerate(Damaged(archive, rng)):
                seeds["%s_%s_damaged%d" % (name, variant, number)] = damaged

    # A few small corpus documents, damaged the same way.
    picked = []
    for folder in ("python-docx", "python-pptx", "calamine"):
        path = os.path.join(corpus, folder)
        if not os.path.isdir(path):
            continue
        small = sorted((os.path.getsize(os.path.join(path, n)), n) for n in os.listdir(path)
                       if n.endswith(("x", "m")) and os.path.getsize(os.path.join(path, n)) < 40000)
        picked += [os.path.join(path, n) for _, n in small[:3]]
    for path in picked:
        with open(path, "rb") as f:
            data = f.read()
        stem = os.path.basename(path).replace(".", "_")
        for number, damaged in enumerate(Damaged(data, rng)):
            seeds["corpus_%s_damaged%d" % (stem, number)] = damaged

    # Runs of local-header signatures: bare, and with plausible headers of zero length.
    seeds["signatures_bare"] = b"PK\x03\x04" * 512
    header, body = LocalHeader(b"a.xml", b"")
    seeds["signatures_empty_entries"] = (header + body) * 300
    seeds["signatures_inside_names"] = b"".join(
        LocalHeader(b"PK\x03\x04" * 4, b"", method=0)[0] for _ in range(100))
    # Entries whose compressed sizes reach over the next headers, and one that claims 4 GB.
    h1, b1 = LocalHeader(b"word/document.xml", xml)
    h2, b2 = LocalHeader(b"word/styles.xml", b"<s/>" * 40)
    seeds["overlap_long_size"] = LocalHeader(b"word/document.xml", xml, csize=len(b1) + 200)[0] + b1 + h2 + b2
    seeds["overlap_huge_size"] = LocalHeader(b"word/document.xml", xml, csize=0xFFFFFFFF, usize=0xFFFFFFFF)[0] + b1 + h2 + b2
    seeds["overlap_nested"] = LocalHeader(b"outer.xml", b"", method=0, csize=len(h1) + len(b1))[0] + h1 + b1
    seeds["overlap_descriptor_flag"] = LocalHeader(b"word/document.xml", xml, flags=8, csize=0, usize=0, crc=0)[0] + b1 + h2 + b2
    # The same local header named twice by a central directory.
    good = Archive(base["word"])
    eocd = good.rfind(b"PK\x05\x06")
    cd_offset = struct.unpack("<I", good[eocd + 16:eocd + 20])[0]
    first_cd = good[cd_offset:cd_offset + 46 + len(b"[Content_Types].xml")]
    twice = good[:cd_offset] + first_cd * 2
    seeds["overlap_cd_twice"] = twice + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(first_cd) * 2, cd_offset, 0)
    # A directory that breaks off after its first record, with no end record.
    seeds["cd_broken_off"] = good[:cd_offset + 46 + 5]

    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(b"\x00" + data)
    print("%d seeds in %s" % (len(seeds), out))


if __name__ == "__main__":
    Main()

#!/usr/bin/env python3
"""Salvage measurement: how much of a damaged Office document's text `docsalv -t` brings back,
against peer programs run on the very same damaged copies. The damage: cuts, a zeroed tail, 16
bytes overwritten in the middle of the file or inside the largest content part's data (or 64
zeros there, or one bit flipped), and three
ways a central directory can lie while the data is intact (an entry count of 0, a directory offset
that is wrong with no prefix, a compressed size that runs into the next entry).

Usage: salvage.py [OUT_DIR] [--bin DIR] [--corpus DIR] [--timeout SECONDS] [--types docx,pptx,xlsx]
                  [--limit N]
Defaults: OUT_DIR /tmp/docsalv-salvage, --bin build/salvage-release/bin, --corpus $DOCSALV_CORPUS or ../shared/corpus beside the source tree.
Everything generated (documents, damaged copies, tool output, report.md) stays in OUT_DIR.
Fixed seeds: every run makes the same documents and the same damage.
"""

import argparse
import collections
import html
import os
import random
import re
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile
import zlib

from corpus_path import DefaultCorpus

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
S = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"

DAMAGES = ["intact", "cut50", "cut80", "cut95", "zero_tail", "overwrite16", "overwrite16_part25",
           "overwrite16_part", "overwrite16_part75", "zero64_part", "flip1_part", "dir_count0",
           "dir_offset", "dir_csize"]
# Bytes overwritten inside the largest content part's compressed data, at these fractions: 16
# random ones, 64 zeros as a lost stretch of a disk or a download leaves, or one bit flipped as a
# bad memory cell or a copy leaves.
IN_PART = {"overwrite16_part25": 0.25, "overwrite16_part": 0.50, "overwrite16_part75": 0.75,
           "zero64_part": 0.50, "flip1_part": 0.50}
CUTS = {"cut50": 0.50, "cut80": 0.80, "cut95": 0.95}
TOOLS = ["docsalv", "docx2txt", "pandoc", "xlsx2csv", "openpyxl", "unzip+strip", "bsdtar+strip",
         "7zz+strip", "zip-FF+unzip"]
# Debian packages that bring the peers.
PEER_PACKAGES = {"docx2txt": "docx2txt", "pandoc": "pandoc", "unzip": "unzip",
                 "bsdtar": "libarchive-tools", "7zz": "7zip", "zip": "zip", "xlsx2csv": "xlsx2csv",
                 "openpyxl": "python3-openpyxl"}
# The system's own Python, which Debian's openpyxl is installed for.
SYSTEM_PYTHON = "/usr/bin/python3"
OPENPYXL_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers",
                             "xlsx_openpyxl.py")


# ---------------------------------------------------------------------------------------------
# Words


def Words(text):
    """Splits on whitespace and punctuation; every tool's text goes through this. A token that holds
    the marker of lost bytes (U+FFFD) claims no word: the bytes it stands for are not known. Commas
    end tokens too: a CSV field holding the marker takes no other field's words with it."""
    if "\ufffd" in text:
        text = " ".join(t for t in re.split(r"[\s,]+", text) if "\ufffd" not in t)
    return collections.Counter(re.findall(r"[^\W_]+", text))


def Share(got, ref):
    total = sum(ref.values())
    if total == 0:
        return None
    return sum(min(count, got.get(word, 0)) for word, count in ref.items()) / total


# ---------------------------------------------------------------------------------------------
# Reading XML parts, whole or cut off: a pull parser yields every event up to the first error,
# so the same code gives the reference of an intact part and of the surviving prefix of a part.


def PullEvents(data):
    parser = ET.XMLPullParser(events=("start", "end"))
    try:
        for start in range(0, len(data), 1 << 16):
            parser.feed(data[start:start + (1 << 16)])
            yield from parser.read_events()
        parser.close()
        yield from parser.read_events()
    except ET.ParseError:
        # Events parsed before the error are still queued.
        try:
            yield from parser.read_events()
        except ET.ParseError:
            return


def Local(tag):
    """Element name without its namespace: strict and transitional parts name elements alike."""
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def RunText(data):
    """Paragraph text of a Word body or a slide: runs of a paragraph joined, paragraphs, tabs and
    line breaks apart."""
    out = []
    for event, elem in PullEvents(data):
        tag = Local(elem.tag)
        if event == "start" and tag in ("p", "tab", "br", "cr"):
            out.append("\n")
        elif event == "end" and tag == "t":
            out.append(elem.text or "")
        if event == "end" and tag == "p":
            elem.clear()
    return "".join(out)


def StringItemText(si):
    """Text of a shared string: its own text and its runs' text, not the phonetic guides."""
    out = []
    for child in si:
        if Local(child.tag) == "t":
            out.append(child.text or "")
        elif Local(child.tag) == "r":
            out += [t.text or "" for t in child if Local(t.tag) == "t"]
    return "".join(out)


def SharedStrings(data):
    strings = []
    for event, elem in PullEvents(data):
        if event == "end" and Local(elem.tag) == "si":
            strings.append(StringItemText(elem))
            elem.clear()
    return strings


def SheetCells(data, strings):
    """Cell values of a worksheet part: shared strings resolved, anything else as written.
    A cell whose shared string is not known (lost) is left out."""
    values = []
    for event, elem in PullEvents(data):
        if event != "end" or Local(elem.tag) != "c":
            continue
        kind = elem.get("t", "n")
        v = next((child for child in elem if Local(child.tag) == "v"), None)
        if kind == "s":
            if v is not None and (v.text or "").strip().isdigit():
                index = int(v.text.strip())
                if index < len(strings):
                    values.append(strings[index])
        elif kind == "inlineStr":
            inline = next((child for child in elem if Local(child.tag) == "is"), None)
            if inline is not None:
                values.append(StringItemText(inline))
        elif v is not None and v.text:
            values.append(v.text)
        elem.clear()
    return "\n".join(values)


def ContentParts(names, kind):
    """Names of the parts that carry a document's text, in archive order."""
    if kind == "docx":
        return [n for n in names if n == "word/document.xml"]
    if kind == "pptx":
        return [n for n in names if re.fullmatch(r"ppt/slides/[^/]+\.xml", n)]
    return [n for n in names if n == "xl/sharedStrings.xml" or re.fullmatch(r"xl/worksheets/[^/]+\.xml", n)]


def TextOfParts(parts, kind):
    """parts: name -> bytes (whole or a prefix). The text whose words are the reference."""
    if kind == "docx":
        return "\n".join(RunText(data) for data in parts.values())
    if kind == "pptx":
        return "\n".join(RunText(data) for data in parts.values())
    strings = SharedStrings(parts["xl/sharedStrings.xml"]) if "xl/sharedStrings.xml" in parts else []
    return "\n".join(SheetCells(data, strings) for name, data in parts.items()
                     if name != "xl/sharedStrings.xml")


def ReferenceText(path, kind):
    with zipfile.ZipFile(path) as archive:
        names = ContentParts(archive.namelist(), kind)
        return TextOfParts({n: archive.read(n) for n in names}, kind), names


def SurvivingText(intact_path, cut_bytes, kind):
    """Text of the content that survives a cut: whole parts before the cut, and what inflating the
    surviving compressed bytes of the cut part gives up to the first error. Also tells whether the
    cut landed inside a content part."""
    parts = {}
    inside = False
    with zipfile.ZipFile(intact_path) as archive:
        for info in archive.infolist():
            if info.filename not in ContentParts([info.filename], kind):
                continue
            at = info.header_offset
            if at + 30 > len(cut_bytes):
                continue
            name_len = int.from_bytes(cut_bytes[at + 26:at + 28], "little")
            extra_len = int.from_bytes(cut_bytes[at + 28:at + 30], "little")
            start = at + 30 + name_len + extra_len
            end = start + info.compress_size
            if end > len(cut_bytes):
                inside = True
            raw = cut_bytes[start:min(end, len(cut_bytes))]
            if info.compress_type == zipfile.ZIP_STORED:
                parts[info.filename] = raw
                continue
            inflater = zlib.decompressobj(-15)
            out = []
            try:
                for pos in range(0, len(raw), 4096):
                    out.append(inflater.decompress(raw[pos:pos + 4096]))
            except zlib.error:
                pass
            parts[info.filename] = b"".join(out)
    return TextOfParts(parts, kind), inside


# ---------------------------------------------------------------------------------------------
# Generated documents: large enough that the cuts land inside the content.

SYLLABLES = ["ka", "lo", "mi", "ne", "ter", "sal", "vo", "ri", "den", "ma", "pro", "con", "ti", "on",
             "al", "re", "ex", "per", "ul", "at", "is", "gra", "ble", "men", "ta", "tion"]
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
OFFICE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def Vocabulary(rng):
    words = sorted({"".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))) for _ in range(3000)})
    rng.shuffle(words)
    return words


def Sentence(rng, vocab, low=4, high=14):
    text = " ".join(rng.choice(vocab) for _ in range(rng.randint(low, high)))
    if rng.random() < 0.1:
        text += " caf\u00e9 R&D <x> \u201cq\u201d"
    return text


def Esc(text):
    return html.escape(text, quote=False)


def Relations(items):
    return (DECL + '<Relationships xmlns="%s">' % RELS +
            "".join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (rid, OFFICE_REL, kind, target)
                    for rid, kind, target in items) + "</Relationships>")


def ContentTypes(overrides):
    return (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>' +
            "".join('<Override PartName="%s" ContentType="%s"/>' % item for item in overrides) + "</Types>")


def WriteZip(path, members):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)


def Padding(rng, size):
    """A styles-like part of incompressible-ish attributes so trailing parts carry weight."""
    return DECL + "<w:styles xmlns:w=\"%s\">" % W[1:-1] + "".join(
        '<w:style w:styleId="S%d"><w:name w:val="%08x"/></w:style>' % (i, rng.getrandbits(32))
        for i in range(size)) + "</w:styles>"


def MakeWord(path, seed, paragraphs, split_runs, trailing_styles):
    rng = random.Random(seed)
    vocab = Vocabulary(rng)
    body = []
    for _ in range(paragraphs):
        text = Sentence(rng, vocab)
        if split_runs and len(text) > 8:
            # Runs split inside words, as editors leave them after edits.
            cut = rng.randint(1, len(text) - 1)
            runs = [text[:cut], text[cut:]]
        else:
            runs = [text]
        body.append('<w:p><w:pPr><w:spacing w:after="120"/></w:pPr>' + "".join(
            '<w:r><w:rPr><w:lang w:val="en-GB"/></w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % Esc(r)
            for r in runs) + "</w:p>")
    document = (DECL + '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>' % (W[1:-1], OFFICE_REL) +
                "".join(body) + "<w:sectPr/></w:body></w:document>")
    members = [
        ("[Content_Types].xml", ContentTypes([
            ("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
            ("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml")])),
        ("_rels/.rels", Relations([("rId1", "officeDocument", "word/document.xml")])),
        ("word/_rels/document.xml.rels", Relations([("rId1", "styles", "styles.xml")])),
        ("word/document.xml", document),
    ]
    styles = ("word/styles.xml", Padding(rng, 4000 if trailing_styles else 10))
    WriteZip(path, members + [styles])


def MakeDeck(path, seed, slides):
    rng = random.Random(seed)
    vocab = Vocabulary(rng)
    p_ns = "http://schemas.openxmlformats.org/presentationml/2006/main"
    members_slides = []
    for number in range(1, slides + 1):
        paras = "".join('<a:p><a:r><a:rPr lang="en-GB"/><a:t>%s</a:t></a:r></a:p>' % Esc(Sentence(rng, vocab, 3, 9))
                        for _ in range(rng.randint(2, 6)))
        title = Esc(Sentence(rng, vocab, 2, 5))
        members_slides.append(("ppt/slides/slide%d.xml" % number, DECL +
            '<p:sld xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"><p:cSld><p:spTree>' % (A[1:-1], OFFICE_REL, p_ns) +
            '<p:sp><p:txBody><a:bodyPr/><a:p><a:r><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp>' % title +
            '<p:sp><p:txBody><a:bodyPr/>%s</p:txBody></p:sp>' % paras +
            "</p:spTree></p:cSld></p:sld>"))
    presentation = (DECL + '<p:presentation xmlns:a="%s" xmlns:r="%s" xmlns:p="%s"><p:sldIdLst>' % (A[1:-1], OFFICE_REL, p_ns) +
                    "".join('<p:sldId id="%d" r:id="rId%d"/>' % (255 + n, n) for n in range(1, slides + 1)) +
                    '</p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/></p:presentation>')
    members = [
        ("[Content_Types].xml", ContentTypes(
            [("/ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")] +
            [("/ppt/slides/slide%d.xml" % n, "application/vnd.openxmlformats-officedocument.presentationml.slide+xml")
             for n in range(1, slides + 1)])),
        ("_rels/.rels", Relations([("rId1", "officeDocument", "ppt/presentation.xml")])),
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels",
         Relations([("rId%d" % n, "slide", "slides/slide%d.xml" % n) for n in range(1, slides + 1)])),
    ]
    WriteZip(path, members + members_slides)


def Column(index):
    name = ""
    index += 1
    while index:
        index, rem = divmod(index - 1, 26)
        name = chr(65 + rem) + name
    return name


def MakeBook(path, seed, sheets, rows, cols, strings_last, bom=False, prefix="", inline=False):
    """A workbook as one producer or another writes it: a byte-order mark before the declaration
    (.NET writers), elements with a namespace prefix, text in inline strings rather than shared
    ones, few large sheets or many small ones, shared strings before or after the sheets."""
    rng = random.Random(seed)
    vocab = Vocabulary(rng)
    strings, index = [], {}
    sheet_parts = []
    decl = ("\ufeff" if bom else "") + DECL
    x = prefix + ":" if prefix else ""
    ns = 'xmlns%s="%s"' % (":" + prefix if prefix else "", S[1:-1])
    for sheet in range(1, sheets + 1):
        out = ['%s<%sworksheet %s><%sdimension ref="A1:%s%d"/><%ssheetData>' % (
            decl, x, ns, x, Column(cols - 1), rows, x)]
        for row in range(1, rows + 1):
            out.append('<%srow r="%d">' % (x, row))
            for col in range(cols):
                ref = "%s%d" % (Column(col), row)
                if col % 3 == 0:
                    text = " ".join(rng.choice(vocab) for _ in range(rng.randint(1, 3)))
                    if inline:
                        out.append('<%sc r="%s" t="inlineStr"><%sis><%st>%s</%st></%sis></%sc>' % (
                            x, ref, x, x, Esc(text), x, x, x))
                        continue
                    if text not in index:
                        index[text] = len(strings)
                        strings.append(text)
                    out.append('<%sc r="%s" t="s"><%sv>%d</%sv></%sc>' % (x, ref, x, index[text], x, x))
                elif col % 3 == 1:
                    out.append('<%sc r="%s"><%sv>%d</%sv></%sc>' % (x, ref, x, rng.randrange(1, 10 ** 6), x, x))
                else:
                    out.append('<%sc r="%s"><%sv>%d.%d</%sv></%sc>' % (
                        x, ref, x, rng.randrange(1000), rng.randrange(1, 100), x, x))
            out.append("</%srow>" % x)
        out.append("</%ssheetData></%sworksheet>" % (x, x))
        sheet_parts.append(("xl/worksheets/sheet%d.xml" % sheet, "".join(out)))
    shared = ("xl/sharedStrings.xml", decl + '<%ssst %s count="%d" uniqueCount="%d">' % (x, ns, len(strings), len(strings)) +
              "".join("<%ssi><%st>%s</%st></%ssi>" % (x, x, Esc(s), x, x) for s in strings) + "</%ssst>" % x)
    workbook = (DECL + '<workbook xmlns="%s" xmlns:r="%s"><sheets>' % (S[1:-1], OFFICE_REL) +
                "".join('<sheet name="Data%d" sheetId="%d" r:id="rId%d"/>' % (n, n, n) for n in range(1, sheets + 1)) +
                "</sheets></workbook>")
    head = [
        ("[Content_Types].xml", ContentTypes(
            [("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
             ("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml")] +
            [("/xl/worksheets/sheet%d.xml" % n, "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")
             for n in range(1, sheets + 1)])),
        ("_rels/.rels", Relations([("rId1", "officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", Relations(
            [("rId%d" % n, "worksheet", "worksheets/sheet%d.xml" % n) for n in range(1, sheets + 1)] +
            [("rId%d" % (sheets + 1), "sharedStrings", "sharedStrings.xml")])),
    ]
    # Spreadsheet programs commonly write the shared strings after the sheets.
    WriteZip(path, head + (sheet_parts + [shared] if strings_last else [shared] + sheet_parts))


def GenerateDocuments(folder):
    os.makedirs(folder, exist_ok=True)
    made = [
        ("gen_word_plain.docx", lambda p: MakeWord(p, 1, 1500, False, False)),
        ("gen_word_split_runs.docx", lambda p: MakeWord(p, 2, 4000, True, False)),
        ("gen_word_styles_after.docx", lambda p: MakeWord(p, 3, 3000, False, True)),
        ("gen_deck.pptx", lambda p: MakeDeck(p, 4, 300)),
        ("gen_book_strings_last.xlsx", lambda p: MakeBook(p, 5, 2, 2500, 6, True)),
        ("gen_book_strings_first.xlsx", lambda p: MakeBook(p, 6, 1, 4000, 6, False)),
        ("gen_book_bom.xlsx", lambda p: MakeBook(p, 7, 3, 1500, 6, True, bom=True)),
        ("gen_book_prefixed.xlsx", lambda p: MakeBook(p, 8, 2, 2000, 6, False, prefix="x")),
        ("gen_book_inline.xlsx", lambda p: MakeBook(p, 9, 2, 2000, 6, True, inline=True)),
        ("gen_book_many_sheets.xlsx", lambda p: MakeBook(p, 10, 40, 40, 6, True)),
        ("gen_book_many_sheets_bom.xlsx", lambda p: MakeBook(p, 11, 30, 60, 6, False, bom=True)),
    ]
    paths = []
    for name, make in made:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            make(path)
        paths.append(path)
    return paths


def SelectDocuments(corpus, out, types, limit):
    """(path, kind) of the documents measured: those of each kind's corpus folder (the first
    `limit` of each, when given), then the generated ones."""
    documents = []
    sources = {"docx": "python-docx", "pptx": "python-pptx", "xlsx": "calamine"}
    for kind in types:
        folder = os.path.join(corpus, sources[kind])
        found = sorted(os.path.join(folder, n) for n in os.listdir(folder)) if os.path.isdir(folder) else []
        if not found:
            print("corpus folder %s absent: measuring generated documents only" % folder)
        found = [p for p in found if p.endswith("." + kind)]
        if limit:
            found = found[:limit]
        documents += [(p, kind) for p in found]
    documents += [(p, p.rsplit(".", 1)[1]) for p in GenerateDocuments(os.path.join(out, "generated"))
                  if p.rsplit(".", 1)[1] in types]
    return documents


# ---------------------------------------------------------------------------------------------
# Damage


def CentralRecords(data):
    """(central header offset, local header offset, compressed size, name) of every record, and
    the end record's offset."""
    end = data.rfind(b"PK\x05\x06")
    size, offset = struct.unpack_from("<II", data, end + 12)
    records, at = [], end - size
    while at >= 0 and data[at:at + 4] == b"PK\x01\x02":
        csize = struct.unpack_from("<I", data, at + 20)[0]
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        name = data[at + 46:at + 46 + name_length].decode("utf-8", "replace")
        records.append((at, local, csize, name))
        at += 46 + name_length + extra_length + comment_length
    return records, end


def LargestContentPart(data, doc_kind):
    """The central record of the content part with the most compressed data."""
    records, _ = CentralRecords(data)
    content = [r for r in records if ContentParts([r[3]], doc_kind)]
    return max(content or records, key=lambda r: r[2])


def InPartOffset(data, doc_kind, fraction):
    """The file offset at `fraction` of the largest content part's compressed data."""
    central, local, csize, _ = LargestContentPart(data, doc_kind)
    name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
    return local + 30 + name_length + extra_length + int(csize * fraction)


def WordsAfterDamage(intact_path, data, doc_kind, fraction, ref):
    """The reference words that lie after the damage point of an in-part overwrite: the words of
    the whole document less those of the damaged part's prefix that inflates from the bytes before
    the damage, and of the other parts."""
    records, _ = CentralRecords(data)
    central, local, csize, name = LargestContentPart(data, doc_kind)
    name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
    start = local + 30 + name_length + extra_length
    method = struct.unpack_from("<H", data, local + 8)[0]
    stretch = data[start:start + int(csize * fraction)]
    prefix = zlib.decompressobj(-15).decompress(stretch) if method == 8 else stretch
    with zipfile.ZipFile(intact_path) as archive:
        names = ContentParts(archive.namelist(), doc_kind)
        parts = {n: archive.read(n) for n in names}
    parts[name] = prefix
    before = Words(TextOfParts(parts, doc_kind))
    return ref - before


def AfterShare(got, ref, after):
    """The share of the words after the damage point (`after`) that the words `got` bring back:
    words beyond those before the damage, up to the count after it."""
    before = ref - after
    back = sum(min(max(0, got.get(w, 0) - before.get(w, 0)), n) for w, n in after.items())
    return back / sum(after.values())


def Damage(data, kind, seed_text, doc_kind):
    n = len(data)
    if kind == "intact":
        return data
    if kind in IN_PART:
        at = InPartOffset(data, doc_kind, IN_PART[kind])
        if kind.startswith("zero64"):
            return data[:at] + bytes(64) + data[at + 64:]
        rng = random.Random(seed_text)
        if kind.startswith("flip1"):
            return data[:at] + bytes([data[at] ^ (1 << rng.randrange(8))]) + data[at + 1:]
        return data[:at] + bytes(rng.randrange(256) for _ in range(16)) + data[at + 16:]
    if kind.startswith("dir_"):
        damaged = bytearray(data)
        records, end = CentralRecords(data)
        if kind == "dir_count0":
            struct.pack_into("<HH", damaged, end + 8, 0, 0)
        elif kind == "dir_offset":
            offset = struct.unpack_from("<I", data, end + 16)[0]
            struct.pack_into("<I", damaged, end + 16, offset + 100)
        else:  # the largest content part's record claims more data than it has
            central, _, csize, _ = LargestContentPart(data, doc_kind)
            struct.pack_into("<I", damaged, central + 20, csize + 64)
        return bytes(damaged)
    if kind in CUTS:
        return data[:int(n * CUTS[kind])]
    if kind == "zero_tail":
        tenth = n // 10
        return data[:n - tenth] + bytes(tenth)
    if kind == "overwrite16":
        rng = random.Random(seed_text)
        middle = n // 2
        return data[:middle] + bytes(rng.randrange(256) for _ in range(16)) + data[middle + 16:]
    raise ValueError(kind)


# ---------------------------------------------------------------------------------------------
# Tools


def StripTags(xml_bytes):
    text = xml_bytes.decode("utf-8", "replace")
    # Paragraph, cell and string ends separate words; every other tag joins (runs split words).
    text = re.sub(r"</(?:[\w.-]+:)?(?:p|c|si|row|tab|br)>|<(?:[\w.-]+:)?(?:tab|br)\s*/>", "\n", text)
    return html.unescape(re.sub(r"<[^>]*>", "", text))


OUTPUT_LIMIT = 256 << 20
MEMORY_LIMIT = 4 << 30


def Limits():
    resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, OUTPUT_LIMIT))
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def ReadCapped(path):
    with open(path, "rb") as f:
        return f.read(OUTPUT_LIMIT)


def CsvFolderText(folder):
    """Every CSV file a tool wrote below `folder`, one after another."""
    texts = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith(".csv"):
                texts.append(ReadCapped(os.path.join(root, name)).decode("utf-8", "replace"))
    return "\n".join(texts)


class Runner:
    def __init__(self, bin_dir, scratch, config, timeout):
        self.bin_dir = bin_dir
        self.scratch = scratch
        self.timeout = timeout
        self.env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=config)
        self.failures = collections.Counter()
        self.seconds = collections.Counter()
        self.failed = []

    def Call(self, tool, argv, cwd, stdin=b"", keep_on_error=False):
        """Output bytes, or None for a crash, a non-zero exit or a timeout. Output goes to a file
        and the tools are held to a file size and a memory limit, so a runaway tool cannot take
        the machine: running into a limit kills it, which counts as a crash. With
        `keep_on_error`, what a tool wrote before it exited with an error status still counts: an
        extractor that reports a bad CRC has already written the entry, and a user has it."""
        began = time.monotonic()
        out_path = os.path.join(self.scratch, "stdout")
        try:
            with open(out_path, "wb") as out:
                done = subprocess.run(argv, cwd=cwd, input=stdin, stdout=out, stderr=subprocess.DEVNULL,
                                      env=self.env, timeout=self.timeout, preexec_fn=Limits)
        except subprocess.TimeoutExpired:
            self.failures[tool, "timeout"] += 1
            return None
        finally:
            self.seconds[tool] += time.monotonic() - began
        if done.returncode != 0:
            why = "signal %d" % -done.returncode if done.returncode < 0 else "exit %d" % done.returncode
            self.failures[tool, why] += 1
            self.failed.append((tool, why))
            if not (keep_on_error and done.returncode > 0):
                return None
        return ReadCapped(out_path)

    def Fresh(self, tool, name, data):
        folder = os.path.join(self.scratch, tool.replace("+", "_"))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return folder, path

    def Docsalv(self, kind, data):
        folder, path = self.Fresh("docsalv", "doc." + kind, data)
        out = self.Call("docsalv", [os.path.join(self.bin_dir, "docsalv"), "-t", path], folder)
        if out is None:
            return None
        if kind == "xlsx":
            texts = []
            for name in sorted(os.listdir(folder)):
                if name.lower().endswith(".csv"):
                    texts.append(ReadCapped(os.path.join(folder, name)).decode("utf-8", "replace"))
            return "\n".join(texts)
        text = out.decode("utf-8", "replace")
        begin = text.find("<Txt_Content_BEGIN")
        if begin < 0:
            return ""
        text = text[begin + len("<Txt_Content_BEGIN"):]
        end = text.find("/Txt_Content_END>")
        return text if end < 0 else text[:end]

    def Docx2txt(self, kind, data):
        if kind != "docx":
            return "n/a"
        folder, path = self.Fresh("docx2txt", "doc.docx", data)
        out = self.Call("docx2txt", ["docx2txt", path, "-"], folder)
        return None if out is None else out.decode("utf-8", "replace")

    def Pandoc(self, kind, data):
        if kind != "docx":  # this pandoc reads no presentations or workbooks
            return "n/a"
        folder, path = self.Fresh("pandoc", "doc.docx", data)
        out = self.Call("pandoc", ["pandoc", "-t", "plain", "--wrap=none", path], folder)
        return None if out is None else out.decode("utf-8", "replace")

    def Xlsx2csv(self, kind, data):
        if kind != "xlsx":
            return "n/a"
        folder, path = self.Fresh("xlsx2csv", "doc.xlsx", data)
        out_dir = os.path.join(folder, "out")
        if self.Call("xlsx2csv", ["xlsx2csv", "-a", path, out_dir], folder) is None:
            return None
        return CsvFolderText(out_dir)

    def Openpyxl(self, kind, data):
        if kind != "xlsx":
            return "n/a"
        folder, path = self.Fresh("openpyxl", "doc.xlsx", data)
        out_dir = os.path.join(folder, "out")
        if self.Call("openpyxl", [SYSTEM_PYTHON, OPENPYXL_PEER, path, out_dir], folder) is None:
            return None
        return CsvFolderText(out_dir)

    def Strip(self, tool, kind, data, parts):
        folder, path = self.Fresh(tool, "doc." + kind, data)
        if tool == "unzip+strip":
            out = self.Call(tool, ["unzip", "-p", path] + parts, folder, keep_on_error=True)
        elif tool == "bsdtar+strip":
            out = self.Call(tool, ["bsdtar", "-xOf", path] + parts, folder, keep_on_error=True)
        elif tool == "7zz+strip":
            out = self.Call(tool, ["7zz", "e", "-so", path] + parts, folder, keep_on_error=True)
        else:  # zip -FF repairs into a new archive, then unzip reads it
            fixed = os.path.join(folder, "fixed." + kind)
            if self.Call(tool, ["zip", "-FF", path, "--out", fixed], folder, stdin=b"y\n" * 8) is None:
                return None
            if not os.path.exists(fixed):
                self.failures[tool, "no output"] += 1
                return None
            out = self.Call(tool, ["unzip", "-p", fixed] + parts, folder, keep_on_error=True)
        return None if out is None else StripTags(out)

    def Run(self, tool, kind, data, parts):
        if tool == "docsalv":
            return self.Docsalv(kind, data)
        if tool == "docx2txt":
            return self.Docx2txt(kind, data)
        if tool == "pandoc":
            return self.Pandoc(kind, data)
        if tool == "xlsx2csv":
            return self.Xlsx2csv(kind, data)
        if tool == "openpyxl":
            return self.Openpyxl(kind, data)
        return self.Strip(tool, kind, data, parts)


def HavePeer(cmd):
    if cmd == "openpyxl":
        return os.path.exists(SYSTEM_PYTHON) and subprocess.run(
            [SYSTEM_PYTHON, "-c", "import openpyxl"], stderr=subprocess.DEVNULL).returncode == 0
    return shutil.which(cmd) is not None


def EnsurePeers():
    missing = [pkg for cmd, pkg in PEER_PACKAGES.items() if not HavePeer(cmd)]
    if missing and os.geteuid() == 0:
        print("installing peers:", " ".join(missing), flush=True)
        subprocess.run(["apt-get", "update", "-qq"], check=False)
        subprocess.run(["apt-get", "install", "-y", "-qq"] + missing, check=False,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return {cmd: HavePeer(cmd) for cmd in PEER_PACKAGES}


def ToolAvailable(tool, have):
    need = {"docsalv": [], "docx2txt": ["docx2txt"], "pandoc": ["pandoc"], "xlsx2csv": ["xlsx2csv"],
            "openpyxl": ["openpyxl"], "unzip+strip": ["unzip"],
            "bsdtar+strip": ["bsdtar"], "7zz+strip": ["7zz"], "zip-FF+unzip": ["zip", "unzip"]}[tool]
    return all(have[cmd] for cmd in need)


# ---------------------------------------------------------------------------------------------
# Report


def Mean(values):
    values = [v for v in values if v is not None]
    return (statistics.mean(values), len(values)) if values else (None, 0)


def Cell(value):
    return "n/a" if value is None else "%.1f %%" % (100 * value)


def Table(title, rows, columns, lookup):
    lines = ["### " + title, "", "| damage | " + " | ".join(columns) + " |",
             "|---|" + "---:|" * len(columns)]
    for row in rows:
        lines.append("| %s | %s |" % (row, " | ".join(lookup(row, col) for col in columns)))
    return "\n".join(lines) + "\n"


def Main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default="/tmp/docsalv-salvage")
    parser.add_argument("--bin", default="build/salvage-release/bin")
    parser.add_argument("--corpus", default=DefaultCorpus())
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--types", default="docx,pptx,xlsx")
    parser.add_argument("--limit", type=int, default=0, help="documents per type (0: all)")
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    bin_dir = os.path.abspath(args.bin)
    if not os.path.exists(os.path.join(bin_dir, "docsalv")):
        sys.exit("no docsalv in %s: build the release programs first" % bin_dir)
    config = os.path.join(out, "config")
    scratch = os.path.join(out, "scratch")
    os.makedirs(config, exist_ok=True)
    os.makedirs(scratch, exist_ok=True)
    have = EnsurePeers()
    tools = [t for t in TOOLS if ToolAvailable(t, have)]
    types = args.types.split(",")

    documents = SelectDocuments(args.corpus, out, types, args.limit)

    runner = Runner(bin_dir, scratch, config, args.timeout)
    scores = collections.defaultdict(list)      # (damage, tool, kind) -> shares
    in_part = collections.defaultdict(list)     # (damage, tool, kind) -> shares of the words after the damage
    made_up = collections.defaultdict(list)     # (damage, tool, kind) -> words the document does not hold
    survive = collections.defaultdict(list)     # (damage, kind, inside) -> docsalv share of surviving words
    survive_read = collections.defaultdict(list)  # the same, documents whose intact copy it reads whole
    intact_share = {}
    per_doc = []
    skipped = []
    docsalv_failures = []
    began = time.monotonic()
    for number, (path, kind) in enumerate(documents, 1):
        try:
            ref_text, parts = ReferenceText(path, kind)
        except (zipfile.BadZipFile, KeyError, OSError) as error:
            skipped.append("%s (%s)" % (path, error))
            continue
        ref = Words(ref_text)
        if not ref:
            skipped.append("%s (no words)" % path)
            continue
        with open(path, "rb") as f:
            intact = f.read()
        label = os.path.relpath(path, args.corpus) if path.startswith(args.corpus) else os.path.basename(path)
        print("[%d/%d] %s (%d words)" % (number, len(documents), label, sum(ref.values())), flush=True)
        tool_intact = {}  # each tool's words from the intact copy
        for damage in DAMAGES:
            data = Damage(intact, damage, label + damage, kind)
            row = {"doc": label, "kind": kind, "damage": damage}
            after = WordsAfterDamage(path, intact, kind, IN_PART[damage], ref) if damage in IN_PART else None
            for tool in tools:
                runner.failed = []
                text = runner.Run(tool, kind, data, parts)
                if tool == "docsalv" and runner.failed:
                    docsalv_failures.append("%s, %s: %s" % (label, damage, runner.failed[-1][1]))
                if text == "n/a":
                    continue
                got = Words(text or "")
                share = 0.0 if text is None else Share(got, ref)
                scores[damage, tool, kind].append(share)
                row[tool] = share
                if damage == "intact":
                    tool_intact[tool] = got
                if after is not None and sum(after.values()) > 0:
                    # Words beyond those before the damage, up to the count after it; words the
                    # document holds nowhere (nor this tool's reading of the intact copy) are made up.
                    back = AfterShare(got, ref, after)
                    in_part[damage, tool, kind].append(back)
                    if tool == "docsalv":
                        row["docsalv_after"] = back
                        row["words_after"] = sum(after.values())
                    known = tool_intact.get(tool, collections.Counter())
                    invented = sum(n for w, n in got.items() if w not in ref and w not in known)
                    made_up[damage, tool, kind].append(invented)
                if tool == "docsalv" and damage == "intact":
                    intact_share[label] = share
                if tool == "docsalv" and damage in CUTS:
                    got = Words(text or "")
                    surviving_text, inside = SurvivingText(path, data, kind)
                    surviving = Words(surviving_text)
                    s = Share(got, surviving)
                    if s is not None:
                        survive[damage, kind, inside].append(s)
                        if intact_share.get(label, 0) >= 0.99:
                            survive_read[damage, kind].append(s)
                        row["surviving"] = s
                        row["surviving_words"] = sum(surviving.values())
                        row["inside"] = inside
            per_doc.append(row)

    # Tables.
    kinds = [k for k in types if any(r["kind"] == k for r in per_doc)]
    count = {k: len({r["doc"] for r in per_doc if r["kind"] == k}) for k in kinds}
    report = ["# Salvage measurement", "",
              "Documents: %s. Share of the intact document's words (cells for workbooks) that each tool "
              "yields from the damaged copy, mean over documents; a crash, a non-zero exit or a timeout "
              "(%g s) counts as 0. n/a: the tool reads no such document." %
              (", ".join("%d %s" % (count[k], k) for k in kinds), args.timeout), ""]

    def AllKinds(damage, tool):
        values = [v for k in kinds for v in scores.get((damage, tool, k), [])]
        return Cell(Mean(values)[0])

    report.append(Table("All documents", DAMAGES, tools, AllKinds))
    for kind in kinds:
        report.append(Table("%s (%d documents)" % (kind, count[kind]), DAMAGES, tools,
                            lambda d, t, k=kind: Cell(Mean(scores.get((d, t, k), []))[0])))

    lines = ["### Damage inside a content part: the words after the damage point, and words made up", "",
             "16 bytes overwritten inside the largest content part's compressed data at a quarter, half and "
             "three quarters of it, 64 zero bytes at half of it, and one bit flipped at half of it. \"after\": mean share of the words that lie after the damage point "
             "(the words of the part beyond what inflating the bytes before the damage gives) that the tool "
             "yields beyond those before it. \"made up\": words the tool prints that the intact document "
             "does not hold (nor the tool's own reading of the intact copy), in all documents, and the "
             "documents with any. A word holding the marker of lost bytes claims nothing.", "",
             "| damage | type | tool | documents | all words | after | made up | documents with made-up words |",
             "|---|---|---|---:|---:|---:|---:|---:|"]
    for damage in IN_PART:
        for kind in kinds:
            for tool in tools:
                afters = in_part.get((damage, tool, kind), [])
                if not afters:
                    continue
                invented = made_up.get((damage, tool, kind), [])
                lines.append("| %s | %s | %s | %d | %s | %s | %d | %d |" % (
                    damage, kind, tool, len(afters), Cell(Mean(scores.get((damage, tool, kind), []))[0]),
                    Cell(statistics.mean(afters)), sum(invented), sum(1 for v in invented if v > 0)))
    report.append("\n".join(lines) + "\n")

    lines = ["### Cut damage: share of the surviving words that docsalv -t yields", "",
             "Surviving words: the whole content parts before the cut plus what inflating the surviving "
             "bytes of the cut part gives, up to the first error. \"cut inside\": documents whose cut lies "
             "inside a content part. \"read whole\": documents whose intact copy docsalv -t reads to at "
             "least 99 %, so that what is missing comes from the damage alone.", "",
             "| damage | type | documents | mean | min | documents under 90 % | cut inside: documents | cut inside: mean "
             "| read whole: documents | read whole: mean | read whole: under 90 % |",
             "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for damage in CUTS:
        for kind in kinds + ["all"]:
            pick = [k for k in kinds] if kind == "all" else [kind]
            values = [v for k in pick for inside in (False, True) for v in survive.get((damage, k, inside), [])]
            inner = [v for k in pick for v in survive.get((damage, k, True), [])]
            whole = [v for k in pick for v in survive_read.get((damage, k), [])]
            if not values:
                continue
            lines.append("| %s | %s | %d | %s | %s | %d | %d | %s | %d | %s | %d |" % (
                damage, kind, len(values), Cell(statistics.mean(values)), Cell(min(values)),
                sum(1 for v in values if v < 0.9), len(inner), Cell(Mean(inner)[0]),
                len(whole), Cell(Mean(whole)[0]), sum(1 for v in whole if v < 0.9)))
    report.append("\n".join(lines) + "\n")

    # Where docsalv trails the best peer, name the documents.
    lines = ["### Documents where docsalv -t trails the best peer by more than 5 points", ""]
    for row in per_doc:
        peers = [(row[t], t) for t in tools if t != "docsalv" and t in row]
        if "docsalv" in row and peers:
            best, who = max(peers)
            if best - row["docsalv"] > 0.05:
                lines.append("- %s, %s: docsalv %s, %s %s" % (row["doc"], row["damage"], Cell(row["docsalv"]), who, Cell(best)))
    lines.append("")
    lines.append("### Cut damage: documents where docsalv -t yields under 90 % of the surviving words")
    lines.append("")
    for row in per_doc:
        if row.get("surviving") is not None and row["surviving"] < 0.9:
            lines.append("- %s, %s: %s of %d surviving words (cut inside a content part: %s)" % (
                row["doc"], row["damage"], Cell(row["surviving"]), row["surviving_words"], row["inside"]))
    report.append("\n".join(lines) + "\n")

    failures = ["### Failed calls (counted as 0)", ""] + [
        "- %s: %s × %d" % (tool, why, n) for (tool, why), n in sorted(runner.failures.items())]
    failures += ["", "docsalv failed on: " + ("; ".join(docsalv_failures) or "none") +
                 " (signal 25: the output file limit of %d MB)" % (OUTPUT_LIMIT >> 20)]
    report.append("\n".join(failures) + "\n")
    report.append("Tool time (s): " + ", ".join("%s %.0f" % (t, runner.seconds[t]) for t in tools) +
                  "; whole run %.0f s.\n" % (time.monotonic() - began))
    if skipped:
        report.append("Skipped: " + "; ".join(skipped) + "\n")
    text = "\n".join(report)
    print()
    print(text)
    with open(os.path.join(out, "report.md"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(out, "per_document.tsv"), "w", encoding="utf-8") as f:
        keys = (["doc", "kind", "damage"] + tools +
                ["docsalv_after", "words_after", "surviving", "surviving_words", "inside"])
        f.write("\t".join(keys) + "\n")
        for row in per_doc:
            f.write("\t".join("" if row.get(k) is None else (("%.4f" % row[k]) if isinstance(row[k], float) else str(row[k]))
                              for k in keys) + "\n")
    print("report: %s" % os.path.join(out, "report.md"))


if __name__ == "__main__":
    Main()

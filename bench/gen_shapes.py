#!/usr/bin/env python3
"""Makes the inputs of bench/shapes.sh in DATA_DIR/shapes: workbooks, presentations and Word
documents of the shapes users have, not only the shape of the main workbook benchmark. Each is laid
out as a common writer lays it out; fixed seeds, so every run makes the same bytes.

Workbooks (200,000 cells and more each):
  strings_few.xlsx      100,000 x 10, shared strings from a small vocabulary (about 1 MB of them)
  strings_many.xlsx     200,000 x 10, several hundred thousand unique strings (about 10 MB)
  strings_long.xlsx     10,000 x 4 of strings 100 to 1,000 characters long
  numbers_typed.xlsx    200,000 x 10 numbers, each cell with an explicit t="n"
  numbers_plain.xlsx    200,000 x 10 numbers, no type attribute
  no_dimension.xlsx     200,000 x 10, strings and numbers, no dimension element (some writers)
  inline_strings.xlsx   100,000 x 10 inline strings (t="inlineStr")
  many_sheets.xlsx      100 sheets x 2,000 rows x 8 columns
  wide.xlsx             300 rows x 1,000 columns
  formulas.xlsx         100,000 x 10 formulas with their cached values, some of them text
Presentations: deck_1000.pptx and deck_10000.pptx (slides of a title and a few bullet lines).
Word documents: tables.docx, 2,000 tables of 20 rows x 6 cells between paragraphs.

Usage: gen_shapes.py [DATA_DIR]   (default /tmp/docsalv-bench; existing files are kept)
"""

import os
import random
import sys
import zipfile

from gen_workbook import DECL, MAIN_NS, PKG_REL_NS, REL_NS, ColumnName, Escape

SYLLABLES = ["mar", "ten", "lo", "vik", "sa", "ro", "din", "ka", "bel", "tor", "an", "ne", "gu", "ster",
             "\u00e9l", "\u00fcr", "qua", "zo"]


def Word(rng, syllables=3):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, syllables)))


def Phrase(rng, words):
    return " ".join(Word(rng) for _ in range(words)).capitalize()


def Info(name):
    info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def Write(archive, name, text):
    archive.writestr(Info(name), text if isinstance(text, bytes) else text.encode("utf-8"))


class SharedStrings:
    def __init__(self):
        self.index = {}
        self.items = []
        self.uses = 0

    def Id(self, text):
        self.uses += 1
        if text not in self.index:
            self.index[text] = len(self.items)
            self.items.append(text)
        return self.index[text]

    def Xml(self):
        out = [DECL, '<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN_NS, self.uses, len(self.items))]
        out.extend("<si><t>%s</t></si>" % Escape(text) for text in self.items)
        out.append("</sst>")
        return "".join(out).encode("utf-8")


class Workbook:
    """Writes sheets one at a time into the archive; the workbook parts at the end."""

    def __init__(self, path):
        self.archive = zipfile.ZipFile(path, "w")
        self.names = []
        self.strings = SharedStrings()

    def Sheet(self, name, rows, columns, cell, dimension=True):
        number = len(self.names) + 1
        self.names.append(name)
        with self.archive.open(Info("xl/worksheets/sheet%d.xml" % number), "w") as stream:
            head = DECL + '<worksheet xmlns="%s" xmlns:r="%s">' % (MAIN_NS, REL_NS)
            if dimension:
                head += '<dimension ref="A1:%s%d"/>' % (ColumnName(columns), rows)
            head += '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>'
            stream.write(head.encode("utf-8"))
            batch = []
            for r in range(1, rows + 1):
                cells = "".join(cell(r, c, "%s%d" % (ColumnName(c), r)) for c in range(1, columns + 1))
                batch.append('<row r="%d" spans="1:%d">%s</row>' % (r, columns, cells))
                if len(batch) == 1000:
                    stream.write("".join(batch).encode("utf-8"))
                    batch = []
            stream.write(("".join(batch) + "</sheetData></worksheet>").encode("utf-8"))

    def Close(self):
        count = len(self.names)
        overrides = "".join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/'
                            'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % n
                            for n in range(1, count + 1))
        Write(self.archive, "[Content_Types].xml", DECL +
              '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
              '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
              '<Default Extension="xml" ContentType="application/xml"/>'
              '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
              'spreadsheetml.sheet.main+xml"/>' + overrides +
              '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
              'officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
        Write(self.archive, "_rels/.rels", DECL + '<Relationships xmlns="%s"><Relationship Id="rId1" '
              'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (PKG_REL_NS, REL_NS))
        sheets = "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (Escape(name), n, n)
                         for n, name in enumerate(self.names, 1))
        Write(self.archive, "xl/workbook.xml", DECL + '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets>'
              "</workbook>" % (MAIN_NS, REL_NS, sheets))
        rels = "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>'
                       % (n, REL_NS, n) for n in range(1, count + 1))
        rels += '<Relationship Id="rId%d" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % (count + 1, REL_NS)
        Write(self.archive, "xl/_rels/workbook.xml.rels",
              DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG_REL_NS, rels))
        Write(self.archive, "xl/sharedStrings.xml", self.strings.Xml())
        self.archive.close()


def SharedCell(book, text):
    return lambda ref: '<c r="%s" t="s"><v>%d</v></c>' % (ref, book.strings.Id(text))


def StringsFew(path):
    rng = random.Random(21)
    vocabulary = [Phrase(rng, 3) for _ in range(40000)]
    book = Workbook(path)
    book.Sheet("Few", 100000, 10, lambda r, c, ref: '<c r="%s" t="s"><v>%d</v></c>'
               % (ref, book.strings.Id(rng.choice(vocabulary))))
    book.Close()


def StringsMany(path):
    rng = random.Random(22)
    book = Workbook(path)

    def cell(r, c, ref):
        if c in (1, 5, 8):
            return '<c r="%s"><v>%d</v></c>' % (ref, rng.randint(0, 10 ** 6))
        if rng.random() < 0.3:
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, book.strings.Id(rng.choice(("Yes", "No", "Pending"))))
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, book.strings.Id("%s %d" % (Phrase(rng, 2), r * 16 + c)))
    book.Sheet("Many", 200000, 10, cell)
    book.Close()


def StringsLong(path):
    rng = random.Random(23)
    book = Workbook(path)
    book.Sheet("Long", 10000, 4, lambda r, c, ref: '<c r="%s" t="s"><v>%d</v></c>'
               % (ref, book.strings.Id(Phrase(rng, rng.randint(20, 120)))))
    book.Close()


def Numbers(path, typed, dimension=True, with_strings=False):
    rng = random.Random(24)
    book = Workbook(path)
    kind = ' t="n"' if typed else ""

    def cell(r, c, ref):
        if with_strings and c in (2, 3, 7):
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, book.strings.Id("%s %d" % (Phrase(rng, 2), r % 5000)))
        return '<c r="%s" s="1"%s><v>%s</v></c>' % (ref, kind, repr(round(rng.uniform(-1e5, 1e5), rng.randint(0, 4))))
    book.Sheet("Numbers", 200000, 10, cell, dimension=dimension)
    book.Close()


def InlineStrings(path):
    rng = random.Random(25)
    book = Workbook(path)
    book.Sheet("Inline", 100000, 10, lambda r, c, ref: '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>'
               % (ref, Escape(Phrase(rng, 2))))
    book.Close()


def ManySheets(path):
    rng = random.Random(26)
    vocabulary = [Phrase(rng, 2) for _ in range(3000)]
    book = Workbook(path)
    for n in range(1, 101):
        book.Sheet("Sheet %d" % n, 2000, 8, lambda r, c, ref: (
            '<c r="%s" t="s"><v>%d</v></c>' % (ref, book.strings.Id(rng.choice(vocabulary))) if c % 2
            else '<c r="%s"><v>%d</v></c>' % (ref, rng.randint(0, 99999))))
    book.Close()


def Wide(path):
    rng = random.Random(27)
    book = Workbook(path)
    book.Sheet("Wide", 300, 1000, lambda r, c, ref: '' if rng.random() < 0.1 else
               '<c r="%s"><v>%s</v></c>' % (ref, repr(round(rng.gauss(100, 30), 3))))
    book.Close()


def Formulas(path):
    rng = random.Random(28)
    book = Workbook(path)

    def cell(r, c, ref):
        if c == 1:
            return '<c r="%s"><v>%d</v></c>' % (ref, r)
        if c % 3 == 0:
            return '<c r="%s" t="str"><f>CONCAT("n",A%d)</f><v>n%d</v></c>' % (ref, r, r)
        return '<c r="%s"><f>A%d*%d+%s</f><v>%s</v></c>' % (ref, r, c, rng.randint(1, 9), r * c + 3)
    book.Sheet("Formulas", 100000, 10, cell)
    book.Close()


def Presentation(path, slides):
    rng = random.Random(29)
    p_ns = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' \
           'xmlns:r="%s" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"' % REL_NS
    with zipfile.ZipFile(path, "w") as archive:
        Write(archive, "[Content_Types].xml", DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/'
              '2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
        ids = "".join('<p:sldId id="%d" r:id="rId%d"/>' % (255 + n, n) for n in range(1, slides + 1))
        Write(archive, "ppt/presentation.xml", DECL + '<p:presentation %s><p:sldIdLst>%s</p:sldIdLst>'
              '</p:presentation>' % (p_ns, ids))
        for n in range(1, slides + 1):
            paragraphs = "".join('<a:p><a:pPr lvl="1"/><a:r><a:rPr lang="en-US" dirty="0"/><a:t>%s</a:t></a:r></a:p>'
                                 % Escape(Phrase(rng, rng.randint(3, 9))) for _ in range(rng.randint(2, 6)))
            shape = ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Shape %d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>'
                     '<p:txBody><a:bodyPr/><a:lstStyle/>%s</p:txBody></p:sp>')
            title = '<a:p><a:r><a:rPr lang="en-US"/><a:t>Slide %d: %s</a:t></a:r></a:p>' % (n, Escape(Phrase(rng, 3)))
            Write(archive, "ppt/slides/slide%d.xml" % n, DECL + '<p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr '
                  'id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s%s</p:spTree></p:cSld></p:sld>'
                  % (p_ns, shape % (2, 2, title), shape % (3, 3, paragraphs)))
            Write(archive, "ppt/slides/_rels/slide%d.xml.rels" % n, DECL + '<Relationships xmlns="%s">'
                  '<Relationship Id="rId1" Type="%s/slideLayout" Target="../slideLayouts/slideLayout1.xml"/>'
                  '</Relationships>' % (PKG_REL_NS, REL_NS))


def TablesDocument(path):
    rng = random.Random(30)
    w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"

    def run(text):
        return '<w:r><w:rPr><w:sz w:val="20"/></w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % Escape(text)

    body = []
    for t in range(2000):
        body.append('<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr>%s</w:p>' % run("Table %d: %s" % (t + 1, Phrase(rng, 4))))
        rows = []
        for _ in range(20):
            cells = "".join('<w:tc><w:tcPr><w:tcW w:w="1500" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>'
                            % run(Phrase(rng, rng.randint(1, 4))) for _ in range(6))
            rows.append("<w:tr>%s</w:tr>" % cells)
        body.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
                    '<w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % ('<w:gridCol w:w="1500"/>' * 6, "".join(rows)))
    document = DECL + '<w:document xmlns:w="%s"><w:body>%s<w:sectPr/></w:body></w:document>' % (w, "".join(body))
    with zipfile.ZipFile(path, "w") as archive:
        Write(archive, "[Content_Types].xml", DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/'
              '2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
        Write(archive, "_rels/.rels", DECL + '<Relationships xmlns="%s"><Relationship Id="rId1" '
              'Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % (PKG_REL_NS, REL_NS))
        Write(archive, "word/document.xml", document)


SHAPES = [
    ("strings_few.xlsx", StringsFew),
    ("strings_many.xlsx", StringsMany),
    ("strings_long.xlsx", StringsLong),
    ("numbers_typed.xlsx", lambda p: Numbers(p, typed=True)),
    ("numbers_plain.xlsx", lambda p: Numbers(p, typed=False)),
    ("no_dimension.xlsx", lambda p: Numbers(p, typed=True, dimension=False, with_strings=True)),
    ("inline_strings.xlsx", InlineStrings),
    ("many_sheets.xlsx", ManySheets),
    ("wide.xlsx", Wide),
    ("formulas.xlsx", Formulas),
    ("deck_1000.pptx", lambda p: Presentation(p, 1000)),
    ("deck_10000.pptx", lambda p: Presentation(p, 10000)),
    ("tables.docx", TablesDocument),
]


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/docsalv-bench"
    folder = os.path.join(data_dir, "shapes")
    os.makedirs(folder, exist_ok=True)
    for name, make in SHAPES:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            continue
        make(path + ".part")
        os.replace(path + ".part", path)
        print("%s: %.1f MB" % (path, os.path.getsize(path) / 1e6))


if __name__ == "__main__":
    main()

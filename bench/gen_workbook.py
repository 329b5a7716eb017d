#!/usr/bin/env python3
"""Makes workbook/book.xlsx for the workbook benchmark: a sheet "Orders" of 200,000 rows x 10
columns mixing shared strings (some with commas, quotes and text beyond ASCII, some rich text) and
numbers, and a sheet "Wide" of 300 rows x 1,000 columns, laid out as a spreadsheet program writes
them (dimension, spans, style indexes, one part per sheet, a shared-string table).

Usage: gen_workbook.py [DATA_DIR] [ROWS] [WIDE_ROWS] [WIDE_COLUMNS]
       (defaults /tmp/docsalv-bench 200000 300 1000)
Fixed seed: every run makes the same workbook.
"""

import os
import random
import sys
import zipfile

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
SHEET_NS = ('xmlns="%s" xmlns:r="%s" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
            'mc:Ignorable="x14ac" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"'
            % (MAIN_NS, REL_NS))


def ColumnName(number):
    name = ""
    while number:
        number, rest = divmod(number - 1, 26)
        name = chr(65 + rest) + name
    return name


def Escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


class SharedStrings:
    def __init__(self):
        self.index = {}
        self.items = []

    def Id(self, text, rich=False):
        key = (text, rich)
        if key not in self.index:
            self.index[key] = len(self.items)
            self.items.append(key)
        return self.index[key]

    def Xml(self, uses):
        out = [DECL, '<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN_NS, uses, len(self.items))]
        for text, rich in self.items:
            if rich:
                head, _, tail = text.partition(" ")
                out.append('<si><r><rPr><b/><sz val="11"/><rFont val="Calibri"/></rPr><t xml:space="preserve">%s '
                           '</t></r><r><rPr><sz val="11"/><rFont val="Calibri"/></rPr><t>%s</t></r></si>'
                           % (Escape(head), Escape(tail)))
            else:
                out.append("<si><t>%s</t></si>" % Escape(text))
        out.append("</sst>")
        return "".join(out).encode("utf-8")


def Vocabulary(rng, count, parts):
    syllables = ["mar", "ten", "lo", "vik", "sa", "ro", "din", "ka", "bel", "tor", "an", "ne", "gu", "ster"]
    out = set()
    while len(out) < count:
        out.add(" ".join("".join(rng.choice(syllables) for _ in range(rng.randint(1, 3))).capitalize()
                         for _ in range(parts)))
    return sorted(out)


def OrdersSheet(rng, rows, strings, stream):
    customers = Vocabulary(rng, 5000, 2)
    products = Vocabulary(rng, 500, 1)
    regions = ["North", "South", "East", "West", "Centre", "Nord-Est", "S\u00fcd", "\u00cele", "Over, There", "Far \"Out\""]
    notes = Vocabulary(rng, 30000, 3)
    header = ["Order", "Date", "Customer", "Product", "Quantity", "Unit price", "Total", "Region", "Note", "Paid"]
    uses = 0
    stream.write((DECL + "<worksheet " + SHEET_NS + '><dimension ref="A1:J%d"/>' % (rows + 1) +
                  '<sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="1" topLeftCell="A2" '
                  'activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>'
                  '<sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><cols><col min="1" max="10" '
                  'width="14.7109375" customWidth="1"/></cols><sheetData>').encode("utf-8"))
    cells = "".join('<c r="%s1" t="s"><v>%d</v></c>' % (ColumnName(n + 1), strings.Id(h)) for n, h in enumerate(header))
    uses += len(header)
    stream.write(('<row r="1" spans="1:10" x14ac:dyDescent="0.25">' + cells + "</row>").encode("utf-8"))
    batch = []
    for r in range(2, rows + 2):
        quantity = rng.randint(1, 250)
        price = round(rng.uniform(0.5, 900.0), 2)
        note = rng.choice(notes) if rng.random() < 0.7 else ""
        date = "2024-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28))
        cells = ['<c r="A%d"><v>%d</v></c>' % (r, 100000 + r),
                 '<c r="B%d" s="1" t="s"><v>%d</v></c>' % (r, strings.Id(date)),
                 '<c r="C%d" t="s"><v>%d</v></c>' % (r, strings.Id(rng.choice(customers))),
                 '<c r="D%d" t="s"><v>%d</v></c>' % (r, strings.Id(rng.choice(products), rich=rng.random() < 0.01)),
                 '<c r="E%d"><v>%d</v></c>' % (r, quantity),
                 '<c r="F%d" s="2"><v>%s</v></c>' % (r, repr(price)),
                 '<c r="G%d" s="2"><f>E%d*F%d</f><v>%s</v></c>' % (r, r, r, repr(round(quantity * price, 2))),
                 '<c r="H%d" t="s"><v>%d</v></c>' % (r, strings.Id(rng.choice(regions)))]
        uses += 5
        if note:
            cells.append('<c r="I%d" t="s"><v>%d</v></c>' % (r, strings.Id(note)))
            uses += 1
        cells.append('<c r="J%d"><v>%d</v></c>' % (r, rng.random() < 0.8))
        batch.append('<row r="%d" spans="1:10" x14ac:dyDescent="0.25">%s</row>' % (r, "".join(cells)))
        if len(batch) == 2000:
            stream.write("".join(batch).encode("utf-8"))
            batch = []
    stream.write(("".join(batch) + '</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" '
                  'header="0.3" footer="0.3"/></worksheet>').encode("utf-8"))
    return uses


def WideSheet(rng, rows, columns, strings, stream):
    names = [ColumnName(n) for n in range(1, columns + 1)]
    labels = ["ok", "n/a", "high", "low", "\u2713"]
    uses = 0
    stream.write((DECL + "<worksheet " + SHEET_NS + '><dimension ref="A1:%s%d"/>' % (names[-1], rows) +
                  '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/>'
                  "<sheetData>").encode("utf-8"))
    for r in range(1, rows + 1):
        cells = []
        for c, name in enumerate(names):
            roll = rng.random()
            if roll < 0.1:
                continue  # empty cell
            if roll < 0.2:
                cells.append('<c r="%s%d" t="s"><v>%d</v></c>' % (name, r, strings.Id(rng.choice(labels))))
                uses += 1
            else:
                cells.append('<c r="%s%d"><v>%s</v></c>' % (name, r, repr(round(rng.gauss(100, 30), 3))))
        stream.write(('<row r="%d" spans="1:%d">%s</row>' % (r, columns, "".join(cells))).encode("utf-8"))
    stream.write('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>'.encode("utf-8"))
    return uses


def Write(archive, name, text):
    archive.writestr(Info(name), text if isinstance(text, bytes) else text.encode("utf-8"))


def Info(name):
    info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def MakeXlsx(path, rows, wide_rows, wide_columns):
    rng = random.Random(13)
    strings = SharedStrings()
    with zipfile.ZipFile(path, "w") as archive:
        Write(archive, "[Content_Types].xml", DECL +
              '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
              '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
              '<Default Extension="xml" ContentType="application/xml"/>'
              '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
              '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
              '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
              '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
              '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
              "</Types>")
        Write(archive, "_rels/.rels", DECL + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
              'Target="xl/workbook.xml"/></Relationships>' % (PKG_REL_NS, REL_NS))
        Write(archive, "xl/workbook.xml", DECL + '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews>'
              '<sheets><sheet name="Orders" sheetId="1" r:id="rId1"/><sheet name="Wide" sheetId="2" r:id="rId2"/>'
              "</sheets></workbook>" % (MAIN_NS, REL_NS))
        Write(archive, "xl/_rels/workbook.xml.rels", DECL + '<Relationships xmlns="%s">'
              '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
              '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet2.xml"/>'
              '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/>'
              '<Relationship Id="rId4" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
              "</Relationships>" % (PKG_REL_NS, REL_NS, REL_NS, REL_NS, REL_NS))
        Write(archive, "xl/styles.xml", DECL + '<styleSheet xmlns="%s"><numFmts count="1"><numFmt numFmtId="164" '
              'formatCode="0.00"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
              '</fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
              '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
              '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>' % MAIN_NS)
        with archive.open(Info("xl/worksheets/sheet1.xml"), "w") as stream:
            uses = OrdersSheet(rng, rows, strings, stream)
        with archive.open(Info("xl/worksheets/sheet2.xml"), "w") as stream:
            uses += WideSheet(rng, wide_rows, wide_columns, strings, stream)
        Write(archive, "xl/sharedStrings.xml", strings.Xml(uses))


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/docsalv-bench"
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    wide_rows = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    wide_columns = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    folder = os.path.join(data_dir, "workbook")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "book.xlsx")
    if os.path.exists(path):
        print("%s exists, kept" % path)
        return
    MakeXlsx(path + ".part", rows, wide_rows, wide_columns)
    os.replace(path + ".part", path)
    print("%s: %.1f MB" % (path, os.path.getsize(path) / 1e6))


if __name__ == "__main__":
    main()

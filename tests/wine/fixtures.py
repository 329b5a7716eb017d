"""The documents and archives the Windows end-to-end cases run on, made here with fixed contents
and times so that every run writes the same bytes."""
import io
import struct
import zipfile
import zlib

STAMP = (2024, 5, 17, 12, 0, 0)


def Zip(members, method=zipfile.ZIP_DEFLATED):
    """An archive of (name, bytes) members, in order."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = method
            archive.writestr(info, data)
    return out.getvalue()


def Word():
    body = (
        '<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Title: caf\u00e9 \u2713</w:t></w:r></w:p>'
        "<w:p><w:r><w:t>First paragraph, </w:t></w:r><w:r><w:t>two runs.</w:t></w:r></w:p>"
        "<w:p/><w:p/>"
        "<w:p><w:r><w:tab/><w:t>After a tab</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Last line &amp; &lt;done&gt;</w:t></w:r></w:p>")
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                "<w:body>" + body + "</w:body></w:document>")
    return Zip([("[Content_Types].xml", b"<Types/>"), ("word/document.xml", document.encode()),
                ("word/styles.xml", b"<w:styles/>")])


def Deck():
    members = [("[Content_Types].xml", b"<Types/>")]
    for n in range(12, 0, -1):
        slide = ('<p:sld xmlns:a="a" xmlns:p="p"><p:cSld><p:spTree><p:sp><p:txBody>'
                 "<a:p><a:r><a:t>Slide %d</a:t></a:r></a:p><a:p><a:r><a:t>caf\u00e9</a:t></a:r>"
                 "</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>" % n)
        members.append(("ppt/slides/slide%d.xml" % n, slide.encode()))
    members.append(("ppt/notesSlides/notesSlide1.xml", b"<a:t>not printed</a:t>"))
    return Zip(members)


def Book():
    strings = ["Name", "Price", "caf\u00e9", "a, b", 'say "hi"']
    shared = ('<?xml version="1.0" encoding="UTF-8"?><sst count="5" uniqueCount="5">' +
              "".join("<si><t>%s</t></si>" % s.replace("&", "&amp;") for s in strings) + "</sst>")
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet><dimension ref="A1:C3"/><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
             '<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>3.5</v></c>'
             '<c r="C2" t="s"><v>3</v></c></row>'
             '<row r="3"><c r="A3" t="s"><v>4</v></c><c r="C3"><v>-7</v></c></row>'
             "</sheetData></worksheet>")
    workbook = ('<workbook><sheets><sheet name="Prices" sheetId="1" r:id="rId1"/></sheets>'
                "</workbook>")
    return Zip([("[Content_Types].xml", b"<Types/>"), ("xl/workbook.xml", workbook.encode()),
                ("xl/sharedStrings.xml", shared.encode()),
                ("xl/worksheets/sheet1.xml", sheet.encode())])


def BigBook(rows=60000):
    """A workbook large enough that its sheet and its shared strings are each read in two halves
    at once, and the CSV it gives."""
    words = ["w%05d shared text %d and more" % (i, i * 7 % 1000) for i in range(rows * 2)]
    shared = ('<?xml version="1.0" encoding="UTF-8"?><sst count="%d" uniqueCount="%d">' %
              (len(words), len(words)) + "".join("<si><t>%s</t></si>" % w for w in words) + "</sst>")
    cells, csv = [], []
    for r in range(1, rows + 1):
        fields = [words[2 * r - 2], str(r * 3), words[2 * r - 1], str(-r)]
        cells.append('<row r="%d"><c r="A%d" t="s"><v>%d</v></c><c r="B%d"><v>%d</v></c>'
                     '<c r="C%d" t="s"><v>%d</v></c><c r="D%d"><v>%d</v></c></row>' %
                     (r, r, 2 * r - 2, r, r * 3, r, 2 * r - 1, r, -r))
        csv.append("".join(f + "," for f in fields) + "\r\n")
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet><dimension ref="A1:D%d"/><sheetData>'
             % rows + "".join(cells) + "</sheetData></worksheet>")
    workbook = '<workbook><sheets><sheet name="Big" sheetId="1" r:id="rId1"/></sheets></workbook>'
    book = Zip([("[Content_Types].xml", b"<Types/>"), ("xl/workbook.xml", workbook.encode()),
                ("xl/sharedStrings.xml", shared.encode()),
                ("xl/worksheets/sheet1.xml", sheet.encode())])
    return book, "".join(csv).encode()


def Files():
    return Zip([("readme.txt", b"read me\r\n"), ("docs/readme.txt", b"second readme\r\n"),
                ("word/document.xml", b"<w:document/>"), ("img/a.gif", b"GIF89a"),
                ("img/b.png", b"PNG"), ("stored.bin", bytes(range(256)))])


def Names():
    """Names that only UTF-16 file names hold: flagged UTF-8 in the archive."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in [("caf\u00e9/\u65e5\u672c.txt", b"nihon\r\n"), ("\u00fcber.txt", b"uber\r\n")]:
            archive.writestr(zipfile.ZipInfo(name, STAMP), data)
    return out.getvalue()


def _CipherKeys(password):
    keys = [0x12345678, 0x23456789, 0x34567890]
    for byte in password:
        _Update(keys, byte)
    return keys


def _Update(keys, byte):
    keys[0] = zlib.crc32(bytes([byte]), keys[0] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
    keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
    keys[2] = zlib.crc32(bytes([keys[1] >> 24]), keys[2] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


def _Encrypt(data, password):
    keys, out = _CipherKeys(password), bytearray()
    for byte in data:
        temp = (keys[2] | 2) & 0xFFFF
        out.append(byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF))
        _Update(keys, byte)
    return bytes(out)


def Encrypted(name=b"s.txt", data=b"secret text\r\n", password=b"SECRET"):
    """One stored entry under the traditional cipher: the twelve-byte header ends in the CRC's
    high byte, as the check of a password expects."""
    crc = zlib.crc32(data)
    body = _Encrypt(bytes(11) + bytes([crc >> 24]) + data, password)
    dos_time, dos_date = 0x6000, (44 << 9) | (5 << 5) | 17
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 1, 0, dos_time, dos_date, crc, len(body),
                        len(data), len(name), 0) + name + body
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 1, 0, dos_time, dos_date, crc,
                          len(body), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def Hostile():
    return Zip([("../escaped.txt", b"outside"), ("ok.txt", b"inside\r\n")])


def Cut():
    whole = Zip([("first.txt", b"first file\r\n" * 50), ("second.txt", b"second " * 4000)])
    return whole[: len(whole) * 6 // 10]

#!/usr/bin/env python3
"""Makes the documents for the text benchmark: word/report.docx, a Word document of about 60,000
paragraphs whose main part looks like what a word processor writes (runs with properties, rsid
attributes, tabs, centred headings, tables, bookmarks, entity and character references, text
beyond ASCII), and slides/deck.pptx, a presentation of 1,000 slides with titles and bullets.

Usage: gen_documents.py [DATA_DIR] [PARAGRAPHS] [SLIDES]   (defaults /tmp/docsalv-bench 60000 1000)
Fixed seeds: every run makes the same documents.
"""

import os
import random
import sys
import zipfile

W_NS = ('xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
        'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
        'xmlns:o="urn:schemas-microsoft-com:office:office" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" '
        'xmlns:v="urn:schemas-microsoft-com:vml" '
        'xmlns:w10="urn:schemas-microsoft-com:office:word" '
        'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
        'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
        'xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml" '
        'mc:Ignorable="w14"')
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

SYLLABLES = ["ka", "lo", "mi", "ne", "ter", "sal", "vo", "ri", "den", "ma", "pro", "con", "ti",
             "on", "al", "re", "ex", "per", "ul", "at", "is", "gra", "ble", "men", "ta", "tion"]
SPECIAL = ["caf\u00e9", "na\u00efve", "\u2014", "d\u2019accord", "\u201cquoted\u201d", "\u00a37",
           "50\u00a0%", "r\u00e9sum\u00e9", "Stra\u00dfe", "\u00bd", "\u2026"]
ESCAPED = ["R&amp;D", "a &lt; b", "x &gt; y", "&quot;title&quot;", "it&apos;s", "&#169;",
           "&#x2122;", "fish &amp; chips"]


def MakeVocabulary(rng):
    words = set()
    while len(words) < 4000:
        words.add("".join(rng.choice(SYLLABLES) for _ in range(rng.choice([1, 1, 2, 2, 2, 3, 4]))))
    words = sorted(words)
    rng.shuffle(words)  # so that the frequent words are not all from the start of the alphabet
    return words


class Text:
    """Sentences from a fixed vocabulary, now and then a word beyond ASCII or an escaped one."""

    def __init__(self, rng):
        self.rng = rng
        self.words = MakeVocabulary(rng)
        self.weights = [1.0 / (rank + 1) for rank in range(len(self.words))]

    def Words(self, count):
        out = self.rng.choices(self.words, self.weights, k=count)
        if self.rng.random() < 0.15:
            out[self.rng.randrange(count)] = self.rng.choice(SPECIAL)
        if self.rng.random() < 0.08:
            out[self.rng.randrange(count)] = self.rng.choice(ESCAPED)
        return " ".join(out)

    def Sentence(self):
        return Capitalize(self.Words(self.rng.randint(5, 16))) + self.rng.choice([".", ".", "?", "!", ":"])


def Capitalize(text):
    """Upper-cases the first letter; markup such as &quot; must keep its letter case."""
    return text[:1].upper() + text[1:] if text[:1].isalpha() else text


def Title(text):
    return " ".join(Capitalize(word) for word in text.split(" "))


def Rsid(rng):
    return "00%06X" % rng.randrange(1 << 24)


def RunProperties(rng):
    props = ['<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Arial"/>']
    if rng.random() < 0.2:
        props.append("<w:b/><w:bCs/>")
    if rng.random() < 0.15:
        props.append("<w:i/><w:iCs/>")
    if rng.random() < 0.1:
        props.append('<w:color w:val="%06X"/>' % rng.randrange(1 << 24))
    size = rng.choice([20, 22, 22, 22, 24])
    props.append('<w:sz w:val="%d"/><w:szCs w:val="%d"/><w:lang w:val="en-GB"/>' % (size, size))
    return "<w:rPr>" + "".join(props) + "</w:rPr>"


def Run(rng, text):
    space = ' xml:space="preserve"' if text[:1] == " " or text[-1:] == " " else ""
    return '<w:r w:rsidRPr="%s">%s<w:t%s>%s</w:t></w:r>' % (Rsid(rng), RunProperties(rng), space, text)


def Paragraph(rng, text, body):
    """One paragraph of the main part and how many paragraphs it holds."""
    p_open = '<w:p w:rsidR="%s" w:rsidRDefault="%s" w:rsidP="%s">' % (Rsid(rng), Rsid(rng), Rsid(rng))
    spacing = '<w:spacing w:after="120" w:line="276" w:lineRule="auto"/>'
    kind = rng.random()
    if kind < 0.05:  # empty paragraph
        return p_open + "<w:pPr>" + spacing + "</w:pPr></w:p>"
    if kind < 0.12:  # heading, half of them centred
        jc = '<w:jc w:val="center"/>' if rng.random() < 0.5 else ""
        bookmark = rng.randrange(1 << 20)
        return (p_open + '<w:pPr><w:pStyle w:val="Heading%d"/>%s%s</w:pPr>' % (rng.randint(1, 3), spacing, jc) +
                '<w:bookmarkStart w:id="%d" w:name="_Toc%08d"/>' % (bookmark, bookmark) +
                Run(rng, Title(text.Words(rng.randint(2, 7)))) +
                '<w:bookmarkEnd w:id="%d"/></w:p>' % bookmark)
    if kind < 0.22:  # label, tab, value (a tab stop defined in the properties as well)
        return (p_open + '<w:pPr><w:tabs><w:tab w:val="left" w:pos="2880"/></w:tabs>' + spacing + "</w:pPr>" +
                Run(rng, Capitalize(text.Words(rng.randint(1, 3))) + ":") +
                '<w:r><w:tab/></w:r>' + Run(rng, text.Words(rng.randint(1, 6))) + "</w:p>")
    if kind < 0.25:  # centred caption
        return (p_open + '<w:pPr><w:pStyle w:val="Caption"/><w:jc w:val="center"/></w:pPr>' +
                Run(rng, "Figure %d: " % rng.randint(1, 500)) + Run(rng, text.Sentence()) + "</w:p>")
    # Body text: a few sentences split into runs of different formatting.
    runs = []
    for _ in range(rng.randint(1, 6)):
        piece = text.Sentence()
        if rng.random() < 0.05:
            runs.append('<w:proofErr w:type="spellStart"/>')
        runs.append(Run(rng, piece + " "))
        if rng.random() < 0.05:
            runs.append('<w:proofErr w:type="spellEnd"/>')
    indent = '<w:ind w:firstLine="720"/>' if body else ""
    return p_open + '<w:pPr>' + spacing + indent + '<w:rPr><w:lang w:val="en-GB"/></w:rPr></w:pPr>' + "".join(runs) + "</w:p>"


def Table(rng, text, rows, cols):
    grid = "".join('<w:gridCol w:w="%d"/>' % (9000 // cols) for _ in range(cols))
    out = ['<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
           '<w:tblGrid>' + grid + "</w:tblGrid>"]
    for _ in range(rows):
        out.append('<w:tr w:rsidR="%s">' % Rsid(rng))
        for _ in range(cols):
            out.append('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>' % (9000 // cols) +
                       '<w:p w:rsidR="%s" w:rsidRDefault="%s">' % (Rsid(rng), Rsid(rng)) +
                       Run(rng, text.Words(rng.randint(1, 4))) + "</w:p></w:tc>")
        out.append("</w:tr>")
    out.append("</w:tbl>")
    return "".join(out)


def DocumentXml(rng, paragraphs):
    text = Text(rng)
    parts = [DECL, "<w:document " + W_NS + "><w:body>"]
    made = 0
    while made < paragraphs:
        if rng.random() < 0.01 and paragraphs - made > 12:
            parts.append(Table(rng, text, 4, 3))
            made += 12
        else:
            parts.append(Paragraph(rng, text, body=True))
            made += 1
    parts.append('<w:sectPr w:rsidR="%s"><w:pgSz w:w="11906" w:h="16838"/>'
                 '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" '
                 'w:footer="708" w:gutter="0"/><w:cols w:space="708"/></w:sectPr></w:body></w:document>' % Rsid(rng))
    return "".join(parts).encode("utf-8")


def Write(archive, name, data):
    info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, data if isinstance(data, bytes) else data.encode("utf-8"))


def Relationships(items):
    return (DECL + '<Relationships xmlns="%s">' % RELS_NS +
            "".join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (rid, DOC_REL, kind, target)
                    for rid, kind, target in items) + "</Relationships>")


def CoreProperties():
    return (DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Benchmark</dc:title>'
            '<dc:creator>bench</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">2024-05-17T12:00:00Z'
            '</dcterms:created></cp:coreProperties>')


def MakeDocx(path, paragraphs):
    rng = random.Random(11)
    content_types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                     '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                     '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
                     "</Types>")
    styles = (DECL + '<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
              "".join('<w:style w:type="paragraph" w:styleId="Heading%d"><w:name w:val="heading %d"/>'
                      '<w:basedOn w:val="Normal"/><w:qFormat/></w:style>' % (n, n) for n in (1, 2, 3)) +
              '<w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/></w:style>'
              '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/></w:style></w:styles>')
    with zipfile.ZipFile(path, "w") as archive:
        Write(archive, "[Content_Types].xml", content_types)
        Write(archive, "_rels/.rels", Relationships([
            ("rId1", "officeDocument", "word/document.xml"),
            ("rId2", "metadata/core-properties", "docProps/core.xml")]).replace(
                DOC_REL + "/metadata/core-properties",
                "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"))
        Write(archive, "docProps/core.xml", CoreProperties())
        Write(archive, "word/document.xml", DocumentXml(rng, paragraphs))
        Write(archive, "word/_rels/document.xml.rels", Relationships([("rId1", "styles", "styles.xml")]))
        Write(archive, "word/styles.xml", styles)


P_NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')


def Shape(rng, shape_id, name, placeholder, paragraphs):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="%s"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            '<p:nvPr>%s</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr><a:normAutofit/></a:bodyPr>'
            '<a:lstStyle/>%s</p:txBody></p:sp>' % (shape_id, name, placeholder, "".join(paragraphs)))


def SlideRun(rng, text):
    return '<a:r><a:rPr lang="en-GB" dirty="0"%s/><a:t>%s</a:t></a:r>' % (
        ' b="1"' if rng.random() < 0.1 else "", text)


def SlideXml(rng, text, number):
    title = ['<a:p>' + SlideRun(rng, "%d. %s" % (number, Title(text.Words(rng.randint(2, 6))))) + "</a:p>"]
    bullets = []
    for _ in range(rng.randint(3, 8)):
        level = rng.choice([0, 0, 0, 1, 1, 2])
        runs = [SlideRun(rng, text.Words(rng.randint(3, 12)))]
        if rng.random() < 0.2:
            runs.append("<a:br><a:rPr lang=\"en-GB\"/></a:br>" + SlideRun(rng, text.Words(rng.randint(2, 6))))
        if rng.random() < 0.1:
            runs.append('<a:fld id="{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}" type="slidenum">'
                        '<a:rPr lang="en-GB"/><a:t>%d</a:t></a:fld>' % number)
        bullets.append('<a:p><a:pPr lvl="%d"/>%s<a:endParaRPr lang="en-GB" dirty="0"/></a:p>' % (level, "".join(runs)))
    if rng.random() < 0.1:
        bullets.append('<a:p><a:endParaRPr lang="en-GB"/></a:p>')
    tree = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' +
            Shape(rng, 2, "Title 1", '<p:ph type="title"/>', title) +
            Shape(rng, 3, "Content Placeholder 2", '<p:ph idx="1"/>', bullets))
    return (DECL + "<p:sld " + P_NS + "><p:cSld><p:spTree>" + tree +
            '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>')


def MakePptx(path, slides):
    rng = random.Random(12)
    text = Text(rng)
    overrides = "".join('<Override PartName="/ppt/slides/slide%d.xml" ContentType="application/'
                        'vnd.openxmlformats-officedocument.presentationml.slide+xml"/>' % n
                        for n in range(1, slides + 1))
    content_types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/>'
                     '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>' +
                     overrides + "</Types>")
    presentation = (DECL + "<p:presentation " + P_NS + "><p:sldIdLst>" +
                    "".join('<p:sldId id="%d" r:id="rId%d"/>' % (255 + n, n) for n in range(1, slides + 1)) +
                    '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/>'
                    "</p:presentation>")
    with zipfile.ZipFile(path, "w") as archive:
        Write(archive, "[Content_Types].xml", content_types)
        Write(archive, "_rels/.rels", Relationships([("rId1", "officeDocument", "ppt/presentation.xml")]))
        Write(archive, "ppt/presentation.xml", presentation)
        Write(archive, "ppt/_rels/presentation.xml.rels",
              Relationships([("rId%d" % n, "slide", "slides/slide%d.xml" % n) for n in range(1, slides + 1)]))
        for n in range(1, slides + 1):
            Write(archive, "ppt/slides/slide%d.xml" % n, SlideXml(rng, text, n))


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/docsalv-bench"
    paragraphs = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    slides = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    for folder, name, maker, count in (("word", "report.docx", MakeDocx, paragraphs),
                                       ("slides", "deck.pptx", MakePptx, slides)):
        os.makedirs(os.path.join(data_dir, folder), exist_ok=True)
        path = os.path.join(data_dir, folder, name)
        if os.path.exists(path):
            print("%s exists, kept" % path)
            continue
        maker(path + ".part", count)
        os.replace(path + ".part", path)
        print("%s: %.1f MB" % (path, os.path.getsize(path) / 1e6))


if __name__ == "__main__":
    main()

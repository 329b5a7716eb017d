// Builders of minimal Office packages: content types, relationships and the content parts.
#include "tests/support/office_docs.h"

namespace test_support {
namespace {

// Assembles the parts of small Word, PowerPoint and Excel packages as strings and returns them as
// entry lists for the zip writer. Callers supply the body, slide or sheet XML, and the builders
// add the surrounding parts under the usual package names. Whatever is passed in goes into the XML
// unescaped, so callers must hand over text that is already valid there.
constexpr const char* kXmlDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Sets only name and data; the remaining fields of ZipEntrySpec keep their defaults.
ZipEntrySpec Part(const std::string& name, const std::string& data) {
  ZipEntrySpec e;
  e.name = name;
  e.data = data;
  return e;
}

}  // namespace

// body_xml goes ahead of w:sectPr, which has to be the last child of w:body.
std::string WordDocumentXml(const std::string& body_xml) {
  return std::string(kXmlDecl) +
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" +
         body_xml + "<w:sectPr/></w:body></w:document>";
}

// Empty text gives a paragraph without any run, "<w:p></w:p>". The centring properties come first
// because w:pPr must precede the runs.
std::string WordParagraph(const std::string& text, bool centred) {
  std::string p = "<w:p>";
  if (centred) p += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
  if (!text.empty()) p += "<w:r><w:t>" + text + "</w:t></w:r>";
  return p + "</w:p>";
}

// The parts form the chain a reader follows: _rels/.rels points to word/document.xml, whose own
// relationships part is present but empty.
std::vector<ZipEntrySpec> WordDocumentParts(const std::string& body_xml) {
  return {
      Part("[Content_Types].xml",
           std::string(kXmlDecl) +
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"),
      Part("_rels/.rels",
           std::string(kXmlDecl) +
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
               "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
               "</Relationships>"),
      Part("word/document.xml", WordDocumentXml(body_xml)),
      Part("word/_rels/document.xml.rels",
           std::string(kXmlDecl) +
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"/>"),
  };
}

// Content types and relationships are empty elements here, so slides can be found by part name
// only, not by following links.
std::vector<ZipEntrySpec> PresentationParts(const std::vector<std::string>& slide_xml) {
  std::vector<ZipEntrySpec> parts{
      Part("[Content_Types].xml", std::string(kXmlDecl) + "<Types/>"),
      Part("ppt/presentation.xml", std::string(kXmlDecl) + "<p:presentation/>"),
  };
  for (std::size_t i = 0; i < slide_xml.size(); ++i) {
    // Part numbers start at 1: slide_xml[0] becomes slide1.xml, with slide1.xml.rels beside it.
    std::string n = std::to_string(i + 1);
    parts.push_back(Part("ppt/slides/slide" + n + ".xml", slide_xml[i]));
    parts.push_back(Part("ppt/slides/_rels/slide" + n + ".xml.rels",
                         std::string(kXmlDecl) + "<Relationships/>"));
  }
  return parts;
}

// Sheet names and sheet XML are matched by position alone: name i gets sheetId and rId i+1, and
// its content goes to sheet(i+1).xml. The lengths are not compared, so callers pass lists of equal
// size.
std::vector<ZipEntrySpec> WorkbookParts(const std::vector<std::string>& sheet_names,
                                        const std::vector<std::string>& shared_strings,
                                        const std::vector<std::string>& sheet_xml) {
  std::string workbook = std::string(kXmlDecl) + "<workbook><sheets>";
  for (std::size_t i = 0; i < sheet_names.size(); ++i)
    workbook += "<sheet name=\"" + sheet_names[i] + "\" sheetId=\"" + std::to_string(i + 1) +
                "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  workbook += "</sheets></workbook>";
  std::string strings =
      std::string(kXmlDecl) + "<sst count=\"" + std::to_string(shared_strings.size()) + "\">";
  // The order matters: a cell refers to a shared string by its zero-based place in this list.
  for (const std::string& s : shared_strings) strings += "<si><t>" + s + "</t></si>";
  strings += "</sst>";
  std::vector<ZipEntrySpec> parts{
      Part("[Content_Types].xml", std::string(kXmlDecl) + "<Types/>"),
      Part("xl/workbook.xml", workbook),
      Part("xl/sharedStrings.xml", strings),
  };
  for (std::size_t i = 0; i < sheet_xml.size(); ++i)
    parts.push_back(Part("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml[i]));
  return parts;
}

}  // namespace test_support

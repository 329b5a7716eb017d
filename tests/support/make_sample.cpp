// Writes sample documents (report.docx, deck.pptx, book.xlsx) into a folder, built with the
// project's own zip writer, so the programs can be tried right after a build.
#include <filesystem>
#include <iostream>

#include "tests/support/office_docs.h"

// Creates the folder named by its only argument and writes three small Office files into it: the
// builders supply the parts, ZipBytes packs them and WriteFileBytes stores the result. A wrong
// number of arguments ends with status 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample <folder>\n";
    return 2;
  }
  using namespace test_support;
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Covers a centred, an empty and a two-run paragraph with a tab. The ampersand is already
  // escaped because WordParagraph inserts text unchanged.
  std::string body =
      WordParagraph("Salvage report", true) + WordParagraph("") +
      WordParagraph("The archive of this document was cut off in transit.") +
      "<w:p><w:r><w:t>Recovered</w:t></w:r><w:r><w:tab/><w:t>12 parts</w:t></w:r></w:p>" +
      WordParagraph("Lost &amp; found: nothing.");
  WriteFileBytes((folder / "report.docx").string(), ZipBytes(WordDocumentParts(body)));
  WriteFileBytes(
      (folder / "deck.pptx").string(),
      ZipBytes(PresentationParts(
          {"<?xml version=\"1.0\"?><p:sld><a:p><a:r><a:t>First slide</a:t></a:r></a:p></p:sld>",
           "<?xml version=\"1.0\"?><p:sld><a:p><a:r><a:t>Second "
           "slide</a:t></a:r></a:p></p:sld>"})));
  // Cells with t="s" hold an index into the shared strings (0 is "Name", 1 is "Count"); t="str"
  // holds its text directly.
  WriteFileBytes(
      (folder / "book.xlsx").string(),
      ZipBytes(WorkbookParts(
          {"Parts"}, {"Name", "Count"},
          {"<?xml version=\"1.0\"?><worksheet><dimension ref=\"A1:B2\"/><sheetData>"
           "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
           "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>document.xml</v></c><c "
           "r=\"B2\"><v>12</v></c></row>"
           "</sheetData></worksheet>"})));
  return 0;
}

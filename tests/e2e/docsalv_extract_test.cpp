// docsalv -x and -t end to end: which parts land where, exact trees and exact standard output.
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"

namespace e2e {
namespace {

using test_support::ZipBytes;
using test_support::ZipEntrySpec;
using FileList = std::vector<std::pair<std::string, std::string>>;

using DocsalvExtract = ProgramTest;

// Returns the contents of the first part with exactly this name, letter case included. An unknown
// name gives an empty string, so a misspelt one shows up as a mismatch in the comparison.
std::string Data(const std::vector<ZipEntrySpec>& parts, const std::string& name) {
  for (const ZipEntrySpec& p : parts)
    if (p.name == name) return p.data;
  return {};
}

TEST_F(DocsalvExtract, WordDocumentPartsLandBesideTheDocument) {
  const auto parts = test_support::WordDocumentParts(test_support::WordParagraph("Hello"));
  const std::string bytes = ZipBytes(parts);
  Write("docs/report.docx", bytes);
  // The second form is relative and resolves because Docsalv runs in the work folder. Both forms
  // must put the parts beside the document.
  for (const std::string& arg : {Work("docs/report.docx"), std::string("docs/report.docx")}) {
    // Clears what the first form extracted, so that the second cannot pass on old files. In the
    // first round there is nothing to remove, which remove_all accepts.
    std::filesystem::remove_all(Work("docs/word"));
    EXPECT_EQ(Docsalv({"-x", arg}).out, "") << arg;
    // The expected list is in byte order of the paths, so "_rels" (0x5F) stands before
    // "document.xml" (0x64). The content types and the package relationships are absent because -x
    // leaves them in the archive.
    EXPECT_EQ(Tree(), (FileList{{"docs/report.docx", bytes},
                                {"docs/word/_rels/document.xml.rels",
                                 Data(parts, "word/_rels/document.xml.rels")},
                                {"docs/word/document.xml", Data(parts, "word/document.xml")}}))
        << arg;
  }
}

// The argument has no folder part here. The document is still read from the working folder, but
// its parts land beside the program, so the test runs a copy of the program and leaves the build
// folder untouched.
TEST_F(DocsalvExtract, BareNameSendsThePartsToTheProgramFolder) {
  const std::filesystem::path program = root_.path() / "program";
  std::filesystem::create_directories(program);
  // The engines go along because the program looks for them beside itself.
  for (const char* file : {"docsalv", "libunzengine.so", "libzipengine.so"})
    std::filesystem::copy_file(test_support::BuiltFile(file), program / file);
  const auto parts = test_support::WordDocumentParts(test_support::WordParagraph("Hi"));
  Write("report.docx", ZipBytes(parts));
  test_support::ProgramRun run;
  run.program = (program / "docsalv").string();
  run.args = {"-x", "report.docx"};
  run.working_folder = Work();
  run.config_root = (root_.path() / "config").string();
  run.temp_folder = (root_.path() / "tmp").string();
  EXPECT_EQ(test_support::RunProgram(run).out, "");
  EXPECT_EQ(test_support::ReadFileBytes((program / "word/document.xml").string()),
            Data(parts, "word/document.xml"));
  // Together with the check above, this shows that the parts were sent to one place and not to
  // both.
  EXPECT_FALSE(std::filesystem::exists(Work("word")));
}

TEST_F(DocsalvExtract, PresentationTakesEveryEntryDirectlyInTheSlidesFolder) {
  // The first two entries are wanted: the folder is matched without regard to letter case, and
  // "PPT/Slides" keeps its stored spelling on disk. The _rels entry lies one level deeper and
  // slideLayouts is another folder, so neither is taken.
  std::vector<ZipEntrySpec> parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"PPT/Slides/slide1.xml", "<p:sld>one</p:sld>"},
      {"ppt/slides/slide2.xml", "<p:sld>two</p:sld>"},
      {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
      {"ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout/>"},
      {"ppt/slides/odd*name.xml", "star"},
  };
  Write("deck.PPTX", ZipBytes(parts));
  // The "*" is dropped from the requested name, which then names no stored entry.
  EXPECT_EQ(Docsalv({"-x", Work("deck.PPTX")}).out, "");
  FileList tree = Tree();
  // In byte order "P" comes before "d" and "d" before "p". "PPT" and "ppt" are expected as two
  // separate folders, which needs a file system that tells letter case apart.
  FileList expected = {{"PPT/Slides/slide1.xml", "<p:sld>one</p:sld>"},
                       {"deck.PPTX", ZipBytes(parts)},
                       {"ppt/slides/slide2.xml", "<p:sld>two</p:sld>"}};
  EXPECT_EQ(tree, expected);
}

TEST_F(DocsalvExtract, WorkbookTakesItsFiveFoldersAndTheFixedPair) {
  // The folders taken are worksheets, drawings, the _rels folder of each, and media; the fixed
  // pair is workbook.xml and sharedStrings.xml. The styles, the chart and the image in media/sub
  // are there to be left out, the last because a folder's entries are taken without its
  // subfolders.
  std::vector<ZipEntrySpec> parts = {
      {"xl/workbook.xml", "<workbook/>"},
      {"xl/sharedStrings.xml", "<sst/>"},
      {"xl/styles.xml", "<styleSheet/>"},
      {"xl/worksheets/sheet1.xml", "<worksheet/>"},
      {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships/>"},
      {"xl/media/image1.png", "png"},
      {"xl/media/sub/image2.png", "deeper"},
      {"xl/drawings/drawing1.xml", "<xdr/>"},
      {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships/>"},
      {"xl/charts/chart1.xml", "<c/>"},
  };
  Write("book.xlsx", ZipBytes(parts));
  EXPECT_EQ(Docsalv({"-x", Work("book.xlsx")}).out, "");
  FileList expected = {{"book.xlsx", ZipBytes(parts)},
                       {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships/>"},
                       {"xl/drawings/drawing1.xml", "<xdr/>"},
                       {"xl/media/image1.png", "png"},
                       {"xl/sharedStrings.xml", "<sst/>"},
                       {"xl/workbook.xml", "<workbook/>"},
                       {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships/>"},
                       {"xl/worksheets/sheet1.xml", "<worksheet/>"}};
  EXPECT_EQ(Tree(), expected);
}

// Part names are case-insensitive in the package format: a document whose parts are stored in
// another letter case converts as the same document stored in the usual case.
TEST_F(DocsalvExtract, PartNamesInAnotherLetterCaseConvertTheSame) {
  // Works on its own copy of the name. The cast to unsigned char is needed because toupper is
  // undefined for negative values other than EOF.
  auto upper = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  // Raises the first character and each one that follows a slash. In
  // "word/_rels/document.xml.rels" the underscore uses up the start of its segment, which gives
  // "Word/_rels/Document.xml.rels".
  auto capitals = [](std::string name) {  // Word/Document.xml
    bool start = true;
    for (char& c : name) {
      if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      start = c == '/';
    }
    return name;
  };
  struct Case {
    std::string document;
    std::vector<ZipEntrySpec> parts;
    std::string csv;   // the sheet's file, for a workbook
    // Shows that the usual form really converted. A workbook's values go to its CSV, so the dots
    // on standard output serve as its sign.
    std::string sign;  // in the output of the usual form
  };
  const std::string decl = "<?xml version=\"1.0\"?>";
  const Case cases[] = {
      {"report.docx", test_support::WordDocumentParts(test_support::WordParagraph("Hello")), "",
       "Hello"},
      {"deck.pptx",
       test_support::PresentationParts(
           {decl + "<p:sld><a:p><a:r><a:t>one</a:t></a:r></a:p></p:sld>",
            decl + "<p:sld><a:p><a:r><a:t>two</a:t></a:r></a:p></p:sld>"}),
       "", "two"},
      {"book.xlsx",
       test_support::WorkbookParts(
           {"Data"}, {"shared"},
           {decl +
            R"(<worksheet><dimension ref="A1:B1"/><sheetData><row r="1">)"
            R"(<c r="A1" t="s"><v>0</v></c><c r="B1"><v>7</v></c></row></sheetData></worksheet>)"}),
       "Data.csv", "...."},
  };
  for (const Case& c : cases) {
    std::string expected_out;
    std::string expected_csv;
    // Form 0 keeps the usual names, form 1 is all upper case and form 2 is capitalised. Form 0 has
    // to come first because it sets the output that the other two are compared with.
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(c.document + " form " + std::to_string(form));
      // The whole work folder is emptied, since parts left by one form could otherwise be read in
      // the next. It is created again at once because the program runs in it.
      std::filesystem::remove_all(Work());
      std::filesystem::create_directories(Work());
      std::vector<ZipEntrySpec> parts = c.parts;
      for (ZipEntrySpec& part : parts)
        if (form > 0) part.name = form == 1 ? upper(part.name) : capitals(part.name);
      Write(c.document, ZipBytes(parts));
      const std::string out = Docsalv({"-t", Work(c.document)}).out;
      // An empty csv name would turn Work() into the work folder itself, which exists but cannot
      // be read as a file, hence the second condition. The text "(none)" keeps a missing CSV apart
      // from an empty one.
      const std::string csv = std::filesystem::exists(Work(c.csv)) && !c.csv.empty()
                                  ? test_support::ReadFileBytes(Work(c.csv))
                                  : "(none)";
      if (form == 0) {
        // These two stop the test at once: with a failed conversion as the reference, the
        // comparisons of the other forms would mean nothing.
        ASSERT_EQ(out.find("Err"), std::string::npos) << out;
        ASSERT_NE(out.find(c.sign), std::string::npos) << out;
        expected_out = out;
        expected_csv = csv;
        continue;
      }
      EXPECT_EQ(out, expected_out);
      EXPECT_EQ(csv, expected_csv);
    }
  }
}

TEST_F(DocsalvExtract, StaleCopiesAreReplaced) {
  const auto parts = test_support::WordDocumentParts(test_support::WordParagraph("New"));
  Write("report.docx", ZipBytes(parts));
  // Placed at the exact name where the part will land, before the program runs.
  Write("word/document.xml", "stale");
  EXPECT_EQ(Docsalv({"-x", Work("report.docx")}).out, "");
  EXPECT_EQ(test_support::ReadFileBytes(Work("word/document.xml")),
            Data(parts, "word/document.xml"));
}

TEST_F(DocsalvExtract, NotAnArchiveIsReportedAndNothingIsWritten) {
  Write("notes.docx", "These are plain notes, saved with the wrong name.\n");
  // The conversion error is printed after the engine's own message and has no line end.
  EXPECT_EQ(Docsalv({"-x", Work("notes.docx")}).out,
            "This archive is not a valid Zip archive\r\n"
            "Err: Failing to get Office 2007 doc filename or target directory name.");
  // The one file left is the document itself.
  EXPECT_EQ(Tree().size(), 1u);
}

TEST_F(DocsalvExtract, MissingDocumentIsReportedByTheRun) {
  // With -t there are two steps, and each reports its own failure: the extraction finds no input,
  // and the text step then finds no XML.
  const std::string out = Docsalv({"-t", Work("missing.docx")}).out;
  EXPECT_EQ(out,
            "Input file does not exist\r\n"
            "Err: Failing to extract text from xml file. Xml file not found.\r\n");
  EXPECT_TRUE(Tree().empty());
}

TEST_F(DocsalvExtract, FolderNamedLikeADocumentIsNotAnArchive) {
  // The folder's name has an accepted extension, so it gets past the check of the arguments and
  // fails when the archive is opened.
  std::filesystem::create_directories(Work("folder.docx"));
  const std::string out = Docsalv({"-x", Work("folder.docx")}).out;
  // The message is the one for a missing file. With -x there is no text step, so no second error
  // follows.
  EXPECT_EQ(out, "Input file does not exist\r\n");
}

TEST_F(DocsalvExtract, NamesThatLeaveTheFolderAreRefused) {
  std::vector<ZipEntrySpec> parts = {
      {"ppt/slides/slide1.xml", "<p:sld/>"},
      {"ppt/slides/../../escape.xml", "bad"},
  };
  Write("docs/deck.pptx", ZipBytes(parts));
  Docsalv({"-x", Work("docs/deck.pptx")});
  EXPECT_FALSE(std::filesystem::exists(Work("escape.xml")));
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "escape.xml"));
  // One refused name does not end the run: the ordinary slide in the same archive is still
  // extracted.
  EXPECT_TRUE(std::filesystem::exists(Work("docs/ppt/slides/slide1.xml")));
}

TEST_F(DocsalvExtract, TextOfTheSampleDocument) {
  // The body has a paragraph made with the second argument true, a plain one, an empty one, and
  // one whose two runs are separated by a tab.
  const std::string body = test_support::WordParagraph("Title", true) +
                           test_support::WordParagraph("First line") +
                           test_support::WordParagraph("") +
                           "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:tab/><w:t>B</w:t></w:r></w:p>";
  Write("report.docx", ZipBytes(test_support::WordDocumentParts(body)));
  // The first paragraph comes out indented. The empty one leaves two blank lines between "First
  // line" and "A", and the tab starts a new line with spaces before "B".
  EXPECT_EQ(Docsalv({"-t", Work("report.docx")}).out,
            "\r\n\r\n<Txt_Content_BEGIN\r\n\r\n"
            "\r\n               Title\r\nFirst line\r\n\r\n\r\nA\r\n        B"
            "\r\n\r\n/Txt_Content_END>\r\n");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Documents whose archive lost its end: the entries are recovered from their local headers.
using DocsalvSalvage = ProgramTest;

// The paragraphs are numbered so that a test can tell from the output how far the text was
// recovered.
std::string ManyParagraphs(int count) {
  std::string body;
  for (int i = 0; i < count; ++i)
    body += test_support::WordParagraph("Paragraph " + std::to_string(i) + " of the report.");
  return body;
}

TEST_F(DocsalvSalvage, CutOffDocumentPrintsItsTextUpToTheCut) {
  const test_support::BuiltZip built =
      test_support::BuildZip(test_support::WordDocumentParts(ManyParagraphs(3000)));
  // Cut in the middle of word/document.xml's data: its end, the directory and the end record go.
  const std::uint64_t cut = (built.local_header_offsets[2] + built.local_header_offsets[3]) / 2;
  Write("cut.docx", built.bytes.substr(0, cut));
  const std::string out = Docsalv({"-t", Work("cut.docx")}).out;
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the output begins with these lines. Three entries are counted: the two before the document and
  // the document that was cut; the fourth began after the cut.
  EXPECT_EQ(out.rfind("This archive is not a valid Zip archive\r\n"
                      "Entries recovered from local headers: 3\r\n"
                      "Error occurred when extracting file(s)\r\n",
                      0),
            0u)
      << out.substr(0, 400);
  EXPECT_NE(out.find("\r\nParagraph 0 of the report.\r\nParagraph 1 of the report.\r\n"),
            std::string::npos);
  // Half of the compressed bytes need not be exactly half of the 3000 paragraphs, so the test asks
  // for number 1000 and leaves a wide margin.
  EXPECT_NE(out.find("Paragraph 1000 of the report."), std::string::npos);
  // The closing marker takes 21 characters: 17 for the text and two for each line end. It must be
  // printed even though the XML stops in the middle.
  EXPECT_EQ(out.substr(out.size() - 21), "\r\n/Txt_Content_END>\r\n");
}

TEST_F(DocsalvSalvage, IntactArchiveNeverTakesTheRecoveryPath) {
  Write("ok.docx", ZipBytes(test_support::WordDocumentParts(test_support::WordParagraph("Fine"))));
  // Recovery would announce itself on standard output before the text, so the exact comparison
  // below also shows that it did not run.
  const std::string out = Docsalv({"-t", Work("ok.docx")}).out;
  EXPECT_EQ(out, "\r\n\r\n<Txt_Content_BEGIN\r\n\r\n\r\nFine\r\n\r\n/Txt_Content_END>\r\n");
}

TEST_F(DocsalvSalvage, WorkbookWithoutItsSharedStringsStillWritesItsNumbers) {
  // The order matters: the shared strings come last, as part 2, so the cut takes them away and
  // leaves the sheet and the workbook whole.
  const std::vector<ZipEntrySpec> parts = {
      {"xl/worksheets/sheet1.xml",
       "<?xml version=\"1.0\"?><worksheet><dimension ref=\"A1:B2\"/><sheetData>"
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c></row>"
       "<row r=\"2\"><c r=\"A2\"><v>7.5</v></c></row></sheetData></worksheet>"},
      {"xl/workbook.xml",
       "<?xml version=\"1.0\"?><workbook><sheets><sheet name=\"Data\"/></sheets></workbook>"},
      {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst><si><t>lost label</t></si></sst>"},
  };
  const test_support::BuiltZip built = test_support::BuildZip(parts);
  // The cut falls inside the shared strings part, which is then lost with the directory.
  Write("book.xlsx", built.bytes.substr(0, built.local_header_offsets[2] + 20));
  Docsalv({"-t", Work("book.xlsx")});
  // Each cell of the range A1:B2 is followed by a comma, whether it has a value or not. A1 refers
  // to the lost string 0 and stays empty, which gives ",42,"; B2 is not stored at all, which gives
  // "7.5,,".
  EXPECT_EQ(test_support::ReadFileBytes(Work("Data.csv")), ",42,\r\n7.5,,\r\n");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

using DocsalvEncrypted = ProgramTest;

TEST_F(DocsalvEncrypted, EncryptedPartWithoutATerminalIsSkippedAndReported) {
  // The traditional cipher, and AES with 256-bit keys.
  for (const std::uint8_t aes_strength : {std::uint8_t{0}, std::uint8_t{3}}) {
    SCOPED_TRACE(aes_strength);
    std::vector<ZipEntrySpec> parts =
        test_support::WordDocumentParts(test_support::WordParagraph("Secret"));
    for (ZipEntrySpec& p : parts) {
      // Only the document part is encrypted. The others extract normally, so the report has one
      // skipped entry.
      if (p.name != "word/document.xml") continue;
      p.password = "pw";
      p.aes_strength = aes_strength;
    }
    Write("locked.docx", ZipBytes(parts));
    const test_support::ProgramResult r = Docsalv({"-t", Work("locked.docx")});
    // The skipped part leads to the last line: the extraction ends without the document's XML, and
    // the text step has nothing to read.
    EXPECT_EQ(r.out,
              "Error occurred when extracting file(s)\r\n"
              "skipping: word/document.xml  incorrect or missing password\r\n"
              "Err: Failing to extract text from xml file. Xml file not found.\r\n");
    // The box went to standard error, never to standard output.
    EXPECT_NE(r.err.find("Quenor Orvane v3.1...Input Password"), std::string::npos) << r.err;
    // A refused part must not leave an empty or partly decrypted file under its name.
    EXPECT_FALSE(std::filesystem::exists(Work("word/document.xml")));
  }
}

}  // namespace
}  // namespace e2e

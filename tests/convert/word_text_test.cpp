// OutputWordText: the exact bytes written for small Word parts built by the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "convert/convert_context.h"
#include "convert/text_output.h"
#include "platform/file_system.h"
#include "platform/platform.h"  // fakes.h uses platform::Services without including it
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kOpen = "\r\n\r\n<Txt_Content_BEGIN\r\n\r\n";
const std::string kClose = "\r\n\r\n/Txt_Content_END>\r\n";
const std::string kCentre(15, ' ');
const std::string kTab(8, ' ');

// A main part as Word writes it: declaration, CR LF, then the body with no whitespace between tags.
std::string WordPart(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" +
         std::string(body) + "<w:sectPr/></w:body></w:document>";
}

std::string Para(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

class WordTextTest : public ::testing::Test {
 protected:
  void WritePart(std::string_view bytes) {
    std::filesystem::create_directories(folder_.path() / "word");
    std::ofstream out(folder_.path() / "word" / "document.xml", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs the converter on the part as written and returns everything it printed.
  std::string Run() { return Run(folder_.str()); }
  std::string Run(std::string target) {
    target_dir_ = std::move(target);
    console_.Clear();
    convert::ConvertContext context{target_dir_, error_log_, scanner_, console_, files_};
    convert::OutputWordText(context);
    return console_.text();
  }
  std::string RunOn(std::string_view part) {
    WritePart(part);
    return Run();
  }

  test_support::TempFolder folder_;
  std::string target_dir_;
  std::string error_log_;
  convert::TXmlParser scanner_;
  test_support::CapturingConsole console_;
  platform::NativeFileSystem files_;
};

TEST_F(WordTextTest, TitleFirstLineEmptyParagraphAndTab) {
  const std::string body =
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>" +
      Para("First line") + "<w:p/>" +
      "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>B</w:t></w:r></w:p>";
  const std::string expected =
      "\r\n"                    // 1
      "\r\n"                    // 2
      "<Txt_Content_BEGIN\r\n"  // 3
      "\r\n"                    // 4
      "\r\n"                    // 5: the first paragraph tag
      + kCentre +
      "Title\r\n"       // 6
      "First line\r\n"  // 7
      "\r\n"            // 8
      "\r\n"            // 9
      "A\r\n"           // 10
      + kTab +
      "B\r\n"                   // 11
      "\r\n"                    // 12
      "/Txt_Content_END>\r\n";  // 13
  EXPECT_EQ(RunOn(WordPart(body)), expected);
  // The target folder gets its trailing delimiter and keeps it.
  EXPECT_EQ(target_dir_, folder_.str() + "/");
}

TEST_F(WordTextTest, OutputIsWrittenPieceByPiece) {
  RunOn(WordPart(Para("One") + Para("Two")));
  const std::vector<std::string> expected = {
      "\r\n\r\n", "<Txt_Content_BEGIN\r\n", "\r\n", "\r\n", "One", "\r\n", "Two",
      "\r\n\r\n", "/Txt_Content_END>\r\n"};
  EXPECT_EQ(console_.writes(), expected);
}

struct BodyCase {
  std::string_view name;
  std::string body;
  std::string between;  // what is printed between the two marker groups
};

// Paragraph rule, indents and text filtering, one case per line.
const BodyCase kBodyCases[] = {
    {"empty body", "", ""},
    {"one paragraph", Para("Hello"), "\r\nHello"},
    {"paragraphs on consecutive lines", Para("a") + Para("b") + Para("c"), "\r\na\r\nb\r\nc"},
    {"leading empty paragraphs", "<w:p/><w:p/>" + Para("x"), "\r\n\r\n\r\nx"},
    {"one empty paragraph between", Para("a") + "<w:p/>" + Para("b"), "\r\na\r\n\r\n\r\nb"},
    {"three empty paragraphs between", Para("a") + "<w:p/><w:p/><w:p/>" + Para("b"),
     "\r\na\r\n\r\n\r\n\r\n\r\nb"},
    {"trailing empty paragraphs", Para("a") + "<w:p/><w:p/>", "\r\na\r\n\r\n\r\n"},
    {"runs joined",
     "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t xml:space=\"preserve\">lo </w:t></w:r></w:p>",
     "\r\nHello "},
    {"end tags of w:p do nothing", "<w:p></w:p><w:p></w:p>", "\r\n\r\n"},
    {"centred",
     "<w:p><w:pPr><w:jc "
     "w:val=\"center\"/></w:pPr><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>",
     "\r\n" + kCentre + "ab"},
    {"jc right", "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>",
     "\r\na"},
    {"jc Center", "<w:p><w:pPr><w:jc w:val=\"Center\"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>",
     "\r\na"},
    {"jc without value", "<w:p><w:pPr><w:jc/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>", "\r\na"},
    {"jc as start tag", "<w:p><w:jc w:val=\"center\"></w:jc><w:r><w:t>a</w:t></w:r></w:p>",
     "\r\n" + kCentre + "a"},
    {"jc right keeps a tab indent",
     "<w:p><w:r><w:tab/><w:jc w:val=\"both\"/><w:t>a</w:t></w:r></w:p>", "\r\n\r\n" + kTab + "a"},
    {"centred indent is lost to text in between",
     "<w:p><w:jc w:val=\"center\"/><w:r><w:instrText>x</w:instrText><w:t>a</w:t></w:r></w:p>",
     "\r\na"},
    {"two tabs", "<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:tab/><w:t>C</w:t></w:r></w:p>",
     "\r\nA\r\n" + kTab + "B" + kTab + "C"},
    {"two tabs in a row", "<w:p><w:r><w:t>A</w:t><w:tab/><w:tab/><w:t>B</w:t></w:r></w:p>",
     "\r\nA\r\n" + kTab + "B"},
    {"tab in the next paragraph breaks again",
     "<w:p><w:r><w:tab/><w:t>A</w:t></w:r></w:p><w:p><w:r><w:tab/><w:t>B</w:t></w:r></w:p>",
     "\r\n\r\n" + kTab + "A\r\n\r\n" + kTab + "B"},
    {"tab stops in paragraph properties count",
     "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" "
     "w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>A</w:t></w:r></w:p>",
     "\r\n\r\n" + kTab + "A"},
    {"tab as start tag", "<w:p><w:r><w:tab></w:tab><w:t>A</w:t></w:r></w:p>",
     "\r\n\r\n" + kTab + "A"},
    {"deleted text is not printed",
     "<w:p><w:r><w:delText>gone</w:delText></w:r><w:r><w:t>kept</w:t></w:r></w:p>", "\r\nkept"},
    {"field instruction is not printed",
     "<w:p><w:r><w:instrText xml:space=\"preserve\"> PAGE "
     "</w:instrText></w:r><w:r><w:t>1</w:t></w:r></w:p>",
     "\r\n1"},
    {"references", Para("a &lt;b&gt; &amp; &quot;c&quot; &#65;&#x263A;"),
     "\r\na <b> & \"c\" A\xE2\x98\xBA"},
    {"UTF-8 passes through", Para("na\xC3\xAFve \xE2\x82\xAC"), "\r\nna\xC3\xAFve \xE2\x82\xAC"},
    {"CDATA in w:t", "<w:p><w:r><w:t><![CDATA[x<y]]></w:t></w:r></w:p>", "\r\nx<y"},
    {"text with CR LF is dropped", Para("a\r\nb") + Para("c"), "\r\n\r\nc"},
    {"text with lone LF or CR is printed", Para("a\nb") + Para("c\rd"), "\r\na\nb\r\nc\rd"},
    {"reference to CR LF is dropped too", Para("a&#13;&#10;b") + Para("c"), "\r\n\r\nc"},
    {"dropped text clears the indent",
     "<w:p><w:jc w:val=\"center\"/><w:r><w:t>x\r\ny</w:t><w:t>a</w:t></w:r></w:p>", "\r\na"},
    {"text after a w:t end tag counts", "<w:p><w:r><w:t>a</w:t>b<w:x/>c</w:r></w:p>", "\r\nab"},
    {"text outside w:t is not printed", "<w:p>loose<w:r>run</w:r></w:p>", "\r\n"},
    {"names are case-sensitive", "<W:P><w:r><w:T>x</w:T></w:r></W:P>", ""},
    {"a comment changes nothing", "<w:p><w:r><w:t>a<!-- c -->b</w:t></w:r></w:p>", "\r\nab"},
    {"a PI names its target", "<w:p><w:r><w:t>a<?pi d?>b</w:t></w:r></w:p>", "\r\na"},
    // Parts recovered past damage: the marker stands for lost bytes.
    {"a marker in text is printed",
     Para("ab\xEF\xBF\xBD"
          "cd"),
     "\r\nab\xEF\xBF\xBD"
     "cd"},
    {"the tail of a tag whose start was lost is not text",
     "<w:p><w:r><w:t>ab\xEF\xBF\xBD"
     "d=\"1\"><w:t>cd</w:t></w:r></w:p>",
     "\r\nab\xEF\xBF\xBD"
     "cd"},
    {"a marker between runs keeps them apart",
     "<w:p><w:r><w:t>ab</w:t></w:r>\xEF\xBF\xBD<w:r><w:t>cd</w:t></w:r></w:p>",
     "\r\nab\xEF\xBF\xBD"
     "cd"},
    {"a tag holding a marker keeps the runs apart",
     "<w:p><w:r><w:t>ab</w:t></w:r><w:tc\xEF\xBF\xBDp w:x=\"1\"><w:r><w:t>cd</w:t></w:r></w:p>",
     "\r\nab\xEF\xBF\xBD"
     "cd"},
};

TEST_F(WordTextTest, BodyCases) {
  scanner_.SetLostBytesMarked(true);  // changes nothing for parts without the marker
  for (const BodyCase& c : kBodyCases)
    EXPECT_EQ(RunOn(WordPart(c.body)), kOpen + c.between + kClose) << c.name;
}

// Parts formatted with whitespace between the tags: the whitespace is text of its own.
TEST_F(WordTextTest, WhitespaceBetweenTags) {
  const std::string crlf =
      "<?xml version=\"1.0\"?>\r\n<w:document>\r\n <w:body>\r\n  <w:p>\r\n   <w:pPr>\r\n"
      "    <w:jc w:val=\"center\"/>\r\n   </w:pPr>\r\n   <w:r>\r\n    <w:t>Title</w:t>\r\n"
      "   </w:r>\r\n  </w:p>\r\n  <w:p>\r\n   <w:r>\r\n    <w:t>Next</w:t>\r\n   </w:r>\r\n"
      "  </w:p>\r\n </w:body>\r\n</w:document>\r\n";
  // The whitespace after each w:t end tag holds CR LF and is dropped; the centring is lost to
  // the whitespace before the w:t tag.
  EXPECT_EQ(RunOn(crlf), kOpen + "\r\nTitle\r\nNext" + kClose);

  std::string lf = crlf;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  // With LF only, the whitespace after each w:t end tag counts as w:t text and is printed.
  EXPECT_EQ(RunOn(lf), kOpen + "\r\nTitle\n   \r\nNext\n   " + kClose);
}

TEST_F(WordTextTest, EmptyAndUnreadableParts) {
  EXPECT_EQ(RunOn(""), kOpen + kClose);
  EXPECT_EQ(RunOn("<?xml version=\"1.0\"?><w:document/>"), kOpen + kClose);
  // A part that exists but cannot be read is an empty document.
  WritePart(Para("secret"));
  std::filesystem::permissions(folder_.path() / "word" / "document.xml",
                               std::filesystem::perms::none);
  if (std::ifstream(folder_.path() / "word" / "document.xml").good())
    GTEST_SKIP() << "running with rights that read any file";
  EXPECT_EQ(Run(), kOpen + kClose);
}

TEST_F(WordTextTest, ZeroByteEndsTheDocument) {
  std::string part = WordPart(Para("before") + Para("after"));
  part.insert(part.find("after") - 2, 1, '\0');  // inside "<w:t>" of the second paragraph
  EXPECT_EQ(RunOn(part), kOpen + "\r\nbefore\r\n" + kClose);
}

TEST_F(WordTextTest, CutOffPart) {
  const std::string part = WordPart(Para("one") + Para("two words"));
  // Cut in the middle of the second paragraph's text: what was read is printed.
  EXPECT_EQ(RunOn(part.substr(0, part.find("words"))), kOpen + "\r\none\r\ntwo " + kClose);
  // Cut inside a tag name: the paragraph tag is still reported with "w:p".
  EXPECT_EQ(RunOn(part.substr(0, part.find("<w:p>", part.find(">one<")) + 4)),
            kOpen + "\r\none\r\n" + kClose);
  // Every cut gives the opening group first and the closing group last.
  for (std::size_t cut = 0; cut <= part.size(); ++cut) {
    const std::string out = RunOn(part.substr(0, cut));
    ASSERT_TRUE(out.starts_with(kOpen)) << cut;
    ASSERT_TRUE(out.ends_with(kClose)) << cut;
  }
}

TEST_F(WordTextTest, MissingFolderOrPart) {
  const std::string no_folder =
      "Err: Failing to extract text from xml file. Target directory not exist.\r\n";
  const std::string no_part = "Err: Failing to extract text from xml file. Xml file not found.\r\n";
  EXPECT_EQ(Run(folder_.Sub("nowhere")), no_folder);
  EXPECT_EQ(target_dir_, folder_.Sub("nowhere"));  // unchanged when the folder is missing
  EXPECT_EQ(Run(""), no_folder);
  EXPECT_EQ(Run(folder_.str()), no_part);
  EXPECT_EQ(target_dir_, folder_.str() + "/");
  // A folder in place of the part is not the part.
  std::filesystem::create_directories(folder_.path() / "word" / "document.xml");
  EXPECT_EQ(Run(folder_.str() + "/"), no_part);
  EXPECT_EQ(target_dir_, folder_.str() + "/");
}

TEST_F(WordTextTest, EachRunStartsFresh) {
  WritePart(WordPart(Para("a") + "<w:p><w:jc w:val=\"center\"/>"));
  const std::string first = Run();
  EXPECT_EQ(first, kOpen + "\r\na\r\n" + kClose);
  EXPECT_EQ(Run(), first);
}

}  // namespace

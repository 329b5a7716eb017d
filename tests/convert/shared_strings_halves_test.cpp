// A long shared-string part read in two halves must give exactly the table of one scan, whatever
// lies where the later half begins: the halves are joined only where that is so, and ordinary
// parts are joined.
#include "convert/shared_strings_halves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/workbook_tables.h"
#include "tests/convert/workbook_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace {

using workbook_test::TextsOf;

// Loads the part at `path` as the converter does: scan started, texts as they stand.
bool Loaded(convert::TXmlParser& scanner, const std::string& path) {
  if (!scanner.LoadFromFile(path)) return false;
  scanner.StartScan();
  scanner.SetNormalize(false);
  return true;
}

// Plain strings, "<si><t>...</t></si>", `count` of them.
std::string PlainStrings(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i)
    out += "<si><t>string " + std::to_string(i) + " &amp; more</t></si>";
  return out;
}

struct HalvesCase {
  const char* what;
  std::string declaration;
  std::string middle;  // what lies across the middle of the part
  bool joined;
};

TEST(TwoHalvesSharedStrings, TheTableIsThatOfOneScan) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  const HalvesCase cases[] = {
      {"plain strings", utf8, "", true},
      {"rich runs and phonetic runs", utf8,
       "<si><r><t>ri</t></r><r><t>ch</t></r><rPh sb=\"0\" eb=\"1\"><t>yomi</t></rPh></si>", true},
      {"empty strings", utf8, "<si/><si/><si></si><si/>", true},
      {"CDATA and references", utf8, "<si><t><![CDATA[a<b]]>&#x41;&lt;</t></si>", true},
      {"a string left open across the middle", utf8,
       std::string("<si><t>open</t>") + std::string(300, ' ') + "<si><t>next</t></si>", false},
      {"a phonetic run left open across the middle", utf8,
       "<si><t>a</t><rPh><t>hidden</t>" + std::string(300, ' ') + "<si><t>b</t></si>", false},
      {"string tags inside a CDATA section", utf8,
       "<si><t><![CDATA[" + std::string(200, 'x') + "<si><t>fake</t></si>" + std::string(200, 'y') +
           "]]></t></si>",
       false},
      {"string tags inside a comment", utf8,
       "<!--" + std::string(200, 'x') + "<si><t>fake</t></si>" + std::string(200, 'y') + "-->",
       false},
      // The scanner ends a tag at a "<" in its attribute value, so both reads take the string.
      {"a string tag inside an attribute value", utf8,
       "<x a=\"" + std::string(200, 'x') + "<si><t>fake</t></si>" + std::string(200, 'y') + "\"/>",
       true},
      {"a zero byte before the middle", utf8,
       std::string("<si><t>cut") + '\0' + "</t></si>" + std::string(300, ' '), false},
      {"single-byte text translated", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
       "<si><t>caf\xE9</t></si>", false},
  };
  test_support::TempFolder folder;
  for (const HalvesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string part = c.declaration + "<sst count=\"9\" uniqueCount=\"9\">" +
                             PlainStrings(0, 40) + c.middle + PlainStrings(40, 40) + "</sst>";
    const std::string path = folder.Sub("sharedStrings.xml");
    test_support::WriteFileBytes(path, part);

    convert::TXmlParser one;
    ASSERT_TRUE(Loaded(one, path));
    convert::SharedStringTable expected;
    convert::ReadSharedStrings(one, expected, one.DocumentSize());

    convert::TXmlParser first;
    ASSERT_TRUE(Loaded(first, path));
    convert::SharedStringTable table;
    const bool joined = convert::ReadSharedStringsInHalves(first, path, table, 1);
    EXPECT_EQ(TextsOf(table), TextsOf(expected));
    EXPECT_EQ(joined, c.joined);
    // The table goes on growing as one built in one go does.
    table.Append("after");
    expected.Append("after");
    EXPECT_EQ(TextsOf(table), TextsOf(expected));
  }
}

TEST(TwoHalvesSharedStrings, ZeroByteAfterTheMiddleEndsBothReadsAlike) {
  test_support::TempFolder folder;
  const std::string part = "<sst>" + PlainStrings(0, 40) + PlainStrings(40, 20) + "<si><t>cut" +
                           std::string(1, '\0') + "</t></si>" + PlainStrings(60, 5) + "</sst>";
  const std::string path = folder.Sub("sharedStrings.xml");
  test_support::WriteFileBytes(path, part);
  convert::TXmlParser first;
  ASSERT_TRUE(Loaded(first, path));
  convert::SharedStringTable table;
  EXPECT_TRUE(convert::ReadSharedStringsInHalves(first, path, table, 1));
  EXPECT_EQ(table.size(), 60u);
  EXPECT_EQ(table[59], "string 59 & more");
}

TEST(TwoHalvesSharedStrings, APartInUtf16IsReadInOneScan) {
  // Held whole as UTF-8, its offsets are not the file's: the later half cannot start in it.
  const std::string text = "<sst>" + PlainStrings(0, 80) + "</sst>";
  std::string part = "\xFF\xFE";
  for (char c : text) part += std::string{c, '\0'};
  test_support::TempFolder folder;
  const std::string path = folder.Sub("sharedStrings.xml");
  test_support::WriteFileBytes(path, part);
  convert::TXmlParser first;
  ASSERT_TRUE(Loaded(first, path));
  convert::SharedStringTable table;
  EXPECT_FALSE(convert::ReadSharedStringsInHalves(first, path, table, 1));
  ASSERT_EQ(table.size(), 80u);
  EXPECT_EQ(table[79], "string 79 & more");
}

}  // namespace

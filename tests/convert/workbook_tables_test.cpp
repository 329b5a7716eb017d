// Shared strings and sheet names read from the workbook's parts.
#include "convert/workbook_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/convert_context.h"
#include "tests/convert/workbook_fixture.h"

namespace {

using Strings = std::vector<std::string>;

using workbook_test::TextsOf;

Strings SharedOf(const std::string& body, bool lost_bytes_marked = true) {
  convert::TXmlParser scanner;
  scanner.SetLostBytesMarked(lost_bytes_marked);
  scanner.LoadFromBuffer(workbook_test::kDeclaration + "<sst>" + body + "</sst>");
  scanner.StartScan();
  scanner.SetNormalize(false);
  convert::SharedStringTable table;
  convert::ReadSharedStrings(scanner, table);
  return TextsOf(table);
}

struct SharedCase {
  const char* what;
  const char* body;
  Strings table;
};

TEST(WorkbookTables, SharedStrings) {
  const SharedCase cases[] = {
      {"one entry per si", "<si><t>a</t></si><si><t>b</t></si>", {"a", "b"}},
      {"runs are joined",
       "<si><r><t>ab</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> c</t></r></si>",
       {"ab c"}},
      {"an empty t gives an empty entry",
       "<si><t></t></si><si><t/></si><si><t>x</t></si>",
       {"", "", "x"}},
      {"an empty-element si keeps the later indexes",
       "<si><t>a</t></si><si/><si><t>c</t></si>",
       {"a", "", "c"}},
      {"equal texts stay separate", "<si><t>a</t></si><si><t>a</t></si>", {"a", "a"}},
      {"references and CDATA",
       "<si><t>&amp;&apos;&#x263A;<![CDATA[<&>]]></t></si>",
       {"&'\xE2\x98\xBA<&>"}},
      {"text after a t end tag counts as t text", "<si>\n <t>a</t>\n</si>", {"a\n"}},
      {"phonetic runs are left out",
       "<si><t>\xE6\xBC\xA2</t><rPh sb=\"0\" eb=\"1\"><t>\xE3\x81\x8B</t></rPh><phoneticPr "
       "fontId=\"1\"/></si>"
       "<si><r><t>x</t></r><rPh><t>y</t></rPh><r><t>z</t></r></si>",
       {"\xE6\xBC\xA2", "xz"}},
      {"prefixed elements",
       "<x:si><x:t>p</x:t></x:si><x:si><x:r><x:t>q</x:t></x:r></x:si>",
       {"p", "q"}},
      {"a string cut off before its end tag is dropped", "<si><t>a</t></si><si><t>b</t>", {"a"}},
      {"text outside t is not taken", "<si>loose<t>a</t></si>", {"a"}},
      {"an empty-element si after a string cut off keeps the later text for the next si",
       "<t>x</t><si/><si><t>y</t></si>",
       {"", "xy"}},
      // Parts recovered past damage: lost bytes may have held the ends of strings, so every
      // later string may stand at a place that is not its own, and reads as the marker.
      {"lost bytes inside a string: that string keeps its place, later ones do not",
       "<si><t>a</t></si><si><t>b\xEF\xBF\xBD"
       "c</t></si><si><t>d</t></si><si/>",
       {"a",
        "b\xEF\xBF\xBD"
        "c",
        "\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
      {"lost bytes between strings",
       "<si><t>a</t></si>\xEF\xBF\xBD<si><t>b</t></si>",
       {"a", "\xEF\xBF\xBD"}},
      {"a tag holding lost bytes",
       "<si><t>a</t></si><si\xEF\xBF\xBD><t>b</t></si><si><t>c</t></si>",
       {"a", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
  };
  for (const SharedCase& c : cases) EXPECT_EQ(SharedOf(c.body), c.table) << c.what;
  // Outside a part recovered past damage the marker is a character like any other.
  EXPECT_EQ(SharedOf("<si><t>a\xEF\xBF\xBD</t></si><si><t>b</t></si>", false),
            Strings({"a\xEF\xBF\xBD", "b"}));
}

TEST(WorkbookTables, SheetNames) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(
      workbook_test::kDeclaration +
      "<workbook><sheets><sheet name=\"One\" sheetId=\"1\"/>"
      "<sheet name=\"Hidden\" state=\"hidden\"/><sheet sheetId=\"3\"/>"
      "<sheet name=\"R&amp;D &apos;24\"/><sheet name=\"Tagged\"></sheet>"
      "<x:sheet name=\"Prefixed\"/><sheet name=\"tab\there\"/></sheets></workbook>");
  scanner.StartScan();
  scanner.SetNormalize(false);
  Strings names;
  convert::ReadSheetNames(scanner, names);
  EXPECT_EQ(names, (Strings{"One", "Hidden", "", "R&D '24", "Prefixed", "tab here"}));
}

TEST(WorkbookTables, LoadFromTheTargetFolder) {
  workbook_test::Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({"s0", "s1"}));
  convert::LoadSheetNames(book.context, book.names);
  convert::LoadSharedStrings(book.context, book.shared);
  EXPECT_EQ(book.names, (Strings{"A", "B"}));
  EXPECT_EQ(TextsOf(book.shared), (Strings{"s0", "s1"}));
  EXPECT_EQ(book.target_dir, book.folder.str() + "/");
  EXPECT_EQ(book.console.text(), "");
}

TEST(WorkbookTables, MissingPartsAreReportedAndLeaveEmptyLists) {
  workbook_test::Workbook book;
  book.names = {"stale"};
  book.shared.Append("stale");
  convert::LoadSheetNames(book.context, book.names);
  convert::LoadSharedStrings(book.context, book.shared);
  EXPECT_TRUE(book.names.empty());
  EXPECT_TRUE(book.shared.empty());
  std::string dir = book.folder.str() + "/";
  EXPECT_EQ(book.console.text(),
            "Err: Failing to extract data from xml file. File not found: " + dir +
                "xl/workbook.xml\r\n"
                "Err: Failing to extract data from xml file. File not found: " +
                dir + "xl/sharedStrings.xml\r\n");

  book.console.Clear();
  book.target_dir = book.folder.str() + "/missing";
  book.names = {"stale"};
  convert::LoadSheetNames(book.context, book.names);
  convert::LoadSharedStrings(book.context, book.shared);
  EXPECT_TRUE(book.names.empty());
  EXPECT_EQ(book.console.text(),
            "Err: Failing to extract data from xml file. Target directory not exist.\r\n"
            "Err: Failing to extract data from xml file. Target directory not exist.\r\n");
}

TEST(WorkbookTables, PartsThatAreNotXmlGiveEmptyLists) {
  workbook_test::Workbook book;
  book.Write("xl/workbook.xml", std::string("PK\x03\x04\0\0garbage", 12));
  book.Write("xl/sharedStrings.xml", "\xEF\xBB\xBF" + workbook_test::SharedStringsPart({"bom"}));
  convert::LoadSheetNames(book.context, book.names);
  convert::LoadSharedStrings(book.context, book.shared);
  EXPECT_TRUE(book.names.empty());
  // The scanner reads past a byte-order mark; the strings are still there.
  EXPECT_EQ(book.shared.size(), 1u);
  EXPECT_EQ(book.console.text(), "");
}

// The packed table: strings built from pieces keep their texts when a block fills up and the
// string being built moves to a new one, and every string can be read 16 bytes past its end.
TEST(SharedStringTable, StringsSurviveTheMoveToANewBlock) {
  convert::SharedStringTable table;
  table.Reserve(0, 0);  // the smallest blocks, so the test crosses many
  Strings expected;
  // A string whose second piece does not fit in the first block: the first piece moves with it.
  const std::string first(60000, 'p');
  const std::string second(10000, 'q');
  table.Append("before");
  table.AppendPiece(first);
  table.AppendPiece(second);
  table.EndString();
  expected = {"before", first + second};
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int piece = 0; piece < n % 4; ++piece) {
      const std::string part(static_cast<std::size_t>(7 + (n * 13 + piece * 5) % 60),
                             static_cast<char>('a' + (n + piece) % 26));
      table.AppendPiece(part);
      text += part;
    }
    if (n % 7 == 0) {
      table.AppendEmpty();  // an empty string between, the one being built left open
      expected.emplace_back();
    }
    table.EndString();
    expected.push_back(text);
  }
  ASSERT_EQ(table.size(), expected.size());
  EXPECT_EQ(TextsOf(table), expected);
  for (std::size_t k = 0; k < table.size(); ++k) {
    const std::string_view text = table[k];
    char tail[convert::SharedStringTable::kPadding];
    std::memcpy(tail, text.data() + text.size(),
                sizeof tail);  // in bounds, as the sanitizer checks
  }
}

}  // namespace

// What a damaged workbook still gives: the shared strings that no surviving cell used, in a file
// of their own, only when a sheet was lost, cut or unreadable; and parts written in UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/workbook_fixture.h"

namespace {

using workbook_test::SheetPart;
using workbook_test::Workbook;

// Converts small workbooks with a lost, cut or unreadable sheet and checks which shared strings
// end up in the separate file of unplaced ones. Each sheet is made of SharedCell rows that point
// into the string table, so losing a row leaves a known string unused. A second test encodes all
// parts in UTF-16 with Utf16 and expects UTF-8 file names and contents.
std::string SharedCell(int row, int index) {
  const std::string r = std::to_string(row);
  return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(index) +
         "</v></c></row>";
}

constexpr const char* kUnplaced = "[unplaced strings].csv";

TEST(WorkbookSalvage, StringsOfLostCellsGoToTheirOwnFileOnlyWhenASheetWasLost) {
  // Strings 0 and 1 are used by the first sheet, 2 and 3 by the second; 4 by none, 5 is empty.
  const std::vector<std::string> strings = {"zero",        "one",  "two, with a comma",
                                            "three \"q\"", "four", ""};
  const std::string first = SheetPart("A1:A2", SharedCell(1, 0) + SharedCell(2, 1));
  const std::string second = SheetPart("A1:A2", SharedCell(1, 2) + SharedCell(2, 3));
  std::string second_cut = second;
  // The cut falls just before row 2, so string 2 still has its cell and only string 3 is lost with
  // the rest of the part.
  second_cut.resize(second_cut.find("<row r=\"2\""));
  struct Case {
    const char* what;
    std::vector<std::string> parts;  // empty: the part is missing
    bool archive_damaged;
    const char* unplaced;  // null: no file
  };
  // String 4 has no cell in any case, so it shows up whenever the file is written, but being
  // unused isn't enough to create the file, as the intact case shows. The empty string 5 is never
  // listed.
  const Case cases[] = {
      {"intact", {first, second}, false, nullptr},
      {"second part missing",
       {first, ""},
       false,
       "\"two, with a comma\",\r\n\"three \"\"q\"\"\",\r\nfour,\r\n"},
      {"second part cut", {first, second_cut}, false, "\"three \"\"q\"\"\",\r\nfour,\r\n"},
      {"second part not XML",
       {first, "garbage"},
       false,
       "\"two, with a comma\",\r\n\"three \"\"q\"\"\",\r\nfour,\r\n"},
      {"archive damaged, parts whole", {first, second}, true, "four,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook book;
    book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First", "Second"}));
    book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart(strings));
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
      if (c.parts[k].empty()) {
        // The part is listed but not written, so the converter meets an entry whose file isn't
        // there.
        book.entries.push_back("xl/worksheets/sheet" + std::to_string(k + 1) + ".xml");
      } else {
        book.AddSheet(static_cast<int>(k) + 1, c.parts[k]);
      }
    }
    // This flag alone brings the file about, even when both sheets read whole; then only "four" is
    // left to put in it.
    book.context.parts_may_be_lost = c.archive_damaged;
    book.Convert();
    // Damage to the second sheet must not change the first one's file in any case.
    EXPECT_EQ(book.Read("First.csv"), "zero,\r\none,\r\n");
    EXPECT_EQ(book.Exists(kUnplaced), c.unplaced != nullptr);
    if (c.unplaced != nullptr) {
      EXPECT_EQ(book.Read(kUnplaced), c.unplaced);
    }
  }
}

// In shared strings recovered past damage, the strings after lost bytes have lost their places:
// the cells naming them read as the marker, and their texts (none of them any cell's) go to the
// file of unplaced strings, after the unused ones before the loss.
TEST(WorkbookSalvage, StringsWhosePlaceWasLostGoToTheFileOfUnplacedStrings) {
  const std::string marker = "\xEF\xBF\xBD";
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First"}));
  book.Write("xl/sharedStrings.xml",
             workbook_test::kDeclaration + "<sst count=\"6\"><si><t>zero</t></si><si><t>one</t>" +
                 "</si><si><t>unused</t></si>" + marker + "<si><t>two" + marker +
                 "t</t></si><si><t>three, with a comma</t></si><si/><si><t>five</t></si></sst>");
  book.AddSheet(1, SheetPart("A1:A4", SharedCell(1, 0) + SharedCell(2, 1) + SharedCell(3, 3) +
                                          SharedCell(4, 4)));
  book.context.parts_may_be_lost = true;
  book.context.XmlScanner.SetLostBytesMarked(true);  // as the program sets it for such an archive
  book.Convert();
  EXPECT_EQ(book.Read("First.csv"), "zero,\r\none,\r\n" + marker + ",\r\n" + marker + ",\r\n");
  EXPECT_EQ(book.Read(kUnplaced),
            "unused,\r\ntwo" + marker + "t,\r\n\"three, with a comma\",\r\nfive,\r\n");
}

// Values of a sheet recovered past damage that no cell could be found for (their cells' tags, or
// their rows' numbers, lost) go to a file of the sheet's unplaced values, in the part's order,
// unless they may be shared strings' indexes (a lost tag may have held t="s"), hold lost bytes
// themselves, or the part holds no lost bytes at all.
TEST(WorkbookSalvage, ValuesWhoseCellsWereLostGoToTheSheetsFileOfUnplacedValues) {
  const std::string m = "\xEF\xBF\xBD";
  constexpr const char* kUnplacedValues = "First [unplaced values].csv";
  struct Case {
    const char* what;
    std::string rows;      // of the sheet, after its sheetData tag
    bool shared;           // the workbook has two shared strings
    const char* unplaced;  // null: no file
  };
  const Case cases[] = {
      {"cell tags lost, no shared strings",
       "<row r=\"1\"><c r" + m + "\" s=\"1\"><v>44197</v></c><c r" + m + "\"><v>1</v></c></row>",
       false, "44197,\r\n1,\r\n"},
      {"what may be an index is left out",
       "<row r=\"1\"><c r" + m + "><v>1</v></c><c r" + m + "><v>2.5</v></c><c r" + m +
           "><v>7</v></c><c r" + m + "><v>#DIV/0!</v></c></row>",
       true, "2.5,\r\n7,\r\n#DIV/0!,\r\n"},
      {"an inline string of a lost cell",
       "<row r=\"1\"><c r" + m + "><is><t>kept, text</t></is></c></row>", true,
       "\"kept, text\",\r\n"},
      {"a value holding lost bytes is left out",
       "<row r=\"1\"><c r" + m + "><v>12" + m + "3</v></c></row>", false, nullptr},
      {"rows whose numbers were lost: cells without references",
       "<row r=\"1\"><c><v>10</v></c></row>" + m + "<row><c><v>20</v></c><c><v>30</v></c></row>",
       false, "20,\r\n30,\r\n"},
      {"whole cells are placed, and no file",
       "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + m +
           "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
       false, nullptr},
      {"a sound part's reference to another row is no lost value",
       "<row r=\"1\"><c r=\"A5\"><v>1</v></c></row>", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook book;
    book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First"}));
    if (c.shared) book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({"a", "b"}));
    book.AddSheet(1, SheetPart("", c.rows));
    book.context.parts_may_be_lost = true;
    book.context.XmlScanner.SetLostBytesMarked(true);
    book.Convert();
    EXPECT_TRUE(book.Exists("First.csv"));
    EXPECT_EQ(book.Exists(kUnplacedValues), c.unplaced != nullptr);
    if (c.unplaced != nullptr) {
      EXPECT_EQ(book.Read(kUnplacedValues), c.unplaced);
    }
  }
  // A part whose first bytes were lost is still read for its values.
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First"}));
  book.AddSheet(1, m + "e" + m + "f>5/0</f><v>#DIV/0!</v" + m + "c" + m + "</worksheet>");
  book.context.parts_may_be_lost = true;
  book.context.XmlScanner.SetLostBytesMarked(true);
  book.Convert();
  EXPECT_EQ(book.Read(kUnplacedValues), "#DIV/0!,\r\n");
}

std::string Utf16(std::string_view ascii_or_utf8, bool big_endian) {
  // The test texts hold ASCII and U+00E9 only.
  std::u16string units;
  for (std::size_t i = 0; i < ascii_or_utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(ascii_or_utf8[i]);
    if (c == 0xC3) {
      // Joins a two-byte sequence led by C3 into one unit: for C3 A9, A9 & 3F is 29, and with C0
      // that gives E9. This holds for U+00C0 to U+00FF only; other lead bytes would be copied as
      // separate units.
      units.push_back(
          static_cast<char16_t>(0xC0 | (static_cast<unsigned char>(ascii_or_utf8[++i]) & 0x3F)));
    } else {
      units.push_back(c);
    }
  }
  // The byte order mark comes first and is the only sign of the encoding, as the XML declaration
  // inside the parts still says UTF-8.
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    // The brace form builds a string of exactly two bytes, so the zero high byte of ASCII text is
    // kept.
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(WorkbookSalvage, PartsWrittenInUtf16AreReadAsUtf8) {
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    Workbook book;
    book.Write("xl/workbook.xml", Utf16(workbook_test::WorkbookPart({"Caf\xC3\xA9"}), big_endian));
    book.Write("xl/sharedStrings.xml",
               Utf16(workbook_test::SharedStringsPart({"d\xC3\xA9j\xC3\xA0"}), big_endian));
    book.AddSheet(1, Utf16(SheetPart("A1:B1",
                                     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                     "<c r=\"B1\"><v>7</v></c></row>"),
                           big_endian));
    book.Convert();
    EXPECT_EQ(book.Read("Caf\xC3\xA9.csv"), "d\xC3\xA9j\xC3\xA0,7,\r\n");
    EXPECT_FALSE(book.Exists(kUnplaced));
  }
}

}  // namespace

// ConvertWorksheetsToCsv on workbooks written by the tests: sheet order and titles, the files
// written, the progress dots and the error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_context.h"
#include "convert/part_order.h"
#include "convert/worksheet_convert.h"
#include "tests/convert/workbook_fixture.h"

namespace {

using workbook_test::SheetPart;
using workbook_test::Workbook;

std::string OneCell(const std::string& text) {
  return SheetPart("A1", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + text + "</v></c></row>");
}

// Rows 1 to n, each with one number in column A.
std::string Rows(int n) {
  std::string rows;
  for (int r = 1; r <= n; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  return rows;
}

TEST(WorkbookConvert, SheetsOneToTwelveTakeTheirNamesInOrder) {
  Workbook book;
  std::vector<std::string> names;
  for (int n = 1; n <= 12; ++n) names.push_back("Name" + std::to_string(n));
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart(names));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  // Listed in archive order, which is not the sheets' order.
  for (int n : {10, 3, 1, 12, 2, 11, 4, 5, 6, 7, 8, 9})
    book.AddSheet(n, OneCell(std::string("S").append(std::to_string(n))));
  book.Convert();
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(book.Read(std::string("Name").append(std::to_string(n)).append(".csv")),
              std::string("S").append(std::to_string(n)).append(",\r\n"))
        << n;
  std::vector<std::string> expected_order;
  for (int n = 1; n <= 12; ++n)
    expected_order.push_back("xl/worksheets/sheet" + std::to_string(n) + ".xml");
  EXPECT_EQ(book.entries, expected_order);
  // 12 declared rows in all; each sheet counts its dots from 0 up to the share done so far.
  std::size_t dots = 0;
  for (int n = 1; n <= 12; ++n) dots += static_cast<std::size_t>(n * 100 / 12);
  EXPECT_EQ(book.console.text(), std::string(dots, '.'));
}

TEST(WorkbookConvert, ValueLongerThanTheReadWindowIsKept) {
  // A sheet is read as it is scanned; a value longer than the scan's window sends the sheet to a
  // whole read, with no dot given twice and nothing lost.
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Long"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  // Longer than the window can hold, after rows that were reported while streaming.
  const std::string long_value(6 << 20, 'x');
  std::string rows = Rows(1999);
  rows += "<row r=\"2000\"><c r=\"A2000\" t=\"str\"><v>" + long_value + "</v></c></row>";
  book.AddSheet(1, SheetPart("A2000", rows));
  book.Convert();
  std::string expected;
  for (int r = 1; r <= 1999; ++r) expected += std::to_string(r) + ",\r\n";
  expected += long_value + ",\r\n";
  EXPECT_TRUE(book.Read("Long.csv") == expected);
  EXPECT_EQ(book.console.text(), std::string(100, '.'));
}

// Without a dimension the lines take the width of the first stretch's rows; a wider value later
// (past the first stretch), or no value in it at all, must still give every line the width of
// all the sheet's values.
TEST(WorkbookConvert, SheetWithoutDimensionTakesTheWidthOfAllItsValues) {
  struct Case {
    const char* what;
    int empty_rows;     // rows with no value before the others
    int widest_at_row;  // the row whose value lies in column E; 0: none does
  };
  const Case cases[] = {
      {"every row as wide as the first", 0, 0},
      {"a wider value past the first stretch", 0, 20000},
      {"a wider value in the first row", 0, 1},
      {"no value in the first stretch", 6000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook book;
    book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Free"}));
    book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
    std::string rows;
    std::string expected;
    const int width = c.widest_at_row > 0 ? 5 : 3;
    for (int r = 1; r <= c.empty_rows; ++r) {
      rows += "<row r=\"" + std::to_string(r) + "\" spans=\"1:3\" customHeight=\"1\"/>";
      expected += std::string(static_cast<std::size_t>(width), ',') + "\r\n";
    }
    for (int r = c.empty_rows + 1; r <= c.empty_rows + 20000; ++r) {
      const std::string n = std::to_string(r);
      rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n +
              "\" t=\"str\"><v>c</v></c>";
      std::string line = n + ",,c,";
      if (r == c.widest_at_row) {
        rows += "<c r=\"E" + n + "\"><v>e</v></c>";
        line += ",e,";
      } else if (width == 5) {
        line += ",,";
      }
      rows += "</row>";
      expected += line + "\r\n";
    }
    book.AddSheet(1, SheetPart("", rows));
    book.Convert();
    EXPECT_TRUE(book.Read("Free.csv") == expected);
  }
}

TEST(WorkbookConvert, OrderSortsShortNamesFirstIgnoringCase) {
  std::vector<std::string> entries = {"xl/worksheets/Sheet2.xml", "xl/worksheets/data.xml",
                                      "xl/worksheets/sheet10.xml", "xl/worksheets/sheet1.xml",
                                      "xl/worksheets/Alpha.xml"};
  convert::OrderPartEntries(entries);
  EXPECT_EQ(entries,
            (std::vector<std::string>{"xl/worksheets/sheet1.xml", "xl/worksheets/Sheet2.xml",
                                      "xl/worksheets/Alpha.xml", "xl/worksheets/data.xml",
                                      "xl/worksheets/sheet10.xml"}));
}

// Sheet titles go by position, so a part whose name has ten characters in eleven bytes must take
// the place of a short name, as a slide of that name does.
TEST(WorkbookConvert, NonAsciiPartNamesTakeTheTitleOfTheirPlace) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First", "Second"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  const std::string accented = "zzzzz\xC3\xA9.xml";  // ten characters
  book.Write("xl/worksheets/" + accented,
             SheetPart("A1", R"(<row r="1"><c r="A1" t="str"><v>first</v></c></row>)"));
  book.Write("xl/worksheets/sheet10.xml",
             SheetPart("A1", R"(<row r="1"><c r="A1" t="str"><v>second</v></c></row>)"));
  book.entries = {"xl/worksheets/sheet10.xml", "xl/worksheets/" + accented};
  book.Convert();
  EXPECT_EQ(book.Read("First.csv"), "first,\r\n");
  EXPECT_EQ(book.Read("Second.csv"), "second,\r\n");
}

TEST(WorkbookConvert, SurplusPartsAreTitledByTheirFileName) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"First", "Second"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, OneCell("a"));
  book.AddSheet(2, OneCell("b"));
  book.AddSheet(3, OneCell("c"));
  book.Write("xl/worksheets/Sheet5.XML", OneCell("e"));
  book.entries.push_back("xl/worksheets/Sheet5.XML");
  book.Convert();
  EXPECT_EQ(book.Read("First.csv"), "a,\r\n");
  EXPECT_EQ(book.Read("Second.csv"), "b,\r\n");
  EXPECT_EQ(book.Read("sheet3.csv"), "c,\r\n");
  EXPECT_EQ(book.Read("sheet5.csv"), "e,\r\n");
}

TEST(WorkbookConvert, TwoEqualSheetsPrintFiftyDotsThenAHundred) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, SheetPart("A1:A10", Rows(10)));
  book.AddSheet(2, SheetPart("A1:A10", Rows(10)));
  book.Convert();
  EXPECT_EQ(book.console.text(), std::string(150, '.'));
  EXPECT_EQ(book.console.writes().size(), 150u);
  for (const std::string& write : book.console.writes()) EXPECT_EQ(write, ".");
}

TEST(WorkbookConvert, DotsFollowTheDeclaredRows) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  // 40 rows declared in all; the first sheet reads 10 (25 %), the second 50: held at 100 %.
  book.AddSheet(1, SheetPart("A1:A10", Rows(10)));
  book.AddSheet(2, SheetPart("A1:A30", Rows(50)));
  book.Convert();
  EXPECT_EQ(book.console.text(), std::string(25 + 100, '.'));
  EXPECT_EQ(book.Read("B.csv").size(),
            9u * 4 + 41u * 5);  // "n,\r\n": 9 one-digit, 41 two-digit rows
}

TEST(WorkbookConvert, NoDeclaredRowsNoDots) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, SheetPart("", Rows(3)));
  book.Convert();
  EXPECT_EQ(book.console.text(), "");
  EXPECT_EQ(book.Read("A.csv"), "1,\r\n2,\r\n3,\r\n");
}

TEST(WorkbookConvert, SharedStringsAndTheDimension) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Data"}));
  book.Write("xl/sharedStrings.xml",
             workbook_test::SharedStringsPart({"s0", "s1", "s2", "s3", "s4"}));
  book.AddSheet(
      1,
      SheetPart("A1:D5",
                R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c>)"
                R"(<c r="C1" t="s"><v>4</v></c></row><row r="3"><c r="B3"><v>1.5</v></c></row>)"));
  book.Convert();
  // Four columns as declared; three rows, as many as the last row read.
  EXPECT_EQ(book.Read("Data.csv"), "s0,,s4,,\r\n,,,,\r\n,1.5,,,\r\n");
  EXPECT_EQ(book.console.text(), std::string(60, '.'));
}

TEST(WorkbookConvert, ADimensionWrittenWithAnEndTagIsNotRead) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Data"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(
      1,
      workbook_test::kDeclaration +
          R"(<worksheet><dimension ref="A1:E4"></dimension><x:dimension ref="A1:C2"/><sheetData>)"
          R"(<row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)");
  book.Convert();
  // The prefixed empty-element one is the first that counts: C and 2.
  EXPECT_EQ(book.Read("Data.csv"), "1,,,\r\n");
  EXPECT_EQ(book.console.text(), std::string(50, '.'));
}

TEST(WorkbookConvert, AMissingPartIsReportedAtTheEnd) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B", "C"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, OneCell("a"));
  book.entries.push_back("xl/worksheets/sheet2.xml");
  book.AddSheet(3, OneCell("c"));
  book.Convert();
  EXPECT_EQ(book.Read("A.csv"), "a,\r\n");
  EXPECT_FALSE(book.Exists("B.csv"));
  EXPECT_EQ(book.Read("C.csv"), "c,\r\n");
  // Two declared rows: 50 dots for the first sheet, 100 for the third.
  EXPECT_EQ(book.console.text(), std::string(150, '.') +
                                     "Err: Failing to extract text. File not found. filename: " +
                                     book.Path("xl/worksheets/sheet2.xml") + "\r\n");
}

TEST(WorkbookConvert, AFolderWhereAPartShouldBeCountsAsMissing) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  std::filesystem::create_directories(book.folder.path() / "xl" / "worksheets" / "sheet1.xml");
  book.entries.push_back("xl/worksheets/sheet1.xml");
  book.AddSheet(2, OneCell("b"));
  book.Convert();
  EXPECT_EQ(book.Read("B.csv"), "b,\r\n");
  EXPECT_EQ(book.console.text(), std::string(100, '.') +
                                     "Err: Failing to extract text. File not found. filename: " +
                                     book.Path("xl/worksheets/sheet1.xml") + "\r\n");
}

TEST(WorkbookConvert, APartThatIsNotXmlIsReportedAndTheNextSheetsAreStillConverted) {
  // The dots of the sheets converted: the scanner still finds the dimension of some bad parts,
  // which then count among the rows of all sheets.
  struct Case {
    std::string part;
    std::size_t dots;
    bool converted;
  };
  const Case cases[] = {
      {"hello, not xml", 50 + 100, false},
      {"\xEF\xBB\xBF" + OneCell("bom"), 33 + 66 + 100, true},  // a byte-order mark: valid XML
      {" " + OneCell("blank"), 33 + 66, false},
      {"", 50 + 100, false},
      {std::string("\0", 1) + OneCell("zero"), 50 + 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    Workbook book;
    book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A", "B", "C"}));
    book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
    book.AddSheet(1, OneCell("a"));
    book.AddSheet(2, c.part);
    book.AddSheet(3, OneCell("c"));
    book.Convert();
    EXPECT_EQ(book.Read("A.csv"), "a,\r\n");
    EXPECT_EQ(book.Exists("B.csv"), c.converted);
    if (c.converted) {
      EXPECT_EQ(book.Read("B.csv"), "bom,\r\n");
    }
    EXPECT_EQ(book.Read("C.csv"), "c,\r\n");
    EXPECT_EQ(
        book.console.text(),
        std::string(c.dots, '.') +
            (c.converted
                 ? std::string()
                 : "Err: Not xml file found: " + book.Path("xl/worksheets/sheet2.xml") + "\r\n"));
  }
}

TEST(WorkbookConvert, AZeroByteEndsThePart) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  std::string part = SheetPart("A1:A3", Rows(3));
  part.insert(part.find("<row r=\"3\""), 1, '\0');
  book.AddSheet(1, part);
  book.Convert();
  EXPECT_EQ(book.Read("A.csv"), "1,\r\n2,\r\n");
}

TEST(WorkbookConvert, ACutOffPartKeepsWhatWasRead) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  std::string part = SheetPart("A1:B3", Rows(3));
  part.resize(part.find("<row r=\"3\"") + 7);  // inside the third row's number
  book.AddSheet(1, part);
  book.Convert();
  EXPECT_EQ(book.Read("A.csv"), "1,,\r\n2,,\r\n");
}

TEST(WorkbookConvert, ASheetThatCannotBeWrittenIsReportedAndTheNextOneGoesOn) {
  Workbook book;
  book.Write(
      "xl/workbook.xml",
      workbook_test::kDeclaration +
          R"(<workbook><sheets><sheet name="../up"/><sheet name="a/b"/><sheet name="Fine"/></sheets></workbook>)");
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, OneCell("1"));
  book.AddSheet(2, OneCell("2"));
  book.AddSheet(3, OneCell("3"));
  book.Convert();
  std::string dir = book.folder.str() + "/";
  EXPECT_EQ(book.console.text(), std::string(33, '.') + "Error occurred when trying to open " +
                                     dir + "../up.csv\r\nError # Invalid filename\r\n" +
                                     std::string(66, '.') + "Error occurred when trying to open " +
                                     dir + "a/b.csv\r\nError # Invalid filename\r\n" +
                                     std::string(100, '.'));
  EXPECT_EQ(book.Read("Fine.csv"), "3,\r\n");
  EXPECT_FALSE(std::filesystem::exists(book.folder.path().parent_path() / "up.csv"));
}

// The lines of a sheet are written under a name of their own first: a name that refuses the
// file is reported like any creation failure, and nothing is left behind.
TEST(WorkbookConvert, AFolderStandingAtTheFileNameIsReportedAndNothingIsLeft) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Taken", "Free"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1, OneCell("1"));
  book.AddSheet(2, OneCell("2"));
  std::filesystem::create_directory(book.folder.path() / "Taken.csv");
  book.Write("Free.csv", "old contents");
  book.Convert();
  std::string dir = book.folder.str() + "/";
  EXPECT_EQ(book.console.text(), std::string(50, '.') + "Error occurred when trying to open " +
                                     dir + "Taken.csv\r\nError # File access denied\r\n" +
                                     std::string(100, '.'));
  EXPECT_EQ(book.Read("Free.csv"), "2,\r\n");
  std::set<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(book.folder.path()))
    left.insert(item.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Free.csv", "Taken.csv", "xl"}));
}

TEST(WorkbookConvert, MissingTablesAreReportedAndTheSheetsStillConvert) {
  Workbook book;
  book.AddSheet(
      1, SheetPart("", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>)"));
  book.Convert();
  std::string dir = book.folder.str() + "/";
  EXPECT_EQ(book.console.text(),
            "Err: Failing to extract data from xml file. File not found: " + dir +
                "xl/workbook.xml\r\n"
                "Err: Failing to extract data from xml file. File not found: " +
                dir + "xl/sharedStrings.xml\r\n");
  EXPECT_EQ(book.Read("sheet1.csv"), ",2,\r\n");
}

TEST(WorkbookConvert, AMissingTargetFolderConvertsNothing) {
  Workbook book;
  book.target_dir = book.folder.str() + "/nowhere";
  book.entries.push_back("xl/worksheets/sheet1.xml");
  book.Convert();
  EXPECT_EQ(book.console.text(),
            "Err: Failing to extract data from xml file(s). Target directory not exist.\r\n");
}

TEST(WorkbookConvert, NoWorksheetsLeaveTheirStringsToTheFileOfUnplacedStrings) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"A"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({"x"}));
  book.Convert();
  EXPECT_EQ(book.console.text(), "");
  EXPECT_EQ(book.names, (std::vector<std::string>{"A"}));
  ASSERT_EQ(book.shared.size(), 1u);
  EXPECT_EQ(book.shared[0], "x");
  EXPECT_EQ(book.Read("[unplaced strings].csv"), "x,\r\n");
}

TEST(WorkbookConvert, AHugeDeclaredDimensionConvertsItsFewCells) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Big"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(1,
                SheetPart("A1:XFD1048576",
                          R"(<row r="2"><c r="B2"><v>b</v></c><c r="XFD2"><v>end</v></c></row>)"));
  book.Convert();
  std::string csv = book.Read("Big.csv");
  EXPECT_EQ(csv, std::string(16384, ',') + "\r\n" + ",b" + std::string(16382, ',') + "end,\r\n");
  EXPECT_EQ(book.console.text(), "");  // 2 of 1,048,576 rows is less than one percent
}

TEST(WorkbookConvert, VastFormattedExtentKeepsTheValuesNotThePadding) {
  // A sheet formatted down to its last row: the literal extent would be 17 GB of commas.
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Styled"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  book.AddSheet(
      1, SheetPart("A1:XFD1048576", R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                    R"(<row r="3"><c r="C3"><v>x</v></c><c r="D3" s="1"/></row>)"
                                    R"(<row r="1048576"><c r="XFD1048576" s="0"/></row>)"));
  book.Convert();
  EXPECT_EQ(book.Read("Styled.csv"), "1,,,\r\n,,,\r\n,,x,\r\n");
}

TEST(WorkbookConvert, PartWithoutADeclarationIsReadButBlanksFirstAreNot) {
  Workbook book;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Plain", "Spaced"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  const std::string body =
      R"(<worksheet><dimension ref="A1"/><sheetData><row r="1"><c r="A1"><v>5</v></c></row>)"
      R"(</sheetData></worksheet>)";
  book.Write("xl/worksheets/sheet1.xml", body);
  book.Write("xl/worksheets/sheet2.xml", "  " + body);
  book.entries = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};
  book.Convert();
  EXPECT_EQ(book.Read("Plain.csv"), "5,\r\n");
  EXPECT_NE(book.console.text().find("Err: Not xml file found: "), std::string::npos);
}

}  // namespace

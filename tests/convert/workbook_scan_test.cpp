// The cell scan and the grid it fills, from worksheet parts held in memory: where each value lands,
// what is dropped, and the CSV bytes the grid gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/csv_row_stream.h"
#include "convert/csv_writer.h"
#include "convert/worksheet_dimension.h"
#include "convert/worksheet_grid.h"
#include "convert/worksheet_scan.h"
#include "convert/worksheet_stream.h"
#include "tests/convert/workbook_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace {

using convert::SheetGrid;

// Runs worksheet XML through the cell scan and checks where each value lands, which rows are
// reported and what CSV comes out. Most tests go the same way: ScanSheetCells fills a sparse grid,
// FinishGrid settles its size from the last row and the declared width, and GridToCsv turns it
// into text. That result then serves as the reference for the two streamed ways, one filling a
// grid through a small window and one writing lines as it scans. Other tests cover the dimension
// reference, the search for its name in a part, and column titles.
const convert::SharedStringTable kShared({"zero", "one", "two", "three", "four"});

// Scans a whole part and returns the CSV its grid gives.
std::string CsvOfPart(std::string_view part, std::string_view dimension_letters) {
  // The grid starts without a size: the scan adds only rows and cells that hold something, and
  // FinishGrid must run before GridToCsv, which relies on the final counts.
  SheetGrid grid;
  // Marked as a part recovered past damage: changes nothing for parts without the marker.
  std::int64_t last =
      convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid, nullptr, 0, true);
  // The declared width is a minimum, not a limit: with "A" declared and a value in C1, every line
  // still gets three fields.
  convert::FinishGrid(grid, last, convert::DimensionColumns(dimension_letters));
  return convert::GridToCsv(grid);
}

std::string CsvOf(std::string_view rows, std::string_view dimension_letters) {
  // The part itself carries no dimension tag, so the letters handed over separately are the only
  // declared width.
  return CsvOfPart(workbook_test::SheetPart("", rows), dimension_letters);
}

// One sheet and the text it must give. A null csv keeps the case out of the table test, while the
// line-writing test still runs it against the grid's own output.
struct ScanCase {
  const char* what;
  const char* columns;  // column letters of the dimension
  const char* rows;     // the sheet data
  const char* csv;
};

// The descriptions are also keys: the line-writing test looks them up in its set of cases that
// need the grid, so a changed text must be changed there too. Two cases traced: in "cells without
// references take the next column", 1 goes to A, shared string 2 to B, the empty cell uses up C,
// and 4 lands in D, giving "1,two,,4,". In "a row met again after a later row joins its earlier
// cells", the second visit to row 1 adds A and replaces b with z in B, giving "a,z,".
const ScanCase kCases[] = {
    {"full 3x2 grid", "C",
     R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c><c r="C1" t="str"><v>x</v></c></row>)"
     R"(<row r="2"><c r="A2"><v>4</v></c><c r="B2"><v>5</v></c><c r="C2"><v>6</v></c></row>)",
     "zero,2,x,\r\n4,5,6,\r\n"},
    {"gaps in rows and columns stay empty", "C",
     R"(<row r="1"><c r="A1"><v>1</v></c><c r="C1"><v>3</v></c></row><row r="3"><c r="B3"><v>5</v></c></row>)",
     "1,,3,\r\n,,,\r\n,5,,\r\n"},
    {"shared index in and out of the table", "F",
     R"(<row r="1"><c r="A1" t="s"><v>4</v></c><c r="B1" t="s"><v>7</v></c><c r="C1" t="s"><v>-1</v></c>)"
     R"(<c r="D1" t="s"><v> 1</v></c><c r="E1" t="s"><v>99999999999999999999999</v></c><c r="F1" t="s"><v>1</v></c></row>)",
     "four,,,,,one,\r\n"},
    {"cells out of order keep their places", "B",
     R"(<row r="1"><c r="B1"><v>b</v></c><c r="A1"><v>a</v></c></row>)", "a,b,\r\n"},
    {"rows out of order keep their places", "B",
     R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)",
     "1,,\r\n2,,\r\n"},
    {"rows and cells in reverse order", "C",
     R"(<row r="3"><c r="C3"><v>9</v></c><c r="A3"><v>7</v></c></row><row r="1"><c r="B1"><v>2</v></c>)"
     R"(<c r="A1"><v>1</v></c></row><row r="2"><c r="C2"><v>6</v></c></row>)",
     "1,2,,\r\n,,6,\r\n7,,9,\r\n"},
    {"a row met again after a later row joins its earlier cells", "B",
     R"(<row r="1"><c r="B1"><v>b</v></c></row><row r="2"><c r="A2"><v>c</v></c></row>)"
     R"(<row r="1"><c r="A1"><v>a</v></c><c r="B1"><v>z</v></c></row>)",
     "a,z,\r\nc,,\r\n"},
    {"a cell without reference follows the cell before it, out of order too", "C",
     R"(<row r="1"><c r="C1"><v>c</v></c><c r="A1"><v>a</v></c><c><v>b</v></c></row>)",
     "a,b,c,\r\n"},
    {"a row number cut off by the end is no row number", "A",
     R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row><row r="29)",
     "1,\r\n2,\r\n"},
    {"a row repeated does not move back", "A",
     R"(<row r="2"><c r="A2"><v>x</v></c></row><row r="1"/><row r="2"><c r="A2"><v>y</v></c></row>)",
     ",\r\ny,\r\n"},
    {"a repeated row takes earlier columns again, the later value winning", "",
     R"(<row r="1"><c r="C1"><v>c</v></c></row><row r="1"><c r="A1"><v>a</v></c><c r="C1"><v>z</v></c></row>)",
     "a,,z,\r\n"},
    {"lower-case references match nothing", "B",
     R"(<row r="1"><c r="a1"><v>1</v></c><c r="B1"><v>2</v></c></row>)", ",2,\r\n"},
    {"a reference to another row matches nothing", "B",
     R"(<row r="1"><c r="A2"><v>1</v></c><c r="B1"><v>2</v></c></row>)", ",2,\r\n"},
    {"references with signs or leading zeros match nothing", "B",
     R"(<row r="1"><c r="A01"><v>1</v></c><c r="$B$1"><v>2</v></c></row>)", ",,\r\n"},
    {"values beyond the dimension grow the grid", "A",
     R"(<row r="1"><c r="A1"><v>1</v></c><c r="C1"><v>3</v></c></row><row r="2"><c r="B2"><v>5</v></c></row>)",
     "1,,3,\r\n,5,,\r\n"},
    {"no dimension: the width is that of the cells", "",
     R"(<row r="1"><c r="B1"><v>b</v></c></row><row r="2"><c r="D2"><v>d</v></c></row>)",
     ",b,,,\r\n,,,d,\r\n"},
    {"the dimension is wider than the cells", "D", R"(<row r="1"><c r="A1"><v>a</v></c></row>)",
     "a,,,,\r\n"},
    {"empty sheet data gives no rows", "C", "", ""},
    {"row elements without cells still count", "B", R"(<row r="3"/>)", ",,\r\n,,\r\n,,\r\n"},
    {"an empty value element gives an empty cell", "B",
     R"(<row r="1"><c r="A1"><v></v></c><c r="B1"><v/></c></row>)", ",,\r\n"},
    {"a value element with attributes keeps its value", "A",
     R"(<row r="1"><c r="A1" t="str"><v xml:space="preserve"> 7 </v></c></row>)", " 7 ,\r\n"},
    {"references in raw values are replaced", "A",
     R"(<row r="1"><c r="A1" t="str"><v>a&amp;b &#x41;&#66; &lt;&gt;&quot;&apos;</v></c></row>)",
     "\"a&b AB <>\"\"'\",\r\n"},
    {"references read as the scanner reads them, leading zeros and all", "B",
     R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&#0000000065;&#x000000042;</t></is></c>)"
     R"(<c r="B1" t="str"><v>&#x10FFFF;&#1114112;</v></c></row>)",
     "AB,\xF4\x8F\xBF\xBF&#1114112;,\r\n"},
    {"unknown or broken references stay as written", "A",
     R"(<row r="1"><c r="A1" t="str"><v>&foo; &amp &#0; &#xD800; & x</v></c></row>)",
     "&foo; &amp &#0; &#xD800; & x,\r\n"},
    {"inline string", "A", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>hello</t></is></c></row>)",
     "hello,\r\n"},
    {"inline string of several runs", "B",
     R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>he</t></r><r><rPr><b/></rPr><t xml:space="preserve">llo </t></r></is></c>)"
     R"(<c r="B1" t="inlineStr"><is><t>a&amp;b</t></is></c></row>)",
     "hello ,a&b,\r\n"},
    {"inline string without its phonetic run", "A",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xE6\xBC\xA2</t><rPh sb=\"0\" "
     "eb=\"1\"><t>\xE3\x81\x8B</t></rPh>"
     "<phoneticPr fontId=\"1\"/></is></c></row>",
     "\xE6\xBC\xA2,\r\n"},
    {"CDATA in inline strings and values is taken as it stands", "C",
     R"(<row r="1"><c r="A1" t="inlineStr"><is><t><![CDATA[a&amp;<b>]]></t></is></c>)"
     R"(<c r="B1" t="inlineStr"><is><t>x<![CDATA[y]]>&amp;z</t></is></c><c r="C1" t="str"><v><![CDATA[c]]></v></c></row>)",
     "a&amp;<b>,xy&z,c,\r\n"},
    {"a cell holding a value and an inline string keeps the first", "B",
     R"(<row r="1"><c r="A1" t="inlineStr"><v>1.0</v><is><t>1.</t></is></c>)"
     R"(<c r="B1" t="inlineStr"><is><t>x</t></is><v>y</v></c></row>)",
     "1.0,x,\r\n"},
    {"an is element in a cell of another type is not read", "A",
     R"(<row r="1"><c r="A1" t="s"><is><t>no</t></is></c></row>)", ",\r\n"},
    {"an empty inline string", "B",
     R"(<row r="1"><c r="A1" t="inlineStr"><is/></c><c r="B1" t="inlineStr"><is><t/></is></c></row>)",
     ",,\r\n"},
    {"prefixed elements", "B",
     R"(<x:row r="1"><x:c r="A1" t="s"><x:v>1</x:v></x:c><x:c r="B1" t="inlineStr"><x:is><x:t>in</x:t></x:is></x:c></x:row>)",
     "one,in,\r\n"},
    {"cells without references take the next column", "",
     R"(<row r="1"><c><v>1</v></c><c t="s"><v>2</v></c><c/><c><v>4</v></c></row>)",
     "1,two,,4,\r\n"},
    {"a cell without reference follows one with a reference", "",
     R"(<row r="1"><c r="B1" s="1"/><c><v>x</v></c></row>)", ",,x,\r\n"},
    {"rows without numbers follow the previous row", "",
     R"(<row><c><v>a</v></c></row><row r="3"><c r="A3"><v>c</v></c></row><row><c r="A4"><v>d</v></c></row>)",
     "a,\r\n,\r\nc,\r\nd,\r\n"},
    {"an empty r counts as missing", "", R"(<row r=""><c r=""><v>a</v></c></row>)", "a,\r\n"},
    {"a row number that is not whole keeps the row", "B",
     R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="x"><c r="B1"><v>b</v></c></row>)",
     "a,b,\r\n"},
    {"row numbers past the last worksheet row are not taken", "A",
     R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="1048577"><c r="A1048577"><v>b</v></c></row>)",
     "a,\r\n"},
    {"columns past ZZZ are dropped", "",
     R"(<row r="1"><c r="ZZZ1"><v>z</v></c><c r="AAAA1"><v>no</v></c></row>)", nullptr},
    {"attributes in single quotes and blanks other than spaces", "B",
     "<row\tr='1'><c\nr='B1'\tt='s'><v>3</v></c></row>", ",three,\r\n"},
    {"cells before any row are dropped", "A", R"(<c r="A1"><v>a</v></c>)", ""},
    // Parts recovered past damage: where lost bytes may have held a cell's type or its start,
    // the value that follows is not known to be the value: the marker stands instead.
    {"a cell tag holding lost bytes", "B",
     "<row r=\"1\"><c r=\"A1\" \xEF\xBF\xBD><v>3</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>",
     "\xEF\xBF\xBD,one,\r\n"},
    {"a value after a row tag holding lost bytes, before any cell", "B",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" \xEF\xBF\xBD t=\"s\"><v>4</v></c>"
     "<c r=\"B2\"><v>5</v></c></row>",
     "1,,\r\n,5,\r\n"},
    {"the tails of lost tags in a value are left out", "A",
     "<row r=\"1\"><c r=\"A1\"><v>9.3\xEF\xBF\xBD"
     "43\">\xEF\xBF\xBD"
     "43\" t=\"s\">5</v></c></row>",
     "9.3\xEF\xBF\xBD\xEF\xBF\xBD"
     "5,\r\n"},
    // A value holding the marker is taken as it stands (an index with one is no index).
    {"an inline string after a row tag holding lost bytes, before any cell", "B",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\">\xEF\xBF\xBD"
     "</c></row><row r=\"2\xEF\xBF\xBD\" t=\"inlineStr\"><is><t>x</t></is></c></row>",
     "1,,\r\n"},
    {"the tails of lost tags in an inline string are left out", "A",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ab\xEF\xBF\xBD"
     "43\">cd</t></is></c></row>",
     "ab\xEF\xBF\xBD"
     "cd,\r\n"},
    {"a value inside an inline string whose text lost bytes is another cell's", "C",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ab \xEF\xBF\xBD"
     "B1\"><v>7</v></c><c r=\"C1\"><v>8</v></c></row>",
     "ab \xEF\xBF\xBD,,8,\r\n"},
    {"lost bytes between cells without references: the next ones' columns are not known", "D",
     "<row r=\"1\"><c><v>1</v></c>\xEF\xBF\xBD<c><v>3</v></c><c r=\"C1\"><v>4</v></c><c><v>5</v>"
     "</c></row><row r=\"2\"><c><v>6</v></c></row>",
     "1,,4,5,\r\n6,,,,\r\n"},
    {"rows without numbers after lost bytes: only whole references place their cells", "C",
     "<row r=\"1\"><c><v>1</v></c></row>\xEF\xBF\xBD<row><c><v>2</v></c></row><row><c r=\"B4\">"
     "<v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>",
     "1,,,\r\n,,,\r\n,,,\r\n,3,4,\r\n5,,,\r\n"},
    // Lost bytes may have held the end of a row and the start of the next: past them, a whole
    // reference tells its cell's row, and the cells without one follow it.
    {"a row number holding lost bytes: the references tell the row", "C",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\xEF\xBF\xBD"
     "2\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"B3\"><v>5</v></c><c><v>6</v></c></row>",
     "1,,,\r\n,,,\r\n,5,6,\r\n"},
    {"lost bytes between cells: a reference to a later row goes there", "B",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c>\xEF\xBF\xBD<c r=\"B2\"><v>5</v></c></row>"
     "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"B4\"><v>8</v></c></row>",
     "1,,\r\n,5,\r\n7,,\r\n"},
    {"a reference holding lost bytes tells no row", "B",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c>\xEF\xBF\xBD<c r=\"B\xEF\xBF\xBD"
     "2\"><v>5</v></c><c r=\"B02\"><v>6</v></c></row>",
     "1,,\r\n"},
    {"a value holding the marker", "B",
     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1\xEF\xBF\xBD</v></c><c "
     "r=\"B1\"><v>7\xEF\xBF\xBD"
     "2</v></c></row>",
     ",7\xEF\xBF\xBD"
     "2,\r\n"},
};

TEST(WorkbookScan, PlacesValuesAsTheTableSays) {
  for (const ScanCase& c : kCases) {
    if (c.csv == nullptr) continue;
    EXPECT_EQ(CsvOf(c.rows, c.columns), c.csv) << c.what;
  }
}

TEST(WorkbookScan, ColumnZZZIsTheLastOne) {
  SheetGrid grid;
  std::string part = workbook_test::SheetPart(
      "", R"(<row r="1"><c r="ZZZ1"><v>z</v></c><c r="AAAA1"><v>no</v></c></row>)");
  // Marked as a part recovered past damage: changes nothing for parts without the marker.
  std::int64_t last =
      convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid, nullptr, 0, true);
  convert::FinishGrid(grid, last, 0);
  // The limit is 18278 columns, which is 26 one-letter, 676 two-letter and 17576 three-letter
  // titles; AAAA would be the next and is dropped.
  EXPECT_EQ(grid.column_count, convert::kMaxGridColumns);
  EXPECT_EQ(grid.CellText(1, convert::kMaxGridColumns), "z");
  // 18277 empty fields stand before the value, and the value has its own comma like any other
  // field.
  EXPECT_EQ(convert::GridToCsv(grid), std::string(convert::kMaxGridColumns - 1, ',') + "z,\r\n");
}

TEST(WorkbookScan, ScanStartsAtTheSheetData) {
  // Cells before the sheet data (here in a made-up element) are not read.
  std::string part =
      workbook_test::kDeclaration +
      R"(<worksheet><c r="A1"><v>early</v></c><sheetData><row r="1"><c r="B1"><v>b</v></c></row></sheetData></worksheet>)";
  // Had the early cell been read, its value would stand in column A before b.
  EXPECT_EQ(CsvOfPart(part, "B"), ",b,\r\n");
  // Without a sheet data start tag the scan reads the whole part.
  std::string bare = workbook_test::kDeclaration + R"(<row r="1"><c r="A1"><v>a</v></c></row>)";
  // Zero means that no start tag was found and doubles as the offset to scan from, so callers need
  // no special case.
  EXPECT_EQ(convert::SheetDataStart(bare), 0u);
  EXPECT_EQ(CsvOfPart(bare, "A"), "a,\r\n");
  std::string prefixed = "<x:worksheet><x:sheetData>";
  // The tag <x:worksheet> takes 13 bytes, so the next "<" is at 13 and the offset 14 is that of
  // the first byte after it. The prefix doesn't keep the tag from being found.
  EXPECT_EQ(convert::SheetDataStart(prefixed), 14u);
}

TEST(WorkbookScan, CutAtEveryByteNeverReadsPastTheEnd) {
  const std::string rows =
      R"(<row r="1" spans="1:2"><c r="A1" t="s"><v>1</v></c><c r="B1" t="inlineStr"><is><r><t>ab</t></r><rPh><t>x</t></rPh></is></c></row>)"
      R"(<row r="2"><c r="A2" t="str"><v>q&amp;</v></c></row>)";
  std::string part = workbook_test::SheetPart("B2", rows);
  // Both ends are included: the empty text and the whole part are valid inputs as well.
  for (std::size_t cut = 0; cut <= part.size(); ++cut) {
    // A copy of exactly `cut` bytes, so a read past the end is caught by the sanitizer.
    std::string piece = part.substr(0, cut);
    SheetGrid grid;
    std::int64_t last =
        convert::ScanSheetCells(piece, convert::SheetDataStart(piece), kShared, grid, nullptr);
    convert::FinishGrid(grid, last, 2);
    // No cut may produce a row number the part doesn't hold; 2 is the highest in it, and a number
    // whose closing quote is gone isn't taken.
    EXPECT_LE(last, 2) << cut;
  }
  // What was read before the cut is kept: a value cut inside its text keeps its bytes so far.
  std::size_t in_value = part.find("q&amp;") + 1;
  // The cut keeps the q and drops the reference after it. The first row is whole, so it gives
  // shared string 1 and the inline text "ab", without the x of its phonetic run.
  EXPECT_EQ(CsvOfPart(part.substr(0, in_value), "B"), "one,ab,\r\nq,,\r\n");
}

TEST(WorkbookScan, ReportsEveryRowNumberTaken) {
  // Keeps the reported numbers in the order of the calls, so repeats, gaps and steps back stay
  // visible.
  struct Rows : convert::IRowListener {
    void RowReached(std::int64_t row) override { seen.push_back(row); }
    std::vector<std::int64_t> seen;
  } rows;
  std::string part = workbook_test::SheetPart(
      "", R"(<row r="2"/><row r="x"/><row/><row r="9999999"/><row r="1"/>)");
  SheetGrid grid;
  // The scan returns the row it reached last, here 1, and not the highest one, which was 3.
  EXPECT_EQ(convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid, &rows), 1);
  // Row 2 is taken as written, "x" is no number and reports nothing, the row without a number
  // follows 2 as 3, 9999999 is past the last worksheet row and is ignored, and 1 steps back.
  EXPECT_EQ(rows.seen, (std::vector<std::int64_t>{2, 3, 1}));
}

TEST(WorkbookScan, MemoryFollowsTheCellsNotTheDimension) {
  std::string rows;
  for (int r = 1; r <= 10; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  // The dimension claims the full worksheet of 1048576 rows by 16384 columns, while the data has
  // ten cells. Storage sized by the claim would need room for some 17 billion cells.
  std::string part = workbook_test::SheetPart("A1:XFD1048576", rows);
  SheetGrid grid;
  // Marked as a part recovered past damage: changes nothing for parts without the marker.
  std::int64_t last =
      convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid, nullptr, 0, true);
  convert::FinishGrid(grid, last, convert::DimensionColumns("XFD"));
  // XFD is 24 * 676 + 6 * 26 + 4 = 16384, so the width comes out the same from the dimension and
  // from the cells.
  EXPECT_EQ(grid.column_count, 16384);
  // The declared row count has no say: the rows end with the last one the scan reached.
  EXPECT_EQ(grid.row_count, 10);
  ASSERT_EQ(grid.rows.size(), 10u);
  // Empty columns before the value take no storage; they appear only when the text is made.
  for (const convert::GridRow& row : grid.rows) EXPECT_EQ(row.cells.size(), 1u);
  std::string csv = convert::GridToCsv(grid);
  // 16383 commas for the empty columns, then "1", its comma, CR and LF: 16387 bytes for the first
  // line.
  EXPECT_EQ(csv.substr(0, 16387), std::string(16383, ',') + "1,\r\n");
}

// A dimension reference, the two pieces its last cell is split into, and the width the letters
// stand for.
struct DimensionCase {
  const char* ref;
  const char* letters;
  const char* row_part;
  int columns;
};

TEST(WorkbookDimension, SplitsTheLastCellOfTheRange) {
  // Only what follows the first colon counts, or the whole text when there is none: "A1:B2:C3"
  // gives the letters B and the row part "2:C3". AB is 1 * 26 + 2 = 28. Letters past ZZZ are held
  // at 18278 instead of overflowing, however many there are. Lower case counts here, unlike in
  // cell references, while a dollar sign makes the width 0, the same as no declared width.
  const DimensionCase cases[] = {
      {"A1:F20", "F", "20", 6},
      {"A1", "A", "1", 1},
      {"B2:AB100", "AB", "100", 28},
      {"A1:XFD1048576", "XFD", "1048576", 16384},
      {"A1:ZZZ5", "ZZZ", "5", 18278},
      {"A1:ZZZZ5", "ZZZZ", "5", 18278},
      {"a1:c3", "c", "3", 3},
      {"A1:", "", "", 0},
      {"", "", "", 0},
      {"A1:$C$5", "$C", "$5", 0},
      {"7", "7", "", 0},
      {"A1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "1", 18278},
      {"A1:C", "C", "", 3},
      {"A1:B2:C3", "B", "2:C3", 2},
  };
  for (const DimensionCase& c : cases) {
    convert::SheetDimension d = convert::ParseDimensionRef(c.ref);
    EXPECT_EQ(d.column_letters, c.letters) << c.ref;
    EXPECT_EQ(d.row_part, c.row_part) << c.ref;
    EXPECT_EQ(convert::DimensionColumns(d.column_letters), c.columns) << c.ref;
  }
  EXPECT_EQ(convert::DimensionRows("20"), 20);
  // A row part has to be a number throughout; with anything else in it, or nothing at all, the
  // answer is -1 and not the digits at its start.
  EXPECT_EQ(convert::DimensionRows("2:C3"), -1);
  EXPECT_EQ(convert::DimensionRows(""), -1);
  // Numbers too long to hold don't wrap round: past some bound they all give the same result.
  EXPECT_EQ(convert::DimensionRows("99999999999999999999999"),
            convert::DimensionRows("1000000000000000"));
}

// A part that holds the name nowhere is not scanned for a dimension; everywhere else it may be.
TEST(WorkbookDimension, OnlyAPartWithoutTheNameIsPassedOver) {
  const std::size_t piece = 64 << 10;
  // Four bytes short of 64 KiB, so a tag put after it has "<dim" in one piece and "ension" in the
  // next. A search that looked at each piece alone would miss the name.
  const std::string filler(piece - 4, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    bool may_hold;
  };
  // The answer may be true without the name being there, but false must be certain. UTF-16 text
  // spells the name with zero bytes between its letters, so a plain byte search can't rule it out
  // and such a part counts as possibly holding it. The explicit length 6 keeps the zero bytes of
  // that literal, which would otherwise end the string.
  const Case cases[] = {
      {"near the start", "<worksheet><dimension ref=\"A1\"/>" + filler, true},
      {"across the end of a read piece", filler + "<dimension ref=\"A1\"/>", true},
      {"after a zero byte", filler + std::string(1, '\0') + "dimension", true},
      {"written in UTF-16", std::string("\xFF\xFEx\0y\0", 6) + filler, true},
      {"nowhere in a long part", filler + filler + filler, false},
      {"nowhere in a short part", "<worksheet><sheetData/></worksheet>", false},
      {"an empty part", "", false},
  };
  test_support::TempFolder folder;
  for (const Case& c : cases) {
    // The same file is written anew for each case, so every answer depends on the current bytes
    // alone.
    const std::string path = folder.Sub("part.xml");
    test_support::WriteFileBytes(path, c.bytes);
    EXPECT_EQ(convert::PartMayHoldDimension(path), c.may_hold) << c.what;
  }
  // A file that can't be read proves nothing about its content, so the answer has to be true here
  // as well.
  EXPECT_TRUE(convert::PartMayHoldDimension(folder.Sub("missing.xml")));
}

TEST(WorkbookGrid, ColumnTitlesRoundTrip) {
  EXPECT_EQ(convert::ColumnTitle(1), "A");
  EXPECT_EQ(convert::ColumnTitle(26), "Z");
  // Titles have no zero digit: after Z comes AA, and after ZZ, which is 26 + 676 = 702, comes AAA.
  EXPECT_EQ(convert::ColumnTitle(27), "AA");
  EXPECT_EQ(convert::ColumnTitle(702), "ZZ");
  EXPECT_EQ(convert::ColumnTitle(703), "AAA");
  EXPECT_EQ(convert::ColumnTitle(18278), "ZZZ");
  // Numbers outside 1 to 18278 have no title and give an empty string.
  EXPECT_EQ(convert::ColumnTitle(0), "");
  EXPECT_EQ(convert::ColumnTitle(18279), "");
  // Every valid column is converted both ways, so an error at any carry from one letter to the
  // next shows up.
  for (int k = 1; k <= convert::kMaxGridColumns; ++k)
    ASSERT_EQ(convert::ColumnOfTitle(convert::ColumnTitle(k)), k);
  // Zero stands for no column: lower-case letters and titles of four letters aren't accepted.
  EXPECT_EQ(convert::ColumnOfTitle("a"), 0);
  EXPECT_EQ(convert::ColumnOfTitle("AAAA"), 0);
}

// Row reports in the order the scan gives them.
struct RecordedRows : convert::IRowListener {
  std::vector<std::int64_t> rows;
  void RowReached(std::int64_t row_number) override { rows.push_back(row_number); }
};

// A part read through a small window: every kind of tag and text falls across its edges
// somewhere. Where the stream finishes, grid and reports are those of the whole scan; where it
// gives up, the reports it passed on are the whole scan's first ones.
TEST(WorksheetStream, StreamedScanMatchesTheWholeScan) {
  std::string rows;
  for (int r = 1; r <= 400; ++r) {
    const std::string n = std::to_string(r);
    // Each row mixes a shared string, a raw value, an inline string with a reference and a
    // phonetic run, and a CDATA value without a reference, which lands in D. The raw value grows
    // from 0 to 36 bytes with the row number, so that tags keep shifting against the window's
    // edges. Row 37 has an empty one.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 5) +
            "</v></c><c r=\"B" + n + "\"><v>" + std::string(static_cast<std::size_t>(r % 37), '7') +
            "</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>in &amp; " + n +
            "</t><rPh><t>x</t></rPh></is></c><c t=\"str\"><v><![CDATA[a<b>" + n + "]]></v></c>";
    // This cell follows D, so it lands in E and widens the grid past the four declared columns.
    // Its 3000 bytes are more than the smaller rooms.
    if (r % 50 == 0) rows += "<c><v>" + std::string(3000, 'L') + "</v></c>";  // a long value
    rows += "</row>";
  }
  const std::string part = workbook_test::SheetPart("D400", rows);
  test_support::TempFolder folder;
  const std::string path = folder.Sub("sheet1.xml");
  test_support::WriteFileBytes(path, part);

  SheetGrid whole;
  RecordedRows whole_rows;
  // The scan over the whole part in memory sets the reference for rows, last row and text.
  const std::int64_t whole_last =
      convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, whole, &whole_rows);
  convert::FinishGrid(whole, whole_last, 4);
  const std::string expected = convert::GridToCsv(whole);

  int completed = 0, gave_up = 0;
  // Stretches from 7 bytes, shorter than most tags, up to 70000 are each tried with three rooms,
  // giving 18 runs over the same file.
  for (std::size_t stretch : {7, 64, 100, 1000, 4096, 70000}) {
    for (std::size_t room : {128, 500, 5000}) {
      SCOPED_TRACE("stretch " + std::to_string(stretch) + ", room " + std::to_string(room));
      convert::SheetStream stream(stretch);
      ASSERT_EQ(stream.Open(path), convert::SheetLoadResult::kLoaded);
      // Each run needs a fresh grid and listener, since a run that gave up leaves part of the
      // sheet in them.
      SheetGrid grid;
      RecordedRows reported;
      const convert::StreamScan scan =
          convert::ScanSheetStream(stream, kShared, grid, &reported, room);
      // The count has to match the calls the listener really got, also when the scan stopped
      // early.
      ASSERT_EQ(scan.rows_reported, reported.rows.size());
      // This must hold before the comparison below: std::equal runs over the whole first range and
      // would read past the end of a shorter second one.
      ASSERT_LE(reported.rows.size(), whole_rows.rows.size());
      EXPECT_TRUE(std::equal(reported.rows.begin(), reported.rows.end(), whole_rows.rows.begin()));
      // After giving up, the grid holds only part of the sheet, so just the reports made so far
      // are checked.
      if (!scan.complete) {
        ++gave_up;
        continue;
      }
      ++completed;
      EXPECT_EQ(scan.last_row, whole_last);
      EXPECT_EQ(reported.rows, whole_rows.rows);
      convert::FinishGrid(grid, scan.last_row, 4);
      // Compared as a plain condition, so a mismatch doesn't print two whole CSV texts.
      EXPECT_TRUE(convert::GridToCsv(grid) == expected);
    }
  }
  // Rooms larger than the long values finish; the smallest one meets a value it cannot hold.
  EXPECT_GT(completed, 0);
  // Both outcomes have to occur, or one half of the checks in the loop never ran.
  EXPECT_GT(gave_up, 0);
}

// Sheets written line by line as they are scanned must give the grid's bytes exactly, or refuse
// so the sheet goes through the grid; the lines must not refuse the ordinary sheets.
TEST(WorksheetRows, LinesWrittenAsScannedAreTheGridsBytes) {
  // Has the fields of a table case except the expected text, which this test takes from the grid
  // scan instead.
  struct Extra {
    const char* what;
    const char* columns;
    std::string rows;
  };
  const std::string wide_first = R"(<row r="1"><c r="A1"><v>a</v></c></row>)";
  // AZ is column 52, so the last row number of 1048576 asks for over fifty million bytes of commas
  // and line ends. In the first case only column A has a value and the grid trims that width,
  // which lines already written can't follow. In the second a value in AZ keeps the full width, so
  // lines and grid agree. Only the first is listed below as needing the grid.
  const std::vector<Extra> extras = {
      {"a vast extent whose values stop short of the last column is trimmed", "AZ",
       wide_first + R"(<row r="1048576"/>)"},
      {"a vast extent whose values reach the last column keeps its width", "AZ",
       R"(<row r="1"><c r="A1"><v>a</v></c><c r="AZ1"><v>z</v></c></row><row r="1048576"/>)"},
      {"rows far apart within the padding bound", "B",
       R"(<row r="2"><c r="B2"><v>b</v></c></row><row r="900"><c r="A900"><v>a</v></c></row>)"},
  };
  // Cases whose grid cannot be written line by line: no declared width, a value beyond it, a
  // column placed twice or out of order, padding to trim.
  const std::set<std::string> kNeedTheGrid = {
      "values beyond the dimension grow the grid",
      "a row repeated does not move back",
      "cells out of order keep their places",
      "rows out of order keep their places",
      "rows and cells in reverse order",
      "a row met again after a later row joins its earlier cells",
      "a cell without reference follows the cell before it, out of order too",
      "a vast extent whose values stop short of the last column is trimmed",
  };
  std::vector<Extra> all = extras;
  // Cases with a null csv come along too, because their expected text is computed here.
  for (const ScanCase& c : kCases) all.push_back({c.what, c.columns, c.rows});

  test_support::TempFolder folder;
  const std::string part_path = folder.Sub("part.xml");
  const std::string out_folder = folder.str() + "/";
  for (const Extra& c : all) {
    SCOPED_TRACE(c.what);
    const std::string part = workbook_test::SheetPart("", c.rows);
    // The reference is made with the lost-bytes flag on, so the stream below has to be told the
    // same, or cases with the marker would differ.
    const std::string expected = CsvOfPart(part, c.columns);
    test_support::WriteFileBytes(part_path, part);
    // Empty letters give width 0. The lines can then be written only when no value was placed,
    // which shows as an expected text without a comma.
    const int width = convert::DimensionColumns(c.columns);
    // Without a declared width any value is beyond it.
    const bool refusal_expected =
        width == 0 ? expected.find(',') != std::string::npos : kNeedTheGrid.contains(c.what);
    // Sixteen bytes cut through nearly every tag, while 1 MiB takes each of these short parts in
    // one piece.
    for (std::size_t stretch : {16, 1 << 20}) {
      convert::SheetStream stream(stretch);
      stream.SetLostBytesMarked(true);  // as the grid scan above is
      ASSERT_EQ(stream.Open(part_path), convert::SheetLoadResult::kLoaded);
      // Declared before the row stream built from it, so it is also destroyed after it.
      const convert::CsvFieldTable fields(kShared);
      convert::CsvRowStream rows(fields);
      ASSERT_TRUE(rows.Open(out_folder, width));
      const convert::StreamScan scan = convert::ScanSheetStream(stream, rows, nullptr, 64);
      // Finish runs only after a complete scan, as it needs the true last row, and it can still
      // refuse. Either refusal means that the sheet has to go through the grid.
      const bool written = scan.complete && rows.Finish(scan.last_row);
      // Whatever was accepted must match byte for byte, at both stretches; a refusal is never an
      // error by itself here.
      if (written) {
        EXPECT_EQ(test_support::ReadFileBytes(rows.Path()), expected);
      }
      // With 16-byte stretches and a room of 64 a scan may also give up because an item doesn't
      // fit, so whether it refused for the expected reason is judged only for the large stretch.
      if (stretch > 100) {
        EXPECT_EQ(!written, refusal_expected);
      }
      // Called after accepted and refused runs alike, and only once the file has been compared,
      // since it removes it. In the end the folder must hold just part.xml.
      rows.Abandon();
    }
  }
  // Every file the lines were written into is gone again.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace

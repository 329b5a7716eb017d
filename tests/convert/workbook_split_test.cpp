// A worksheet part scanned in two halves must give exactly the lines and row reports of one scan,
// wherever it is split: at every row tag of sheets that hold the awkward cases, the halves are
// joined only when that is so, and the ordinary sheets are joined.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/csv_row_stream.h"
#include "convert/worksheet_dimension.h"
#include "convert/worksheet_scan.h"
#include "convert/worksheet_split_scan.h"
#include "convert/worksheet_stream.h"
#include "tests/convert/workbook_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace {

// The halves test writes each case's rows to one part file, scans it once without a split as the
// reference, then scans it again for each row tag, split point and stretch, and compares the two
// results. Scan does both kinds of run and copies what they yield into a Result, so the comparison
// needs no open stream or line file. The second test checks how FindSplitPoint picks a tag. The
// string table is shared by the scans, and cells with t="s" index into it; two of its texts hold a
// comma or a quote.
const convert::SharedStringTable kShared({"zero", "one", "t,wo", "th\"ree"});

// Keeps the numbers in the order they are reported, repeats included, so a join that swaps, drops
// or doubles a report makes the vectors differ.
struct RecordedRows : convert::IRowListener {
  std::vector<std::int64_t> rows;
  void RowReached(std::int64_t row_number) override { rows.push_back(row_number); }
};

// A scan that is incomplete leaves written false and csv empty, so equal csv texts mean something
// only once both scans are complete.
struct Result {
  bool complete = false;
  bool written = false;
  bool joined = false;
  std::int64_t last_row = 0;
  // The count the scan itself returns, kept beside the listener's list so that both are compared
  // between the runs.
  std::size_t rows_reported = 0;
  std::vector<std::int64_t> reported;
  std::string csv;
};

// Passing nullopt for split gives the reference scan; a split point asks for two halves.
// Everything else is built anew on each call, so no state carries over from one run to the next.
Result Scan(const std::string& path, const std::string& folder, int width,
            std::optional<convert::SplitPoint> split, std::size_t stretch) {
  Result result;
  const convert::CsvFieldTable fields(kShared);
  convert::CsvRowStream rows(fields);
  convert::SheetStream stream(stretch);
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
  // after a failure here the scan still runs.
  EXPECT_EQ(stream.Open(path), convert::SheetLoadResult::kLoaded);
  EXPECT_TRUE(rows.Open(folder, width));
  const std::size_t start = convert::FindSheetDataStart(stream);
  RecordedRows recorded;
  const convert::StreamScan scan =
      convert::ScanRowsInHalves(stream, start, rows, &recorded, 256, split);
  result.complete = scan.complete;
  result.joined = scan.halves_joined;
  result.last_row = scan.last_row;
  result.rows_reported = scan.rows_reported;
  result.reported = recorded.rows;
  // Finish is tried only after a complete scan and is given that scan's last row.
  result.written = scan.complete && rows.Finish(scan.last_row);
  if (result.written) result.csv = test_support::ReadFileBytes(rows.Path());
  // Runs on every path, also after Finish, and only once the bytes have been read; the halves test
  // expects no line file to remain in the folder.
  rows.Abandon();
  return result;
}

struct SplitCase {
  const char* what;
  const char* width;  // dimension column letters
  std::string rows;
  // False does not forbid joining: the test then demands no join at a correct split point, but
  // still compares the output.
  bool always_joined;  // every split at a row tag after the first is joined
};

// Column B gets no cell, and the string index cycles through the four shared strings: row 6 has
// index 6 % 4 = 2, "t,wo", in A6 and 6.5 in C6.
std::string PlainRows(int count) {
  std::string rows;
  for (int r = 1; r <= count; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\" spans=\"1:3\"><c r=\"A" + n + "\" t=\"s\"><v>" +
            std::to_string(r % 4) + "</v></c><c r=\"C" + n + "\"><v>" + n + ".5</v></c></row>";
  }
  return rows;
}

// Each case needs at least three row tags, as the halves test checks. The cut-off case is
// recognised there by its exact description, so both texts must change together.
const std::vector<SplitCase>& Cases() {
  static const std::vector<SplitCase> cases = {
      {"plain rows", "C", PlainRows(12), true},
      {"gaps between rows and an empty row", "C",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="4"/><row r="7"><c r="B7"><v>b</v></c></row>)"
       R"(<row r="9" spans="1:3"><c r="C9" t="s"><v>2</v></c></row>)",
       true},
      {"inline strings and references in values", "B",
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x&amp;y</t><rPh><t>no</t></rPh></is></c></row>)"
       R"(<row r="2"><c r="B2" t="str"><v>&lt;a&gt;</v></c></row>)"
       R"(<row r="3"><c r="A3" t="inlineStr"><is><r><t>p</t></r><r><t>q</t></r></is></c></row>)",
       true},
      {"a row out of order after the split point", "B",
       R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="5"><c r="A5"><v>5</v></c></row>)"
       R"(<row r="3"><c r="B3"><v>3</v></c></row><row r="6"><c r="B6"><v>6</v></c></row>)",
       false},
      {"a row number repeated across the split point", "B",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="2"><c r="A2"><v>b</v></c></row>)"
       R"(<row r="2"><c r="B2"><v>c</v></c></row><row r="3"><c r="A3"><v>d</v></c></row>)",
       false},
      {"a value right after a row tag takes the earlier cell", "C",
       R"(<row r="1"><c r="B1" t="s"><v>1</v></c></row><row r="2"><v>3</v><c r="C2"><v>x</v></c></row>)"
       R"(<row r="3"><is><t>i</t></is></row>)",
       false},
      {"a value and an inline string right after a row tag take the earlier cell's column", "C",
       R"(<row r="1"><c t="s"><v>1</v></c><c><v>x</v></c></row><row r="2"><v>3</v></row>)"
       R"(<row r="3"><c t="inlineStr"><is><t>a</t></is></c></row><row r="4"><is><t>i</t></is></row>)",
       false},
      {"a row passed by a value that found no column, then an earlier row", "A",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="5"><c r="A9"><v>z</v></c></row>)"
       R"(<row r="3"><c r="A3"><v>c</v></c></row><row r="6"><c r="A6"><v>d</v></c></row>)",
       false},
      {"rows without numbers and cells without references", "D",
       R"(<row r="1"><c><v>a</v></c><c><v>b</v></c></row><row><c><v>c</v></c></row>)"
       R"(<row r="4"><c r="B4"/><c><v>d</v></c></row><row><c t="s"><v>3</v></c></row>)",
       false},
      {"a value beyond the width after the split point", "B",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="2"><c r="D2"><v>far</v></c></row>)"
       R"(<row r="3"><c r="B3"><v>b</v></c></row>)",
       false},
      {"a vast empty extent", "AZ",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="2"><c r="B2"><v>b</v></c></row>)"
       R"(<row r="1048576"/>)",
       false},
      {"a row number that is not whole", "B",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="x"><c r="B1"><v>b</v></c></row>)"
       R"(<row r="2"><c r="A2"><v>c</v></c></row>)",
       false},
      {"a row tag without a number after a numbered one", "B",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row><c r="A2"><v>b</v></c></row>)"
       R"(<row r="x"><c r="B3"><v>c</v></c></row><row r="4"><c r="B4"><v>d</v></c></row>)",
       false},
      {"a cut-off part", "B",
       R"(<row r="1"><c r="A1"><v>a</v></c></row><row r="2"><c r="A2"><v>b</v></c></row><row r="3"><c r="B3"><v>cu)",
       false},
  };
  return cases;
}

TEST(WorksheetSplit, HalvesGiveWhatOneScanGives) {
  test_support::TempFolder folder;
  const std::string out = folder.str() + "/";
  const std::string path = folder.Sub("part.xml");
  for (const SplitCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::string part = workbook_test::SheetPart("", c.rows);
    // Cuts right after "cu", which also drops the closing tags that follow the rows.
    if (std::string_view(c.what) == "a cut-off part") part = part.substr(0, part.find("cu") + 2);
    test_support::WriteFileBytes(path, part);
    const int width = convert::DimensionColumns(c.width);
    const Result one = Scan(path, out, width, std::nullopt, 1 << 20);
    EXPECT_FALSE(one.joined);
    int tags = 0;
    for (std::size_t at = part.find("<row"); at != std::string::npos;
         at = part.find("<row", at + 1)) {
      const bool first = tags++ == 0;
      std::optional<convert::SplitPoint> found = convert::FindSplitPoint(path, at);
      // The split row is also given wrong, as a mistaken split point would give it.
      std::vector<convert::SplitPoint> points;
      // At a tag for row 5 the points are rows 5 and 6 at the same offset. When the search passes
      // over this tag or finds nothing, the only point tried is this offset with row 1.
      if (found && found->offset == at) points = {*found, {at, found->row + 1}};
      if (points.empty()) points = {{at, 1}};
      for (const convert::SplitPoint& point : points) {
        // With the stretch of 16 a scan may end incomplete or unjoined without failing the test,
        // but if it completes, its output must match.
        for (std::size_t stretch : {std::size_t{16}, std::size_t{1} << 20}) {
          SCOPED_TRACE("split at " + std::to_string(at) + " row " + std::to_string(point.row) +
                       ", stretch " + std::to_string(stretch));
          const Result two = Scan(path, out, width, point, stretch);
          if (stretch > 16) {
            EXPECT_EQ(two.complete, one.complete);
            EXPECT_EQ(two.written, one.written);
          }
          // An incomplete scan has no line file to compare, so only the flags above are checked
          // for it.
          if (!two.complete || !one.complete) continue;
          EXPECT_EQ(two.csv, one.csv);
          EXPECT_EQ(two.reported, one.reported);
          EXPECT_EQ(two.rows_reported, one.rows_reported);
          EXPECT_EQ(two.last_row, one.last_row);
          const bool right_row = found && point.row == found->row;
          // The first row tag is exempt from the demand to join, even in the ordinary sheets.
          if (c.always_joined && !first && right_row && stretch > 16) {
            EXPECT_TRUE(two.joined);
          }
          // Equal output is not enough here: a split row that is not the tag's own number must be
          // refused.
          if (!right_row) {
            EXPECT_FALSE(two.joined);
          }
        }
      }
    }
    // Guards against a loop that found no tags and so compared nothing.
    EXPECT_GT(tags, 2);
  }
  // No line file is left behind.
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(folder.path()))
    left.push_back(item.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"part.xml"});
}

TEST(WorksheetSplit, SplitPointIsARowTagWithAPlainNumber) {
  test_support::TempFolder folder;
  const std::string path = folder.Sub("part.xml");
  test_support::WriteFileBytes(path, R"(<v>1</v><row r="x"><row r=""><row r="12" spans="1:2">)");
  const std::optional<convert::SplitPoint> point = convert::FindSplitPoint(path, 0);
  ASSERT_TRUE(point.has_value());
  // The value takes 8 bytes, the tag with "x" 11 and the one with an empty number 10, so the first
  // tag with a plain number starts at 8 + 11 + 10 = 29.
  EXPECT_EQ(point->offset, 29u);
  EXPECT_EQ(point->row, 12);
  // Starting one byte past that tag's opening bracket leaves no whole row tag to find.
  EXPECT_FALSE(convert::FindSplitPoint(path, 30).has_value());
  EXPECT_FALSE(convert::FindSplitPoint(folder.Sub("missing.xml"), 0).has_value());
}

}  // namespace

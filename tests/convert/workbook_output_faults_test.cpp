// A workbook's CSV files when writing them fails or would never end: a failed write or close at
// any point is reported with the file and the system's reason, leaves no file behind and the
// earlier copy as it was, and the next sheet is still written; a sheet past the output limit is
// not written at all. Both ways a sheet is written are covered: line by line as it is scanned
// (a sheet with a dimension) and through a grid (a sheet without one).
#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/convert/workbook_fixture.h"
#include "tests/support/file_faults.h"

namespace {

using test_support::FileFaults;
using workbook_test::SheetPart;
using workbook_test::Workbook;

// Rows 1 to n of ten numbers each: some 60 bytes of CSV a row.
std::string Rows(int n) {
  std::string rows;
  for (int r = 1; r <= n; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (char column = 'A'; column <= 'J'; ++column)
      rows += std::string("<c r=\"") + column + std::to_string(r) + "\"><v>" +
              std::to_string(r * 1000 + column) + "</v></c>";
    rows += "</row>";
  }
  return rows;
}

// A workbook of a long first sheet and a short second one, the long one's CSV already there.
// The long sheet is scanned in one go: a failed write in the later half of a two-halves scan only
// makes the first half's scan go on alone.
void Prepare(Workbook& book, bool line_by_line) {
  book.context.split_scan_from = UINT64_MAX;
  book.Write("xl/workbook.xml", workbook_test::WorkbookPart({"Long", "Short"}));
  book.Write("xl/sharedStrings.xml", workbook_test::SharedStringsPart({}));
  // Lines go out in 64 KiB pieces: 0.8 MB of CSV takes a dozen writes that way, and one (of up to
  // 1 MiB) from a grid.
  // A declared width narrower than the values sends the sheet to the grid.
  book.AddSheet(1, SheetPart(line_by_line ? "A1:J12000" : "A1:B12000", Rows(12000)));
  book.AddSheet(2, SheetPart("A1", "<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"));
  book.Write("Long.csv", "earlier copy");
}

std::vector<std::string> FilesIn(const Workbook& book) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(book.folder.path()))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WorkbookOutputFaults, FailedWritesAndClosesAreReportedAndLeaveTheEarlierCopy) {
  for (bool line_by_line : {true, false}) {
    SCOPED_TRACE(line_by_line ? "written line by line" : "written from a grid");
    // How many writes and closes the two sheets take on this way (a sheet sent to the grid first
    // closes the lines it gave up); the long sheet's file is the one closed before the last.
    int writes = 0;
    int closes = 0;
    {
      Workbook book;
      Prepare(book, line_by_line);
      FileFaults counting;
      book.Convert();
      writes = counting.Count(FileFaults::Call::kWrite);
      closes = counting.Count(FileFaults::Call::kClose);
    }
    ASSERT_GE(writes, line_by_line ? 10 : 2);  // the long sheet's pieces, the short sheet's one
    struct Case {
      const char* what;
      FileFaults::Plan plan;
      const char* reason;
    };
    for (const Case& c :
         {Case{"first write", {FileFaults::Call::kWrite, 1, ENOSPC}, "No space left on device"},
          Case{"a middle write", {FileFaults::Call::kWrite, writes / 2, EIO}, "Input/output error"},
          Case{"its last write",
               {FileFaults::Call::kWrite, writes - 1, EDQUOT},
               "Disk quota exceeded"},
          Case{"its close", {FileFaults::Call::kClose, closes - 1, EIO}, "Input/output error"}}) {
      SCOPED_TRACE(c.what);
      Workbook book;
      Prepare(book, line_by_line);
      {
        FileFaults faults(c.plan);
        book.Convert();
      }
      const std::string report = "Error occurred when trying to open " + book.Path("Long.csv") +
                                 "\r\nError # " + c.reason + "\r\n";
      EXPECT_NE(book.console.text().find(report), std::string::npos) << book.console.text();
      EXPECT_TRUE(book.Read("Long.csv") == "earlier copy");
      EXPECT_EQ(book.Read("Short.csv"), "5,\r\n");
      EXPECT_EQ(FilesIn(book), (std::vector<std::string>{"Long.csv", "Short.csv"}));
    }
  }
}

TEST(WorkbookOutputFaults, SheetPastTheOutputLimitIsNotWritten) {
  for (bool line_by_line : {true, false}) {
    SCOPED_TRACE(line_by_line ? "written line by line" : "written from a grid");
    std::string full;
    {
      Workbook book;
      Prepare(book, line_by_line);
      book.Convert();
      full = book.Read("Long.csv");
    }
    Workbook book;
    Prepare(book, line_by_line);
    book.context.csv_output_limit = full.size() - 1;
    book.Convert();
    // A grid knows its size before it writes; lines only know they passed the limit.
    const std::string size = line_by_line
                                 ? "more than the limit of " + std::to_string(full.size() - 1)
                                 : std::to_string(full.size()) + " bytes, past the limit of " +
                                       std::to_string(full.size() - 1);
    EXPECT_NE(book.console.text().find(
                  "Err: CSV output of sheet \"Long\" stopped: it would take " + size +
                  " bytes (1 GiB, or 1000 times the size of the document when that is larger); "
                  "nothing written to " +
                  book.Path("Long.csv") + "\r\n"),
              std::string::npos)
        << book.console.text();
    EXPECT_TRUE(book.Read("Long.csv") == "earlier copy");
    EXPECT_EQ(book.Read("Short.csv"), "5,\r\n");
    EXPECT_EQ(FilesIn(book), (std::vector<std::string>{"Long.csv", "Short.csv"}));

    // At the limit exactly, the sheet is written.
    Workbook exact;
    Prepare(exact, line_by_line);
    exact.context.csv_output_limit = full.size();
    exact.Convert();
    EXPECT_TRUE(exact.Read("Long.csv") == full);
  }
}

TEST(WorkbookOutputFaults, TwoHalvesScanGivesOneScansFileOrNoneAtAll) {
  // The later half writes lines of its own on a second thread; a failure there only makes the
  // earlier half's scan go on alone. Whichever write fails, the sheet's file is whole or absent.
  std::string whole;
  int writes = 0;
  {
    Workbook book;
    Prepare(book, true);
    book.context.split_scan_from = 1 << 10;
    FileFaults counting;
    book.Convert();
    whole = book.Read("Long.csv");
    writes = counting.Count(FileFaults::Call::kWrite);
  }
  {
    Workbook one_scan;
    Prepare(one_scan, true);
    one_scan.Convert();
    EXPECT_TRUE(one_scan.Read("Long.csv") == whole);
  }
  for (int nth : {1, writes / 3, writes / 2, writes - 1}) {
    SCOPED_TRACE(nth);
    Workbook book;
    Prepare(book, true);
    book.context.split_scan_from = 1 << 10;
    {
      FileFaults faults(FileFaults::Plan{FileFaults::Call::kWrite, nth, ENOSPC});
      book.Convert();
    }
    const bool reported = book.console.text().find("Error occurred when trying to open " +
                                                   book.Path("Long.csv")) != std::string::npos;
    EXPECT_TRUE(book.Read("Long.csv") == (reported ? "earlier copy" : whole));
    EXPECT_EQ(book.Read("Short.csv"), "5,\r\n");
    EXPECT_EQ(FilesIn(book), (std::vector<std::string>{"Long.csv", "Short.csv"}));
  }
}

TEST(WorkbookOutputFaults, LimitGrowsWithTheDocument) {
  EXPECT_EQ(convert::CsvOutputLimitFor(0), std::uint64_t{1} << 30);
  EXPECT_EQ(convert::CsvOutputLimitFor(1 << 20), std::uint64_t{1} << 30);
  EXPECT_EQ(convert::CsvOutputLimitFor(2 << 20), std::uint64_t{2000} << 20);
  EXPECT_EQ(convert::CsvOutputLimitFor(UINT64_MAX / 10), UINT64_MAX);
}

}  // namespace

// The CSV writer: field enclosing, line shape, and the file it creates or the failure it reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "convert/csv_writer.h"
#include "convert/worksheet_grid.h"
#include "tests/convert/workbook_fixture.h"

namespace {

using convert::SheetGrid;

// Checks the CSV writer at three levels: single fields, whole grids held in memory, and files
// created in a temporary folder. The field tests call AppendCsvField and IsPlainCsvField directly
// and compare bytes. The grid tests take an empty SheetGrid from Grid, push sparse rows and cells
// numbered from 1, and compare the text GridToCsv returns. The file tests pass such grids to
// WriteGridsToCsv with a fixture workbook, then look at the folder, the console and the error log,
// which must agree on success and on failure.
struct FieldCase {
  const char* field;
  const char* written;
};

TEST(WorkbookCsv, FieldsAreEnclosedSoReadersGetThemBack) {
  // The no-break space is the byte pair C2 A0. A C2 followed by anything else stays, as in the
  // last case, and two pairs before a comma both go, which leaves just the enclosed comma.
  const FieldCase cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},  // a quote alone now encloses too
      {"a,\"b\"", "\"a,\"\"b\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},  // so does a lone LF
      {"cr\ronly", "\"cr\ronly\""},      // and a lone CR
      {"a\r\nb", "\"a\r\nb\""},
      {"x,\xC2\xA0y", "\"x,y\""},          // no-break space dropped with a comma
      {"a\r\n\xC2\xA0", "\"a\r\n\""},      // and with CR LF
      {"\xC2\xA0y", "\xC2\xA0y"},          // kept when not enclosed
      {"\"\xC2\xA0", "\"\"\"\xC2\xA0\""},  // kept when a quote encloses
      {"\n\xC2\xA0", "\"\n\xC2\xA0\""},    // kept when a lone LF encloses
      {"\xE2\x80\xA0,\xC3\xA0", "\"\xE2\x80\xA0,\xC3\xA0\""},  // other characters untouched
      {"\xC2\xA0\xC2\xA0,", "\",\""},
      {"\xC2,", "\"\xC2,\""},
  };
  for (const FieldCase& c : cases) {
    std::string line;
    // Only the field itself is appended: "plain" gives "plain" with no comma after it, so the
    // separator has to come from the code that joins the fields.
    convert::AppendCsvField(c.field, line);
    EXPECT_EQ(line, c.written) << c.field;
  }
}

// The counts are set by hand because no scan fills the grid; with no rows pushed, they alone
// decide the shape of the output.
SheetGrid Grid(int columns, std::int64_t rows) {
  SheetGrid grid;
  grid.title = "Data";
  grid.column_count = columns;
  grid.row_count = rows;
  return grid;
}

TEST(WorkbookCsv, AFieldNeedsQuotesForAnyOfFourBytesWhereverTheyStand) {
  // Fields are looked through eight bytes at a time: each byte, at every place of every length.
  for (const char filler : {'a', '\xC3', '\x7F', '\0'}) {
    // Lengths up to 20 give zero, one and two whole groups of eight bytes, with a tail of every
    // size from 0 to 7 after the first two of these.
    for (std::size_t length = 0; length <= 20; ++length) {
      // A zero byte, 0x7F and a byte with its top bit set are values where arithmetic on packed
      // bytes can spill into a neighbour, so they must not be taken for a special byte.
      const std::string plain(length, filler);
      EXPECT_TRUE(convert::IsPlainCsvField(plain)) << length;
      for (std::size_t at = 0; at < length; ++at) {
        for (const char special : {'"', ',', '\r', '\n'}) {
          std::string field = plain;
          field[at] = special;
          EXPECT_FALSE(convert::IsPlainCsvField(field))
              << length << " " << at << " " << int{special};
        }
      }
    }
  }
}

TEST(WorkbookCsv, EveryFieldIsFollowedByAComma) {
  SheetGrid grid = Grid(3, 3);
  grid.rows.push_back({1, {{1, "a"}, {3, "c"}}});
  // Row 2 is never pushed, yet the row count of 3 makes the writer fill it with three empty
  // fields.
  grid.rows.push_back({3, {{2, "x,y"}}});
  EXPECT_EQ(convert::GridToCsv(grid), "a,,c,\r\n,,,\r\n,\"x,y\",,\r\n");
  // Without columns each row is still a line end; without rows there is no text at all, whatever
  // the width.
  EXPECT_EQ(convert::GridToCsv(Grid(0, 2)), "\r\n\r\n");
  EXPECT_EQ(convert::GridToCsv(Grid(4, 0)), "");
}

TEST(WorkbookCsv, WritesTheFileBesideTheDocument) {
  workbook_test::Workbook book;
  // The file path is this text with the title and ".csv" put straight after it, so the slash has
  // to be here.
  book.target_dir = book.folder.str() + "/";
  SheetGrid grid = Grid(2, 1);
  grid.rows.push_back({1, {{1, "1"}, {2, "2"}}});
  // The new content is only 6 bytes, so a write that kept the old length would leave a visible
  // tail.
  book.Write("Data.csv", "old content that is longer");
  // A successful run must also empty the log left by an earlier one.
  book.error_log = "left over";
  convert::WriteGridsToCsv(book.context, {&grid, 1});
  EXPECT_EQ(book.Read("Data.csv"), "1,2,\r\n");
  EXPECT_EQ(book.console.text(), "");
  EXPECT_EQ(book.error_log, "");
}

TEST(WorkbookCsv, LongSheetsAreWrittenWhole) {
  workbook_test::Workbook book;
  book.target_dir = book.folder.str() + "/";
  SheetGrid grid = Grid(5, 300000);
  grid.rows.push_back({300000, {{5, "end"}}});
  convert::WriteGridsToCsv(book.context, {&grid, 1});
  std::string csv = book.Read("Data.csv");
  // Each empty row is five commas and CR LF, 7 bytes; the last row is four commas, "end", a comma
  // and CR LF, 10 bytes. That makes 2100003 bytes.
  EXPECT_EQ(csv.size(), 299999u * 7 + 10);
  EXPECT_EQ(csv.substr(csv.size() - 10), ",,,,end,\r\n");
}

struct FailureCase {
  const char* title;
  const char* description;
};

TEST(WorkbookCsv, CreationFailuresAreReportedWithTheRunTimeText) {
  workbook_test::Workbook book;
  book.target_dir = book.folder.str() + "/";
  std::filesystem::create_directories(book.folder.path() / "Folder.csv");
  const FailureCase cases[] = {
      {"a/b", "Invalid filename"},  // a delimiter would leave TargetDir
      {"../escape", "Invalid filename"},
      {"Folder", "File access denied"},  // a folder of that name stands there
  };
  for (const FailureCase& c : cases) {
    SheetGrid grid = Grid(1, 1);
    grid.title = c.title;
    // The console gathers text across calls, while the error log has to hold the newest report
    // alone without being cleared here.
    book.console.Clear();
    convert::WriteGridsToCsv(book.context, {&grid, 1});
    std::string expected = "Error occurred when trying to open " + book.target_dir + c.title +
                           ".csv\r\nError # " + c.description + "\r\n";
    EXPECT_EQ(book.console.text(), expected) << c.title;
    EXPECT_EQ(book.error_log, expected) << c.title;
    // The two lines of a report go out in one write, so other output can't come between them.
    EXPECT_EQ(book.console.writes().size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(book.folder.path().parent_path() / "escape.csv"));
  EXPECT_FALSE(std::filesystem::exists(book.folder.path() / "a"));

  SheetGrid long_name = Grid(1, 1);
  // With ".csv" the name is 304 bytes, past the 255 that common file systems allow.
  long_name.title = std::string(300, 'n');
  book.console.Clear();
  convert::WriteGridsToCsv(book.context, {&long_name, 1});
  EXPECT_NE(book.console.text().find("Error # Invalid filename\r\n"), std::string::npos);

  // A folder that has gone away.
  book.target_dir = book.folder.str() + "/gone/";
  SheetGrid grid = Grid(1, 1);
  book.console.Clear();
  convert::WriteGridsToCsv(book.context, {&grid, 1});
  EXPECT_EQ(book.console.text(), "Error occurred when trying to open " + book.target_dir +
                                     "Data.csv\r\nError # File not found\r\n");
}

TEST(WorkbookCsv, TitlesThatAreOnlyDotsStayInTheFolder) {
  workbook_test::Workbook book;
  book.target_dir = book.folder.str() + "/";
  // The suffix turns these into ordinary names: ".." becomes "...csv", "." becomes "..csv" and an
  // empty title becomes ".csv".
  for (const char* title : {"..", ".", ""}) {
    SheetGrid grid = Grid(1, 1);
    grid.title = title;
    convert::WriteGridsToCsv(book.context, {&grid, 1});
    EXPECT_EQ(book.Read(std::string(title) + ".csv"), ",\r\n") << title;
  }
  EXPECT_EQ(book.console.text(), "");
}

TEST(WorkbookCsv, ErrorNumbersMapToTheRunTimeTexts) {
  EXPECT_EQ(convert::CsvCreateErrorDescription(ENOENT), "File not found");
  EXPECT_EQ(convert::CsvCreateErrorDescription(ENAMETOOLONG), "Invalid filename");
  EXPECT_EQ(convert::CsvCreateErrorDescription(EMFILE), "Too many open files");
  EXPECT_EQ(convert::CsvCreateErrorDescription(ENFILE), "Too many open files");
  EXPECT_EQ(convert::CsvCreateErrorDescription(EACCES), "File access denied");
  EXPECT_EQ(convert::CsvCreateErrorDescription(EPERM), "File access denied");
  // An error number without a text of its own is reported by its number.
  EXPECT_EQ(convert::CsvCreateErrorDescription(ENOSPC), "I/O error " + std::to_string(ENOSPC));
}

}  // namespace

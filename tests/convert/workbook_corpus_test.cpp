// Real workbooks: every one of the corpus is unpacked with the system unzip and converted; none may
// crash, and a few known values are checked against what their parts hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/convert/workbook_fixture.h"
#include "tests/support/corpus.h"

namespace {

namespace fs = std::filesystem;

fs::path CorpusFolder() { return test_support::CorpusFolder() / "calamine"; }

std::string Quoted(const fs::path& path) {
  std::string text = "'";
  for (char c : path.string()) {
    if (c == '\'')
      text += "'\\''";
    else
      text += c;
  }
  return text + "'";
}

// Unpacks the workbook and converts it; the worksheet entries are those the archive holds.
bool ConvertWorkbook(const fs::path& workbook, workbook_test::Workbook& book) {
  std::string command = "unzip -qq -o " + Quoted(workbook) + " -d " + Quoted(book.folder.path()) +
                        " </dev/null >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !fs::is_directory(book.folder.path() / "xl"))
    return false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(book.folder.path() / "xl" / "worksheets", ec))
    if (entry.is_regular_file())
      book.entries.push_back("xl/worksheets/" + entry.path().filename().string());
  book.Convert();
  return true;
}

TEST(WorkbookCorpus, EveryWorkbookConverts) {
  fs::path folder = CorpusFolder();
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "corpus not found at " << folder << " (set DOCSALV_CORPUS to its folder)";
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "the unzip program is missing";
  std::vector<fs::path> workbooks;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".xlsx" || ext == ".xlsm") workbooks.push_back(entry.path());
  }
  std::sort(workbooks.begin(), workbooks.end());
  ASSERT_FALSE(workbooks.empty());
  int converted = 0;
  for (const fs::path& path : workbooks) {
    workbook_test::Workbook book;
    if (!ConvertWorkbook(path, book)) continue;  // not a zip archive (an encrypted workbook)
    ++converted;
    // Every sheet that was converted left a CSV file, unless the report says why not.
    std::size_t csv_files = 0;
    for (const auto& entry : fs::directory_iterator(book.folder.path()))
      if (entry.path().extension() == ".csv") ++csv_files;
    if (book.console.text().find("Err") == std::string::npos) {
      EXPECT_LE(book.entries.size(), csv_files + 1) << path;
    }
  }
  EXPECT_GT(converted, 20);
}

struct KnownValues {
  const char* workbook;
  std::map<std::string, std::string> files;  // CSV file name and its whole content
};

TEST(WorkbookCorpus, KnownValues) {
  fs::path folder = CorpusFolder();
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "corpus not found at " << folder << " (set DOCSALV_CORPUS to its folder)";
  const KnownValues cases[] = {
      // Three worksheets named by position; the chart sheet is no worksheet part.
      {"any_sheets.xlsx",
       {{"Visible.csv",
         "1,2,\r\n3,4,\r\n5,6,\r\n,,\r\n\"This workbook contains 4 sheets: Visible, Hidden, "
         "VeryHidden and Chart\",,\r\n"}}},
      // Phonetic reading runs are not part of the string.
      {"rph.xlsx",
       {{"Sheet1.csv",
         "\xE8\xAA\xB2\xE3\x81\x8D\xE3\x81\x8F\xE3\x80\x80\xE6\xAF\x9B\xE3\x81\x93,\r\n"}}},
      // Inline strings, with CDATA sections and a value element beside them.
      {"inlineStr_cdata.xlsx", {{"Sheet1.csv", "Hello CDATA,World,\r\n12345,NormalText,\r\n"}}},
      // A shared string that is a line feed written as a reference is enclosed in quotes.
      {"encoded_entities.xlsx", {{"Sheet1.csv", "&,\r\n\"\n\",\r\n"}}},
      // Rich-text runs joined; a plain t before the runs comes first.
      {"richtext-after-plain.xlsx",
       {{"Sheet1.csv",
         "abcd,abcd,abcd,abcd,\r\ntvalrval1rval2,rval1rval2,rval1rval2,rval1rval2,\r\n"}}},
      {"nonstandard-xml-ns-prefix.xlsx", {{"Sheet1.csv", "a,b,\r\n1,3,\r\n2,4,\r\n"}}},
  };
  for (const KnownValues& c : cases) {
    fs::path path = folder / c.workbook;
    if (!fs::exists(path)) {
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    workbook_test::Workbook book;
    ASSERT_TRUE(ConvertWorkbook(path, book)) << c.workbook;
    for (const auto& [file, content] : c.files) EXPECT_EQ(book.Read(file), content) << c.workbook;
  }
  // Pretty-printed parts: the inline strings of the first row of a requirements list.
  workbook_test::Workbook book;
  if (ConvertWorkbook(folder / "inlineStr_with_value.xlsx", book)) {
    EXPECT_TRUE(book.Read("Requirements.csv")
                    .starts_with("NN,Hierarchy,,Outline Number,ID,Name,Type,Description,\r\n"));
  }
}

}  // namespace

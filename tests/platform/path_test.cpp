// Path helpers: extension, folder part, drive part and entry names.
#include "platform/path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Path, ExtensionIsTakenFromTheFileNamePartOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.docx", ".docx"}, {"/a/REPORT.DOCX", ".DOCX"}, {"a.b/report", ""},
      {"archive.tar.gz", ".gz"}, {"word/", ""}, {"name.", "."}, {"", ""}, {".hidden", ".hidden"}};
  for (const auto& [path, ext] : cases) EXPECT_EQ(ExtractFileExt(path), ext) << path;
}

TEST(Path, FolderPartDropsTheDelimiterExceptAtTheRoot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b.docx", "/a"}, {"/b.docx", "/"}, {"b.docx", ""}, {"docs/b.docx", "docs"},
      {"/a/docs/", "/a/docs"}};
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderPartOf(path), folder) << path;
}

TEST(Path, DrivesAbsoluteAndEntryNames) {
  EXPECT_EQ(DrivePart("/data/out"), "/data/out");
  EXPECT_EQ(DrivePart("out"), "");
  EXPECT_EQ(MakeAbsolute("docs/a.docx", "/home/u"), "/home/u/docs/a.docx");
  EXPECT_EQ(MakeAbsolute("/x/a.docx", "/home/u"), "/x/a.docx");
  EXPECT_EQ(NativeEntryName("word\\_rels/document.xml.rels"), "word/_rels/document.xml.rels");
  EXPECT_EQ(JoinPath({"xl", "worksheets", "sheet1.xml"}), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(FolderName({"ppt", "slides"}), "ppt/slides/");
  EXPECT_EQ(IncludeTrailingDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingDelimiter("/a/"), "/a/");
}

}  // namespace
}  // namespace platform

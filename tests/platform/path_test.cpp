// Path helpers: extension, folder part, drive part and entry names.
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/byte_scan.h"

namespace platform {
namespace {

TEST(Path, ExtensionIsTakenFromTheFileNamePartOnly) {
  // The extension runs from the last dot after the last slash and includes the dot. So
  // "a.b/report" has none, "name." gives just ".", and a name that starts with its only dot is all
  // extension.
  const std::vector<std::pair<std::string, std::string>> cases = {{"report.docx", ".docx"},
                                                                  {"/a/REPORT.DOCX", ".DOCX"},
                                                                  {"a.b/report", ""},
                                                                  {"archive.tar.gz", ".gz"},
                                                                  {"word/", ""},
                                                                  {"name.", "."},
                                                                  {"", ""},
                                                                  {".hidden", ".hidden"}};
  for (const auto& [path, ext] : cases) EXPECT_EQ(ExtractFileExt(path), ext) << path;
}

TEST(Path, FolderPartDropsTheDelimiterExceptAtTheRoot) {
  // The root keeps its slash because dropping it would leave an empty string, the answer for a
  // bare "b.docx". A path that ends in a slash names the folder itself, so "/a/docs/" gives
  // "/a/docs", not "/a".
  const std::vector<std::pair<std::string, std::string>> cases = {{"/a/b.docx", "/a"},
                                                                  {"/b.docx", "/"},
                                                                  {"b.docx", ""},
                                                                  {"docs/b.docx", "docs"},
                                                                  {"/a/docs/", "/a/docs"}};
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderPartOf(path), folder) << path;
}

TEST(Path, DrivesAbsoluteAndEntryNames) {
  // An absolute path comes back whole here, a relative one as an empty string.
  EXPECT_EQ(DrivePart("/data/out"), "/data/out");
  EXPECT_EQ(DrivePart("out"), "");
  EXPECT_EQ(MakeAbsolute("docs/a.docx", "/home/u"), "/home/u/docs/a.docx");
  EXPECT_EQ(MakeAbsolute("/x/a.docx", "/home/u"), "/x/a.docx");
  EXPECT_EQ(NativeEntryName("word\\_rels/document.xml.rels"), "word/_rels/document.xml.rels");
  EXPECT_EQ(JoinPath({"xl", "worksheets", "sheet1.xml"}), "xl/worksheets/sheet1.xml");
  // Unlike JoinPath, the result ends in a delimiter, so a file name can be appended directly.
  EXPECT_EQ(FolderName({"ppt", "slides"}), "ppt/slides/");
  EXPECT_EQ(IncludeTrailingDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingDelimiter("/a/"), "/a/");
}

}  // namespace
}  // namespace platform

namespace {

// Names are searched eight bytes at a time: the sought byte at every place of texts shorter and
// longer than a word, once and twice, among bytes that differ from it only in the top bit or
// the lowest, must be found exactly where a plain loop finds it.
TEST(ByteScan, FindsEveryPlaceAsAPlainLoopWould) {
  for (const char sought : {'/', '*', '\\', '\x80', '\0'}) {
    // XORed with the sought byte, the first two fillers become 0x80 and 0x01, the values that
    // word-wide tests for a zero byte most easily mistake for a match. For '/' (0x2F) they are
    // 0xAF and 0x2E.
    const char near[] = {static_cast<char>(sought ^ 0x80), static_cast<char>(sought ^ 1), 'a'};
    // Lengths 0 to 20 cover the empty text, texts shorter than a word, exactly one and two words,
    // and a tail of up to four bytes after two words.
    for (std::size_t length = 0; length <= 20; ++length) {
      for (const char filler : near) {
        // An index equal to length stands for "not placed". With length 3, the pair (3, 3) leaves
        // the text without the sought byte, (1, 3) and (1, 1) place it once, and (1, 2) twice.
        for (std::size_t first = 0; first <= length; ++first) {
          for (std::size_t second = first; second <= length; ++second) {
            std::string text(length, filler);
            if (first < length) text[first] = sought;
            if (second < length) text[second] = sought;
            const std::string_view view(text);
            ASSERT_EQ(platform::FindLastByte(view, sought), view.rfind(sought))
                << length << " " << first << " " << second;
            ASSERT_EQ(platform::ContainsByte(view, sought),
                      view.find(sought) != std::string_view::npos)
                << length << " " << first << " " << second;
          }
        }
      }
    }
  }
}

}  // namespace

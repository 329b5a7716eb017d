// Output files: a link at the name is replaced, its target never written.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

TEST(OutputFile, LinkAtTheNameIsReplacedNotFollowed) {
  test_support::TempFolder tmp;
  const std::string outside = tmp.Sub("outside.txt");
  test_support::WriteFileBytes(outside, "keep me");
  std::filesystem::create_symlink(outside, tmp.Sub("Sheet.csv"));
  OutputFile file;
  ASSERT_TRUE(file.Create(tmp.Sub("Sheet.csv")));
  ASSERT_TRUE(file.Write("a,b,\r\n"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(test_support::ReadFileBytes(outside), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(tmp.Sub("Sheet.csv")));
  EXPECT_EQ(test_support::ReadFileBytes(tmp.Sub("Sheet.csv")), "a,b,\r\n");
}

TEST(InputFile, FolderIsNotAFileToRead) {
  test_support::TempFolder tmp;
  std::string bytes;
  int error = 0;
  EXPECT_FALSE(ReadWholeFile(tmp.str(), bytes, &error));
  EXPECT_TRUE(IsAccessDeniedError(error));
}

}  // namespace
}  // namespace platform

// Whole files in memory with a zero byte after them, mapped or read, whatever their size.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

std::string Content(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST(WholeFile, BytesFollowedByAZeroByteAtAnySize) {
  test_support::TempFolder tmp;
  const std::string path = tmp.Sub("part.xml");
  // Small files take ordinary pages, large ones huge pages; some end exactly on a page.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                           std::size_t{70000}, std::size_t{(1 << 20) - 1}, std::size_t{3 << 20}}) {
    SCOPED_TRACE(size);
    const std::string content = Content(size);
    test_support::WriteFileBytes(path, content);
    WholeFile file;
    ASSERT_EQ(file.Load(path), WholeFile::Outcome::kLoaded);
    EXPECT_TRUE(file.Bytes() == content);
    EXPECT_EQ(file.Bytes().data()[size], '\0');
    // Rewriting the file afterwards changes nothing that was loaded.
    test_support::WriteFileBytes(path, "x");
    EXPECT_TRUE(file.Bytes() == content);
    EXPECT_EQ(file.Bytes().data()[size], '\0');
  }
}

TEST(WholeFile, FailuresLeaveNothingLoaded) {
  test_support::TempFolder tmp;
  const std::string path = tmp.Sub("part.xml");
  test_support::WriteFileBytes(path, Content(100000));
  WholeFile file;
  ASSERT_EQ(file.Load(path), WholeFile::Outcome::kLoaded);
  EXPECT_EQ(file.Load(tmp.Sub("missing.xml")), WholeFile::Outcome::kOpenFailed);
  EXPECT_TRUE(file.Bytes().empty());
  EXPECT_EQ(file.Load(tmp.str()), WholeFile::Outcome::kOpenFailed);  // a folder
  EXPECT_TRUE(file.Bytes().empty());
  EXPECT_EQ(file.Bytes().data()[0], '\0');
}

}  // namespace
}  // namespace platform

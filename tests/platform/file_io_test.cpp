// Reading files: what can be read at any offset opens, what cannot is refused at once.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

TEST(InputFile, FolderIsNotAFileToRead) {
  test_support::TempFolder tmp;
  std::string bytes;
  int error = 0;
  // A read-only open of a folder succeeds on POSIX systems, so the refusal cannot come from open
  // alone, and its error must still count as access denied.
  EXPECT_FALSE(ReadWholeFile(tmp.str(), bytes, &error));
  EXPECT_TRUE(IsAccessDeniedError(error));
}

TEST(InputFile, FifoIsRefusedWithoutWaitingForAWriter) {
  test_support::TempFolder tmp;
  const std::string fifo = tmp.Sub("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  std::string bytes;
  int error = 0;
  // A blocking open of a FIFO for reading waits until a writer arrives, and none does here.
  EXPECT_FALSE(ReadWholeFile(fifo, bytes, &error));
  EXPECT_NE(error, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(InputFile, WholeFileReadsStopAtTheirBound) {
  test_support::TempFolder tmp;
  test_support::WriteFileBytes(tmp.Sub("f"), "12345");
  std::string bytes;
  int error = 0;
  EXPECT_TRUE(ReadWholeFile(tmp.Sub("f"), bytes, &error, 5));
  EXPECT_EQ(bytes, "12345");
  // The bound is inclusive: five bytes pass at 5 and fail at 4. The string still holds "12345"
  // from the read above, so finding it empty shows that a refused read clears it.
  EXPECT_FALSE(ReadWholeFile(tmp.Sub("f"), bytes, &error, 4));
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace platform

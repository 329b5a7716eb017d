// Multi-disk sets: the parts are joined for the listing and for the engine, the temporary copy
// goes away, and a missing part is asked for only on drives that are not fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/archive/archive_harness.h"
#include "tests/archive/fake_engine_access.h"

namespace archive_test {
namespace {

using test_support::BuildZip;
using test_support::ZipEntrySpec;

std::vector<ZipEntrySpec> Entries() {
  return {{.name = "one.txt", .data = std::string(3000, '1'), .method = 0},
          {.name = "dir/two.txt", .data = std::string(2000, '2'), .method = 0},
          {.name = "three.txt", .data = "three", .method = 8}};
}

int JoinedFilesIn(const test_support::TempFolder& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    if (e.path().filename().string().rfind("docsalv-join-", 0) == 0) ++n;
  return n;
}

class MultiDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    built = BuildZip(Entries(), {.archive_comment = "set"});
    parts = WriteSplitArchive(folder, "set", built, {2000, 4000});
    h.zip.TempDir = temp.str();
  }
  test_support::BuiltZip built;
  test_support::TempFolder folder;
  test_support::TempFolder temp;
  std::vector<std::string> parts;
  Harness h;
};

TEST_F(MultiDisk, ListedLikeTheWholeArchive) {
  ASSERT_EQ(parts.size(), 3u);
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.console.text(), "");
  ASSERT_EQ(h.zip.Count(), 3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h.zip.DirEntries()[i].StartOnDisk, 0);
    EXPECT_EQ(h.zip.DirEntries()[i].RelOffLocalHdr, built.local_header_offsets[i]);
  }
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"one.txt", "dir/two.txt", "three.txt"}));
  EXPECT_EQ(h.zip.ArchiveSize(), built.bytes.size());
  EXPECT_EQ(h.zip.ZipComment(), "set");
  EXPECT_EQ(JoinedFilesIn(temp), 0);
}

TEST(MultiDiskSet, DirectoryOnAnEarlierPart) {
  test_support::TempFolder folder;
  test_support::TempFolder temp;
  auto built = BuildZip(Entries());
  auto parts = WriteSplitArchive(folder, "early", built, {2500}, true);
  ASSERT_EQ(parts.size(), 3u);
  Harness h;
  h.zip.TempDir = temp.str();
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"one.txt", "dir/two.txt", "three.txt"}));
  EXPECT_EQ(h.zip.DirEntries()[2].RelOffLocalHdr, built.local_header_offsets[2]);
  EXPECT_EQ(JoinedFilesIn(temp), 0);

  // Without the earlier parts the directory cannot be reached; a removable drive asks for it.
  std::filesystem::remove(parts[1]);
  h.files.drive_type = platform::DriveType::kRemovable;
  h.zip.SetZipFileName(parts.back());
  EXPECT_EQ(h.dialogs.log,
            (std::vector<std::string>{"disk:Please insert disk volume 2 of 3\nin drive: " +
                                      folder.Sub("early.z02")}));
  EXPECT_EQ(h.zip.Count(), 0);
}

TEST_F(MultiDisk, LastPartAloneIsListedFromItsOwnDirectory) {
  std::filesystem::remove(parts[0]);
  std::filesystem::remove(parts[1]);
  h.zip.SetZipFileName(parts.back());
  EXPECT_EQ(h.zip.Count(), 3);
  EXPECT_EQ(h.zip.DirEntries()[0].StartOnDisk, 0);
  EXPECT_EQ(h.zip.DirEntries()[2].StartOnDisk, 2);
}

TEST_F(MultiDisk, MissingPartOnAFixedDriveIsNotAskedFor) {
  std::filesystem::remove(parts[1]);
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.dialogs.log.empty());
  EXPECT_EQ(h.messages, (Messages{{11001, "Input file does not exist"}}));
  EXPECT_EQ(JoinedFilesIn(temp), 0);
}

TEST_F(MultiDisk, MissingPartOnARemovableDriveIsAskedFor) {
  std::filesystem::remove(parts[1]);
  h.files.drive_type = platform::DriveType::kRemovable;
  h.zip.SetZipFileName(parts.back());
  ASSERT_EQ(h.dialogs.log.size(), 1u);
  EXPECT_EQ(h.dialogs.log[0],
            "disk:Please insert disk volume 2 of 3\nin drive: " + folder.Sub("set.z02"));
  EXPECT_EQ(h.messages, (Messages{{11001, "Input file does not exist"}}));
}

TEST_F(MultiDisk, UnattendedNeverAsks) {
  std::filesystem::remove(parts[1]);
  h.files.drive_type = platform::DriveType::kCdRom;
  h.zip.Unattended = true;
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.dialogs.log.empty());
  EXPECT_EQ(h.messages, (Messages{{11025, "Unattended disk spanning not implemented"}}));
  EXPECT_EQ(h.console.text(), "");
}

TEST_F(MultiDisk, EngineReadsTheJoinedCopyWhichIsRemovedAfterwards) {
  FakeEngine engine;
  ASSERT_TRUE(engine.ok());
  h.zip.LibraryDirectory = FakeEngineFolder(190);
  h.zip.SetZipFileName(parts.back());
  std::string seen_bytes;
  h.zip.OnProgress = [&](archive::ProgressType, const std::string&, std::uint32_t) {
    seen_bytes = test_support::ReadFileBytes(engine->zip_file_name);
  };
  engine->script = {{.action = kUnzActionNewFile, .size = 1, .text = "one.txt"}};
  h.zip.Extract();
  ASSERT_EQ(engine->calls, 1);
  EXPECT_NE(engine->zip_file_name, parts.back());
  EXPECT_EQ(engine->zip_file_name.rfind(temp.str(), 0), 0u);
  // The joined copy is the original archive, byte for byte.
  EXPECT_EQ(seen_bytes, built.bytes);
  EXPECT_EQ(JoinedFilesIn(temp), 0);
}

}  // namespace
}  // namespace archive_test

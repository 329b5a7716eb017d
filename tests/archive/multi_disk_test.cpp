// Multi-disk sets: the listing reads the directory where it lies without copying anything, the
// engine reads one joined copy made once per run and removed at its end, and a missing part is
// asked for only on drives that are not fixed.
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

int FilesIn(const test_support::TempFolder& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++n;
  return n;
}

class MultiDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    built = BuildZip(Entries(), {.archive_comment = "set"});
    parts = WriteSplitArchive(folder.str(), "set", built, {2000, 4000});
    h.zip.TempDir = temp.str();
  }
  test_support::BuiltZip built;
  test_support::TempFolder folder;
  test_support::TempFolder temp;
  std::vector<std::string> parts;
  Harness h;
};

TEST_F(MultiDisk, ListedFromTheLastPartAloneWithNothingCopied) {
  ASSERT_EQ(parts.size(), 3u);
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.console.text(), "");
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"one.txt", "dir/two.txt", "three.txt"}));
  // The entries as the directory stores them: each on its own disk, offsets within that disk
  // (the set's stream opens with the 4-byte spanning marker; disks start at 0, 2000 and 4000).
  const std::uint64_t disk_start[] = {0, 2000, 4000};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h.zip.DirEntries()[i].StartOnDisk, i);
    EXPECT_EQ(h.zip.DirEntries()[i].RelOffLocalHdr,
              built.local_header_offsets[i] + 4 - disk_start[i]);
  }
  // The size of the set as one archive, for the space check.
  EXPECT_EQ(h.zip.ArchiveSize(), built.bytes.size());
  EXPECT_EQ(h.zip.ZipComment(), "set");
  EXPECT_EQ(FilesIn(temp), 0);

  // Earlier parts are never read for a directory on the last one.
  std::filesystem::remove(parts[0]);
  std::filesystem::remove(parts[1]);
  h.zip.SetZipFileName(parts.back());
  EXPECT_EQ(h.zip.Count(), 3);
  EXPECT_TRUE(h.messages.empty());
}

TEST(MultiDiskSet, DirectoryOnAnEarlierPartIsReadFromThatPartOn) {
  test_support::TempFolder folder;
  test_support::TempFolder temp;
  auto built = BuildZip(Entries());
  auto parts = WriteSplitArchive(folder.str(), "early", built, {2500}, true);
  ASSERT_EQ(parts.size(), 3u);
  Harness h;
  h.zip.TempDir = temp.str();
  std::filesystem::remove(parts[0]);  // holds data only: not needed for the listing
  h.zip.SetZipFileName(parts.back());
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"one.txt", "dir/two.txt", "three.txt"}));
  EXPECT_EQ(h.zip.DirEntries()[2].StartOnDisk, 1);
  EXPECT_EQ(h.zip.DirEntries()[2].RelOffLocalHdr, built.local_header_offsets[2] + 4 - 2500);
  EXPECT_EQ(FilesIn(temp), 0);

  // Without the part the directory starts on, it cannot be read; a removable drive asks for it.
  std::filesystem::remove(parts[1]);
  h.files.drive_type = platform::DriveType::kRemovable;
  h.zip.SetZipFileName(parts.back());
  EXPECT_EQ(h.dialogs.log,
            (std::vector<std::string>{"disk:Please insert disk volume 2 of 3\nin drive: " +
                                      folder.Sub("early.z02")}));
  EXPECT_EQ(h.zip.Count(), 0);
}

TEST_F(MultiDisk, MissingPartIsWantedOnlyWhenTheSetIsJoinedAndAskedForOnlyOffFixedDrives) {
  FakeEngine engine;
  ASSERT_TRUE(engine.ok());
  h.zip.LibraryDirectory = FakeEngineFolder(190);
  struct Case {
    const char* what;
    platform::DriveType drive;
    bool unattended;
    Messages messages;
    std::size_t boxes;
  };
  for (const Case& c :
       {Case{
            "fixed", platform::DriveType::kFixed, false, {{11001, "Input file does not exist"}}, 0},
        Case{"removable",
             platform::DriveType::kRemovable,
             false,
             {{11001, "Input file does not exist"}},
             1},
        Case{"unattended",
             platform::DriveType::kCdRom,
             true,
             {{11025, "Unattended disk spanning not implemented"}},
             0}}) {
    SCOPED_TRACE(c.what);
    Harness fresh;
    fresh.zip.TempDir = temp.str();
    fresh.zip.LibraryDirectory = h.zip.LibraryDirectory;
    fresh.zip.Unattended = c.unattended;
    fresh.zip.Password = "x";  // no unattended-extract warning in the way
    fresh.files.drive_type = c.drive;
    test_support::TempFolder set_folder;
    auto set = WriteSplitArchive(set_folder.str(), "set", built, {2000, 4000});
    std::filesystem::remove(set[1]);
    fresh.zip.SetZipFileName(set.back());
    EXPECT_EQ(fresh.zip.Count(), 3);
    EXPECT_TRUE(fresh.messages.empty());
    fresh.zip.Extract();
    EXPECT_EQ(fresh.messages, c.messages);
    EXPECT_EQ(fresh.dialogs.log.size(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(fresh.dialogs.log[0],
                "disk:Please insert disk volume 2 of 3\nin drive: " + set_folder.Sub("set.z02"));
    }
    EXPECT_EQ(FilesIn(temp), 0);
  }
  EXPECT_EQ(engine->calls, 0);
}

TEST_F(MultiDisk, EngineReadsOneJoinedCopyPerRunRemovedAtItsEnd) {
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
  const std::string first_copy = engine->zip_file_name;
  EXPECT_NE(first_copy, parts.back());
  EXPECT_EQ(first_copy.rfind(temp.str(), 0), 0u);
  // The joined copy is the original archive, byte for byte.
  EXPECT_EQ(seen_bytes, built.bytes);
  // The next batch of the run reads the same copy.
  h.zip.Extract();
  ASSERT_EQ(engine->calls, 2);
  EXPECT_EQ(engine->zip_file_name, first_copy);
  EXPECT_EQ(FilesIn(temp), 1);
  h.zip.DiscardJoinedCopy();
  EXPECT_EQ(FilesIn(temp), 0);
}

TEST_F(MultiDisk, CopyThatCannotBeMadeIsReportedAndNothingIsExtracted) {
  FakeEngine engine;
  ASSERT_TRUE(engine.ok());
  h.zip.LibraryDirectory = FakeEngineFolder(190);
  h.zip.TempDir = temp.Sub("missing");
  h.zip.SetZipFileName(parts.back());
  h.zip.Extract();
  EXPECT_EQ(engine->calls, 0);
  const std::string text = "Cannot make the joined copy of the multi-disk set in " +
                           temp.Sub("missing") + ": No such file or directory";
  EXPECT_EQ(h.messages, (Messages{{10505, text}}));
  EXPECT_EQ(h.console.text(), text + "\r\n");
}

}  // namespace
}  // namespace archive_test

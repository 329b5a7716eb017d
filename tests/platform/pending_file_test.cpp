// Files that take their name only when complete: links and hard links at the name keep what they
// point to, every failing call (write, close, rename) leaves the earlier file as it was and no
// temporary file behind, and removal below a folder never follows a link.
#include "platform/pending_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// Names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The order in which directory_iterator yields names is unspecified, so comparing with a fixed
  // list needs the sort.
  std::sort(names.begin(), names.end());
  return names;
}

// A failed write only ends the loop; Commit is still called and its result alone is returned. This
// relies on PendingFile remembering the failed write and refusing the commit.
bool WriteAndCommit(const std::string& folder, const std::string& name,
                    const std::vector<std::string>& pieces) {
  PendingFile file;
  if (!file.Create(folder, ".tmp")) return false;
  for (const std::string& piece : pieces)
    if (!file.Write(piece)) break;
  return file.Commit(name);
}

TEST(PendingFile, ReplacesTheNameAndNeverWritesWhatStoodThere) {
  test_support::TempFolder tmp;
  const std::string folder = tmp.Sub("out");
  fs::create_directories(folder);
  WriteFileBytes(tmp.Sub("outside.txt"), "keep me");
  fs::create_symlink(tmp.Sub("outside.txt"), folder + "/linked.csv");
  WriteFileBytes(folder + "/hard.csv", "old");
  fs::create_hard_link(folder + "/hard.csv", tmp.Sub("other-name.csv"));

  // Opening the existing names for writing would follow the link into outside.txt and, for
  // hard.csv, change the data it shares with other-name.csv. A new file renamed over the name
  // replaces only that folder entry, so both neighbours keep their contents.
  ASSERT_TRUE(WriteAndCommit(folder, "linked.csv", {"a,b,\r\n"}));
  ASSERT_TRUE(WriteAndCommit(folder, "hard.csv", {"new", "er"}));
  EXPECT_EQ(ReadFileBytes(tmp.Sub("outside.txt")), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder + "/linked.csv"));
  EXPECT_EQ(ReadFileBytes(folder + "/linked.csv"), "a,b,\r\n");
  EXPECT_EQ(ReadFileBytes(folder + "/hard.csv"), "newer");
  EXPECT_EQ(ReadFileBytes(tmp.Sub("other-name.csv")), "old");
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"hard.csv", "linked.csv"}));
}

TEST(PendingFile, EveryFailingCallLeavesTheEarlierFileAndNoTemporaryOne) {
  using Call = test_support::FileFaults::Call;
  struct Case {
    const char* what;
    test_support::FileFaults::Plan plan;
  };
  // Each plan holds the call to fail, which occurrence of it fails, and the errno to report. Three
  // pieces are written per file, so write 2 is the middle one and write 3 the last.
  for (const Case& c : {Case{"first write, disk full", {Call::kWrite, 1, ENOSPC}},
                        Case{"middle write, I/O error", {Call::kWrite, 2, EIO}},
                        Case{"last write, quota", {Call::kWrite, 3, EDQUOT}},
                        Case{"close reports the loss", {Call::kClose, 1, EIO}},
                        Case{"rename refused", {Call::kRename, 1, EACCES}}}) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder tmp;
    WriteFileBytes(tmp.Sub("Sheet.csv"), "good old copy");
    // Declared outside the inner block so that it is still alive when the folder is listed: the
    // temporary file must be gone because Commit failed, not because the destructor ran.
    PendingFile file;
    {
      // The faults last only for this block, so the setup before it and the checks after it use
      // working file calls.
      test_support::FileFaults faults(c.plan);
      ASSERT_TRUE(file.Create(tmp.str(), ".csv"));
      // The results of Write are ignored, so Commit has to report an earlier failure itself.
      for (const char* piece : {"one,", "two,", "three\r\n"}) file.Write(piece, 4);
      EXPECT_FALSE(file.Commit("Sheet.csv"));
    }
    // The first error must survive the calls that follow it: when write 1 fails with ENOSPC, two
    // more writes and the commit must not replace it.
    EXPECT_EQ(file.error(), c.plan.error);
    EXPECT_EQ(ReadFileBytes(tmp.Sub("Sheet.csv")), "good old copy");
    EXPECT_EQ(NamesIn(tmp.str()), std::vector<std::string>{"Sheet.csv"});
  }
}

TEST(PendingFile, AbandonedOrDroppedFilesLeaveNothing) {
  test_support::TempFolder tmp;
  {
    PendingFile file;
    ASSERT_TRUE(file.Create(tmp.str(), ".csv"));
    ASSERT_TRUE(file.Write("partial"));
    EXPECT_TRUE(fs::exists(file.Path()));
  }
  PendingFile kept;
  ASSERT_TRUE(kept.Create(tmp.str(), ".zip"));
  // Close neither gives the file its final name nor deletes it; it stays under its temporary name
  // until Commit or Abandon. The count of one below also shows that the file dropped in the block
  // above is gone.
  ASSERT_TRUE(kept.Close());
  EXPECT_EQ(NamesIn(tmp.str()).size(), 1u);
  kept.Abandon();
  EXPECT_TRUE(NamesIn(tmp.str()).empty());
}

TEST(PendingFile, FreeNameIsTakenAtOnceAndGivenBackWhenTheFileCannotBeCompleted) {
  test_support::TempFolder tmp;
  WriteFileBytes(tmp.Sub("taken.txt"), "stays");
  const Descriptor folder = OpenBaseFolder(tmp.str());
  ASSERT_TRUE(folder.valid());
  PendingFile taken;
  // Unlike Create followed by Commit, this never replaces: an existing name yields kTaken and its
  // file keeps its content.
  EXPECT_EQ(taken.CreateAtFreeName(folder, "taken.txt"), PendingFile::AtName::kTaken);
  EXPECT_EQ(ReadFileBytes(tmp.Sub("taken.txt")), "stays");

  PendingFile kept;
  ASSERT_EQ(kept.CreateAtFreeName(folder, "kept.txt"), PendingFile::AtName::kCreated);
  ASSERT_TRUE(kept.Write("whole"));
  // The file has carried its final name since creation, so Commit here marks it as complete, and
  // without that the destructor would remove it, as happens to cut.txt below.
  ASSERT_TRUE(kept.Commit("kept.txt"));
  {
    PendingFile cut;
    ASSERT_EQ(cut.CreateAtFreeName(folder, "cut.txt"), PendingFile::AtName::kCreated);
    ASSERT_TRUE(cut.Write("half of it"));
    // Dropped before completion: the name is free again.
  }
  EXPECT_EQ(NamesIn(tmp.str()), (std::vector<std::string>{"kept.txt", "taken.txt"}));
  EXPECT_EQ(ReadFileBytes(tmp.Sub("kept.txt")), "whole");
}

TEST(RemoveFileBelow, NeverThroughALink) {
  test_support::TempFolder tmp;
  const std::string base = tmp.Sub("doc");
  const std::string elsewhere = tmp.Sub("elsewhere");
  fs::create_directories(base + "/word");
  fs::create_directories(base + "/xl/worksheets");
  fs::create_directories(elsewhere);
  WriteFileBytes(elsewhere + "/slide1.xml", "not ours");
  WriteFileBytes(elsewhere + "/document.xml", "not ours either");
  fs::create_directories(base + "/ppt");
  // Here a folder in the middle of the path is a link, while sheet1.xml below is a link in the
  // last place. The two are treated differently: the first must not be passed through, the second
  // is itself the entry to remove.
  fs::create_directory_symlink(elsewhere, base + "/ppt/slides");
  WriteFileBytes(base + "/word/document.xml", "stale");
  fs::create_symlink(elsewhere + "/document.xml", base + "/xl/worksheets/sheet1.xml");
  // A folder that bears a file's name, to show that removal does not take it for a file.
  fs::create_directories(base + "/xl/worksheets/sheet2.xml");

  struct Case {
    const char* relative;
    RemoveOutcome outcome;
  };
  NativeFileSystem files;
  // slide1.xml exists behind the linked folder, so its removal is refused, but slide2.xml exists
  // nowhere and counts as absent although its path crosses the same link. For sheet1.xml the link
  // goes and its target stays. The folder sheet2.xml counts as absent because no file has that
  // name.
  for (const Case& c : {Case{"word/document.xml", RemoveOutcome::kRemoved},
                        Case{"word/missing.xml", RemoveOutcome::kAbsent},
                        Case{"nofolder/x.xml", RemoveOutcome::kAbsent},
                        Case{"ppt/slides/slide1.xml", RemoveOutcome::kRefused},
                        Case{"ppt/slides/slide2.xml", RemoveOutcome::kAbsent},
                        Case{"xl/worksheets/sheet1.xml", RemoveOutcome::kRemoved},
                        Case{"xl/worksheets/sheet2.xml", RemoveOutcome::kAbsent}}) {
    EXPECT_EQ(files.RemoveFileBelow(base + "/", c.relative), c.outcome) << c.relative;
  }
  EXPECT_FALSE(fs::exists(base + "/word/document.xml"));
  // is_symlink looks at the entry itself, whereas exists would follow a link to its target.
  EXPECT_FALSE(fs::is_symlink(base + "/xl/worksheets/sheet1.xml"));
  EXPECT_EQ(ReadFileBytes(elsewhere + "/slide1.xml"), "not ours");
  EXPECT_EQ(ReadFileBytes(elsewhere + "/document.xml"), "not ours either");
}

}  // namespace
}  // namespace platform

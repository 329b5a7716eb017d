// The engine when its output fails: a write, the close that reports a lost write, or the rename
// that gives the file its name. The entry is reported with its path and the system's reason, the
// file that stood at the name keeps its content, no temporary file is left, and the next entry is
// still extracted.
#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/file_faults.h"

namespace engine_test {
namespace {

using test_support::FileFaults;
using test_support::ZipBytes;

TEST(EngineOutputFaults, FailedOutputKeepsTheEarlierFileAndLeavesNoTemporaryOne) {
  struct Case {
    const char* what;
    FileFaults::Plan plan;
    const char* reason;
  };
  for (const Case& c :
       {Case{"write, disk full", {FileFaults::Call::kWrite, 1, ENOSPC}, "No space left on device"},
        Case{"close, lost write", {FileFaults::Call::kClose, 1, EIO}, "Input/output error"},
        Case{"rename refused", {FileFaults::Call::kRename, 1, EACCES}, "Permission denied"}}) {
    SCOPED_TRACE(c.what);
    EngineHarness h;
    test_support::WriteFileBytes(h.folder.Sub("out/a.txt"), "earlier copy");
    std::int32_t extracted = 0;
    {
      FileFaults faults(c.plan);
      extracted = h.Run(ZipBytes({Entry("a.txt", std::string(5000, 'a')), Entry("b.txt", "next")}));
    }
    EXPECT_EQ(extracted, 1);
    EXPECT_TRUE(h.HasMessage(unz::kErrWrite, "error:  cannot write " + h.folder.Sub("out/a.txt") +
                                                 " (" + c.reason + ")"));
    EXPECT_EQ(h.Out("a.txt"), "earlier copy");
    EXPECT_EQ(h.Out("b.txt"), "next");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.folder.Sub("out")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

}  // namespace
}  // namespace engine_test

// Small entries are decoded here and their files finished on a second thread. The caller must
// see exactly what a run that writes each file itself gives: every report in entry order (an
// entry's outcome before the next entry's first report), the files' bytes and times, a failed
// write reported for its own entry, and an entry named like an earlier one deciding on what that
// one left behind.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/unz/file_finisher.h"
#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/file_faults.h"

namespace engine_test {
namespace {

using test_support::Crc32;
using test_support::FileFaults;
using test_support::ZipBytes;
using test_support::ZipEntrySpec;

// Every report but progress, as "action code text".
std::vector<std::string> Reports(const EngineHarness& h) {
  std::vector<std::string> out;
  for (const Recorded& r : h.records) {
    if (r.action == kUnzActionProgress || r.action == kUnzActionTick) continue;
    out.push_back(std::to_string(r.action) + " " + std::to_string(r.code) + " " + r.text);
  }
  return out;
}

std::string Report(int32_t action, int32_t code, const std::string& text) {
  return std::to_string(action) + " " + std::to_string(code) + " " + text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EngineFinishBehind, ReportsComeInEntryOrderWhateverTheOutcome) {
  // A run's first few small files are written by the run itself; the cases come after them.
  std::vector<ZipEntrySpec> entries;
  const std::size_t lead = unz::FileFinisher::kWrittenHereFirst;
  for (std::size_t i = 0; i < lead; ++i)
    entries.push_back(Entry("lead/" + std::to_string(i) + ".txt", "x"));
  ZipEntrySpec bad_crc = Entry("b.txt", "beta");
  bad_crc.stored_crc = 0x12345678;
  for (const ZipEntrySpec& e :
       {Entry("a.txt", "alpha"), bad_crc, Entry("../evil.txt", "no"), Entry("c.txt", "gamma"),
        Entry("c.txt", "gamma again"), Entry("d.txt", "delta"), Entry("e.txt", "epsilon")})
    entries.push_back(e);
  const std::string archive = ZipBytes(entries);
  const std::string new_file = std::to_string(kUnzActionNewFile) + " 0 ";
  struct Case {
    const char* what;
    bool overwrite;
    int failing_write;  // 1-based among the writes of the files after the lead; 0 for none
    std::int32_t extracted;
    std::vector<std::string> c_and_d;  // reports from the first c.txt to d.txt's outcome
    std::vector<std::string> files;
    const char* c_content;
  };
  for (const Case& c : {
           Case{"second c.txt kept out, d.txt's write fails",
                false,
                4,
                4,
                {"c.txt", "c.txt", "kept", "skipped", "d.txt", "d failed"},
                {"a.txt", "b.txt", "c.txt", "e.txt"},
                "gamma"},
           Case{"second c.txt replaces the first",
                true,
                0,
                6,
                {"c.txt", "c.txt", "d.txt"},
                {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
                "gamma again"},
           Case{"the first c.txt fails: the second finds the name free",
                false,
                3,
                5,
                {"c.txt", "c failed", "c.txt", "d.txt"},
                {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
                "gamma again"},
       }) {
    SCOPED_TRACE(c.what);
    EngineHarness h;
    h.overwrite = c.overwrite;
    std::int32_t extracted = 0;
    {
      std::optional<FileFaults> faults;
      if (c.failing_write > 0)
        faults.emplace(FileFaults::Plan{FileFaults::Call::kWrite,
                                        c.failing_write + static_cast<int>(lead), ENOSPC});
      extracted = h.Run(archive);
    }
    const std::string base = h.folder.Sub("out/");
    std::vector<std::string> expected = {
        Report(kUnzActionTotalFiles, 0, ""),
        Report(kUnzActionTotalSize, 0, ""),
    };
    for (std::size_t i = 0; i < lead; ++i) expected.push_back(new_file + entries[i].name);
    for (const std::string& report :
         {new_file + "a.txt", new_file + "b.txt",
          Report(kUnzActionMessage, unz::kErrCrc,
                 unz::messages::CrcMismatch("b.txt", 0x12345678, Crc32("beta"))),
          new_file + "../evil.txt",
          Report(kUnzActionMessage, unz::kErrUnsafeName, unz::messages::UnsafeName("../evil.txt")),
          Report(kUnzActionSkipped, unz::kErrUnsafeName, "../evil.txt")})
      expected.push_back(report);
    for (const std::string& step : c.c_and_d) {
      if (step == "kept")
        expected.push_back(
            Report(kUnzActionMessage, 0, unz::messages::ExistingKept(base + "c.txt")));
      else if (step == "skipped")
        expected.push_back(Report(kUnzActionSkipped, unz::kErrExists, "c.txt"));
      else if (step == "c failed" || step == "d failed")
        expected.push_back(Report(kUnzActionMessage, unz::kErrWrite,
                                  unz::messages::WriteFailed(base + step.substr(0, 1) + ".txt",
                                                             "No space left on device")));
      else
        expected.push_back(new_file + step);
    }
    expected.push_back(new_file + "e.txt");
    expected.push_back(Report(kUnzActionEndOfBatch, 0, ""));
    std::vector<std::string> got = Reports(h);
    // The totals' figures are another test's business.
    for (std::size_t i = 0; i < 2 && i < got.size(); ++i)
      got[i] = got[i].substr(0, got[i].find(' ')) + " 0 ";
    EXPECT_EQ(got, expected);
    EXPECT_EQ(extracted, c.extracted + static_cast<std::int32_t>(lead));
    std::vector<std::string> files = FilesIn(h.folder.Sub("out"));
    std::erase_if(files, [](const std::string& name) { return name.starts_with("lead/"); });
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(h.Out("c.txt"), c.c_content);
    EXPECT_EQ(h.Out("e.txt"), "epsilon");
  }
}

TEST(EngineFinishBehind, ManyFilesInSeveralFoldersKeepTheirBytesAndTimes) {
  // More files than are ever finished at once, in folders that change as the run goes on: each
  // folder must stay open until its last file is finished.
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 120; ++i) {
    ZipEntrySpec e = Entry(
        std::string("f")
            .append(std::to_string(i / 25))
            .append("/n")
            .append(std::to_string(i))
            .append(".txt"),
        std::string(static_cast<std::size_t>(i * 37 % 3000), static_cast<char>('a' + i % 26)) +
            std::to_string(i),
        i % 3 == 0 ? 0 : 8);
    e.dos_date_time = 0x5A8C6000 + static_cast<std::uint32_t>(i % 30);  // seconds / 2
    entries.push_back(e);
  }
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes(entries)), 120);
  std::vector<std::string> names;
  for (const Recorded& r : h.Of(kUnzActionNewFile)) names.push_back(r.text);
  ASSERT_EQ(names.size(), entries.size());
  struct stat first {};
  ASSERT_EQ(::stat(h.folder.Sub("out/" + entries[0].name).c_str(), &first), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(names[i], entries[i].name);
    EXPECT_EQ(h.Out(entries[i].name), entries[i].data);
    struct stat st {};
    ASSERT_EQ(::stat(h.folder.Sub("out/" + entries[i].name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime - first.st_mtime, static_cast<time_t>(2 * (i % 30)));
  }
  EXPECT_TRUE(h.Messages(true).empty());
  EXPECT_EQ(FilesIn(h.folder.Sub("out")).size(), entries.size());
}

}  // namespace
}  // namespace engine_test

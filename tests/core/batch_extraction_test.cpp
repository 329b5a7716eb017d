// Batch plans of the extraction run: which names each pass extracts, for chosen free-space figures.
#include "core/batch_extraction.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace core {
namespace {

// Stands in for the disk and the user while the list and archive batch runs are checked pass by
// pass. A test scripts free-space figures and retry answers into this host, hands it to
// ExtractListInBatches or ExtractArchiveInBatches, then reads back the recorded passes and
// counters. Names are their own indices, so a pass can be compared as a high-low range. Both runs
// work from the last index down to 0.
class RecordingHost final : public IBatchHost {
 public:
  std::optional<std::uint64_t> MeasureFreeSpace() override {
    ++measurements;
    // Scripted figures are used up first, one per measurement; after that free_default answers,
    // and left unset it means the free space is unknown.
    if (free_script.empty()) return free_default;
    auto v = free_script.front();
    free_script.pop_front();
    return v;
  }
  bool ExtractBatch(const TStringList& batch) override {
    passes.push_back(batch);
    return extract_ok;
  }
  void ReportTooLittleSpace() override { ++too_little; }
  bool AskRetryWhenNothingFits() override {
    ++asked;
    // With no answer left the reply is no, so a run that keeps asking comes to an end.
    if (retry_answers.empty()) return false;
    bool a = retry_answers.front();
    retry_answers.pop_front();
    return a;
  }

  std::optional<std::uint64_t> free_default;
  std::deque<std::optional<std::uint64_t>> free_script;
  std::deque<bool> retry_answers;
  bool extract_ok = true;
  std::vector<TStringList> passes;
  int too_little = 0, asked = 0, measurements = 0;
};

TStringList Names(int count) {
  TStringList names;
  for (int i = 0; i < count; ++i) names.push_back(std::to_string(i));
  return names;
}

// Each pass as "high-low" index ranges (names are their indices).
std::vector<std::string> Ranges(const std::vector<TStringList>& passes) {
  std::vector<std::string> out;
  for (const TStringList& p : passes) out.push_back(p.front() + "-" + p.back());
  return out;
}

struct ListCase {
  const char* label;
  int names;
  std::optional<std::uint64_t> free;
  std::vector<std::string> ranges;
  int too_little;
};

TEST(ListBatches, StrideFollowsFreeSpace) {
  // Passes end on multiples of the stride, so the highest pass takes the remainder: 10 names at
  // stride 3 give index 9 alone, then 8-6, 5-3 and 2-0.
  const std::vector<ListCase> cases = {
      {"unknown free space keeps stride 100", 250, std::nullopt, {"249-200", "199-100", "99-0"}, 0},
      {"100001 bytes: stride 3", 10, 100001, {"9-9", "8-6", "5-3", "2-0"}, 0},
      {"350000 bytes: stride 3", 10, 350000, {"9-9", "8-6", "5-3", "2-0"}, 0},
      {"1000000 bytes: stride 10", 25, 1000000, {"24-20", "19-10", "9-0"}, 0},
      {"exactly 100000 bytes stops", 10, 100000, {}, 1},
      {"one name", 1, 5000000, {"0-0"}, 0},
      {"no names", 0, 5000000, {}, 0},
  };
  for (const ListCase& c : cases) {
    RecordingHost host;
    host.free_default = c.free;
    ExtractListInBatches(Names(c.names), host);
    EXPECT_EQ(Ranges(host.passes), c.ranges) << c.label;
    EXPECT_EQ(host.too_little, c.too_little) << c.label;
  }
}

TEST(ListBatches, EachPassMeasuresAgainAndStopsWhenSpaceRunsOut) {
  RecordingHost host;
  // The first figure gives stride 10 and the pass 24-20; the second is exactly the limit, so names
  // 19 to 0 are never extracted.
  host.free_script = {1000000, 100000};
  ExtractListInBatches(Names(25), host);
  EXPECT_EQ(Ranges(host.passes), (std::vector<std::string>{"24-20"}));
  EXPECT_EQ(host.too_little, 1);
  EXPECT_EQ(host.measurements, 2);
}

TEST(ListBatches, FailedExtractEndsTheRun) {
  RecordingHost host;
  // 250 names with unknown free space would take three passes; the host records the first before
  // refusing it.
  host.extract_ok = false;
  ExtractListInBatches(Names(250), host);
  EXPECT_EQ(host.passes.size(), 1u);
}

archive::ZipDirEntries Entries(const std::vector<std::uint32_t>& sizes) {
  std::vector<archive::ZipDirEntry> entries;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    archive::ZipDirEntry e;
    e.FileName = std::to_string(i);
    e.UncompressedSize = sizes[i];
    entries.push_back(e);
  }
  return archive::ZipDirEntries(std::move(entries));
}

TEST(ArchiveBatches, FillsEachPassUpToTheFreeSpace) {
  RecordingHost host;
  host.free_default = 250;
  ExtractArchiveInBatches(Entries({100, 100, 100, 100, 100}), host);
  // Sum must stay below the free space: two entries per pass, the last pass takes entry 0.
  EXPECT_EQ(Ranges(host.passes), (std::vector<std::string>{"4-3", "2-1", "0-0"}));
  EXPECT_EQ(host.asked, 0);
}

TEST(ArchiveBatches, NothingFitsAsksAndRetriesFromTheSameEntry) {
  RecordingHost host;
  // Entry 1 needs 100 bytes, so 50 fails twice and each yes leads to a new measurement; at 1000
  // both entries fit in one pass.
  host.free_script = {50, 50, 1000};
  host.retry_answers = {true, true};
  ExtractArchiveInBatches(Entries({100, 100}), host);
  EXPECT_EQ(host.asked, 2);
  EXPECT_EQ(Ranges(host.passes), (std::vector<std::string>{"1-0"}));
}

TEST(ArchiveBatches, NothingFitsAndNoRetryEnds) {
  RecordingHost host;  // free space unknown: not even one entry fits
  ExtractArchiveInBatches(Entries({1, 2, 3}), host);
  EXPECT_EQ(host.asked, 1);
  EXPECT_TRUE(host.passes.empty());
}

TEST(ArchiveBatches, AfterAPartialPassTheNextEntryThatDoesNotFitEndsWithAQuestion) {
  RecordingHost host;
  // 150 holds entry 2 but not 2 and 1 together; at 50 entry 1 fails, and with no answer scripted
  // the run ends there.
  host.free_script = {150, 50};
  ExtractArchiveInBatches(Entries({100, 100, 100}), host);
  EXPECT_EQ(Ranges(host.passes), (std::vector<std::string>{"2-2"}));
  EXPECT_EQ(host.asked, 1);
}

}  // namespace
}  // namespace core

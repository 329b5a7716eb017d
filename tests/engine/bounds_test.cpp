// Entry bounds: the one-pass check used for a few selected entries and the sorted sweep used for
// many must agree on every archive, and both measure against entries that are not selected.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/unz/archive_reader.h"
#include "engine/unz/entry_bounds.h"
#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/zip_writer.h"

namespace {

using engine_test::EngineHarness;
using engine_test::Entry;

constexpr std::size_t kOffsetField = 42;

// Points entry `from`'s central header at entry `to`'s local header plus `shift`.
std::string Redirect(test_support::BuiltZip built, std::size_t from, std::size_t to,
                     std::size_t shift) {
  test_support::PutLe32(built.bytes, built.central_header_offsets[from] + kOffsetField,
                        static_cast<std::uint32_t>(built.local_header_offsets[to] + shift));
  return built.bytes;
}

std::vector<test_support::ZipEntrySpec> FiveEntries() {
  std::vector<test_support::ZipEntrySpec> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back(Entry(std::string("f").append(std::to_string(i)).append(".txt"),
                            std::string(3000 + i * 100, static_cast<char>('a' + i))));
  return entries;
}

struct BoundsCase {
  const char* what;
  std::string archive;
};

TEST(EntryBounds, PairwiseAndSweptAgree) {
  const test_support::BuiltZip clean = test_support::BuildZip(FiveEntries());
  test_support::BuiltZip outside = clean;
  test_support::PutLe32(outside.bytes, outside.central_header_offsets[2] + kOffsetField,
                        0x7FFFFFF0u);  // beyond the directory: not this archive's data
  const std::vector<BoundsCase> cases = {
      {"clean", clean.bytes},
      {"same offset", Redirect(clean, 3, 1, 0)},
      {"inside another", Redirect(clean, 4, 0, 10)},
      {"last onto first", Redirect(clean, 4, 0, 0)},
      {"offset outside", outside.bytes},
  };
  // Every entry kept, or only some: the bounds of the kept ones are measured against all.
  const std::vector<std::pair<const char*, unz::EntryFilter>> filters = {
      {"all kept", [](std::string_view) { return true; }},
      {"odd ones kept", [](std::string_view name) { return name == "f1.txt" || name == "f3.txt"; }},
  };
  for (const BoundsCase& c : cases) {
    for (const auto& [kept, filter] : filters) {
      SCOPED_TRACE(std::string(c.what) + ", " + kept);
      unz::MemorySource source(c.archive);
      unz::Directory dir;
      ASSERT_EQ(unz::ReadDirectory(source, dir, filter), unz::ReadOutcome::kOk);
      std::vector<std::size_t> all(dir.entries.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      // The directory read in order gives the bounds at once; the passes must agree with it.
      unz::EntryBounds at_once, pairwise, swept;
      ASSERT_TRUE(unz::ComputeEntryBounds(source, dir, all, at_once));
      const bool in_order = dir.listed_in_order;
      EXPECT_EQ(in_order, std::string_view(c.what) == "clean" ||
                              std::string_view(c.what) == "offset outside");
      dir.listed_in_order = false;
      ASSERT_TRUE(unz::ComputeEntryBounds(source, dir, all, pairwise, all.size()));
      ASSERT_TRUE(unz::ComputeEntryBounds(source, dir, all, swept, 0));
      EXPECT_EQ(pairwise.overlaps, swept.overlaps);
      EXPECT_EQ(at_once.overlaps, pairwise.overlaps);
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (!pairwise.overlaps[i]) {
          EXPECT_EQ(pairwise.limits[i], swept.limits[i]) << i;
          EXPECT_EQ(at_once.limits[i], pairwise.limits[i]) << i;
        }
      }
    }
  }
}

TEST(EntryBounds, CleanArchiveLimitsEachEntryByTheNext) {
  const test_support::BuiltZip built = test_support::BuildZip(FiveEntries());
  unz::MemorySource source(built.bytes);
  unz::Directory dir;
  ASSERT_EQ(unz::ReadDirectory(source, dir, [](std::string_view) { return true; }),
            unz::ReadOutcome::kOk);
  const std::vector<std::size_t> picked = {1, 4};
  unz::EntryBounds bounds;
  ASSERT_TRUE(unz::ComputeEntryBounds(source, dir, picked, bounds));
  EXPECT_EQ(bounds.limits[1], built.local_header_offsets[2]);
  EXPECT_EQ(bounds.limits[4], built.central_directory_offset);
  EXPECT_FALSE(bounds.overlaps[1]);
  EXPECT_FALSE(bounds.overlaps[4]);
}

TEST(EntryBounds, RecordPointingIntoAnotherEntryIsReadFromItsOwnHeader) {
  // Only the second entry is asked for, and its record points inside the first entry's data,
  // where no header stands: it is read from the local header that bears its name, and the first
  // entry, never selected, is not bounded by the wrong offset.
  EngineHarness h;
  h.specs = {"f1.txt", "f3.txt"};
  EXPECT_EQ(h.Run(Redirect(test_support::BuildZip(FiveEntries()), 1, 0, 10)), 2);
  EXPECT_EQ(h.Out("f1.txt"), std::string(3100, 'b'));
  EXPECT_EQ(h.Out("f3.txt"), std::string(3300, 'd'));
  EXPECT_FALSE(h.OutExists("f0.txt"));
  EXPECT_TRUE(h.HasMessage(unz::kErrDirectory, "1 entries recovered from their local headers"));
}

TEST(EntryBounds, HeadersLongerThanTheReadBufferAreRead) {
  // An extra field and a comment of 60,000 bytes each: one header of about 120 KB.
  std::vector<test_support::ZipEntrySpec> entries = FiveEntries();
  entries[2].name = "long.txt";
  entries[2].extra = std::string(4, '\0') + std::string(59996, 'x');
  entries[2].extra[0] = 0x34;  // an unknown id; its length field below covers the rest
  entries[2].extra[1] = 0x12;
  entries[2].extra[2] = static_cast<char>(59996 & 0xFF);
  entries[2].extra[3] = static_cast<char>(59996 >> 8);
  entries[2].comment = std::string(60000, 'c');
  EngineHarness h;
  h.specs = {entries[2].name, "f4.txt"};
  EXPECT_EQ(h.Run(test_support::ZipBytes(entries)), 2);
  EXPECT_EQ(h.Out(entries[2].name), std::string(3200, 'c'));
  EXPECT_EQ(h.Out("f4.txt"), std::string(3400, 'e'));
}

}  // namespace

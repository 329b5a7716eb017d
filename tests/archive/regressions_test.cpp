// Replays every input the listing fuzz target once tripped over; each must list without fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/listing.h"
#include "archive/zip_error.h"
#include "tests/support/zip_writer.h"
#include "zipformat/byte_source.h"

namespace {

// Inputs that once made the listing fail, and the fuzz target's seeds.
TEST(ListingRegressions, EverySavedInputListsCleanly) {
  const std::filesystem::path root = std::filesystem::path(DOCSALV_SOURCE_DIR) / "fuzz" / "archive";
  int replayed = 0;
  for (const char* sub : {"regressions", "seeds"}) {
    if (!std::filesystem::exists(root / sub)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / sub)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = test_support::ReadFileBytes(entry.path().string());
      archive::MemorySource source(bytes);
      archive::ListingState state;
      try {
        archive::ListSource(source, entry.path().filename().string(), false, state, [](int) {});
      } catch (const archive::ZipError&) {
        // A reported failure is a clean outcome.
      }
      EXPECT_LE(state.entries.size(), 65535u) << entry.path();
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no saved inputs";
}

}  // namespace

// Replays the saved inputs of the flipped-bit fuzz target (its seeds, and inputs that once broke
// one of its promises): a broken promise fails the test, naming the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/engine/bit_repair_inputs.h"
#include "tests/support/zip_writer.h"

namespace {

TEST(BitRepairFuzzRegressions, SavedInputsKeepTheirPromises) {
  const std::filesystem::path folder =
      std::filesystem::path(DOCSALV_SOURCE_DIR) / "fuzz" / "engine" / "bit_repair_seeds";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const std::string input = test_support::ReadFileBytes(item.path().string());
    try {
      bit_repair_inputs::Check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    } catch (const fuzz_check::Broken& broken) {
      ADD_FAILURE() << item.path().filename().string() << ": " << broken.what();
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace

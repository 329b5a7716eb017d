// Replays the saved inputs of the fuzz targets of damaged deflate streams (inputs that once broke
// one of their promises, and their seeds): the decoder that goes on past damage, and the mending
// of a flipped bit. A broken promise fails the test, naming the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "fuzz/engine/bit_repair_inputs.h"
#include "fuzz/engine/resync_inputs.h"
#include "tests/support/zip_writer.h"

namespace {

using Check = void (*)(const std::uint8_t*, std::size_t);

// Runs `check` on every file of the folders below fuzz/engine; how many it ran.
int Replay(std::initializer_list<const char*> folders, Check check) {
  int replayed = 0;
  for (const char* sub : folders) {
    const std::filesystem::path folder =
        std::filesystem::path(DOCSALV_SOURCE_DIR) / "fuzz" / "engine" / sub;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      const std::string input = test_support::ReadFileBytes(item.path().string());
      try {
        check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      } catch (const fuzz_check::Broken& broken) {
        ADD_FAILURE() << item.path().filename().string() << ": " << broken.what();
      }
      ++replayed;
    }
  }
  return replayed;
}

TEST(ResyncFuzzRegressions, SavedInputsKeepTheirPromises) {
  EXPECT_GT(Replay({"resync_regressions", "resync_seeds"}, resync_inputs::Check), 0);
}

TEST(BitRepairFuzzRegressions, SavedInputsKeepTheirPromises) {
  EXPECT_GT(Replay({"bit_repair_seeds"}, bit_repair_inputs::Check), 0);
}

}  // namespace

// Replays the saved inputs of the convert_text fuzz targets: each must run through the scanner
// and both text writers without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/convert_text/fuzz_inputs.h"

namespace {

TEST(XmlFuzzRegressions, SavedInputsRunCleanly) {
  const std::filesystem::path folder =
      std::filesystem::path(DOCSALV_SOURCE_DIR) / "fuzz" / "convert_text" / "regressions";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      fuzz_inputs::ScanAll(input);
      fuzz_inputs::CompareStreamedScan(input);
      fuzz_inputs::WordText(input);
      fuzz_inputs::SlideText(input);
    } catch (const fuzz_check::Broken& broken) {
      ADD_FAILURE() << item.path().filename().string() << ": " << broken.what();
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace

// Replays every saved input of the workbook fuzz targets through both of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/convert_workbook/workbook_fuzz_bodies.h"

namespace {

// Reads each saved input as raw bytes and passes it to the shared-strings body and then to the
// cell-scan body. A broken check arrives as an exception and becomes a test failure naming the
// file, after which the next file is tried; a crash ends the run.
TEST(WorkbookFuzzRegressions, SavedInputsRunClean) {
  std::filesystem::path folder =
      std::filesystem::path(DOCSALV_SOURCE_DIR) / "fuzz" / "convert_workbook" / "regressions";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no folder " << folder;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // When the first body throws, the second isn't run for that input.
    try {
      workbook_fuzz::SharedStrings(data, bytes.size());
      workbook_fuzz::CellScan(data, bytes.size());
    } catch (const fuzz_check::Broken& broken) {
      ADD_FAILURE() << entry.path().filename().string() << ": " << broken.what();
    }
    ++replayed;
  }
  // An empty folder passes too, so the recorded count shows whether anything was replayed.
  RecordProperty("replayed", replayed);
}

}  // namespace

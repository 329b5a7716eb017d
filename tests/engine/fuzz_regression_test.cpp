// Replays every saved fuzz input through the fuzz target's entry point; each must finish.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/unz/extract_run.h"
#include "tests/support/zip_writer.h"

namespace {

int AnswerPasswords(UnzCallbackRecord* record) {
  if (record->action_code != kUnzActionPassword) return 0;
  std::strcpy(record->text, "pw");
  return 1;
}

// Crash inputs are kept in regressions/; the seeds ride along so the replay always has work.
TEST(EngineFuzzRegressions, SavedInputsRunToTheEnd) {
  int replayed = 0;
  for (const char* sub : {"/fuzz/engine/regressions", "/fuzz/engine/seeds"}) {
    const std::filesystem::path folder = std::string(DOCSALV_SOURCE_DIR) + sub;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      const std::string bytes = test_support::ReadFileBytes(item.path().string());
      unz::Reporter reporter(&AnswerPasswords, nullptr);
      unz::RunSettings settings;
      settings.archive_name = item.path().filename().string();
      settings.password_request_count = 3;
      settings.directories = true;
      EXPECT_GE(unz::TestArchiveInMemory(bytes, settings, reporter), 0) << item.path();
      ++replayed;
    }
  }
  if (replayed == 0)
    GTEST_SKIP() << "no saved fuzz inputs below " << DOCSALV_SOURCE_DIR "/fuzz/engine";
}

}  // namespace

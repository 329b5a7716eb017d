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

TEST(EngineFuzzRegressions, SavedInputsRunToTheEnd) {
  const std::filesystem::path folder = DOCSALV_SOURCE_DIR "/fuzz/engine/regressions";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no saved fuzz inputs in " << folder;
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const std::string bytes = test_support::ReadFileBytes(item.path().string());
    unz::Reporter reporter(&AnswerPasswords, nullptr);
    unz::RunSettings settings;
    settings.archive_name = item.path().filename().string();
    settings.password_request_count = 3;
    settings.directories = true;
    const std::int32_t result = unz::TestArchiveInMemory(bytes, settings, reporter);
    EXPECT_GE(result, 0) << item.path();
    ++replayed;
  }
  SUCCEED() << replayed << " inputs replayed";
}

}  // namespace

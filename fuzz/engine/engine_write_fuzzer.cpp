// libFuzzer target for the writing side: extracts the input archive for real into a scratch
// folder and aborts when anything appears beside that folder (an escape) or a link is created.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/unz/extract_run.h"

namespace {

namespace fs = std::filesystem;

int Answer(UnzCallbackRecord* record) {
  if (record->action_code != kUnzActionPassword) return 0;
  std::memcpy(record->text, "pw", 3);
  return 1;
}

// The scratch root holds only "out"; the engine writes below root/out.
// Never destroyed, so the removal at exit still finds it.
const fs::path& ScratchRoot() {
  static const fs::path* const root = [] {
    std::string pattern = (fs::temp_directory_path() / "engine-write-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    auto* made = new fs::path(pattern);
    // The scratch folder goes when the fuzzer ends normally.
    atexit([] {
      std::error_code ignored;
      fs::remove_all(ScratchRoot(), ignored);
    });
    return made;
  }();
  return *root;
}

void CheckAndClear(const fs::path& root, const fs::path& out) {
  for (const auto& item : fs::directory_iterator(root)) {
    if (item.path() != out) abort();  // something was written outside the target folder
  }
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (item.is_symlink()) abort();  // links are never created
  }
  fs::remove_all(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = ScratchRoot();
  const fs::path out = root / "out";
  fs::create_directories(out);
  unz::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  unz::Reporter reporter(&Answer, nullptr);
  unz::RunSettings settings;
  settings.archive_name = "fuzz.zip";
  settings.base_dir = out.string();
  settings.password_request_count = 1;
  settings.directories = size % 2 == 0;
  settings.overwrite = size % 3 != 0;
  unz::RunExtraction(source, settings, reporter);
  CheckAndClear(root, out);
  return 0;
}

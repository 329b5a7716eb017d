// libFuzzer target: the whole test run (directory, bounds, names, cipher, decoding) over an
// archive held in memory, with a callback that answers password requests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/unz/extract_run.h"

namespace {

int Answer(UnzCallbackRecord* record) {
  if (record->action_code != kUnzActionPassword) return 0;
  // Alternate between a password and a skip so both paths run.
  if (record->size % 2 == 0) return 0;
  std::memcpy(record->text, "pw", 3);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unz::Reporter reporter(&Answer, nullptr);
  unz::RunSettings settings;
  settings.archive_name = "fuzz.zip";
  settings.password_request_count = 3;
  settings.directories = true;
  unz::TestArchiveInMemory(std::string_view(reinterpret_cast<const char*>(data), size), settings,
                           reporter);
  return 0;
}

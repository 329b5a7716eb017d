// libFuzzer target: the whole test run (directory, bounds, names, cipher, decoding) over an
// archive held in memory, with a callback that answers password requests; and the bounds the
// directory gives when read in order against those of a pass over every entry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/unz/archive_reader.h"
#include "engine/unz/entry_bounds.h"
#include "engine/unz/extract_run.h"
#include "fuzz/fuzz_check.h"
#include "zipformat/byte_source.h"

namespace {

int Answer(UnzCallbackRecord* record) {
  if (record->action_code != kUnzActionPassword) return 0;
  // Alternate between a password and a skip so both paths run.
  if (record->size % 2 == 0) return 0;
  std::memcpy(record->text, "pw", 3);
  return 1;
}

// Every entry selected: bounds taken at once from an in-order directory must be those a pass
// finds.
void CompareBounds(std::string_view bytes) {
  unz::MemorySource source(bytes);
  unz::Directory dir;
  if (unz::ReadDirectory(source, dir, [](std::string_view) { return true; }) !=
      unz::ReadOutcome::kOk)
    return;
  if (!dir.listed_in_order || dir.recovered != 0) return;
  std::vector<std::size_t> all(dir.entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  unz::EntryBounds at_once, pairwise;
  FUZZ_REQUIRE(unz::ComputeEntryBounds(source, dir, all, at_once));
  dir.listed_in_order = false;
  FUZZ_REQUIRE(unz::ComputeEntryBounds(source, dir, all, pairwise, all.size()));
  FUZZ_REQUIRE(at_once.overlaps == pairwise.overlaps && at_once.limits == pairwise.limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unz::Reporter reporter(&Answer, nullptr);
  unz::RunSettings settings;
  settings.archive_name = "fuzz.zip";
  settings.password_request_count = 3;
  settings.directories = true;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  unz::TestArchiveInMemory(bytes, settings, reporter);
  CompareBounds(bytes);
  return 0;
}

// Feeds arbitrary bytes to the listing as if they were an archive file. The first byte picks the
// file name, so the disk-number guess from names is exercised too.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "archive/listing.h"
#include "archive/zip_error.h"
#include "fuzz/fuzz_check.h"
#include "zipformat/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kNames[] = {"doc.docx", "part001.zip", "set.z01", "SET.Z7",
                                                "noext",    "a.b.c.zip",   "12.zip",  ".z"};
  std::string_view name = kNames[0];
  if (size > 0) {
    name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    ++data;
    --size;
  }
  archive::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool use_dir_only : {false, true}) {
    archive::ListingState state;
    // The names a selection is told while the directory is read must be the list's own.
    std::vector<std::string> told;
    const archive::EntryListedEvent tell = [&told](std::string_view n) { told.emplace_back(n); };
    state.on_listed = &tell;
    try {
      archive::ListSource(source, name, use_dir_only, state, [](int) {});
    } catch (const archive::ZipError& error) {
      (void)error.Text();
    }
    for (const auto& e : state.entries) {
      FUZZ_REQUIRE(e.FileName.size() <= 4 * 65535u);
    }
    FUZZ_REQUIRE(told.size() == state.entries.size());
    std::string scratch;
    for (std::size_t i = 0; i < told.size(); ++i) {
      FUZZ_REQUIRE(state.entries.NameAt(i, scratch) == told[i]);
    }
  }
  return 0;
}

// libFuzzer target: the Deflate64 decoder over arbitrary bytes, read in refills of its window; its
// output must stay within what it was allowed and the decoder must end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/unz/deflate64.h"
#include "fuzz/fuzz_check.h"
#include "zipformat/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unz::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr std::size_t kAllowed = 4 << 20;
  std::size_t taken = 0;
  const auto emit = [&](const std::uint8_t*, std::size_t piece) {
    FUZZ_REQUIRE(piece > 0);
    if (piece > kAllowed - taken) return false;
    taken += piece;
    return true;
  };
  unz::InflateDeflate64(source, 0, size, nullptr, emit);
  FUZZ_REQUIRE(taken <= kAllowed);
  return 0;
}

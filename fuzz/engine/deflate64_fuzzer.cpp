// libFuzzer target: the Deflate64 decoder over arbitrary bytes, read in refills of its window; its
// output must stay within what it was allowed, the decoder must end, and its fast loop must give
// what its checked path gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/unz/deflate64.h"
#include "fuzz/fuzz_check.h"
#include "zipformat/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unz::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr std::size_t kAllowed = 4 << 20;
  // The fast loop and the checked path must give the same bytes and the same outcome.
  std::string outputs[2];
  unz::Deflate64Outcome outcomes[2];
  for (int careful = 0; careful < 2; ++careful) {
    std::string& taken = outputs[careful];
    const auto emit = [&](const std::uint8_t* piece, std::size_t count) {
      FUZZ_REQUIRE(count > 0);
      if (count > kAllowed - taken.size()) return false;
      taken.append(reinterpret_cast<const char*>(piece), count);
      return true;
    };
    outcomes[careful] = unz::InflateDeflate64(source, 0, size, nullptr, emit, careful == 1);
    FUZZ_REQUIRE(taken.size() <= kAllowed);
  }
  FUZZ_REQUIRE(outputs[0] == outputs[1] && outcomes[0] == outcomes[1]);
  return 0;
}

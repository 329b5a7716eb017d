// libFuzzer target: the mending of a flipped bit in a deflate stream (bit_repair_inputs.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/engine/bit_repair_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bit_repair_inputs::Check(data, size);
  return 0;
}

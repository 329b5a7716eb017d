// libFuzzer target: the decoder that goes on past damage in a deflate stream (resync_inputs.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/engine/resync_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resync_inputs::Check(data, size);
  return 0;
}

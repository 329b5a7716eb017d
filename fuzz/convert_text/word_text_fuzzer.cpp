// Fuzz target: the Word text writer over arbitrary bytes.
// The scanner must never fault, loop or read past the data, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/convert_text/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_inputs::WordText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

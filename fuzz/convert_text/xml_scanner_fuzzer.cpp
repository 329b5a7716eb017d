// Fuzz target: the XML scanner, with attribute reads, over arbitrary bytes.
// The scanner must never fault, loop or read past the data, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/convert_text/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz_inputs::ScanAll(input);
  fuzz_inputs::CompareStreamedScan(input);
  return 0;
}

// Fuzz target: shared strings and sheet names read from arbitrary bytes.
#include "fuzz/convert_workbook/workbook_fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workbook_fuzz::SharedStrings(data, size);
  return 0;
}

// Fuzz target: the worksheet cell scan, the grid and the CSV text from arbitrary bytes.
#include "fuzz/convert_workbook/workbook_fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workbook_fuzz::CellScan(data, size);
  return 0;
}

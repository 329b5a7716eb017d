// libFuzzer target: the search for bzip2 block marks over arbitrary bytes, and the one-block
// streams made of what it finds: blocks in order, inside the data, and each stream holding its
// block's bits between the header and the end mark.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/unz/bzip2_blocks.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<unz::Bzip2Block> blocks;
  const unz::Bzip2Scan scan = unz::FindBzip2Blocks(data, size, blocks);
  const std::uint64_t bits = 8 * std::uint64_t{size};
  FUZZ_REQUIRE(scan.resume_bit <= bits);
  std::uint64_t previous_end = 0;
  std::vector<std::uint8_t> stream;
  for (const unz::Bzip2Block& block : blocks) {
    FUZZ_REQUIRE(block.bit_begin >= previous_end && block.bit_begin < block.bit_end);
    FUZZ_REQUIRE(block.bit_end + 48 <= bits);  // a mark follows every block found
    previous_end = block.bit_end;
    if (!unz::MakeBzip2BlockStream(data, block, stream)) continue;
    // Header, the block's bits, the 48-bit end mark and the 32-bit CRC, in whole bytes.
    FUZZ_REQUIRE(stream.size() == 4 + (block.bit_end - block.bit_begin + 80 + 7) / 8);
    FUZZ_REQUIRE(stream[0] == 'B' && stream[1] == 'Z' && stream[2] == 'h' && stream[3] == '9');
  }
  if (!blocks.empty()) FUZZ_REQUIRE(scan.resume_bit >= blocks.back().bit_end);
  return 0;
}

// The blocks of a bzip2 stream, each of which decodes on its own: a block starts with a 48-bit
// mark at any bit offset, carries its own CRC, and refers to nothing before it. Finding the marks
// lets the blocks of a large entry be decoded on two threads at once; each block is handed to
// the library as a stream of its own (the stream header, the block, the end mark and the
// stream CRC, which for one block is the block's CRC).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unz {

// A block's bits within the data searched: from its mark up to the next block's mark or the end
// mark of its stream.
struct Bzip2Block {
  std::uint64_t bit_begin = 0;
  std::uint64_t bit_end = 0;
};

struct Bzip2Scan {
  // Where the search has to go on once more data follow: the mark of the last block whose end is
  // not yet in the data, or the end of what was searched.
  std::uint64_t resume_bit = 0;
  bool ended = false;  // the last mark found ends a stream
};

// Appends to `blocks` each block of `data` whose end is found, in order. Linear in `size`.
Bzip2Scan FindBzip2Blocks(const std::uint8_t* data, std::size_t size,
                          std::vector<Bzip2Block>& blocks);

// The one-block stream that holds `block` of `data`; false when the block is too short to be one.
bool MakeBzip2BlockStream(const std::uint8_t* data, const Bzip2Block& block,
                          std::vector<std::uint8_t>& stream);

}  // namespace unz

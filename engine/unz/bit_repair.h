// Mends a deflate stream that differs from the one its encoder wrote in a single bit (a bad
// memory cell, a flipped bit on a disk or in a transfer). Told the content's size and CRC by the
// entry's records, it looks for the bit that, put back, makes the stream decode to exactly that
// content; the CRC vouches for the result, so it holds for content of any kind. Where decoding
// faults or reads on in a way the stream's encoder never writes, the bit lies shortly before; where
// it runs to the end with the size right but the CRC wrong, a literal or a distance came out
// changed, and the CRC's linearity tells which change explains the difference.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace unz {

struct MendedBit {
  std::vector<std::uint8_t> content;
  std::uint64_t bit = 0;  // the stream's bit that was flipped: byte bit / 8, bit bit % 8 (0 lowest)
};

// True, with `mended` filled, when one bit explains the damage; `data` is left as it was. Work is
// bounded by a budget that grows with the data's size.
bool MendFlippedBit(std::span<std::uint8_t> data, std::uint64_t size, std::uint32_t crc,
                    MendedBit& mended);

}  // namespace unz

// Marks are found with a 64-bit window moved a byte at a time, which tries the bit offsets within
// each byte that the next byte leaves possible: a lookup per byte, a small share of decoding it.
#include "engine/unz/bzip2_blocks.h"

#include <array>

namespace unz {
namespace {

constexpr std::uint64_t kBlockMark = 0x314159265359;
constexpr std::uint64_t kEndMark = 0x177245385090;
constexpr std::uint64_t kMask48 = (std::uint64_t{1} << 48) - 1;
constexpr unsigned kMarkBits = 48;
constexpr unsigned kCrcBits = 32;

// For each byte value, the bit offsets s (0 to 7) at which a mark beginning in the byte before
// would have that value as its second byte: that byte lies whole inside the mark at every offset,
// so most bytes rule out every offset with one lookup.
constexpr std::array<std::uint8_t, 256> MakeOffsetTable() {
  std::array<std::uint8_t, 256> table{};
  for (const std::uint64_t mark : {kBlockMark, kEndMark})
    for (unsigned s = 0; s < 8; ++s) table[(mark >> (32 + s)) & 0xFF] |= std::uint8_t(1u << s);
  return table;
}
constexpr std::array<std::uint8_t, 256> kOffsetsBySecondByte = MakeOffsetTable();

// The 64 bits from byte `i` on, the first byte highest; zeros past the end.
std::uint64_t Window(const std::uint8_t* data, std::size_t size, std::size_t i) {
  std::uint64_t w = 0;
  for (std::size_t k = 0; k < 8; ++k) w = (w << 8) | (i + k < size ? data[i + k] : 0);
  return w;
}

}  // namespace

Bzip2Scan FindBzip2Blocks(const std::uint8_t* data, std::size_t size,
                          std::vector<Bzip2Block>& blocks) {
  bool open = false;  // a block has begun whose end is not yet found
  bool ended = false;
  std::uint64_t open_at = 0;
  std::uint64_t w = size > 0 ? Window(data, size, 0) : 0;
  // A mark at bit offset 8 * i + s lies whole in the window of byte i for s up to 16, which the
  // next byte's window covers from s = 8 on: each byte tries the offsets s = 0..7.
  for (std::size_t i = 0; i + 6 <= size; ++i) {
    if (i > 0) w = (w << 8) | (i + 7 < size ? data[i + 7] : 0);
    const unsigned offsets = kOffsetsBySecondByte[data[i + 1]];
    if (offsets == 0) continue;
    for (unsigned s = 0; s < 8; ++s) {
      if ((offsets >> s & 1) == 0) continue;
      if (8 * i + s + kMarkBits > 8 * std::uint64_t{size}) break;
      const std::uint64_t candidate = (w >> (16 - s)) & kMask48;
      if (candidate != kBlockMark && candidate != kEndMark) continue;
      const std::uint64_t at = 8 * std::uint64_t{i} + s;
      if (open) blocks.push_back({open_at, at});
      open = candidate == kBlockMark;
      ended = candidate == kEndMark;
      open_at = at;
    }
  }
  return {open ? open_at : 8 * std::uint64_t{size}, !open && ended};
}

bool MakeBzip2BlockStream(const std::uint8_t* data, const Bzip2Block& block,
                          std::vector<std::uint8_t>& stream) {
  if (block.bit_end < block.bit_begin + kMarkBits + kCrcBits) return false;
  stream.assign({'B', 'Z', 'h', '9'});
  std::uint64_t acc = 0;  // bits not yet stored, the oldest highest
  unsigned held = 0;
  const auto put = [&](std::uint64_t bits, unsigned count) {
    // At most 32 bits at a time, so the accumulator never holds more than 39.
    acc = (acc << count) | (bits & ((std::uint64_t{1} << count) - 1));
    held += count;
    while (held >= 8) {
      held -= 8;
      stream.push_back(static_cast<std::uint8_t>(acc >> held));
    }
  };
  // The block's bits: a partial first byte, whole bytes, a partial last byte.
  std::uint64_t bit = block.bit_begin;
  while (bit < block.bit_end && bit % 8 != 0) {
    put((data[bit / 8] >> (7 - bit % 8)) & 1, 1);
    ++bit;
  }
  stream.reserve(stream.size() + static_cast<std::size_t>((block.bit_end - bit) / 8) + 16);
  for (; bit + 8 <= block.bit_end; bit += 8) put(data[bit / 8], 8);
  for (; bit < block.bit_end; ++bit) put((data[bit / 8] >> (7 - bit % 8)) & 1, 1);
  // The stream's CRC of a lone block is that block's CRC, the 32 bits after its mark.
  std::uint32_t crc = 0;
  for (unsigned k = 0; k < kCrcBits; ++k) {
    const std::uint64_t b = block.bit_begin + kMarkBits + k;
    crc = (crc << 1) | ((data[b / 8] >> (7 - b % 8)) & 1);
  }
  put(kEndMark >> 16, 32);
  put(kEndMark & 0xFFFF, 16);
  put(crc, 32);
  if (held > 0) put(0, 8 - held);
  return true;
}

}  // namespace unz

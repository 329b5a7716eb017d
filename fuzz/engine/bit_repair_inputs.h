// The checks of the fuzz target of the mending of a flipped bit, as a header: the target and the
// replay of saved inputs run the same code.
// - First byte even: the rest is taken as a deflate stream as it stands, with a told size and CRC
//   from its first eight bytes. The search must end, leave the stream as it was, and a content it
//   gives must have exactly the told size and CRC.
// - First byte odd: the rest chooses a compression level, a bit and a Word-like document. The
//   document is compressed and the bit flipped; a content the search gives must be exactly the
//   document.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/unz/bit_repair.h"
#include "fuzz/engine/resync_inputs.h"
#include "fuzz/fuzz_check.h"

namespace bit_repair_inputs {

inline std::uint32_t Crc(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

inline void Mend(std::vector<std::uint8_t>& stream, std::uint64_t size, std::uint32_t crc,
                 const std::vector<std::uint8_t>* document) {
  const std::vector<std::uint8_t> before = stream;
  unz::MendedBit mended;
  const bool done = unz::MendFlippedBit(stream, size, crc, mended);
  FUZZ_REQUIRE(stream == before);
  if (!done) return;
  FUZZ_REQUIRE(mended.content.size() == size && Crc(mended.content) == crc);
  FUZZ_REQUIRE(mended.bit < stream.size() * 8);
  if (document != nullptr) FUZZ_REQUIRE(mended.content == *document);
}

// One input, as the fuzz target and the replay of saved inputs take it.
inline void Check(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return;
  if ((data[0] & 1) == 0) {
    const std::uint64_t told_size =
        (std::uint64_t{data[1]} | std::uint64_t{data[2]} << 8 | std::uint64_t{data[3]} << 16) %
        (std::uint64_t{1} << 20);
    const std::uint32_t told_crc = std::uint32_t{data[4]} | std::uint32_t{data[5]} << 8 |
                                   std::uint32_t{data[6]} << 16 | std::uint32_t{data[7]} << 24;
    std::vector<std::uint8_t> stream(data + 8, data + size);
    Mend(stream, told_size, told_crc, nullptr);
    return;
  }
  const int level = 1 + data[1] % 9;
  const std::uint32_t where = std::uint32_t{data[2]} | std::uint32_t{data[3]} << 8;
  const std::string text = resync_inputs::Document({data + 4, size - 4});
  const std::string deflated = resync_inputs::Deflate(text, level);
  if (deflated.empty()) return;
  std::vector<std::uint8_t> stream(deflated.begin(), deflated.end());
  const std::uint64_t bit = where % (stream.size() * 8);
  stream[bit / 8] = static_cast<std::uint8_t>(stream[bit / 8] ^ (1u << (bit % 8)));
  const std::vector<std::uint8_t> document(text.begin(), text.end());
  Mend(stream, document.size(), Crc(document), &document);
}

}  // namespace bit_repair_inputs

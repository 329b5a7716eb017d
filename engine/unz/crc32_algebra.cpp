#include "engine/unz/crc32_algebra.h"

namespace unz::crc32_algebra {

std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

ByteChanges::ByteChanges() : tables_(std::size_t{256} * 1024) {
  for (std::uint32_t change = 1; change < 256; ++change) {
    const std::uint32_t term = Table()[change];
    std::uint32_t* t = &tables_[std::size_t{change} * 1024];
    for (std::uint32_t place = 0; place < 4; ++place) {
      std::uint32_t* row = t + place * 256;
      // Linear in the weight's byte: each entry is the sum of those of its bits.
      for (std::uint32_t bit = 1; bit < 256; bit <<= 1)
        row[bit] = Multiply(bit << (8 * place), term);
      for (std::uint32_t value = 3; value < 256; ++value)
        if (value & (value - 1)) row[value] = row[value & (value - 1)] ^ row[value & (0u - value)];
    }
  }
}

}  // namespace unz::crc32_algebra

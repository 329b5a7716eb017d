// An entry's CRC-32 is linear over its bytes: between two contents of one length, the CRCs differ
// by a sum of one term per changed byte, the byte's change times a weight that depends only on how
// many bytes follow it. So the CRC a changed content would have is told without reading it again.
// Values are polynomials over GF(2) modulo the CRC's own, in its bit order: 0x80000000 is 1.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace unz::crc32_algebra {

inline constexpr std::uint32_t kOne = 0x80000000u;

inline constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
// The CRC's table: a byte's own term, unweighted; also the step of a CRC over one byte.
inline constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
inline const std::array<std::uint32_t, 256>& Table() { return kTable; }

// `a` times x^8: the weight of a byte one place further from the end.
inline std::uint32_t TimesX8(std::uint32_t a) { return (a >> 8) ^ Table()[a & 0xFF]; }

// `a` times `b`.
std::uint32_t Multiply(std::uint32_t a, std::uint32_t b);

// The change to the CRC that a byte's change makes, for every change of a byte at once: each is
// four table looks rather than a multiplication of 32 steps.
class ByteChanges {
 public:
  ByteChanges();
  // The CRC's change when a byte whose weight is `weight` changes by `change` (old ^ new).
  std::uint32_t Of(std::uint8_t change, std::uint32_t weight) const {
    const std::uint32_t* t = &tables_[std::size_t{change} * 1024];
    return t[weight & 0xFF] ^ t[256 + ((weight >> 8) & 0xFF)] ^ t[512 + ((weight >> 16) & 0xFF)] ^
           t[768 + (weight >> 24)];
  }

 private:
  std::vector<std::uint32_t> tables_;  // per change: the products with each byte of a weight
};

}  // namespace unz::crc32_algebra

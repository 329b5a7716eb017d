// Byte searches and case folding in short texts, eight bytes at a time: a listing of 100,000
// entries runs them on every name, where a loop of single bytes or a call into the C library
// costs more than the work itself.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {
namespace byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t WordAt(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The `n` bytes at `p`, fewer than eight, as a word padded with zero bytes.
inline std::uint64_t ShortWordAt(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

// The top bit of each byte of `word` that equals `c`, and no other bit. No byte carries into
// the next, so the answer is exact.
inline std::uint64_t BytesEqualTo(std::uint64_t word, char c) {
  const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((diff & ~kHighBits) + ~kHighBits) | diff) & kHighBits;
}

// Each ASCII capital letter of `word` made small; every other byte, those from 0x80 up
// included, kept as it is.
inline std::uint64_t LowerAsciiWord(std::uint64_t word) {
  const std::uint64_t low7 = word & ~kHighBits;
  // Adding 0x80 - c to a 7-bit byte sets its top bit exactly when the byte is c or more.
  const std::uint64_t from_a = (low7 + kOnes * (0x80 - 'A')) & kHighBits;
  const std::uint64_t past_z = (low7 + kOnes * (0x80 - 'Z' - 1)) & kHighBits;
  return word + ((from_a & ~past_z & ~word & kHighBits) >> 2);  // 0x20 each; no byte carries
}

// The place, within its word, of the last (highest-addressed) byte marked in `marks`.
inline std::size_t LastMarkedByte(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(63 - std::countl_zero(marks)) / 8;
  } else {
    return static_cast<std::size_t>(7 - std::countr_zero(marks) / 8);
  }
}

}  // namespace byte_scan

inline bool ContainsByte(std::string_view text, char c) {
  const std::size_t n = text.size();
  if (n < 8) {
    for (const char b : text) {
      if (b == c) return true;
    }
    return false;
  }
  // The last word may overlap the one before it.
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (byte_scan::BytesEqualTo(byte_scan::WordAt(text.data() + i), c) != 0) return true;
  }
  return byte_scan::BytesEqualTo(byte_scan::WordAt(text.data() + n - 8), c) != 0;
}

// The place of the last `c` in `text`, or npos.
inline std::size_t FindLastByte(std::string_view text, char c) {
  std::size_t end = text.size();
  for (; end >= 8; end -= 8) {
    const std::uint64_t marks =
        byte_scan::BytesEqualTo(byte_scan::WordAt(text.data() + end - 8), c);
    if (marks != 0) return end - 8 + byte_scan::LastMarkedByte(marks);
  }
  while (end > 0) {
    if (text[--end] == c) return end;
  }
  return std::string_view::npos;
}

}  // namespace platform

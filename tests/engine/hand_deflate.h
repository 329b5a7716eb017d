// A deflate stream written by hand, one block of fixed codes, so that a test chooses every copy:
// the greedy encoder below takes the longest copy at the nearest distance, as usual encoders do,
// unless told to cut copies short or to write a given copy at a given place.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine_test {

class FixedCodeWriter {
 public:
  FixedCodeWriter() { Bits(0b011, 3); }  // the last block, fixed codes

  void Literal(std::uint8_t byte) {
    if (byte < 144)
      Code(0x30u + byte, 8);
    else
      Code(0x190u + (byte - 144u), 9);
  }

  void Copy(std::uint32_t length, std::uint32_t distance) {
    static constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                    15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                    67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::uint16_t kDistBase[] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr std::uint8_t kDistExtra[] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                  4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                  9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int l = 28;
    while (kLengthBase[l] > length) --l;
    const std::uint32_t symbol = 257u + static_cast<std::uint32_t>(l);
    if (symbol < 280)
      Code(symbol - 256u, 7);
    else
      Code(0xC0u + (symbol - 280u), 8);
    Bits(length - kLengthBase[l], kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance) --d;
    Code(static_cast<std::uint32_t>(d), 5);
    Bits(distance - kDistBase[d], kDistExtra[d]);
  }

  std::string Finish() {
    Code(0, 7);  // end of block
    if (count_ > 0) bytes_.push_back(static_cast<char>(pending_));
    return bytes_;
  }

 private:
  void Bits(std::uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) {
      pending_ |= ((value >> i) & 1u) << count_;
      if (++count_ == 8) {
        bytes_.push_back(static_cast<char>(pending_));
        pending_ = 0;
        count_ = 0;
      }
    }
  }
  void Code(std::uint32_t code, int length) {  // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }

  std::string bytes_;
  std::uint32_t pending_ = 0;
  int count_ = 0;
};

struct ForcedCopy {
  std::size_t at = 0;
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
};

// Greedy: at each place the longest copy (at most `longest` bytes), the nearest of equal length;
// a literal where no copy of three bytes is found. `forced` is written as it is, where it falls.
inline std::string HandDeflate(std::string_view data, std::uint32_t longest = 258,
                               std::optional<ForcedCopy> forced = std::nullopt) {
  FixedCodeWriter writer;
  std::size_t at = 0;
  while (at < data.size()) {
    if (forced && forced->at == at) {
      writer.Copy(forced->length, forced->distance);
      at += forced->length;
      continue;
    }
    // No copy runs over the place of the forced one.
    std::size_t reach = longest;
    if (forced && forced->at > at) reach = std::min<std::size_t>(reach, forced->at - at);
    std::uint32_t best = 0;
    std::uint32_t best_distance = 0;
    for (std::uint32_t distance = 1; distance <= at && distance <= 32768; ++distance) {
      std::uint32_t n = 0;
      while (n < reach && at + n < data.size() && data[at + n - distance] == data[at + n]) ++n;
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    }
    if (best >= 3) {
      writer.Copy(best, best_distance);
      at += best;
    } else {
      writer.Literal(static_cast<std::uint8_t>(data[at]));
      ++at;
    }
  }
  return writer.Finish();
}

}  // namespace engine_test

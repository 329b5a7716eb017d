#include "engine/unz/deflate_steps.h"

#include <algorithm>

namespace unz::deflate {

// False for an over-subscribed set of lengths, and for an incomplete one that is not allowed.
bool Build(const std::uint8_t* lengths, int n, Code& code, Incomplete incomplete) {
  int count[kMaxBits + 1] = {};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  int left = 1;
  int longest = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - count[len];
    if (left < 0) return false;
    if (count[len] > 0) longest = len;
  }
  if (longest == 0) {  // no codes: every look is a fault
    code.bits = 1;
    code.table.assign(2, 0);
    return true;
  }
  if (left > 0 && incomplete != Incomplete::kAllowed &&
      !(incomplete == Incomplete::kSingleCode && longest == 1))
    return false;
  code.bits = longest;
  code.table.assign(std::size_t{1} << longest, 0);
  int next[kMaxBits + 2] = {};
  for (int len = 1, value = 0; len <= kMaxBits; ++len) {
    value = (value + count[len - 1]) << 1;
    next[len] = value;
  }
  for (int symbol = 0; symbol < n; ++symbol) {
    const int len = lengths[symbol];
    if (len == 0) continue;
    const std::uint32_t value = static_cast<std::uint32_t>(next[len]++);
    std::uint32_t reversed = 0;
    for (int b = 0; b < len; ++b) reversed |= ((value >> b) & 1) << (len - 1 - b);
    for (std::size_t k = reversed; k < code.table.size(); k += std::size_t{1} << len)
      code.table[k] = static_cast<std::uint16_t>(symbol | len << 9);
  }
  return true;
}

const Codes& FixedCodes() {
  static const Codes fixed = [] {
    Codes codes;
    std::uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    Build(lengths, 288, codes.literal, Incomplete::kRefused);
    std::fill(lengths, lengths + 30, 5);
    Build(lengths, 30, codes.distance, Incomplete::kAllowed);
    return codes;
  }();
  return fixed;
}

bool ReadDynamicCodes(const Bits& bits, std::uint64_t& at, Codes& codes) {
  std::uint32_t hlit, hdist, hclen;
  if (!bits.Take(at, 5, hlit) || !bits.Take(at, 5, hdist) || !bits.Take(at, 4, hclen)) return false;
  const int literals = static_cast<int>(hlit) + 257;
  const int distances = static_cast<int>(hdist) + 1;
  if (literals > 286 || distances > 30) return false;
  std::uint8_t lengths[320] = {};
  for (std::uint32_t i = 0; i < hclen + 4; ++i) {
    std::uint32_t len;
    if (!bits.Take(at, 3, len)) return false;
    lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(len);
  }
  Code length_code;
  if (!Build(lengths, 19, length_code, Incomplete::kRefused)) return false;
  std::fill(lengths, lengths + 19, 0);
  int index = 0;
  while (index < literals + distances) {
    const int symbol = DecodeSymbol(length_code, bits, at);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[index++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint32_t times;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (index == 0 || !bits.Take(at, 2, times)) return false;
      value = lengths[index - 1];
      times += 3;
    } else if (symbol == 17) {
      if (!bits.Take(at, 3, times)) return false;
      times += 3;
    } else {
      if (!bits.Take(at, 7, times)) return false;
      times += 11;
    }
    if (index + static_cast<int>(times) > literals + distances) return false;
    std::fill(lengths + index, lengths + index + times, value);
    index += static_cast<int>(times);
  }
  if (lengths[256] == 0) return false;  // a block must be able to end
  return Build(lengths, literals, codes.literal, Incomplete::kSingleCode) &&
         Build(lengths + literals, distances, codes.distance, Incomplete::kSingleCode);
}

// Reads the block header at the cursor; false when none can start there. A dynamic block's codes
// are read into `scratch` and kept only when they are sound: the search tries headers at every
// bit.
bool ReadHeader(const Bits& bits, Cursor& cursor, Codes& scratch) {
  std::uint32_t head;
  if (!bits.Take(cursor.bit, 3, head)) return false;
  cursor.final = (head & 1) != 0;
  switch (head >> 1) {
    case 0: {
      cursor.bit = (cursor.bit + 7) & ~std::uint64_t{7};
      std::uint32_t len, nlen;
      if (!bits.Take(cursor.bit, 16, len) || !bits.Take(cursor.bit, 16, nlen)) return false;
      if ((len ^ 0xFFFFu) != nlen) return false;
      cursor.stored_left = len;
      cursor.in = Cursor::In::kStored;
      return true;
    }
    case 1:
      cursor.codes = std::shared_ptr<const Codes>(&FixedCodes(), [](const Codes*) {});
      cursor.in = Cursor::In::kCoded;
      return true;
    case 2: {
      if (!ReadDynamicCodes(bits, cursor.bit, scratch)) return false;
      cursor.codes = std::make_shared<const Codes>(scratch);
      cursor.in = Cursor::In::kCoded;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace unz::deflate

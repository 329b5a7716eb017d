// The pieces of a deflate decoder of our own (canonical codes read through one table look, every
// bit position known), for decoders that need what the usual ones hide: the bit where each symbol
// begins, and decoding from any bit with a given block's codes.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace unz::deflate {

inline constexpr int kMaxBits = 15;
inline constexpr std::uint32_t kWindow = 32768;
inline constexpr std::uint32_t kMaxMatch = 258;
// Stored bytes are handed out in pieces this small, so that a piece that goes astray is skipped
// without much around it.
inline constexpr std::uint64_t kStoredPiece = 64;

inline constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::uint8_t kDistExtra[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> data)
      : data_(data), size_(std::uint64_t{data.size()} * 8) {}
  std::uint64_t size() const { return size_; }
  const std::uint8_t* data() const { return data_.data(); }
  // The 32 bits from `at`, zeros past the end.
  std::uint32_t Peek(std::uint64_t at) const {
    const std::size_t byte = static_cast<std::size_t>(at >> 3);
    std::uint64_t word = 0;
    if (byte + 8 <= data_.size()) {
      std::uint8_t eight[8];
      std::memcpy(eight, data_.data() + byte, 8);
      for (std::size_t i = 0; i < 5; ++i) word |= std::uint64_t{eight[i]} << (8 * i);
    } else {
      for (std::size_t i = 0; i < 5 && byte + i < data_.size(); ++i)
        word |= std::uint64_t{data_[byte + i]} << (8 * i);
    }
    return static_cast<std::uint32_t>(word >> (at & 7));
  }
  bool Take(std::uint64_t& at, int count, std::uint32_t& value) const {
    if (at + static_cast<std::uint64_t>(count) > size_) return false;
    value = Peek(at) & ((std::uint32_t{1} << count) - 1);
    at += static_cast<std::uint64_t>(count);
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::uint64_t size_;
};

struct Code {
  std::vector<std::uint16_t> table;  // symbol | length << 9, by the next `bits` bits; 0: no code
  int bits = 1;
};

// Which incomplete sets of lengths a code may have: none; a single one-bit code, as encoders
// write for a block with one distance; or any, for the fixed distance code.
enum class Incomplete { kRefused, kSingleCode, kAllowed };

// False for an over-subscribed set of lengths, and for an incomplete one that is not allowed.
bool Build(const std::uint8_t* lengths, int n, Code& code, Incomplete incomplete);

struct Codes {
  Code literal;
  Code distance;
};

const Codes& FixedCodes();

inline int DecodeSymbol(const Code& code, const Bits& bits, std::uint64_t& at) {
  const std::uint16_t entry = code.table[bits.Peek(at) & ((1u << code.bits) - 1)];
  const int len = entry >> 9;
  if (len == 0 || at + static_cast<std::uint64_t>(len) > bits.size()) return -1;
  at += static_cast<std::uint64_t>(len);
  return entry & 511;
}

// Where decoding stands: before a block's header, inside a stored block, or inside a coded one
// with its codes.
struct Cursor {
  enum class In : std::uint8_t { kHeader, kStored, kCoded };
  std::uint64_t bit = 0;
  In in = In::kHeader;
  bool final = false;
  std::uint32_t stored_left = 0;
  std::shared_ptr<const Codes> codes;
};

// Reads a dynamic block's code lengths and builds its codes; false for any that are not sound.
bool ReadDynamicCodes(const Bits& bits, std::uint64_t& at, Codes& codes);

// Reads the block header at the cursor; false when none can start there. A dynamic block's codes
// are read into `scratch` and kept only when they are sound: the search tries headers at every
// bit.
bool ReadHeader(const Bits& bits, Cursor& cursor, Codes& scratch);

enum class Step { kSymbol, kBlockEnd, kStreamEnd, kFault };

// One step: a header, a symbol, or a piece of a stored block. The emitter takes literal bytes
// and copies; a copy it refuses is a fault.
template <class Emit>
Step DecodeStep(const Bits& bits, Cursor& cursor, Emit& emit, Codes& scratch) {
  switch (cursor.in) {
    case Cursor::In::kHeader:
      return ReadHeader(bits, cursor, scratch) ? Step::kSymbol : Step::kFault;
    case Cursor::In::kStored: {
      if (cursor.stored_left == 0) {
        cursor.in = Cursor::In::kHeader;
        return cursor.final ? Step::kStreamEnd : Step::kBlockEnd;
      }
      const std::uint64_t have = (bits.size() - cursor.bit) / 8;
      const std::uint32_t n = static_cast<std::uint32_t>(
          std::min<std::uint64_t>({cursor.stored_left, have, kStoredPiece}));
      if (n == 0) return Step::kFault;
      emit.Bytes(bits.data() + cursor.bit / 8, n);
      cursor.bit += std::uint64_t{n} * 8;
      cursor.stored_left -= n;
      return Step::kSymbol;
    }
    case Cursor::In::kCoded: {
      const int symbol = DecodeSymbol(cursor.codes->literal, bits, cursor.bit);
      if (symbol < 0) return Step::kFault;
      if (symbol < 256) {
        emit.Literal(static_cast<std::uint8_t>(symbol));
        return Step::kSymbol;
      }
      if (symbol == 256) {
        cursor.in = Cursor::In::kHeader;
        return cursor.final ? Step::kStreamEnd : Step::kBlockEnd;
      }
      if (symbol > 285) return Step::kFault;
      std::uint32_t extra;
      if (!bits.Take(cursor.bit, kLengthExtra[symbol - 257], extra)) return Step::kFault;
      const std::uint32_t length = kLengthBase[symbol - 257] + extra;
      const int code = DecodeSymbol(cursor.codes->distance, bits, cursor.bit);
      if (code < 0 || code >= 30) return Step::kFault;
      if (!bits.Take(cursor.bit, kDistExtra[code], extra)) return Step::kFault;
      if (!emit.Copy(length, kDistBase[code] + extra)) return Step::kFault;
      return Step::kSymbol;
    }
  }
  return Step::kFault;
}

// Takes nothing: for following a path through the codes alone.
struct NoOutput {
  void Literal(std::uint8_t) {}
  void Bytes(const std::uint8_t*, std::uint32_t) {}
  bool Copy(std::uint32_t, std::uint32_t) { return true; }
};

}  // namespace unz::deflate

// The decoder follows the deflate format's own description (canonical codes, stored, fixed and
// dynamic blocks) with Deflate64's larger tables; codes of up to 9 bits are read in one look,
// longer ones bit by bit.
#include "engine/unz/deflate64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace unz {
namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxLitLen = 286;
constexpr int kMaxDist = 32;
constexpr std::size_t kWindow = 65536;
constexpr int kFastBits = 9;
constexpr std::size_t kInputWindow = 256 * 1024;
constexpr std::size_t kOutputPiece = 1 << 20;
// The most bits one step reads: a header's code lengths, or a symbol with its extra bits.
constexpr std::size_t kStepBytes = 1024;

constexpr std::uint32_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::uint32_t kDistBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                         17,   25,   33,   49,    65,    97,    129,   193,
                                         257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// The entry's data, least significant bit first, through a window refilled from the source.
class PullBits {
 public:
  PullBits(const ByteSource& source, std::uint64_t offset, std::uint64_t available,
           DataCipher* cipher)
      : source_(source), offset_(offset), available_(available), cipher_(cipher) {
    buffer_.reserve(kInputWindow + kStepBytes);
  }
  // Makes at least `bytes` bytes past the cursor readable, where the data hold them; false when
  // the source could not be read.
  bool Ensure(std::size_t bytes) {
    const std::size_t at = static_cast<std::size_t>(bit_ >> 3);
    if (buffer_.size() - at >= bytes || read_ >= available_) return true;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    bit_ &= 7;
    const std::size_t kept = buffer_.size();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kInputWindow, available_ - read_));
    buffer_.resize(kept + want);
    const std::int64_t got = source_.ReadAt(offset_ + read_, buffer_.data() + kept, want);
    if (got < 0) return false;
    buffer_.resize(kept + static_cast<std::size_t>(got));
    if (cipher_ != nullptr) cipher_->Decrypt(buffer_.data() + kept, static_cast<std::size_t>(got));
    read_ += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < want) available_ = read_;  // the file ended early
    return true;
  }
  bool Has(std::uint64_t n) const {
    return n <=
           std::uint64_t{buffer_.size()} * 8 - std::min<std::uint64_t>(bit_, buffer_.size() * 8);
  }
  std::uint32_t Peek(int n) const {
    std::uint32_t word = 0;
    std::size_t byte = static_cast<std::size_t>(bit_ >> 3);
    if (byte + 4 <= buffer_.size()) {
      const std::uint8_t* p = buffer_.data() + byte;
      word = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    } else {
      for (int i = 0; i < 4 && byte < buffer_.size(); ++i, ++byte)
        word |= static_cast<std::uint32_t>(buffer_[byte]) << (8 * i);
    }
    return (word >> (bit_ & 7)) & static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1);
  }
  void Skip(int n) { bit_ += static_cast<std::uint64_t>(n); }
  bool Take(int n, std::uint32_t& value) {
    if (!Has(static_cast<std::uint64_t>(n))) return false;
    value = Peek(n);
    Skip(n);
    return true;
  }
  void AlignToByte() { bit_ = (bit_ + 7) & ~std::uint64_t{7}; }
  // For the decoder's fast loop: the bytes in hand, the cursor, and how many bytes lie past it.
  const std::uint8_t* data() const { return buffer_.data(); }
  std::uint64_t bit() const { return bit_; }
  void set_bit(std::uint64_t bit) { bit_ = bit; }
  std::size_t ReadableBytes() const {
    const std::size_t at = static_cast<std::size_t>(bit_ >> 3);
    return at < buffer_.size() ? buffer_.size() - at : 0;
  }

 private:
  const ByteSource& source_;
  std::uint64_t offset_;
  std::uint64_t available_;
  DataCipher* cipher_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t read_ = 0;
  std::uint64_t bit_ = 0;
};

struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};
  std::array<std::uint16_t, 1 << kFastBits> fast{};  // symbol | length << 12; 0: bit by bit
};

// The codes left unused: 0 for a complete code, more for an incomplete one, less than 0 for an
// over-subscribed one.
int Build(Huffman& h, const std::uint8_t* lengths, int n) {
  h.count.fill(0);
  h.fast.fill(0);
  for (int s = 0; s < n; ++s) ++h.count[lengths[s]];
  if (h.count[0] == n) return 0;
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - h.count[len];
    if (left < 0) return left;
  }
  std::array<std::uint16_t, kMaxBits + 1> offset{};
  for (int len = 1; len < kMaxBits; ++len)
    offset[len + 1] = static_cast<std::uint16_t>(offset[len] + h.count[len]);
  for (int s = 0; s < n; ++s)
    if (lengths[s] != 0) h.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
  int code = 0;
  int index = 0;
  for (int len = 1; len <= kFastBits; ++len) {
    for (int k = 0; k < h.count[len]; ++k) {
      int c = code + k;
      int reversed = 0;
      for (int b = 0; b < len; ++b) {
        reversed = (reversed << 1) | (c & 1);
        c >>= 1;
      }
      const auto entry = static_cast<std::uint16_t>(h.symbol[index + k] | (len << 12));
      for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len) h.fast[fill] = entry;
    }
    index += h.count[len];
    code = (code + h.count[len]) << 1;
  }
  return left;
}

// The next symbol: -1 when the data end first, -2 when the bits are no code.
int Decode(PullBits& bits, const Huffman& h) {
  const std::uint16_t entry = h.fast[bits.Peek(kFastBits)];
  if (entry != 0) {
    const int len = entry >> 12;
    if (!bits.Has(static_cast<std::uint64_t>(len))) return -1;
    bits.Skip(len);
    return entry & 0xFFF;
  }
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    std::uint32_t bit = 0;
    if (!bits.Take(1, bit)) return -1;
    code |= static_cast<int>(bit);
    const int count = h.count[len];
    if (code - count < first) return h.symbol[index + (code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -2;
}

// The window and the output on its way to the receiver, in one buffer: the last 64 KiB decoded,
// then what was decoded since the receiver last took a piece. Matches copy within it.
class Output {
 public:
  explicit Output(const std::function<bool(const std::uint8_t*, std::size_t)>& emit)
      : emit_(emit), buffer_(std::make_unique<std::uint8_t[]>(kCapacity)) {}
  // Makes room for one more symbol's bytes (a match of up to 65,538); false when the receiver
  // refused the piece handed over for it.
  bool Room() {
    if (end_ + kLongestMatch <= kCapacity) return true;
    if (!Flush()) return false;
    const std::size_t keep = std::min<std::size_t>(end_, kWindow);
    std::memmove(buffer_.get(), buffer_.get() + end_ - keep, keep);
    end_ = keep;
    handed_ = keep;
    return true;
  }
  void Put(std::uint8_t byte) {
    buffer_[end_++] = byte;
    ++total_;
  }
  // False when the distance reaches before the first byte. Room() comes first.
  bool Copy(std::uint32_t distance, std::uint32_t length) {
    if (distance > total_) return false;
    const std::uint8_t* from = buffer_.get() + end_ - distance;
    std::uint8_t* to = buffer_.get() + end_;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else {
      for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];  // the copy reads what it wrote
    }
    end_ += length;
    total_ += length;
    return true;
  }
  // Whether one more symbol's bytes fit without making room first.
  bool HasRoom() const { return end_ + kLongestMatch <= kCapacity; }
  bool Flush() {
    const bool taken = handed_ == end_ || emit_(buffer_.get() + handed_, end_ - handed_);
    handed_ = end_;
    return taken;
  }

 private:
  static constexpr std::size_t kLongestMatch = 65538;
  static constexpr std::size_t kCapacity = kWindow + kOutputPiece + kLongestMatch;

  const std::function<bool(const std::uint8_t*, std::size_t)>& emit_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t end_ = 0;     // bytes held
  std::size_t handed_ = 0;  // of those, the ones the receiver has taken
  std::uint64_t total_ = 0;
};

enum class Status { kOk, kDamaged, kCutOff, kReadFailed, kStopped };

Status ReadDynamicCodes(PullBits& bits, Huffman& lit, Huffman& dist) {
  std::uint32_t nlen = 0;
  std::uint32_t ndist = 0;
  std::uint32_t ncode = 0;
  if (!bits.Take(5, nlen) || !bits.Take(5, ndist) || !bits.Take(4, ncode)) return Status::kCutOff;
  nlen += 257;
  ndist += 1;
  ncode += 4;
  if (nlen > kMaxLitLen) return Status::kDamaged;
  std::array<std::uint8_t, kMaxLitLen + kMaxDist> lengths{};
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < ncode; ++i) {
    if (!bits.Take(3, value)) return Status::kCutOff;
    lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(value);
  }
  Huffman& code_lengths = lit;  // used up before the literal code is built
  if (Build(code_lengths, lengths.data(), 19) != 0) return Status::kDamaged;
  std::uint32_t index = 0;
  while (index < nlen + ndist) {
    const int symbol = Decode(bits, code_lengths);
    if (symbol == -1) return Status::kCutOff;
    if (symbol < 0) return Status::kDamaged;
    if (symbol < 16) {
      lengths[index++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    std::uint32_t times = 0;
    if (symbol == 16) {
      if (index == 0) return Status::kDamaged;
      repeated = lengths[index - 1];
      if (!bits.Take(2, times)) return Status::kCutOff;
      times += 3;
    } else if (symbol == 17) {
      if (!bits.Take(3, times)) return Status::kCutOff;
      times += 3;
    } else {
      if (!bits.Take(7, times)) return Status::kCutOff;
      times += 11;
    }
    if (index + times > nlen + ndist) return Status::kDamaged;
    std::fill_n(lengths.begin() + index, times, repeated);
    index += times;
  }
  if (lengths[256] == 0) return Status::kDamaged;
  // An incomplete code is allowed only when it is a single code.
  int left = Build(lit, lengths.data(), static_cast<int>(nlen));
  if (left < 0 || (left > 0 && static_cast<int>(nlen) - lit.count[0] != 1)) return Status::kDamaged;
  left = Build(dist, lengths.data() + nlen, static_cast<int>(ndist));
  if (left < 0 || (left > 0 && static_cast<int>(ndist) - dist.count[0] != 1))
    return Status::kDamaged;
  return Status::kOk;
}

void FixedCodes(Huffman& lit, Huffman& dist) {
  std::array<std::uint8_t, 288> lengths{};
  std::fill(lengths.begin(), lengths.begin() + 144, 8);
  std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
  std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
  std::fill(lengths.begin() + 280, lengths.end(), 8);
  Build(lit, lengths.data(), 288);
  std::fill(lengths.begin(), lengths.begin() + kMaxDist, 5);
  Build(dist, lengths.data(), kMaxDist);
}

// The 64 bits from `p` on, the first byte lowest.
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The symbols of a block while plenty of data lie ahead: the bits are read eight bytes at a
// time with no check per field, since a step reads at most 60 bits and the loop stops well
// before the bytes in hand run out. Codes longer than the table's 9 bits, rare, go through
// Decode. Gives a status when the block ends or is damaged; nothing when the caller is to go on.
std::optional<Status> DecodeCodesFast(PullBits& bits, const Huffman& lit, const Huffman& dist,
                                      Output& out) {
  const std::uint8_t* const data = bits.data();
  std::uint64_t bit = bits.bit();
  const std::uint64_t stop = bit + 8 * (kStepBytes - 16);
  const auto symbol_of = [&](const Huffman& h) {
    const std::uint16_t entry = h.fast[Load64(data + (bit >> 3)) >> (bit & 7) & 0x1FF];
    if (entry != 0) {
      bit += entry >> 12;
      return entry & 0xFFF;
    }
    bits.set_bit(bit);
    const int symbol = Decode(bits, h);  // never short of data here: -2 is the only fault
    bit = bits.bit();
    return symbol;
  };
  const auto take = [&](unsigned count) {
    const std::uint32_t value = static_cast<std::uint32_t>(Load64(data + (bit >> 3)) >> (bit & 7) &
                                                           ((std::uint64_t{1} << count) - 1));
    bit += count;
    return value;
  };
  std::optional<Status> status;
  while (bit < stop && out.HasRoom()) {
    const int symbol = symbol_of(lit);
    if (symbol < 0) {
      status = Status::kDamaged;
      break;
    }
    if (symbol < 256) {
      out.Put(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == 256) {
      status = Status::kOk;
      break;
    }
    const int length_code = symbol - 257;
    if (length_code >= 29) {
      status = Status::kDamaged;
      break;
    }
    const std::uint32_t length = kLengthBase[length_code] + take(kLengthExtra[length_code]);
    const int distance_code = symbol_of(dist);
    if (distance_code < 0 || distance_code >= kMaxDist) {
      status = Status::kDamaged;
      break;
    }
    if (!out.Copy(kDistBase[distance_code] + take(kDistExtra[distance_code]), length)) {
      status = Status::kDamaged;
      break;
    }
  }
  bits.set_bit(bit);
  return status;
}

Status DecodeCodes(PullBits& bits, const Huffman& lit, const Huffman& dist, Output& out,
                   bool careful_only) {
  for (;;) {
    if (!bits.Ensure(kStepBytes)) return Status::kReadFailed;
    if (!out.Room()) return Status::kStopped;
    if (!careful_only && bits.ReadableBytes() >= kStepBytes) {
      if (const std::optional<Status> status = DecodeCodesFast(bits, lit, dist, out))
        return *status;
      continue;
    }
    const int symbol = Decode(bits, lit);
    if (symbol == -1) return Status::kCutOff;
    if (symbol < 0) return Status::kDamaged;
    if (symbol < 256) {
      out.Put(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == 256) return Status::kOk;
    const int length_code = symbol - 257;
    if (length_code >= 29) return Status::kDamaged;
    std::uint32_t extra = 0;
    if (!bits.Take(kLengthExtra[length_code], extra)) return Status::kCutOff;
    const std::uint32_t length = kLengthBase[length_code] + extra;
    const int distance_code = Decode(bits, dist);
    if (distance_code == -1) return Status::kCutOff;
    if (distance_code < 0 || distance_code >= kMaxDist) return Status::kDamaged;
    if (!bits.Take(kDistExtra[distance_code], extra)) return Status::kCutOff;
    if (!out.Copy(kDistBase[distance_code] + extra, length)) return Status::kDamaged;
  }
}

Status DecodeBlocks(PullBits& bits, Output& out, bool careful_only) {
  auto lit = std::make_unique<Huffman>();
  auto dist = std::make_unique<Huffman>();
  auto fixed_lit = std::make_unique<Huffman>();
  auto fixed_dist = std::make_unique<Huffman>();
  FixedCodes(*fixed_lit, *fixed_dist);
  for (;;) {
    if (!bits.Ensure(kStepBytes)) return Status::kReadFailed;
    std::uint32_t header = 0;
    if (!bits.Take(3, header)) return Status::kCutOff;
    const bool final = (header & 1) != 0;
    Status status = Status::kOk;
    switch (header >> 1) {
      case 0: {
        bits.AlignToByte();
        std::uint32_t length = 0;
        std::uint32_t complement = 0;
        if (!bits.Take(16, length) || !bits.Take(16, complement)) return Status::kCutOff;
        if ((length ^ 0xFFFF) != complement) return Status::kDamaged;
        for (std::uint32_t i = 0; i < length; ++i) {
          if (!bits.Ensure(1)) return Status::kReadFailed;
          if (!out.Room()) return Status::kStopped;
          std::uint32_t byte = 0;
          if (!bits.Take(8, byte)) return Status::kCutOff;
          out.Put(static_cast<std::uint8_t>(byte));
        }
        break;
      }
      case 1:
        status = DecodeCodes(bits, *fixed_lit, *fixed_dist, out, careful_only);
        break;
      case 2:
        status = ReadDynamicCodes(bits, *lit, *dist);
        if (status == Status::kOk) status = DecodeCodes(bits, *lit, *dist, out, careful_only);
        break;
      default:
        return Status::kDamaged;
    }
    if (status != Status::kOk) return status;
    if (final) return Status::kOk;
  }
}

}  // namespace

Deflate64Outcome InflateDeflate64(const ByteSource& source, std::uint64_t offset,
                                  std::uint64_t available, DataCipher* cipher,
                                  const std::function<bool(const std::uint8_t*, std::size_t)>& emit,
                                  bool careful_only) {
  PullBits bits(source, offset, available, cipher);
  Output out(emit);
  const Status status = DecodeBlocks(bits, out, careful_only);
  // What was decoded before a fault still goes out.
  if (status != Status::kStopped && !out.Flush()) return Deflate64Outcome::kStopped;
  switch (status) {
    case Status::kOk:
      return Deflate64Outcome::kEnded;
    case Status::kCutOff:
      return Deflate64Outcome::kCutOff;
    case Status::kDamaged:
      return Deflate64Outcome::kDamaged;
    case Status::kReadFailed:
      return Deflate64Outcome::kReadFailed;
    case Status::kStopped:
      return Deflate64Outcome::kStopped;
  }
  return Deflate64Outcome::kDamaged;
}

}  // namespace unz

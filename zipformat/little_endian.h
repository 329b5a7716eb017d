// Little-endian reads of zip structures: fixed-place reads, and a bounds-checked sequential
// reader with a sticky ok flag (read a whole record, then check ok() once).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zipformat {

// Builds integers from single bytes, lowest first, so the result depends neither on the machine's
// byte order nor on the alignment of the data. The fixed-place functions check no bounds and leave
// it to the caller to have enough bytes. LeReader puts a position and a bounds check on top of
// them: the first read that does not fit clears its flag, and from then on reads give zero or an
// empty view and the position stays put.
inline std::uint16_t Le16At(const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32At(const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 as a plain
  // int would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t Le64At(const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  return static_cast<std::uint64_t>(Le32At(p)) | (static_cast<std::uint64_t>(Le32At(p + 4)) << 32);
}

inline void PutLe16At(void* data, std::uint16_t value) {
  auto* p = static_cast<unsigned char*>(data);
  p[0] = static_cast<unsigned char>(value & 0xFF);
  p[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutLe32At(void* data, std::uint32_t value) {
  auto* p = static_cast<unsigned char*>(data);
  // 0x04034B50 is written as 50 4B 03 04.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

class LeReader {
 public:
  LeReader(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  explicit LeReader(std::string_view bytes) : LeReader(bytes.data(), bytes.size()) {}

  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    const std::uint16_t v = Le16At(data_ + pos_);
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    const std::uint32_t v = Le32At(data_ + pos_);
    pos_ += 4;
    return v;
  }
  std::uint64_t U64() {
    if (!Need(8)) return 0;
    const std::uint64_t v = Le64At(data_ + pos_);
    pos_ += 8;
    return v;
  }
  std::string_view Bytes(std::size_t count) {
    if (!Need(count)) return {};
    std::string_view v(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return v;
  }
  void Skip(std::size_t count) {
    if (Need(count)) pos_ += count;
  }
  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  // Zero after a failed read even if bytes are left, so a loop that runs on remaining() ends.
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

 private:
  bool Need(std::size_t count) {
    // Compares with what is left instead of adding count to pos_, a sum that could wrap for a huge
    // count. The subtraction cannot wrap, since pos_ moves only after this check and so stays
    // within size_.
    if (!ok_ || count > size_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace zipformat

// Zip format constants and a bounds-checked little-endian reader with a sticky ok flag, shared by
// the archive component and the unzip engine. Read a whole header, then check ok() once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zipformat {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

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
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) |
                      (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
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
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

 private:
  bool Need(std::size_t count) {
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

inline std::uint16_t Le16At(const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Le32At(const void* data) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Names and comments of entries written on DOS, OS/2 or by old Windows tools are in code page 437;
// a set UTF-8 flag overrides the host system.
inline bool UsesOemNames(std::uint8_t made_by_version, std::uint8_t host_system,
                         std::uint16_t flags) {
  constexpr std::uint8_t kHostFat = 0, kHostHpfs = 6, kHostNtfs = 11;
  if (flags & kFlagUtf8) return false;
  return host_system == kHostFat || host_system == kHostHpfs ||
         (host_system == kHostNtfs && made_by_version == 50);
}

// An end record whose directory must be shifted forward although the file begins with a local
// header (so it has no prefix) belongs to an archive stored inside an entry, such as a workbook
// embedded in a presentation whose own end was lost; it does not describe this file.
inline bool IsEmbeddedEndRecord(bool file_starts_with_local_header, std::int64_t computed_offset,
                                std::uint64_t stored_offset) {
  return file_starts_with_local_header && computed_offset > 0 &&
         static_cast<std::uint64_t>(computed_offset) > stored_offset;
}

// The fixed part of a local header (after its signature has been checked by the caller).
struct LocalHeader {
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dos_date_time = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t name_length = 0;
  std::uint16_t extra_length = 0;
};

// Parses the 30 bytes of a local header, signature included. False when short or wrong.
inline bool ParseLocalHeader(std::string_view bytes, LocalHeader& h) {
  LeReader r(bytes);
  if (r.U32() != kLocalHeaderSignature) return false;
  h.version_needed = r.U16();
  h.flags = r.U16();
  h.method = r.U16();
  h.dos_date_time = r.U32();
  h.crc32 = r.U32();
  h.compressed_size = r.U32();
  h.uncompressed_size = r.U32();
  h.name_length = r.U16();
  h.extra_length = r.U16();
  return r.ok();
}

}  // namespace zipformat

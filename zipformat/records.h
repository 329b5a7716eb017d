// The zip format's records as the archive component and the unzip engine both read them:
// signatures and flags, the local header, a named-field view of a central header, the 64-bit
// extra field, and the rules about names and embedded archives. No field offset of a header is
// spelled outside this file and records.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zipformat/little_endian.h"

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
inline constexpr std::uint16_t kMethodDeflate64 = 9;
inline constexpr std::uint16_t kMethodBzip2 = 12;
inline constexpr std::uint16_t kMethodLzma = 14;
inline constexpr std::uint16_t kMethodZstd = 93;
inline constexpr std::uint16_t kMethodXz = 95;
// Encrypted with AES; the entry's AES extra field names the method of the data inside.
inline constexpr std::uint16_t kMethodAes = 99;
// General purpose flag of an LZMA entry: its data end with an end marker.
inline constexpr std::uint16_t kFlagLzmaEndMarker = 0x0002;

// A 32-bit size or offset, or a 16-bit count, that says "see the 64-bit record".
inline constexpr std::uint32_t kSaturated32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kSaturated16 = 0xFFFFu;

// Names and comments of entries written on DOS, OS/2 or by old Windows tools are in code page 437;
// a set UTF-8 flag overrides the host system.
bool UsesOemNames(std::uint8_t made_by_version, std::uint8_t host_system, std::uint16_t flags);

// An end record whose directory must be shifted forward although the file begins with a local
// header (so it has no prefix) belongs to an archive stored inside an entry, such as a workbook
// embedded in a presentation whose own end was lost; it does not describe this file.
bool IsEmbeddedEndRecord(bool file_starts_with_local_header, std::int64_t computed_offset,
                         std::uint64_t stored_offset);

// The fixed part of a local header.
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
bool ParseLocalHeader(std::string_view bytes, LocalHeader& h);

// What a data descriptor (32-bit sizes) tells of its entry.
struct DataDescriptor {
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
};

// Parses the descriptor at the start of `bytes` (16 bytes: it may begin with its signature, or
// not). False when too short.
bool ParseDataDescriptor(std::string_view bytes, DataDescriptor& d);

// A central header read in place: `bytes` begins at its signature and holds at least the fixed
// part; Name, Extra and Comment need the whole header (TotalLength bytes). Inline: a directory
// of a hundred thousand headers goes through it.
class CentralHeaderView {
 public:
  explicit CentralHeaderView(std::string_view bytes)
      : p_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  bool HasSignature() const { return Le32At(p_) == kCentralHeaderSignature; }
  std::uint8_t made_by_version() const { return p_[4]; }
  std::uint8_t host_system() const { return p_[5]; }
  std::uint16_t version_needed() const { return Le16At(p_ + 6); }
  std::uint16_t flags() const { return Le16At(p_ + 8); }
  std::uint16_t method() const { return Le16At(p_ + 10); }
  std::uint32_t dos_date_time() const { return Le32At(p_ + 12); }
  std::uint32_t crc32() const { return Le32At(p_ + 16); }
  std::uint32_t compressed_size() const { return Le32At(p_ + 20); }
  std::uint32_t uncompressed_size() const { return Le32At(p_ + 24); }
  std::uint16_t name_length() const { return Le16At(p_ + 28); }
  std::uint16_t extra_length() const { return Le16At(p_ + 30); }
  std::uint16_t comment_length() const { return Le16At(p_ + 32); }
  std::uint16_t disk_start() const { return Le16At(p_ + kDiskStartAt); }
  std::uint16_t internal_attributes() const { return Le16At(p_ + 36); }
  std::uint32_t external_attributes() const { return Le32At(p_ + 38); }
  std::uint32_t local_offset() const { return Le32At(p_ + kLocalOffsetAt); }
  bool uses_oem_names() const { return UsesOemNames(made_by_version(), host_system(), flags()); }

  std::size_t TotalLength() const {
    return kCentralHeaderSize + name_length() + extra_length() + comment_length();
  }
  std::string_view Name() const { return Variable(0, name_length()); }
  std::string_view Extra() const { return Variable(name_length(), extra_length()); }
  std::string_view Comment() const {
    return Variable(std::size_t{name_length()} + extra_length(), comment_length());
  }

  // Rewrites the disk and the local header's offset of the header at `header` (a set of disks
  // joined into one file).
  static void SetPlacement(char* header, std::uint16_t disk, std::uint32_t local_offset) {
    PutLe16At(header + kDiskStartAt, disk);
    PutLe32At(header + kLocalOffsetAt, local_offset);
  }

 private:
  static constexpr std::size_t kDiskStartAt = 34;
  static constexpr std::size_t kLocalOffsetAt = 42;

  std::string_view Variable(std::size_t from, std::size_t count) const {
    const std::size_t begin = kCentralHeaderSize + from;
    if (begin > size_) return {};
    const std::size_t available = size_ - begin;
    return {reinterpret_cast<const char*>(p_) + begin, count < available ? count : available};
  }

  const unsigned char* p_;
  std::size_t size_;
};

// The 64-bit figures of an entry: each taken from the extended-information extra field (0x0001)
// where its 32-bit field is saturated, in the order the format gives them.
struct EntryFigures {
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_offset = 0;
};
EntryFigures FiguresOf(const CentralHeaderView& header);

// The AES extra field (0x9901) of an entry whose method says AES.
struct AesExtra {
  std::uint16_t vendor_version = 0;  // 1: the CRC is stored and checked; 2: it is not
  std::uint8_t strength = 0;         // 1, 2, 3: 128, 192, 256-bit keys; 0: no usable field
  std::uint16_t method = 0;          // the method of the data once decrypted
};
// False when `extra` holds no well-formed AES field.
bool FindAesExtra(std::string_view extra, AesExtra& aes);

}  // namespace zipformat

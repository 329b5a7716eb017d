// The rules and parsers of the zip records.
#include "zipformat/records.h"

namespace zipformat {
namespace {

// Decodes zip records through LeReader and settles what their fields leave open, such as the
// encoding of names or the true 64-bit sizes. FiguresOf and FindAesExtra walk an extra field
// alike, as a run of id, length and body. Each reads the matching body through a second reader, so
// a body that is too short cannot borrow bytes from the field after it.
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kAesExtraId = 0x9901;

}  // namespace

bool UsesOemNames(std::uint8_t made_by_version, std::uint8_t host_system, std::uint16_t flags) {
  constexpr std::uint8_t kHostFat = 0, kHostHpfs = 6, kHostNtfs = 11;
  if (flags & kFlagUtf8) return false;
  return host_system == kHostFat || host_system == kHostHpfs ||
         (host_system == kHostNtfs && made_by_version == 50);
}

bool IsEmbeddedEndRecord(bool file_starts_with_local_header, std::int64_t computed_offset,
                         std::uint64_t stored_offset) {
  // The sign is tested before the cast, since a negative offset would become a huge unsigned value
  // and pass the comparison.
  return file_starts_with_local_header && computed_offset > 0 &&
         static_cast<std::uint64_t>(computed_offset) > stored_offset;
}

bool ParseLocalHeader(std::string_view bytes, LocalHeader& h) {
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

bool ParseDataDescriptor(std::string_view bytes, DataDescriptor& d) {
  LeReader r(bytes);
  std::uint32_t first = r.U32();
  // The signature is optional: with it the three figures lie in bytes 4 to 15, without it in bytes
  // 0 to 11 and the first word is already the CRC.
  if (first == kDataDescriptorSignature) first = r.U32();
  d.crc32 = first;
  d.compressed_size = r.U32();
  d.uncompressed_size = r.U32();
  return r.ok();
}

EntryFigures FiguresOf(const CentralHeaderView& header) {
  EntryFigures figures{header.compressed_size(), header.uncompressed_size(), header.local_offset()};
  const bool usize_saturated = header.uncompressed_size() == kSaturated32;
  const bool csize_saturated = header.compressed_size() == kSaturated32;
  const bool offset_saturated = header.local_offset() == kSaturated32;
  if (!usize_saturated && !csize_saturated && !offset_saturated) return figures;
  LeReader r(header.Extra());
  // Fewer than four bytes cannot hold an id and a length, so a short tail ends the walk.
  while (r.remaining() >= 4) {
    const std::uint16_t id = r.U16();
    const std::uint16_t length = r.U16();
    const std::string_view body = r.Bytes(length);
    if (!r.ok()) break;
    if (id != kZip64ExtraId) continue;
    // Only the saturated fields are present, in this order.
    LeReader b(body);
    // Reading a value for a field that is not saturated would shift the ones after it: when only
    // the offset is saturated, its value is the first eight bytes of the body. A value missing
    // from a short body leaves the 32-bit figure in place.
    if (usize_saturated) {
      const std::uint64_t v = b.U64();
      if (b.ok()) figures.uncompressed_size = v;
    }
    if (csize_saturated) {
      const std::uint64_t v = b.U64();
      if (b.ok()) figures.compressed_size = v;
    }
    if (offset_saturated) {
      const std::uint64_t v = b.U64();
      if (b.ok()) figures.local_offset = v;
    }
    // Only the first field with this id counts, even if its body was too short.
    break;
  }
  return figures;
}

bool FindAesExtra(std::string_view extra, AesExtra& aes) {
  LeReader r(extra);
  while (r.remaining() >= 4) {
    const std::uint16_t id = r.U16();
    const std::uint16_t length = r.U16();
    const std::string_view body = r.Bytes(length);
    if (!r.ok()) return false;
    if (id != kAesExtraId) continue;
    // Version, the vendor's two letters, the strength, the method inside.
    LeReader b(body);
    const std::uint16_t version = b.U16();
    const std::uint16_t vendor = b.U16();
    const std::uint8_t strength = b.U8();
    const std::uint16_t method = b.U16();
    constexpr std::uint16_t kVendorAe = 0x4541;  // "AE"
    // The first AES field decides: if it is malformed, no later one is tried, and the caller's aes
    // stays unchanged.
    if (!b.ok() || (version != 1 && version != 2) || vendor != kVendorAe || strength < 1 ||
        strength > 3)
      return false;
    aes = AesExtra{version, strength, method};
    return true;
  }
  return false;
}

}  // namespace zipformat

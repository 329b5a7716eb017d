// End record search and central directory parsing. The directory offset is computed from where
// the end record sits (end record offset - directory size), as the archive component does, so a
// stub before the archive shifts every local offset by the same amount.
#include "engine/unz/archive_reader.h"

#include <algorithm>

#include "engine/include/zip_format.h"
#include "engine/include/zip_recovery.h"
#include "platform/text.h"

namespace unz {
namespace {

constexpr std::uint64_t kTailWindow = 65557;  // end record plus the longest comment
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Finds the end record in the last bytes of the file; returns its file offset or -1.
std::int64_t FindEndRecord(const ByteSource& source, std::string& tail) {
  const std::uint64_t size = source.Size();
  if (size < zipformat::kEndRecordSize) return -1;
  const std::uint64_t window = std::min(size, kTailWindow);
  tail.resize(static_cast<std::size_t>(window));
  const std::uint64_t start = size - window;
  if (source.ReadAt(start, tail.data(), tail.size()) != static_cast<std::int64_t>(window)) {
    return -2;
  }
  for (std::size_t i = tail.size() - zipformat::kEndRecordSize + 1; i-- > 0;) {
    if (zipformat::Le32At(tail.data() + i) == zipformat::kEndRecordSignature) {
      return static_cast<std::int64_t>(start + i);
    }
  }
  return -1;
}

// Takes 64-bit sizes and offset from the extended-information extra field where the 32-bit
// fields are saturated.
void ApplyZip64Extra(std::string_view extra, std::uint32_t csize32, std::uint32_t usize32,
                     std::uint32_t offset32, CentralEntry& e, std::uint64_t& raw_offset) {
  zipformat::LeReader r(extra);
  while (r.remaining() >= 4) {
    std::uint16_t id = r.U16();
    std::uint16_t length = r.U16();
    std::string_view body = r.Bytes(length);
    if (!r.ok()) return;
    if (id != kZip64ExtraId) continue;
    zipformat::LeReader b(body);
    auto u64 = [&b]() {
      std::uint64_t low = b.U32();
      std::uint64_t high = b.U32();
      return low | (high << 32);
    };
    if (usize32 == 0xFFFFFFFFu) {
      std::uint64_t v = u64();
      if (b.ok()) e.uncompressed_size = v;
    }
    if (csize32 == 0xFFFFFFFFu) {
      std::uint64_t v = u64();
      if (b.ok()) e.compressed_size = v;
    }
    if (offset32 == 0xFFFFFFFFu) {
      std::uint64_t v = u64();
      if (b.ok()) raw_offset = v;
    }
    return;
  }
}

struct Zip64End {
  std::uint64_t record_offset = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
};

// The 64-bit end record sits right before its locator, which sits right before the end record.
// Its position is taken from where the locator is found, not from the stored offset, so a prefix
// before the archive does not matter.
bool FindZip64End(const ByteSource& source, std::uint64_t end_record, Zip64End& out) {
  constexpr std::uint32_t kLocatorSignature = 0x07064B50;
  constexpr std::uint32_t kRecordSignature = 0x06064B50;
  constexpr std::uint64_t kLocatorSize = 20;
  constexpr std::uint64_t kRecordSize = 56;
  if (end_record < kLocatorSize + kRecordSize) return false;
  unsigned char buffer[kRecordSize + kLocatorSize];
  const std::uint64_t start = end_record - sizeof buffer;
  if (source.ReadAt(start, buffer, sizeof buffer) != static_cast<std::int64_t>(sizeof buffer))
    return false;
  if (zipformat::Le32At(buffer + kRecordSize) != kLocatorSignature) return false;
  zipformat::LeReader r(buffer, kRecordSize);
  if (r.U32() != kRecordSignature) return false;
  r.Skip(8 + 2 + 2 + 4 + 4 + 8 + 8);  // record size, versions, disks, entry counts
  const std::uint64_t size_low = r.U32();
  const std::uint64_t size = size_low | (static_cast<std::uint64_t>(r.U32()) << 32);
  const std::uint64_t offset_low = r.U32();
  const std::uint64_t offset = offset_low | (static_cast<std::uint64_t>(r.U32()) << 32);
  if (!r.ok()) return false;
  out.record_offset = start;
  out.directory_size = size;
  out.directory_offset = offset;
  return true;
}

}  // namespace

std::size_t RecoverFromLocalHeaders(const ByteSource& source, Directory& dir) {
  std::uint64_t start = 0;
  for (const CentralEntry& e : dir.entries) {
    if (e.offset_valid) start = std::max(start, e.local_offset + 1);
  }
  const std::uint64_t end = dir.no_directory ? source.Size() : dir.directory_offset;
  // The scan sees the file only up to the directory, so it never reads it as entry data.
  zipformat::LocalHeaderScanner scanner(zipformat::ReadsOf(source, end), end);
  std::size_t added = 0;
  for (zipformat::RecoveredEntry& r : scanner.Scan(start)) {
    CentralEntry e;
    dir.owned_names.push_back(std::move(r.name));
    e.name = dir.owned_names.back();
    e.flags = r.header.flags;
    e.method = r.header.method;
    e.dos_date_time = r.header.dos_date_time;
    e.crc32 = r.header.crc32;
    e.sizes_unknown = !r.sizes_known;
    e.compressed_size = r.sizes_known ? r.header.compressed_size : r.data_size;
    e.uncompressed_size = r.header.uncompressed_size;
    e.local_offset = r.header_offset;
    e.offset_valid = true;
    dir.entries.push_back(std::move(e));
    ++added;
  }
  if (dir.no_directory) dir.directory_offset = end;
  dir.recovered += added;
  return added;
}

ReadOutcome ReadDirectory(const ByteSource& source, Directory& dir) {
  dir = Directory{};
  std::string tail;
  const std::int64_t end_record = FindEndRecord(source, tail);
  if (end_record == -2) return ReadOutcome::kReadFailed;
  if (end_record < 0) return ReadOutcome::kNoEndRecord;

  const std::uint64_t tail_start = source.Size() - tail.size();
  zipformat::LeReader er(tail.data() + (static_cast<std::uint64_t>(end_record) - tail_start),
                         zipformat::kEndRecordSize);
  er.Skip(4 + 2 + 2 + 2);
  er.U16();  // total entries: the directory bytes decide, the count may have wrapped
  std::uint64_t directory_size = er.U32();
  std::uint64_t stored_offset = er.U32();
  if (!er.ok()) return ReadOutcome::kNoEndRecord;

  // Rule: the directory ends where the end record begins, or where the 64-bit end record does.
  std::uint64_t directory_end = static_cast<std::uint64_t>(end_record);
  Zip64End z64;
  if (FindZip64End(source, directory_end, z64)) {
    directory_end = z64.record_offset;
    if (directory_size == 0xFFFFFFFFu) directory_size = z64.directory_size;
    if (stored_offset == 0xFFFFFFFFu) stored_offset = z64.directory_offset;
  }
  std::uint64_t size = directory_size;
  if (size > directory_end) {
    // The size is wrong; fall back to the stored offset when it lies before the end record.
    if (stored_offset >= directory_end) return ReadOutcome::kNoEndRecord;
    size = directory_end - stored_offset;
  }
  if (stored_offset >= (std::uint64_t{1} << 62)) return ReadOutcome::kNoEndRecord;
  dir.directory_offset = directory_end - size;
  const std::int64_t delta =
      static_cast<std::int64_t>(dir.directory_offset) - static_cast<std::int64_t>(stored_offset);
  unsigned char head[4];
  const bool starts_with_local = source.ReadAt(0, head, sizeof head) == 4 &&
                                 zipformat::Le32At(head) == zipformat::kLocalHeaderSignature;
  if (zipformat::IsEmbeddedEndRecord(starts_with_local,
                                     static_cast<std::int64_t>(dir.directory_offset), stored_offset))
    return ReadOutcome::kNoEndRecord;

  std::string& bytes = dir.bytes;
  bytes.resize(static_cast<std::size_t>(size));
  if (source.ReadAt(dir.directory_offset, bytes.data(), bytes.size()) !=
      static_cast<std::int64_t>(bytes.size())) {
    return ReadOutcome::kReadFailed;
  }

  // Each central header takes at least 46 bytes: room for all of them at once.
  dir.entries.reserve(bytes.size() / zipformat::kCentralHeaderSize);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    zipformat::LeReader r(bytes.data() + pos, bytes.size() - pos);
    const std::uint32_t signature = r.U32();
    CentralEntry e;
    e.made_by_version = r.U8();
    e.host_system = r.U8();
    r.U16();  // version needed
    e.flags = r.U16();
    e.method = r.U16();
    e.dos_date_time = r.U32();
    e.crc32 = r.U32();
    const std::uint32_t csize32 = r.U32();
    const std::uint32_t usize32 = r.U32();
    const std::uint16_t name_length = r.U16();
    const std::uint16_t extra_length = r.U16();
    const std::uint16_t comment_length = r.U16();
    r.Skip(2 + 2);  // starting disk, internal attributes
    e.external_attributes = r.U32();
    const std::uint32_t offset32 = r.U32();
    std::string_view name = r.Bytes(name_length);
    std::string_view extra = r.Bytes(extra_length);
    r.Skip(comment_length);
    if (!r.ok() || signature != zipformat::kCentralHeaderSignature) {
      dir.damaged = true;
      dir.damage_offset = dir.directory_offset + pos;
      break;
    }
    if (zipformat::UsesOemNames(e.made_by_version, e.host_system, e.flags)) {
      dir.owned_names.push_back(platform::Cp437ToUtf8(name));
      e.name = dir.owned_names.back();
    } else {
      e.name = name;  // a view into dir.bytes, which lives as long as the entries
    }
    e.compressed_size = csize32;
    e.uncompressed_size = usize32;
    std::uint64_t raw_offset = offset32;
    if (csize32 == 0xFFFFFFFFu || usize32 == 0xFFFFFFFFu || offset32 == 0xFFFFFFFFu) {
      ApplyZip64Extra(extra, csize32, usize32, offset32, e, raw_offset);
    }
    // Rule: a local header lies before the directory; anything else is not this archive's data.
    const std::int64_t corrected =
        raw_offset < (std::uint64_t{1} << 62) ? static_cast<std::int64_t>(raw_offset) + delta : -1;
    e.offset_valid = corrected >= 0 && static_cast<std::uint64_t>(corrected) < dir.directory_offset;
    e.local_offset = e.offset_valid ? static_cast<std::uint64_t>(corrected) : 0;
    dir.entries.push_back(std::move(e));
    pos += r.position();
  }
  return ReadOutcome::kOk;
}

}  // namespace unz

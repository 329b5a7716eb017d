// End record search and central directory parsing. The directory offset is computed from where
// the end record sits (end record offset - directory size), as the archive component does, so a
// stub before the archive shifts every local offset by the same amount.
#include "engine/unz/archive_reader.h"

#include <algorithm>

#include "engine/include/zip_format.h"
#include "engine/include/zip_forward_reader.h"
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

// One central header as the reader shows it; its fixed fields are read in place.
struct HeaderAt {
  const unsigned char* fixed = nullptr;  // the fixed part, signature first
  std::string_view name;
  std::string_view extra;
  std::size_t length = 0;  // the whole header
};

// The next header, left in the reader until Skip; false when it is cut off or lacks its
// signature.
bool LocateHeader(zipformat::ForwardReader& reader, HeaderAt& h) {
  std::string_view bytes;
  if (!reader.Peek(zipformat::kCentralHeaderSize, bytes)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (zipformat::Le32At(p) != zipformat::kCentralHeaderSignature) return false;
  const std::size_t name_length = zipformat::Le16At(p + 28);
  const std::size_t extra_length = zipformat::Le16At(p + 30);
  const std::size_t comment_length = zipformat::Le16At(p + 32);
  const std::size_t length =
      zipformat::kCentralHeaderSize + name_length + extra_length + comment_length;
  if (!reader.Peek(length, bytes)) return false;
  h.fixed = reinterpret_cast<const unsigned char*>(bytes.data());
  h.name = bytes.substr(zipformat::kCentralHeaderSize, name_length);
  h.extra = bytes.substr(zipformat::kCentralHeaderSize + name_length, extra_length);
  h.length = length;
  return true;
}

bool HasOemName(const HeaderAt& h) {
  return zipformat::UsesOemNames(h.fixed[4], h.fixed[5], zipformat::Le16At(h.fixed + 8));
}

// The sizes and the local header's place, with the 64-bit extra field applied.
void ReadPlacement(const Directory& dir, const HeaderAt& h, CentralEntry& e) {
  const std::uint32_t csize32 = zipformat::Le32At(h.fixed + 20);
  const std::uint32_t usize32 = zipformat::Le32At(h.fixed + 24);
  const std::uint32_t offset32 = zipformat::Le32At(h.fixed + 42);
  e.compressed_size = csize32;
  e.uncompressed_size = usize32;
  std::uint64_t raw_offset = offset32;
  if (csize32 == 0xFFFFFFFFu || usize32 == 0xFFFFFFFFu || offset32 == 0xFFFFFFFFu) {
    ApplyZip64Extra(h.extra, csize32, usize32, offset32, e, raw_offset);
  }
  // Rule: a local header lies before the directory; anything else is not this archive's data.
  const std::int64_t corrected = raw_offset < (std::uint64_t{1} << 62)
                                     ? static_cast<std::int64_t>(raw_offset) + dir.offset_delta
                                     : -1;
  e.offset_valid = corrected >= 0 && static_cast<std::uint64_t>(corrected) < dir.directory_offset;
  e.local_offset = e.offset_valid ? static_cast<std::uint64_t>(corrected) : 0;
}

// The remaining fields of an entry the run keeps.
void ReadFields(const HeaderAt& h, CentralEntry& e) {
  e.made_by_version = h.fixed[4];
  e.host_system = h.fixed[5];
  e.flags = zipformat::Le16At(h.fixed + 8);
  e.method = zipformat::Le16At(h.fixed + 10);
  e.dos_date_time = zipformat::Le32At(h.fixed + 12);
  e.crc32 = zipformat::Le32At(h.fixed + 16);
  e.external_attributes = zipformat::Le32At(h.fixed + 38);
}

}  // namespace

std::size_t RecoverFromLocalHeaders(const ByteSource& source, Directory& dir) {
  const std::uint64_t start = dir.recovery_start;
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
    e.ordinal = dir.listed + dir.recovered + added;
    dir.entries.push_back(std::move(e));
    ++added;
  }
  if (dir.no_directory) dir.directory_offset = end;
  dir.recovered += added;
  return added;
}

ReadOutcome ReadDirectory(const ByteSource& source, Directory& dir, const EntryFilter& keep) {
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

  dir.offset_delta = delta;

  // One pass, keeping only what the filter takes: 100,000 entries cost no 100,000 records.
  zipformat::ForwardReader reader(source, dir.directory_offset, dir.directory_offset + size);
  std::string converted;
  HeaderAt h;
  CentralEntry e;
  // The layout every writer produces, checked as the headers go by, spares the bounds a second
  // pass over the directory.
  std::uint64_t previous_end = 0;
  std::size_t awaiting_next = SIZE_MAX;  // the kept entry whose next offset is still to come
  while (reader.Consumed() < size) {
    if (!LocateHeader(reader, h)) {
      if (reader.ReadFailed()) return ReadOutcome::kReadFailed;
      dir.damaged = true;
      dir.damage_offset = dir.directory_offset + reader.Consumed();
      break;
    }
    ReadPlacement(dir, h, e);
    if (e.offset_valid) {
      dir.recovery_start = std::max(dir.recovery_start, e.local_offset + 1);
      const Extent extent = ExtentOf(e);
      if (extent.offset < previous_end) dir.listed_in_order = false;
      previous_end = extent.end;
      if (awaiting_next != SIZE_MAX) dir.entries[awaiting_next].next_offset = extent.offset;
      awaiting_next = SIZE_MAX;
    }
    const bool oem = HasOemName(h);
    std::string_view name = h.name;
    if (oem) {
      converted = platform::Cp437ToUtf8(name);
      name = converted;
    }
    if (keep(name)) {
      ReadFields(h, e);
      dir.owned_names.emplace_back(name);
      e.name = dir.owned_names.back();
      e.ordinal = dir.listed;
      e.next_offset = UINT64_MAX;
      if (e.offset_valid) awaiting_next = dir.entries.size();
      dir.entries.push_back(e);
    }
    reader.Skip(h.length);
    ++dir.listed;
    dir.listed_bytes = reader.Consumed();
  }
  return ReadOutcome::kOk;
}


bool ForEachExtent(const ByteSource& source, const Directory& dir,
                   const std::function<void(const Extent&)>& visit) {
  zipformat::ForwardReader reader(source, dir.directory_offset,
                                  dir.directory_offset + dir.listed_bytes);
  HeaderAt h;
  CentralEntry e;
  for (std::size_t ordinal = 0; ordinal < dir.listed; ++ordinal) {
    if (!LocateHeader(reader, h)) return false;  // read whole before: the file has changed
    ReadPlacement(dir, h, e);
    reader.Skip(h.length);
    e.ordinal = ordinal;
    if (e.offset_valid) visit(ExtentOf(e));
  }
  const std::size_t first_recovered = dir.entries.size() - dir.recovered;
  for (std::size_t k = first_recovered; k < dir.entries.size(); ++k) {
    if (dir.entries[k].offset_valid) visit(ExtentOf(dir.entries[k]));
  }
  return true;
}

Extent ExtentOf(const CentralEntry& e) {
  std::uint64_t end = e.local_offset + zipformat::kLocalHeaderSize;
  end = e.compressed_size > UINT64_MAX - end ? UINT64_MAX : end + e.compressed_size;
  return Extent{e.ordinal, e.local_offset, end};
}

std::size_t AllEntryCount(const Directory& dir) { return dir.listed + dir.recovered; }

}  // namespace unz

// End record search and central directory parsing. The directory offset is computed from where
// the end record sits (end record offset - directory size), as the archive component does, so a
// stub before the archive shifts every local offset by the same amount.
#include "engine/unz/archive_reader.h"

#include <algorithm>

#include "platform/text.h"
#include "zipformat/end_record.h"
#include "zipformat/forward_reader.h"
#include "zipformat/local_header_scanner.h"
#include "zipformat/records.h"

namespace unz {
namespace {

constexpr std::uint64_t kTailWindow = 65557;  // end record plus the longest comment

// Finds the end record in the last bytes of the file; false with `failed` set when they cannot be
// read.
bool FindEndRecord(const ByteSource& source, zipformat::EndRecord& end, bool& failed) {
  failed = false;
  const std::uint64_t size = source.Size();
  if (size < zipformat::kEndRecordSize) return false;
  const std::uint64_t window = std::min(size, kTailWindow);
  std::string tail(static_cast<std::size_t>(window), '\0');
  const std::uint64_t start = size - window;
  if (source.ReadAt(start, tail.data(), tail.size()) != static_cast<std::int64_t>(window)) {
    failed = true;
    return false;
  }
  const std::size_t at = zipformat::FindLastEndRecord(tail);
  return at != std::string_view::npos &&
         zipformat::ParseEndRecord(std::string_view(tail).substr(at), start + at, end);
}

// One central header as the reader shows it, read in place.
struct HeaderAt {
  std::string_view bytes;  // the whole header
  zipformat::CentralHeaderView view{std::string_view()};
};

// The next header, left in the reader until Skip; false when it is cut off or lacks its
// signature.
bool LocateHeader(zipformat::ForwardReader& reader, HeaderAt& h) {
  std::string_view bytes;
  if (!reader.Peek(zipformat::kCentralHeaderSize, bytes)) return false;
  const zipformat::CentralHeaderView fixed(bytes);
  if (!fixed.HasSignature()) return false;
  if (!reader.Peek(fixed.TotalLength(), bytes)) return false;
  h.bytes = bytes;
  h.view = zipformat::CentralHeaderView(bytes);
  return true;
}

// The sizes and the local header's place, with the 64-bit extra field applied.
void ReadPlacement(const Directory& dir, const HeaderAt& h, CentralEntry& e) {
  const zipformat::EntryFigures figures = zipformat::FiguresOf(h.view);
  e.compressed_size = figures.compressed_size;
  e.uncompressed_size = figures.uncompressed_size;
  const std::uint64_t raw_offset = figures.local_offset;
  // Rule: a local header lies before the directory; anything else is not this archive's data.
  const std::int64_t corrected = raw_offset < (std::uint64_t{1} << 62)
                                     ? static_cast<std::int64_t>(raw_offset) + dir.offset_delta
                                     : -1;
  e.offset_valid = corrected >= 0 && static_cast<std::uint64_t>(corrected) < dir.directory_offset;
  e.local_offset = e.offset_valid ? static_cast<std::uint64_t>(corrected) : 0;
}

// The remaining fields of an entry the run keeps.
void ReadFields(const HeaderAt& h, CentralEntry& e) {
  e.made_by_version = h.view.made_by_version();
  e.host_system = h.view.host_system();
  e.flags = h.view.flags();
  e.method = h.view.method();
  e.dos_date_time = h.view.dos_date_time();
  e.crc32 = h.view.crc32();
  e.external_attributes = h.view.external_attributes();
  if (e.method == zipformat::kMethodAes) zipformat::FindAesExtra(h.view.Extra(), e.aes);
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
    if (e.method == zipformat::kMethodAes) zipformat::FindAesExtra(r.extra, e.aes);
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
  zipformat::EndRecord end;
  bool read_failed = false;
  if (!FindEndRecord(source, end, read_failed))
    return read_failed ? ReadOutcome::kReadFailed : ReadOutcome::kNoEndRecord;
  // The count is not read: the directory bytes decide, as the count may have wrapped.
  zipformat::ApplyZip64EndRecord(source, end);
  const std::uint64_t directory_end = end.directory_end;
  const std::uint64_t stored_offset = end.directory_offset;
  std::uint64_t size = end.directory_size;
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
  if (zipformat::IsEmbeddedEndRecord(
          starts_with_local, static_cast<std::int64_t>(dir.directory_offset), stored_offset))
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
    const bool oem = h.view.uses_oem_names();
    std::string_view name = h.view.Name();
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
    reader.Skip(h.bytes.size());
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
    reader.Skip(h.bytes.size());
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

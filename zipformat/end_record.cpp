// Reading the end records.
#include "zipformat/end_record.h"

#include "zipformat/records.h"

namespace zipformat {
namespace {

// Turns the bytes near the end of an archive into an EndRecord. FindLastEndRecord gives a position
// within a window, and ParseEndRecord decodes a record under the file offset its caller supplies.
// ApplyZip64EndRecord runs on a parsed record, since it looks for the 64-bit structures directly
// before that offset.
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64RecordSignature = 0x06064B50;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64RecordSize = 56;

}  // namespace

bool ParseEndRecord(std::string_view bytes, std::uint64_t offset, EndRecord& end) {
  LeReader r(bytes);
  if (r.U32() != kEndRecordSignature) return false;
  // Reset only once the signature matches, so a mismatch leaves the caller's record alone, while a
  // record cut short after it does not.
  end = EndRecord{};
  end.offset = offset;
  end.this_disk = r.U16();
  end.directory_disk = r.U16();
  end.entries_this_disk = r.U16();
  end.total_entries = r.U16();
  end.directory_size = r.U32();
  end.directory_offset = r.U32();
  end.comment_length = r.U16();
  end.directory_end = offset;
  return r.ok();
}

std::size_t FindLastEndRecord(std::string_view window) {
  if (window.size() < kEndRecordSize) return std::string_view::npos;
  // Starts one past the last place a whole record fits and steps down before use: a 100-byte
  // window is tried from 78 to 0, a 22-byte one only at 0.
  for (std::size_t i = window.size() - kEndRecordSize + 1; i-- > 0;)
    if (Le32At(window.data() + i) == kEndRecordSignature) return i;
  return std::string_view::npos;
}

void ApplyZip64EndRecord(const ByteSource& source, EndRecord& end) {
  constexpr std::size_t kBoth = kZip64RecordSize + kZip64LocatorSize;
  // The two structures take 76 bytes; without that much room the subtraction below would wrap.
  if (end.offset < kBoth) return;
  unsigned char bytes[kBoth];
  const std::uint64_t record_offset = end.offset - kBoth;
  if (source.ReadAt(record_offset, bytes, kBoth) != static_cast<std::int64_t>(kBoth)) return;
  if (Le32At(bytes + kZip64RecordSize) != kZip64LocatorSignature) return;
  LeReader r(bytes, kZip64RecordSize);
  if (r.U32() != kZip64RecordSignature) return;
  r.Skip(8 + 2 + 2 + 4 + 4 + 8);  // record size, versions, disks, entries on this disk
  const std::uint64_t total = r.U64();
  const std::uint64_t size = r.U64();
  const std::uint64_t offset = r.U64();
  if (!r.ok() || size > record_offset) return;
  // Each return above this point leaves the record as it was parsed.
  end.zip64 = true;
  end.directory_end = record_offset;
  if (end.total_entries == kSaturated16) end.total_entries = total;
  if (end.directory_size == kSaturated32) end.directory_size = size;
  if (end.directory_offset == kSaturated32) end.directory_offset = offset;
}

}  // namespace zipformat

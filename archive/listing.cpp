// The listing: end record search (with the window scan for trailing data and comments), the
// directory's place, and the central headers read in large pieces into the entry list.
#include "archive/listing.h"

#include <algorithm>
#include <cstring>

#include "archive/zip_error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zipformat/end_record.h"
#include "zipformat/forward_reader.h"
#include "zipformat/records.h"

namespace archive {
namespace {

constexpr std::uint64_t kEndWindow = 65557;  // record plus the longest comment

// The directory's bytes held in memory: what the end record says it takes, grown when the
// headers it counts run further.
bool ReadExactly(const ByteSource& source, std::uint64_t offset, std::string& out,
                 std::size_t count) {
  out.resize(count);
  std::int64_t got = source.ReadAt(offset, out.data(), count);
  return got == static_cast<std::int64_t>(count);
}

[[noreturn]] void RaiseNoEndRecord(std::string_view path, bool set_start) {
  int disk = GuessDiskNumber(path);
  if (!set_start && disk > 0) throw ZipError(kMsgNthDisk, {static_cast<long long>(disk)});
  if (!set_start) throw ZipError(kMsgNotAZip);
  if (disk == 1) throw ZipError(kMsgFirstDisk);
  throw ZipError(kMsgFirstFile);
}

}  // namespace

bool StartsMultiDiskSet(const ByteSource& source) {
  unsigned char head[8];
  if (source.ReadAt(0, head, sizeof head) != static_cast<std::int64_t>(sizeof head)) return false;
  return zipformat::Le32At(head) == zipformat::kDataDescriptorSignature &&
         zipformat::Le32At(head + 4) == zipformat::kLocalHeaderSignature;
}

int GuessDiskNumber(std::string_view path) {
  std::string_view name = platform::ExtractFileName(path);
  std::string_view ext = platform::ExtractFileExt(name);
  std::string upper_ext = platform::UpperCase(ext);
  // At most three digits are read, so any whole number fits.
  std::int64_t value = 0;
  if (upper_ext.size() >= 4 && upper_ext.compare(0, 2, ".Z") == 0 &&
      platform::ParseBoundedWhole(upper_ext.substr(2, 2), INT64_MAX, value))
    return static_cast<int>(value);
  std::string_view stem = name.substr(0, name.size() - ext.size());
  std::string_view last_three = stem.substr(stem.size() >= 3 ? stem.size() - 3 : 0);
  if (platform::ParseBoundedWhole(last_three, 0xFFFF, value)) return static_cast<int>(value);
  return 0;
}

EndRecord FindEndRecord(const ByteSource& source, std::string_view path, ListingState& state,
                        const NoticeFn& notice) {
  const std::uint64_t file_size = source.Size();
  state.multi_disk_start = StartsMultiDiskSet(source);
  std::string bytes;

  if (file_size >= zipformat::kEndRecordSize) {
    const std::uint64_t at = file_size - zipformat::kEndRecordSize;
    if (!ReadExactly(source, at, bytes, zipformat::kEndRecordSize))
      throw ZipError(kMsgEndRecordRead);
    EndRecord end;
    if (zipformat::ParseEndRecord(bytes, at, end)) {
      zipformat::ApplyZip64EndRecord(source, end);
      state.archive_size = file_size;
      state.end_record_offset = at;
      state.disk_number = end.this_disk;
      // A comment length that reaches past the file is taken as no comment.
      return end;
    }
  }

  const std::uint64_t window = std::min(file_size, kEndWindow);
  const std::uint64_t window_start = file_size - window;
  if (!ReadExactly(source, window_start, bytes, static_cast<std::size_t>(window)))
    throw ZipError(kMsgEndRecordRead);
  const std::size_t i = zipformat::FindLastEndRecord(bytes);
  EndRecord end;
  if (i != std::string_view::npos &&
      zipformat::ParseEndRecord(std::string_view(bytes).substr(i), window_start + i, end)) {
    const std::size_t record_end = i + zipformat::kEndRecordSize + end.comment_length;
    state.archive_size = file_size;
    if (record_end <= window) {
      state.zip_comment = bytes.substr(i + zipformat::kEndRecordSize, end.comment_length);
      const std::size_t trailing = static_cast<std::size_t>(window) - record_end;
      if (trailing > 0) {
        state.archive_size = file_size - trailing;
        std::string_view tail = std::string_view(bytes).substr(record_end);
        const bool zero_padding =
            file_size % 512 == 0 && trailing < 512 &&
            std::all_of(tail.begin(), tail.end(), [](char c) { return c == 0; });
        if (!zero_padding && notice) notice(kMsgGarbageWarning);
      }
    } else {
      // The stored comment length runs past the file: keep what is there.
      state.zip_comment = bytes.substr(i + zipformat::kEndRecordSize);
    }
    state.end_record_offset = end.offset;
    state.disk_number = end.this_disk;
    zipformat::ApplyZip64EndRecord(source, end);
    return end;
  }
  RaiseNoEndRecord(path, state.multi_disk_start);
}

std::int64_t ComputedDirectoryOffset(const EndRecord& end, const ListingState& /*state*/) {
  return static_cast<std::int64_t>(end.directory_end) -
         static_cast<std::int64_t>(end.directory_size);
}

void ReadCentralDirectory(const ByteSource& source, std::int64_t offset, const EndRecord& end,
                          bool use_dir_only_entries, ListingState& state) {
  if (offset < 0) throw ZipError(kMsgSeekReadingArchive);
  const std::uint64_t start = static_cast<std::uint64_t>(offset);
  const std::uint64_t remaining = source.Size() > start ? source.Size() - start : 0;
  // Only the place of each header is kept; entries are read again when they are looked at.
  ZipDirEntries& entries = state.entries;
  entries.ReadFrom(source.Keep(), start);
  // Rule: a count cannot exceed what the directory's bytes can hold.
  entries.Reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(end.total_entries, remaining / zipformat::kCentralHeaderSize)));

  zipformat::ForwardReader reader(source, start, source.Size());
  std::string_view bytes;
  auto take = [&reader, &bytes](std::size_t count, int failure) {
    if (!reader.Peek(count, bytes)) throw ZipError(failure);
    reader.Skip(count);
  };
  std::string converted;
  // Rule: the count is read, and then the directory's bytes decide: a count that says fewer
  // entries than the directory holds (0 from some writers, or one that wrapped) leaves none out.
  auto more_headers = [&reader, &end](std::uint64_t n) {
    if (n < end.total_entries) return true;
    std::string_view next;
    return reader.Consumed() + zipformat::kCentralHeaderSize <= end.directory_size &&
           reader.Peek(zipformat::kCentralHeaderSize, next) &&
           zipformat::CentralHeaderView(next).HasSignature();
  };
  for (std::uint64_t n = 0; more_headers(n); ++n) {
    const std::uint64_t position = reader.Consumed();
    // Places are kept in 32 bits: a directory beyond 4 GiB is read no further.
    if (position > UINT32_MAX) throw ZipError(kMsgCentralHeaderRead);
    take(zipformat::kCentralHeaderSize, kMsgCentralHeaderRead);
    const zipformat::CentralHeaderView fixed(bytes);
    if (!fixed.HasSignature()) throw ZipError(kMsgCentralSignature);
    const std::uint8_t made_by_version = fixed.made_by_version();
    const std::uint8_t host_system = fixed.host_system();
    const std::uint16_t flags = fixed.flags();
    const std::size_t name_length = fixed.name_length();
    const std::size_t extra_length = fixed.extra_length();
    const std::size_t comment_length = fixed.comment_length();
    std::string_view variable;
    if (!reader.Peek(name_length + extra_length + comment_length, variable)) {
      // Cut off: the failure names the first part that is missing.
      take(name_length, kMsgCentralNameRead);
      take(extra_length, kMsgSeekReadingArchive);
      take(comment_length, kMsgCommentRead);
      throw ZipError(kMsgCentralHeaderRead);  // the pieces were there after all: the file changed
    }
    reader.Skip(variable.size());
    const std::string_view name = variable.substr(0, name_length);
    // Code page 437 keeps the ASCII delimiters, so the stored bytes tell a folder entry.
    if (platform::IsFolderEntryName(name)) {
      ++state.skipped;
      if (!use_dir_only_entries) continue;
    }
    entries.AddListed(static_cast<std::uint32_t>(position));
    if (state.on_listed != nullptr) {
      (*state.on_listed)(EntryNameView(name, made_by_version, host_system, flags, converted));
    }
  }
}

void ListSingleFile(const ByteSource& source, const EndRecord& end, bool use_dir_only_entries,
                    ListingState& state, const NoticeFn& notice) {
  std::int64_t offset = static_cast<std::int64_t>(end.directory_offset);
  if (end.directory_disk == end.this_disk) {
    offset = ComputedDirectoryOffset(end, state);
    unsigned char head[4];
    const bool starts_with_local = source.ReadAt(0, head, sizeof head) == 4 &&
                                   zipformat::Le32At(head) == zipformat::kLocalHeaderSignature;
    if (zipformat::IsEmbeddedEndRecord(starts_with_local, offset, end.directory_offset))
      throw ZipError(kMsgNotAZip);
    if (offset != static_cast<std::int64_t>(end.directory_offset)) {
      state.structure_warning = true;
      if (notice) notice(kMsgStructureWarning);
    }
  }
  state.directory_offset = offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
  // A file that is nothing but an end record is an empty archive, whatever its counts say.
  if (source.Size() == zipformat::kEndRecordSize) return;
  ReadCentralDirectory(source, offset, end, use_dir_only_entries, state);
}

void ListSource(const ByteSource& source, std::string_view path, bool use_dir_only_entries,
                ListingState& state, const NoticeFn& notice) {
  EndRecord end = FindEndRecord(source, path, state, notice);
  ListSingleFile(source, end, use_dir_only_entries, state, notice);
}

}  // namespace archive

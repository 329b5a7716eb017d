// The listing: end record search (with the window scan for trailing data and comments), the
// directory's place, and the central headers read in large pieces into the entry list.
#include "archive/listing.h"

#include <algorithm>
#include <cstring>

#include "archive/zip_error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zip_format.h"

namespace archive {
namespace {

constexpr std::uint64_t kEndWindow = 65557;  // record plus the longest comment

// Reads a source forward in large pieces, so a big directory costs a few reads.
class ChunkedReader {
 public:
  ChunkedReader(const ByteSource& source, std::uint64_t start, std::size_t chunk)
      : source_(source), next_offset_(start), chunk_(chunk) {}

  // A view of the next `count` bytes, or false when fewer are left (or the read fails).
  bool Take(std::size_t count, std::string_view& out) {
    if (buffer_.size() - pos_ < count && !Fill(count)) return false;
    out = std::string_view(buffer_).substr(pos_, count);
    pos_ += count;
    return true;
  }

 private:
  bool Fill(std::size_t count) {
    if (eof_) return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    std::size_t want = std::max(count - buffer_.size(), chunk_);
    std::size_t old = buffer_.size();
    buffer_.resize(old + want);
    std::int64_t got = source_.ReadAt(next_offset_, buffer_.data() + old, want);
    if (got < 0) got = 0;
    buffer_.resize(old + static_cast<std::size_t>(got));
    next_offset_ += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < want) eof_ = true;
    return buffer_.size() >= count;
  }

  const ByteSource& source_;
  std::uint64_t next_offset_;
  std::size_t chunk_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

bool ReadExactly(const ByteSource& source, std::uint64_t offset, std::string& out,
                 std::size_t count) {
  out.resize(count);
  std::int64_t got = source.ReadAt(offset, out.data(), count);
  return got == static_cast<std::int64_t>(count);
}

EndRecord ParseEndRecord(std::string_view bytes, std::uint64_t offset) {
  zipformat::LeReader r(bytes);
  EndRecord end;
  end.offset = offset;
  r.U32();
  end.this_disk = r.U16();
  end.directory_disk = r.U16();
  end.entries_this_disk = r.U16();
  end.total_entries = r.U16();
  end.directory_size = r.U32();
  end.directory_offset = r.U32();
  end.directory_end = offset;
  return end;
}

// An archive with more than 65,535 entries, or a directory beyond 4 GB, keeps the true figures in
// the 64-bit end record that a locator just before the end record points to.
void ApplyZip64EndRecord(const ByteSource& source, EndRecord& end) {
  constexpr std::uint32_t kLocatorSignature = 0x07064B50;
  constexpr std::uint32_t kRecordSignature = 0x06064B50;
  constexpr std::uint64_t kLocatorSize = 20;
  constexpr std::uint64_t kRecordSize = 56;
  if (end.total_entries != 0xFFFF && end.directory_size != 0xFFFFFFFF &&
      end.directory_offset != 0xFFFFFFFF)
    return;
  if (end.offset < kLocatorSize + kRecordSize) return;
  std::string locator;
  if (!ReadExactly(source, end.offset - kLocatorSize, locator, kLocatorSize)) return;
  zipformat::LeReader lr(locator);
  if (lr.U32() != kLocatorSignature) return;
  // The record normally sits right before its locator; a prefix moves it from its stored place.
  std::string record;
  std::uint64_t at = end.offset - kLocatorSize - kRecordSize;
  if (!ReadExactly(source, at, record, kRecordSize) ||
      zipformat::Le32At(record.data()) != kRecordSignature)
    return;
  zipformat::LeReader r(record);
  r.Skip(4 + 8 + 2 + 2 + 4 + 4 + 8);
  const std::uint64_t total = r.U32() | (static_cast<std::uint64_t>(r.U32()) << 32);
  const std::uint64_t size = r.U32() | (static_cast<std::uint64_t>(r.U32()) << 32);
  const std::uint64_t offset = r.U32() | (static_cast<std::uint64_t>(r.U32()) << 32);
  if (!r.ok() || size > at) return;
  end.total_entries = total;
  end.directory_size = size;
  end.directory_offset = offset;
  end.directory_end = at;
}

bool IsNumber(std::string_view text, long long& value) {
  return platform::ParseWholeNumber(text, value);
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
  long long value = 0;
  if (upper_ext.size() >= 4 && upper_ext.compare(0, 2, ".Z") == 0 &&
      IsNumber(upper_ext.substr(2, 2), value))
    return static_cast<int>(value);
  std::string_view stem = name.substr(0, name.size() - ext.size());
  std::string_view last_three = stem.substr(stem.size() >= 3 ? stem.size() - 3 : 0);
  if (IsNumber(last_three, value) && value <= 0xFFFF) return static_cast<int>(value);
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
    if (zipformat::Le32At(bytes.data()) == zipformat::kEndRecordSignature) {
      EndRecord end = ParseEndRecord(bytes, at);
      ApplyZip64EndRecord(source, end);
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
  if (window >= zipformat::kEndRecordSize + 1) {
    for (std::size_t i = static_cast<std::size_t>(window) - 23;; --i) {
      if (zipformat::Le32At(bytes.data() + i) == zipformat::kEndRecordSignature) {
        EndRecord end = ParseEndRecord(std::string_view(bytes).substr(i, 22), window_start + i);
        zipformat::LeReader lr(std::string_view(bytes).substr(i + 20, 2));
        const std::size_t comment_length = lr.U16();
        const std::size_t record_end = i + zipformat::kEndRecordSize + comment_length;
        state.archive_size = file_size;
        if (record_end <= window) {
          end.comment = bytes.substr(i + zipformat::kEndRecordSize, comment_length);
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
          end.comment = bytes.substr(i + zipformat::kEndRecordSize);
        }
        state.end_record_offset = end.offset;
        state.disk_number = end.this_disk;
        state.zip_comment = end.comment;
        ApplyZip64EndRecord(source, end);
        return end;
      }
      if (i == 0) break;
    }
  }
  RaiseNoEndRecord(path, state.multi_disk_start);
}

std::int64_t ComputedDirectoryOffset(const EndRecord& end, const ListingState& /*state*/) {
  return static_cast<std::int64_t>(end.directory_end) - static_cast<std::int64_t>(end.directory_size);
}

std::string EntryNameOf(std::string_view stored, std::uint8_t made_by_version,
                        std::uint8_t host_system, std::uint16_t flags) {
  if (zipformat::UsesOemNames(made_by_version, host_system, flags))
    return platform::NativeEntryName(platform::Cp437ToUtf8(stored));
  return platform::NativeEntryName(stored);
}

void ReadCentralDirectory(const ByteSource& source, std::int64_t offset, const EndRecord& end,
                          bool use_dir_only_entries, ListingState& state) {
  if (offset < 0) throw ZipError(kMsgSeekReadingArchive);
  // Large reads of at most 1 MiB: few calls, and no buffer the size of a huge directory.
  constexpr std::size_t kMinChunk = 64 * 1024;
  constexpr std::size_t kMaxChunk = 1024 * 1024;
  const std::uint64_t start = static_cast<std::uint64_t>(offset);
  const std::uint64_t remaining = source.Size() > start ? source.Size() - start : 0;
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
      std::clamp<std::size_t>(static_cast<std::size_t>(std::min<std::uint64_t>(end.directory_size, kMaxChunk)) + 4096, kMinChunk,
                              kMaxChunk),
      std::max<std::uint64_t>(remaining, 1)));
  ChunkedReader reader(source, start, chunk);
  // Rule: a count cannot exceed what the directory's bytes can hold.
  state.entries.reserve(state.entries.size() +
                        static_cast<std::size_t>(std::min<std::uint64_t>(
                            end.total_entries, remaining / zipformat::kCentralHeaderSize)));

  std::string_view bytes;
  for (std::uint64_t n = 0; n < end.total_entries; ++n) {
    if (!reader.Take(zipformat::kCentralHeaderSize, bytes)) throw ZipError(kMsgCentralHeaderRead);
    zipformat::LeReader r(bytes);
    if (r.U32() != zipformat::kCentralHeaderSignature) throw ZipError(kMsgCentralSignature);
    ZipDirEntry e;
    e.MadeByVersion = r.U8();
    e.HostVersionNo = r.U8();
    e.Version = r.U16();
    e.Flag = r.U16();
    e.CompressionMethod = r.U16();
    e.DateTime = r.U32();
    e.CRC32 = r.U32();
    e.CompressedSize = r.U32();
    e.UncompressedSize = r.U32();
    e.FileNameLength = r.U16();
    e.ExtraFieldLength = r.U16();
    e.FileCommentLen = r.U16();
    e.StartOnDisk = r.U16();
    e.IntFileAttrib = r.U16();
    e.ExtFileAttrib = r.U32();
    e.RelOffLocalHdr = r.U32();
    e.Encrypted = (e.Flag & zipformat::kFlagEncrypted) != 0;

    if (!reader.Take(e.FileNameLength, bytes)) throw ZipError(kMsgCentralNameRead);
    e.FileName = EntryNameOf(bytes, e.MadeByVersion, e.HostVersionNo, e.Flag);
    if (!reader.Take(e.ExtraFieldLength, bytes)) throw ZipError(kMsgSeekReadingArchive);
    e.ExtraData.assign(bytes);
    if (!reader.Take(e.FileCommentLen, bytes)) throw ZipError(kMsgCommentRead);
    e.FileComment = zipformat::UsesOemNames(e.MadeByVersion, e.HostVersionNo, e.Flag)
                        ? platform::Cp437ToUtf8(bytes)
                        : std::string(bytes);

    const bool folder_only = e.FileName.empty() || e.FileName.back() == platform::kPathDelimiter;
    if (folder_only) {
      ++state.skipped;
      if (!use_dir_only_entries) continue;
    }
    state.entries.push_back(std::move(e));
  }
}

void ListSingleFile(const ByteSource& source, const EndRecord& end, bool use_dir_only_entries,
                    ListingState& state, const NoticeFn& notice) {
  std::int64_t offset = static_cast<std::int64_t>(end.directory_offset);
  if (end.directory_disk == end.this_disk) {
    offset = ComputedDirectoryOffset(end, state);
    unsigned char head[4];
    const bool starts_with_local =
        source.ReadAt(0, head, sizeof head) == 4 &&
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

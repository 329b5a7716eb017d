// Decoding a listed entry from its central header when it is looked at.
#include "archive/dir_entries.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"
#include "zipformat/records.h"

namespace archive {

// Turns remembered header positions back into entries on demand. A lookup of a listed entry goes
// through HeaderAt, which returns a view into one shared window over the directory and refills it
// from the source when the header lies outside; the name or the whole record is then decoded from
// that view. Indexes past the listed positions go to the recovered records, which need no reading.
// Because even const lookups move the window, a view into it must be used before the next lookup.
std::string_view EntryNameView(std::string_view stored, std::uint8_t made_by_version,
                               std::uint8_t host_system, std::uint16_t flags,
                               std::string& scratch) {
  if (zipformat::UsesOemNames(made_by_version, host_system, flags)) {
    scratch = platform::Cp437ToUtf8(stored);
  } else if (platform::IsNativeEntryName(stored)) {
    return stored;
  } else {
    scratch.assign(stored);
  }
  platform::MakeNativeEntryName(scratch);
  return scratch;
}

void DecodeCentralHeader(std::string_view header, ZipDirEntry& e) {
  // The signature was checked when the header was listed.
  const zipformat::CentralHeaderView h(header);
  e.MadeByVersion = h.made_by_version();
  e.HostVersionNo = h.host_system();
  e.Version = h.version_needed();
  e.Flag = h.flags();
  e.CompressionMethod = h.method();
  e.DateTime = h.dos_date_time();
  e.CRC32 = h.crc32();
  e.CompressedSize = h.compressed_size();
  e.UncompressedSize = h.uncompressed_size();
  e.FileNameLength = h.name_length();
  e.ExtraFieldLength = h.extra_length();
  e.FileCommentLen = h.comment_length();
  e.StartOnDisk = h.disk_start();
  e.IntFileAttrib = h.internal_attributes();
  e.ExtFileAttrib = h.external_attributes();
  e.RelOffLocalHdr = h.local_offset();
  e.Encrypted = (e.Flag & zipformat::kFlagEncrypted) != 0;
  const std::string_view name = h.Name();
  const std::string_view extra = h.Extra();
  const std::string_view comment = h.Comment();
  const std::string_view native =
      EntryNameView(name, e.MadeByVersion, e.HostVersionNo, e.Flag, e.FileName);
  // The name came back either as a view of the header's bytes, which still has to be copied, or as
  // a view of FileName itself, which served as scratch and is already filled.
  if (native.data() != e.FileName.data()) e.FileName.assign(native);
  if (zipformat::UsesOemNames(e.MadeByVersion, e.HostVersionNo, e.Flag)) {
    e.FileComment = platform::Cp437ToUtf8(comment);
  } else {
    e.FileComment.assign(comment);
  }
  e.ExtraData.assign(extra);
}

namespace {

// Small enough to come from the heap rather than fresh pages; longer headers widen it.
constexpr std::size_t kWindowSize = 64 * 1024;

}  // namespace

// The index is not checked here: callers must first send indexes at or beyond positions_.size() to
// records_.
std::string_view ZipDirEntries::HeaderAt(std::size_t index) const {
  const std::uint64_t position = positions_[index];
  auto in_window = [&](std::size_t count, std::string_view& out) {
    // Testing the start first keeps the unsigned subtraction from wrapping when the header lies
    // before the window.
    if (position < window_start_ || position - window_start_ + count > window_size_) return false;
    out = std::string_view(window_.get() + (position - window_start_), count);
    return true;
  };
  // Fills the window with at least `count` bytes from `start` (as far as the file goes).
  auto load = [&](std::uint64_t start, std::size_t count) {
    if (count > window_capacity_ || !window_) {
      window_capacity_ = std::max(count, kWindowSize);
      window_ = std::make_unique_for_overwrite<char[]>(window_capacity_);
    }
    window_start_ = start;
    // Emptied before the read, so that with no source or a failed read the in_window checks fail
    // and the caller gets an empty view instead of stale bytes.
    window_size_ = 0;
    if (!source_) return;
    const std::int64_t got =
        source_->ReadAt(directory_start_ + start, window_.get(), window_capacity_);
    if (got > 0) window_size_ = static_cast<std::size_t>(got);
  };
  std::string_view fixed;
  if (!in_window(zipformat::kCentralHeaderSize, fixed)) {
    // Walking backwards (as batches do), the window ends just past this header's fixed part.
    const bool backwards = window_size_ > 0 && position < window_start_;
    // With the ZIP format's 46-byte fixed part this is 65490: walking back to position 100000
    // loads from 34510, and 64 KiB from there end at 100046. Positions nearer the start load from
    // 0.
    const std::uint64_t behind = kWindowSize - zipformat::kCentralHeaderSize;
    load(backwards ? (position > behind ? position - behind : 0) : position, kWindowSize);
    if (!in_window(zipformat::kCentralHeaderSize, fixed)) return {};
  }
  const zipformat::CentralHeaderView view(fixed);
  if (!view.HasSignature()) return {};
  const std::size_t length = view.TotalLength();
  std::string_view header;
  // A header whose texts run past the window is loaded again from its own start. That load
  // overwrites the bytes behind `fixed` and `view`, so the length is taken out beforehand.
  if (!in_window(length, header)) {
    load(position, length);
    if (!in_window(length, header)) return {};
  }
  return header;
}

void ZipDirEntries::DecodeInto(std::size_t index, ZipDirEntry& out) const {
  if (index >= positions_.size()) {
    // Recovered records are numbered after the listed ones: with 3 positions, index 4 is
    // records_[1].
    out = records_[index - positions_.size()];
    return;
  }
  const std::string_view header = HeaderAt(index);
  if (header.empty()) {
    out = ZipDirEntry();  // the archive changed since it was listed
    return;
  }
  DecodeCentralHeader(header, out);
}

std::string_view ZipDirEntries::NameAt(std::size_t index, std::string& scratch) const {
  if (index >= positions_.size()) return records_[index - positions_.size()].FileName;
  const std::string_view header = HeaderAt(index);
  if (header.empty()) return {};
  const zipformat::CentralHeaderView h(header);
  return EntryNameView(h.Name(), h.made_by_version(), h.host_system(), h.flags(), scratch);
}

ZipDirEntry ZipDirEntries::operator[](std::size_t index) const {
  ZipDirEntry entry;
  DecodeInto(index, entry);
  return entry;
}

const ZipDirEntry& ZipDirEntries::const_iterator::operator*() const {
  // decoded_ starts at SIZE_MAX, so the first access decodes; repeated access at the same index
  // reuses current_, and an increment makes the two differ again.
  if (decoded_ != index_) {
    owner_->DecodeInto(index_, current_);
    decoded_ = index_;
  }
  return current_;
}

}  // namespace archive

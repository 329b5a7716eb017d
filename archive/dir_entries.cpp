// Decoding a listed entry from its central header when it is looked at.
#include "archive/dir_entries.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"
#include "zip_format.h"

namespace archive {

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
  zipformat::LeReader r(header);
  r.U32();  // signature, checked when the header was listed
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
  const std::string_view name = r.Bytes(e.FileNameLength);
  const std::string_view extra = r.Bytes(e.ExtraFieldLength);
  const std::string_view comment = r.Bytes(e.FileCommentLen);
  const std::string_view native =
      EntryNameView(name, e.MadeByVersion, e.HostVersionNo, e.Flag, e.FileName);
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

std::string_view ZipDirEntries::HeaderAt(std::size_t index) const {
  const std::uint64_t position = positions_[index];
  auto in_window = [&](std::size_t count, std::string_view& out) {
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
    const std::uint64_t behind = kWindowSize - zipformat::kCentralHeaderSize;
    load(backwards ? (position > behind ? position - behind : 0) : position, kWindowSize);
    if (!in_window(zipformat::kCentralHeaderSize, fixed)) return {};
  }
  if (zipformat::Le32At(fixed.data()) != zipformat::kCentralHeaderSignature) return {};
  const std::size_t length = zipformat::kCentralHeaderSize + zipformat::Le16At(fixed.data() + 28) +
                             zipformat::Le16At(fixed.data() + 30) +
                             zipformat::Le16At(fixed.data() + 32);
  std::string_view header;
  if (!in_window(length, header)) {
    load(position, length);
    if (!in_window(length, header)) return {};
  }
  return header;
}

void ZipDirEntries::DecodeInto(std::size_t index, ZipDirEntry& out) const {
  if (index >= positions_.size()) {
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
  const auto* fixed = reinterpret_cast<const unsigned char*>(header.data());
  const std::string_view name =
      header.substr(zipformat::kCentralHeaderSize, zipformat::Le16At(fixed + 28));
  return EntryNameView(name, fixed[4], fixed[5], zipformat::Le16At(fixed + 8), scratch);
}

ZipDirEntry ZipDirEntries::operator[](std::size_t index) const {
  ZipDirEntry entry;
  DecodeInto(index, entry);
  return entry;
}

const ZipDirEntry& ZipDirEntries::const_iterator::operator*() const {
  if (decoded_ != index_) {
    owner_->DecodeInto(index_, current_);
    decoded_ = index_;
  }
  return current_;
}

}  // namespace archive

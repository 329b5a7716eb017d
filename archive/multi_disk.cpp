// Multi-disk sets (name.z01, name.z02, ..., name.zip last). The listing reads the directory where
// it lies: on the last part, or across the parts from the one it starts on, with nothing copied.
// The engine reads one plain archive: the parts joined into a temporary file whose central
// directory is rewritten with offsets into that file, made once per run.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "archive/archive_impl.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "platform/pending_file.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "zipformat/records.h"

namespace archive {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// The name of part `number` (1-based) beside the last part: its extension replaced by ".zNN".
std::string PartName(std::string_view last_path, int number) {
  std::string_view ext = platform::ExtractFileExt(last_path);
  std::string_view stem = last_path.substr(0, last_path.size() - ext.size());
  const bool upper =
      !ext.empty() && platform::UpperCase(ext) == ext && platform::LowerCase(ext) != ext;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return std::string(stem) + (upper ? ".Z" : ".z") + digits;
}

// The file of every disk of the set, disk 0 first; the last is the archive itself.
std::vector<std::string> PartNames(std::string_view last_path, int last_disk) {
  std::vector<std::string> names;
  for (int k = 1; k <= last_disk; ++k) names.push_back(PartName(last_path, k));
  names.emplace_back(last_path);
  return names;
}

// Consecutive disks read as one stream of bytes: offset 0 is the first byte of the first of them.
class SpannedSource final : public ByteSource {
 public:
  explicit SpannedSource(std::vector<platform::InputFile> parts) : parts_(std::move(parts)) {
    std::uint64_t at = 0;
    for (const platform::InputFile& part : parts_) {
      starts_.push_back(at);
      sizes_.push_back(part.Size());
      at += sizes_.back();
    }
    size_ = at;
  }
  // Where disk `index` (counted from the first of this span) starts.
  std::uint64_t Start(std::size_t index) const { return starts_[index]; }
  std::size_t Parts() const { return parts_.size(); }

  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    for (std::size_t d = 0; d < parts_.size() && done < count; ++d) {
      const std::uint64_t at = offset + done;
      if (at >= starts_[d] + sizes_[d]) continue;
      const std::uint64_t inside = at - starts_[d];
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - done, sizes_[d] - inside));
      const std::int64_t got = parts_[d].ReadAt(inside, out + done, n);
      if (got < 0) return -1;
      done += static_cast<std::size_t>(got);
      if (static_cast<std::size_t>(got) < n) break;  // the part was cut meanwhile
    }
    return static_cast<std::int64_t>(done);
  }
  std::shared_ptr<const ByteSource> Keep() const override {
    std::vector<platform::InputFile> copies;
    for (const platform::InputFile& part : parts_) {
      copies.push_back(part.Duplicate());
      if (!copies.back().IsOpen()) return nullptr;
    }
    return std::make_shared<SpannedSource>(std::move(copies));
  }

 private:
  std::vector<platform::InputFile> parts_;
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint64_t> sizes_;
  std::uint64_t size_ = 0;
};

void Append16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Append32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Rewrites each central header's disk and local-header offset into the joined file's terms
// (`skip` bytes of the whole set's stream, the spanning marker, are left out of that file).
// Headers after a damaged one are left as they are; the listing reports the damage.
void RebaseDirectory(std::string& directory, const SpannedSource& set, std::uint64_t skip) {
  std::size_t pos = 0;
  while (pos + zipformat::kCentralHeaderSize <= directory.size()) {
    const zipformat::CentralHeaderView header(std::string_view(directory).substr(pos));
    if (!header.HasSignature()) break;
    const std::uint16_t disk = header.disk_start();
    if (disk < set.Parts()) {
      const std::uint64_t logical = set.Start(disk) + header.local_offset();
      if (logical < skip || logical - skip > 0xFFFFFFFFu) throw ZipError(kMsgSeekReadingArchive);
      zipformat::CentralHeaderView::SetPlacement(directory.data() + pos, 0,
                                                 static_cast<std::uint32_t>(logical - skip));
    }
    pos += header.TotalLength();
  }
}

// Bytes of the spanning marker that open a set's first disk.
std::uint64_t MarkerBytes(const platform::InputFile& first) {
  char head[8] = {};
  return first.ReadAt(0, head, sizeof head) == static_cast<std::int64_t>(sizeof head) &&
                 zipformat::Le32At(head) == zipformat::kDataDescriptorSignature &&
                 zipformat::Le32At(head + 4) == zipformat::kLocalHeaderSignature
             ? 4
             : 0;
}

}  // namespace

bool TZipArchive::Impl::HasNumberedParts(std::string_view path, const EndRecord& end) const {
  return end.this_disk > 0 && files.FileExists(PartName(path, 1));
}

std::vector<platform::InputFile> TZipArchive::Impl::OpenParts(std::string_view path,
                                                              const EndRecord& end,
                                                              int first_disk) {
  const std::vector<std::string> names = PartNames(path, end.this_disk);
  const int last = end.this_disk;
  // Every part wanted must be there; on a drive that is not fixed the user may insert it.
  for (int d = first_disk; d < last; ++d) {
    while (!files.FileExists(names[d])) {
      if (fixed_drive) throw ZipError(kMsgInputMissing);
      if (owner.Unattended) throw ZipError(kMsgUnattendedSpanning);
      std::string text = FormatText(kDiskPromptOf, {static_cast<long long>(d + 1),
                                                    static_cast<long long>(last + 1)}) +
                         FormatText(kDiskPromptDrive, {platform::DrivePart(names[d])});
      console.Flush();
      if (!dialogs.InsertDiskBox(text)) throw ZipError(kMsgInputMissing);
    }
  }
  std::vector<platform::InputFile> parts(names.size() - static_cast<std::size_t>(first_disk));
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].Open(names[static_cast<std::size_t>(first_disk) + i]))
      throw ZipError(kMsgInputMissing);
  return parts;
}

void TZipArchive::Impl::ListSpannedDirectory(std::string_view path, const EndRecord& end) {
  // Only the disks from the one the directory starts on are read.
  SpannedSource span(OpenParts(path, end, end.directory_disk));
  listing.directory_offset = end.directory_offset;
  ReadCentralDirectory(span, static_cast<std::int64_t>(end.directory_offset), end,
                       owner.UseDirOnlyEntries, listing);
}

std::uint64_t TZipArchive::Impl::JoinedSize(std::string_view path, const EndRecord& end) const {
  const std::vector<std::string> names = PartNames(path, end.this_disk);
  std::uint64_t size = listing.archive_size;  // the last part, less anything after its record
  for (std::size_t d = 0; d + 1 < names.size(); ++d) size += platform::FileSizeOf(names[d]);
  platform::InputFile first;
  if (first.Open(names.front())) size -= std::min(size, MarkerBytes(first));
  return size;
}

void TZipArchive::Impl::JoinParts(std::string_view path, const EndRecord& end) {
  SpannedSource set(OpenParts(path, end, 0));
  platform::InputFile first;
  const std::uint64_t skip = first.Open(PartName(path, 1)) ? MarkerBytes(first) : 0;

  if (end.directory_disk >= set.Parts()) throw ZipError(kMsgSeekReadingArchive);
  const std::uint64_t directory_start = set.Start(end.directory_disk) + end.directory_offset;
  const std::uint64_t data_end = set.Start(set.Parts() - 1) + end.offset;
  if (directory_start < skip || directory_start + end.directory_size > data_end)
    throw ZipError(kMsgSeekReadingArchive);
  const std::uint64_t directory_logical = directory_start - skip;
  if (directory_logical > 0xFFFFFFFFu) throw ZipError(kMsgSeekReadingArchive);

  std::string directory(static_cast<std::size_t>(end.directory_size), '\0');
  if (set.ReadAt(directory_start, directory.data(), directory.size()) !=
      static_cast<std::int64_t>(directory.size()))
    throw ZipError(kMsgSeekReadingArchive);
  RebaseDirectory(directory, set, skip);

  std::string record;
  Append32(record, zipformat::kEndRecordSignature);
  Append16(record, 0);
  Append16(record, 0);
  Append16(record, static_cast<std::uint16_t>(end.total_entries));
  Append16(record, static_cast<std::uint16_t>(end.total_entries));
  Append32(record, static_cast<std::uint32_t>(end.directory_size));
  Append32(record, static_cast<std::uint32_t>(directory_logical));
  Append16(record, static_cast<std::uint16_t>(listing.zip_comment.size()));
  record += listing.zip_comment;

  const std::string folder = owner.TempDir.empty() ? platform::SystemTempFolder() : owner.TempDir;
  auto cannot_copy = [&folder](int error) {
    return ZipError(kMsgJoinedCopyFailed,
                    {platform::ShownName(folder), platform::SystemErrorText(error)});
  };
  auto joined = std::make_unique<platform::PendingFile>();
  int error = 0;
  if (!joined->Create(folder, ".zip", &error)) throw cannot_copy(error);
  std::string buffer(kCopyChunk, '\0');
  for (std::uint64_t at = 0; at < directory_logical;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, directory_logical - at));
    if (set.ReadAt(skip + at, buffer.data(), n) != static_cast<std::int64_t>(n))
      throw ZipError(kMsgSeekReadingArchive);
    if (!joined->Write(buffer.data(), n)) throw cannot_copy(joined->error());
    at += n;
  }
  if (!joined->Write(directory) || !joined->Write(record) || !joined->Close())
    throw cannot_copy(joined->error());
  joined_copy = std::move(joined);
}

}  // namespace archive

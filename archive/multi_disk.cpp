// Multi-disk sets (name.z01, name.z02, ..., name.zip last): the parts are joined into one
// temporary file whose central directory is rewritten with offsets into that file, so the
// listing and the engine read a plain single-file archive.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "archive/archive_impl.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "zip_format.h"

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

// The parts read as one stream of bytes; offsets are counted from the first part's start, less
// the spanning marker that opens the set.
class JoinedStream {
 public:
  JoinedStream(std::vector<platform::InputFile>& parts, std::uint64_t skip) : parts_(parts) {
    std::uint64_t at = 0;
    for (auto& part : parts_) {
      starts_.push_back(at);
      at += part.Size();
    }
    skip_ = skip;
  }
  // Logical offset of byte `offset` of part `disk`.
  std::uint64_t Start(std::size_t disk) const { return starts_[disk]; }
  std::uint64_t skip() const { return skip_; }

  // Reads exactly `count` bytes at logical `offset`; false when they are not all there.
  bool Read(std::uint64_t offset, char* out, std::size_t count) const {
    std::uint64_t physical = offset + skip_;
    for (std::size_t d = 0; d < parts_.size() && count > 0; ++d) {
      const std::uint64_t size = parts_[d].Size();
      if (physical >= starts_[d] + size) continue;
      const std::uint64_t inside = physical - starts_[d];
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - inside));
      if (parts_[d].ReadAt(inside, out, n) != static_cast<std::int64_t>(n)) return false;
      out += n;
      count -= n;
      physical += n;
    }
    return count == 0;
  }

 private:
  std::vector<platform::InputFile>& parts_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t skip_ = 0;
};

void Append16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Append32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rewrites each central header's disk and local-header offset into the joined file's terms.
// Headers after a damaged one are left as they are; the listing reports the damage.
void RebaseDirectory(std::string& directory, const JoinedStream& stream, std::size_t disks) {
  std::size_t pos = 0;
  while (pos + zipformat::kCentralHeaderSize <= directory.size() &&
         zipformat::Le32At(directory.data() + pos) == zipformat::kCentralHeaderSignature) {
    zipformat::LeReader r(std::string_view(directory).substr(pos + 28, 18));
    const std::uint16_t name_length = r.U16();
    const std::uint16_t extra_length = r.U16();
    const std::uint16_t comment_length = r.U16();
    const std::uint16_t disk = r.U16();
    r.Skip(6);
    const std::uint32_t offset = r.U32();
    if (disk < disks) {
      const std::uint64_t logical = stream.Start(disk) + offset;
      if (logical < stream.skip() || logical - stream.skip() > 0xFFFFFFFFu)
        throw ZipError(kMsgSeekReadingArchive);
      Put16(directory, pos + 34, 0);
      Put32(directory, pos + 42, static_cast<std::uint32_t>(logical - stream.skip()));
    }
    pos += zipformat::kCentralHeaderSize + name_length + extra_length + comment_length;
  }
}

}  // namespace

bool TZipArchive::Impl::HasNumberedParts(std::string_view path, const EndRecord& end) const {
  return end.this_disk > 0 && files.FileExists(PartName(path, 1));
}

std::string TZipArchive::Impl::JoinParts(std::string_view path, const EndRecord& end) {
  const int last = end.this_disk;
  std::vector<std::string> names;
  for (int k = 1; k <= last; ++k) names.push_back(PartName(path, k));
  names.emplace_back(path);

  // Every earlier part must be there; on a drive that is not fixed the user may insert it.
  for (int k = 1; k <= last; ++k) {
    while (!files.FileExists(names[k - 1])) {
      if (fixed_drive) throw ZipError(kMsgInputMissing);
      if (owner.Unattended) throw ZipError(kMsgUnattendedSpanning);
      std::string text =
          FormatText(kDiskPromptOf, {static_cast<long long>(k), static_cast<long long>(last + 1)}) +
          FormatText(kDiskPromptDrive, {platform::DrivePart(names[k - 1])});
      console.Flush();
      if (!dialogs.InsertDiskBox(text)) throw ZipError(kMsgInputMissing);
    }
  }

  std::vector<platform::InputFile> parts(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!parts[i].Open(names[i])) throw ZipError(kMsgInputMissing);

  char head[8] = {};
  std::uint64_t skip = 0;
  if (parts[0].ReadAt(0, head, sizeof head) == static_cast<std::int64_t>(sizeof head) &&
      zipformat::Le32At(head) == zipformat::kDataDescriptorSignature &&
      zipformat::Le32At(head + 4) == zipformat::kLocalHeaderSignature)
    skip = 4;
  JoinedStream stream(parts, skip);

  if (end.directory_disk >= names.size()) throw ZipError(kMsgSeekReadingArchive);
  const std::uint64_t directory_start = stream.Start(end.directory_disk) + end.directory_offset;
  const std::uint64_t data_end = stream.Start(names.size() - 1) + end.offset;
  if (directory_start < skip || directory_start + end.directory_size > data_end)
    throw ZipError(kMsgSeekReadingArchive);
  const std::uint64_t directory_logical = directory_start - skip;
  if (directory_logical > 0xFFFFFFFFu) throw ZipError(kMsgSeekReadingArchive);

  std::string directory(static_cast<std::size_t>(end.directory_size), '\0');
  if (!stream.Read(directory_logical, directory.data(), directory.size()))
    throw ZipError(kMsgSeekReadingArchive);
  RebaseDirectory(directory, stream, names.size());

  const std::string folder = owner.TempDir.empty() ? platform::SystemTempFolder() : owner.TempDir;
  std::string joined_path;
  if (!platform::CreateUniqueTempFile(folder, "docsalv-join-", joined_path))
    throw std::runtime_error("cannot create a temporary file in " + folder);
  TempFileGuard remove_on_failure(files, joined_path);

  platform::OutputFile out;
  if (!out.Create(joined_path)) throw std::runtime_error("cannot write " + joined_path);
  std::string buffer(kCopyChunk, '\0');
  for (std::uint64_t at = 0; at < directory_logical;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, directory_logical - at));
    if (!stream.Read(at, buffer.data(), n)) throw ZipError(kMsgSeekReadingArchive);
    out.Write(buffer.data(), n);
    at += n;
  }
  out.Write(directory);
  std::string record;
  Append32(record, zipformat::kEndRecordSignature);
  Append16(record, 0);
  Append16(record, 0);
  Append16(record, static_cast<std::uint16_t>(end.total_entries));
  Append16(record, static_cast<std::uint16_t>(end.total_entries));
  Append32(record, static_cast<std::uint32_t>(end.directory_size));
  Append32(record, static_cast<std::uint32_t>(directory_logical));
  Append16(record, static_cast<std::uint16_t>(end.comment.size()));
  record += end.comment;
  out.Write(record);
  if (!out.Close()) throw std::runtime_error("cannot write " + joined_path);

  std::string result = joined_path;
  remove_on_failure.Release();
  return result;
}

}  // namespace archive

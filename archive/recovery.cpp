// Recovery of entries from local headers for the listing. Recovered entries carry the local
// header's fields; their names follow the same rules as listed names.
#include "archive/recovery.h"

#include <algorithm>

#include "archive/messages.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zipformat/local_header_scanner.h"

namespace archive {
namespace {

// Local headers carry no host system: names that are not UTF-8 were written by DOS-era tools.
bool IsValidUtf8(std::string_view text) {
  // Checks the pattern of lead and continuation bytes, not the value they encode. Plain ASCII and
  // an empty name pass.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0)
        extra = 1;
      else if ((c & 0xF0) == 0xE0)
        extra = 2;
      else if ((c & 0xF8) == 0xF0)
        extra = 3;
      else
        return false;
      // The sequence's last byte is at i + extra and must lie inside the text: E2 82 at the very
      // end has extra = 2 with only one byte following, so it is refused.
      if (i + extra >= text.size()) return false;
      for (std::size_t k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint8_t kHostFat = 0;

}  // namespace

bool IsDirectoryLoss(int message_number) {
  switch (message_number) {
    case kMsgNotAZip:
    case kMsgFirstDisk:
    case kMsgNthDisk:
    case kMsgFirstFile:
    case kMsgCentralHeaderRead:
    case kMsgCentralSignature:
    case kMsgCentralNameRead:
    case kMsgSeekReadingArchive:
    case kMsgCommentRead:
      return true;
    // Other failures, such as kMsgInputMissing or kMsgSeekInput, start no recovery in List().
    default:
      return false;
  }
}

std::size_t RecoverFromLocalHeaders(const ByteSource& source, bool directory_found,
                                    std::int64_t offset_delta, bool use_dir_only_entries,
                                    ListingState& state) {
  std::uint64_t start = 0;
  std::uint64_t end = source.Size();
  if (directory_found) {
    // Rule: the scan starts past the last listed entry's header and never reads the directory.
    for (const ZipDirEntry& e : state.entries) {
      // Recorded offsets are moved by the directory's displacement to get real positions. With a
      // delta of 100, an entry recorded at 0 lies at 100 and the scan starts at 101, so its header
      // is not found again. The maximum is kept because directory order need not follow file
      // order; positions that come out negative are passed over.
      const std::int64_t local = static_cast<std::int64_t>(e.RelOffLocalHdr) + offset_delta;
      if (local >= 0) start = std::max(start, static_cast<std::uint64_t>(local) + 1);
    }
    // An offset of zero or one beyond the source gives no usable limit, so the scan then runs to
    // the end of the source.
    if (state.directory_offset > 0 && state.directory_offset < end) end = state.directory_offset;
  }
  zipformat::LocalHeaderScanner scanner(zipformat::ReadsOf(source, end), end);
  std::size_t added = 0;
  for (zipformat::RecoveredEntry& r : scanner.Scan(start)) {
    ZipDirEntry e;
    e.MadeByVersion = 20;
    // Version, host and flags must be filled in before EntryNameView is called below, since it
    // takes them to interpret the raw name.
    e.HostVersionNo = IsValidUtf8(r.name) ? kHostUnix : kHostFat;
    e.Version = r.header.version_needed;
    e.Flag = r.header.flags;
    e.CompressionMethod = r.header.method;
    e.DateTime = r.header.dos_date_time;
    e.CRC32 = r.header.crc32;
    // When the sizes are not known from the header, the scanner's data_size takes the place of the
    // compressed size; the uncompressed size comes from the header either way.
    e.CompressedSize =
        static_cast<std::uint32_t>(r.sizes_known ? r.header.compressed_size : r.data_size);
    e.UncompressedSize = r.header.uncompressed_size;
    e.FileNameLength = r.header.name_length;
    e.ExtraFieldLength = r.header.extra_length;
    e.RelOffLocalHdr = static_cast<std::uint32_t>(r.header_offset);
    std::string scratch;
    e.FileName = EntryNameView(r.name, e.MadeByVersion, e.HostVersionNo, e.Flag, scratch);
    e.Encrypted = (e.Flag & zipformat::kFlagEncrypted) != 0;
    e.ExtraData = std::move(r.extra);
    const bool folder_only = platform::IsFolderEntryName(e.FileName);
    if (folder_only) {
      // Counts folder entries whether or not they are kept; one dropped by the continue below is
      // missing from the returned count.
      ++state.skipped;
      if (!use_dir_only_entries) continue;
    }
    state.entries.AddRecord(std::move(e));
    ++added;
  }
  return added;
}

}  // namespace archive

// Recovery of entries from their local headers when an archive's central directory is lost or
// broken off. Shared by the archive component's listing and the unzip engine, so both see the
// same entries. The scan is linear in the file size: every byte is looked at a bounded number of
// times, whatever the input (repeated signatures, overlapping entries, absurd lengths).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zipformat/byte_source.h"
#include "zipformat/records.h"

namespace zipformat {

// Reads up to `count` bytes at `offset`; returns the number read, or -1 on error.
using ReadAtFn = std::function<std::int64_t(std::uint64_t offset, void* buffer, std::size_t count)>;

// `read_at` seen only up to `end`: the scan never reads past it (for instance into a directory).
ReadAtFn LimitedTo(ReadAtFn read_at, std::uint64_t end);

// The reads of `source` up to `end`.
ReadAtFn ReadsOf(const ByteSource& source, std::uint64_t end);

struct RecoveredEntry {
  std::uint64_t header_offset = 0;
  LocalHeader header;  // sizes and CRC taken from the data descriptor when one was found
  std::string name;    // as stored
  std::string extra;
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;  // bytes of entry data present in the file
  bool sizes_known = false;     // sizes from the header or a matching data descriptor
  bool cut_off = false;         // the data ends before its declared end (cut or damaged)
};

// Methods a zip writer is known to use; anything else marks a false signature.
bool IsKnownMethod(std::uint16_t method);

// Printable in any encoding a zip writer uses: no control bytes.
bool IsPlausibleName(const std::string& name);

inline constexpr std::uint16_t kMaxRecoveredNameLength = 1024;

class LocalHeaderScanner {
 public:
  LocalHeaderScanner(ReadAtFn read_at, std::uint64_t file_size)
      : read_at_(std::move(read_at)), file_size_(file_size) {}

  // Every plausible entry whose local header starts at or after `start`, in file order.
  std::vector<RecoveredEntry> Scan(std::uint64_t start, std::size_t max_entries = 1u << 20);

  // Reads and checks the local header at `offset`; fills name, extra (when asked) and the data
  // offset. The extra field is read only for an accepted entry, so a check costs at most a name.
  bool ReadPlausibleHeader(std::uint64_t offset, RecoveredEntry& entry, bool read_extra = true);

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  static constexpr std::size_t kWindow = 1 << 20;
  enum SignatureSet { kAnyLocal, kAnyBoundary };

  // Served from the scan window when it holds the bytes: a run of candidate signatures then
  // costs no read each.
  bool ReadExact(std::uint64_t offset, void* buffer, std::size_t count);

  static bool IsBoundarySignature(std::uint32_t sig);

  // The first offset >= from holding a signature of the set, or kNone.
  std::uint64_t FindSignature(std::uint64_t from, SignatureSet set);

  // Loads the window that starts at `from`.
  bool Cover(std::uint64_t from);

  // Sets the entry's data size and returns where the scan goes on.
  std::uint64_t Delimit(RecoveredEntry& entry);

  std::uint32_t Le32AtFile(std::uint64_t offset);

  ReadAtFn read_at_;
  std::uint64_t file_size_;
  std::vector<unsigned char> window_;
  std::uint64_t window_start_ = 0;
};

}  // namespace zipformat

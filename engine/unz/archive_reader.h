// Finds the end record and reads the central directory once, into plain entry records.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unz/byte_source.h"

namespace unz {

struct CentralEntry {
  // As the listing shows it: code page 437 names converted to UTF-8. A view into the directory's
  // bytes or into the names the directory owns, so 100,000 entries cost no 100,000 strings.
  std::string_view name;
  std::uint8_t made_by_version = 0;
  std::uint8_t host_system = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dos_date_time = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t local_offset = 0;  // file offset, corrected for a prefix before the archive
  bool offset_valid = true;        // false when the corrected offset falls outside the file
  bool sizes_unknown = false;      // recovered without sizes or CRC: bound by the data present
};

struct Directory {
  Directory() = default;
  Directory(const Directory&) = delete;  // entries view into the members below
  Directory& operator=(const Directory&) = delete;
  Directory(Directory&&) = default;
  Directory& operator=(Directory&&) = default;

  std::vector<CentralEntry> entries;
  std::string bytes;                   // the central directory as read
  std::deque<std::string> owned_names;  // converted and recovered names (stable addresses)
  std::uint64_t directory_offset = 0;  // file offset where the central headers begin
  bool damaged = false;                // reading stopped early; `damage_offset` says where
  std::uint64_t damage_offset = 0;
  bool no_directory = false;  // no end record: every entry came from the local scan
  std::size_t recovered = 0;  // entries added from local headers
};

enum class ReadOutcome { kOk, kReadFailed, kNoEndRecord };

// When the directory is missing or broken off, adds the entries found by scanning local headers
// that the directory did not list (after its last listed entry). Returns the number added.
std::size_t RecoverFromLocalHeaders(const ByteSource& source, Directory& dir);

// Reads the directory of `source`. On kOk, `dir` holds every entry read (possibly fewer than
// the end record announces, with `damaged` set).
ReadOutcome ReadDirectory(const ByteSource& source, Directory& dir);

}  // namespace unz

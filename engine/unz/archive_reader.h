// Finds the end record and reads the central directory once, into plain entry records.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unz/byte_source.h"
#include "zipformat/records.h"

namespace unz {

struct CentralEntry {
  // As the listing shows it: code page 437 names converted to UTF-8. A view into the names the
  // directory owns.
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
  zipformat::AesExtra aes;         // its AES field, where the method says AES
  std::uint64_t local_offset = 0;  // file offset, corrected for a prefix before the archive
  bool offset_valid = true;        // false when the corrected offset falls outside the file
  bool sizes_unknown = false;      // recovered without sizes or CRC: bound by the data present
  std::size_t ordinal = 0;         // its place among all entries: directory order, then recovered
  // The local offset of the next listed entry whose offset lies in the file; UINT64_MAX for the
  // last. Its bound when the directory lists its entries in order.
  std::uint64_t next_offset = UINT64_MAX;
};

// Where an entry's stored bytes may lie: its local header up to the end of its compressed data.
struct Extent {
  std::size_t ordinal = 0;  // the entry's place: directory order, then recovered ones
  std::uint64_t offset = 0;
  std::uint64_t end = 0;
};

struct Directory {
  Directory() = default;
  Directory(const Directory&) = delete;  // entries view into the members below
  Directory& operator=(const Directory&) = delete;
  Directory(Directory&&) = default;
  Directory& operator=(Directory&&) = default;

  // The entries a run looks at: the listed ones the filter kept, then every recovered one.
  std::vector<CentralEntry> entries;
  std::size_t listed = 0;               // central headers read whole
  std::uint64_t listed_bytes = 0;       // the bytes those headers take, from directory_offset
  std::int64_t offset_delta = 0;        // added to stored offsets: a prefix before the archive
  std::uint64_t recovery_start = 0;     // past the last listed entry's local header
  std::deque<std::string> owned_names;  // the kept entries' names (stable addresses)
  std::uint64_t directory_offset = 0;   // file offset where the central headers begin
  bool damaged = false;                 // reading stopped early; `damage_offset` says where
  std::uint64_t damage_offset = 0;
  bool no_directory = false;  // no end record: every entry came from the local scan
  std::size_t recovered = 0;  // entries added from local headers
  // Every listed entry (whose offset lies in the file) ends before the next one begins, in
  // directory order: no two overlap, and each is bounded by the next one.
  bool listed_in_order = true;
};

enum class ReadOutcome { kOk, kReadFailed, kNoEndRecord };

// Decides from the stored name (code page 437 already converted) whether a run keeps an entry.
using EntryFilter = std::function<bool(std::string_view name)>;

// When the directory is missing or broken off, adds the entries found by scanning local headers
// that the directory did not list (after its last listed entry). Returns the number added.
std::size_t RecoverFromLocalHeaders(const ByteSource& source, Directory& dir);

// Reads the directory of `source`, keeping the entries `keep` takes. On kOk, every central
// header was read (or, with `damaged` set, those before the damage).
ReadOutcome ReadDirectory(const ByteSource& source, Directory& dir, const EntryFilter& keep);

// Calls `visit` with the extent of every entry whose local offset lies in the file, listed or
// recovered, kept or not, in the order of their ordinals. Reads the listed headers again;
// false when that read fails.
bool ForEachExtent(const ByteSource& source, const Directory& dir,
                   const std::function<void(const Extent&)>& visit);

// Where an entry's bytes may lie, from its local offset and compressed size.
Extent ExtentOf(const CentralEntry& e);

// Entries the directory lists, kept or not, and the recovered ones.
std::size_t AllEntryCount(const Directory& dir);

}  // namespace unz

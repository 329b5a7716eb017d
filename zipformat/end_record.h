// The end of a zip archive: the end-of-central-directory record and the 64-bit end record that a
// locator right before it points to. One reader and one rule for the archive component's listing
// and the unzip engine, so both find the same directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zipformat/byte_source.h"

namespace zipformat {

struct EndRecord {
  std::uint64_t offset = 0;  // file offset of its signature
  std::uint16_t this_disk = 0;
  std::uint16_t directory_disk = 0;
  std::uint16_t entries_this_disk = 0;
  std::uint64_t total_entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;  // as stored
  std::uint64_t directory_end = 0;     // where the directory ends: this record, or the 64-bit one
  std::uint16_t comment_length = 0;    // as stored
  bool zip64 = false;                  // a 64-bit end record was found and taken
};

// Parses the 22 bytes of an end record found at file offset `offset`; false when they are short
// or lack the signature.
bool ParseEndRecord(std::string_view bytes, std::uint64_t offset, EndRecord& end);

// Where the last end-record signature in `window` begins with room for a whole record after it;
// npos when there is none.
std::size_t FindLastEndRecord(std::string_view window);

// The rule for 64-bit archives: when a locator sits right before the end record and the 64-bit
// record right before the locator (found by place, so a prefix before the archive does not
// matter), the directory ends where that record begins, and each of its figures replaces the
// end record's field that is saturated (a count of 0xFFFF, a size or offset of 0xFFFFFFFF). A
// 64-bit record whose directory could not fit before it is not taken.
void ApplyZip64EndRecord(const ByteSource& source, EndRecord& end);

}  // namespace zipformat

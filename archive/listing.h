// Reading an archive's central directory into the entry list: finding the end record, checking
// the directory's place, and reading the central headers. Works on any ByteSource and reports
// its failures by throwing ZipError; warnings go through a callback.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_archive.h"
#include "zipformat/byte_source.h"
#include "zipformat/end_record.h"

namespace archive {

using zipformat::ByteSource;
using zipformat::FileSource;
using zipformat::MemorySource;

// The end records as found, by the reader the engine uses too.
using zipformat::EndRecord;

// What the listing keeps besides the entries.
struct ListingState {
  ZipDirEntries entries;
  std::uint64_t archive_size = 0;
  std::uint64_t end_record_offset = 0;
  std::uint64_t directory_offset = 0;
  bool structure_warning = false;
  bool multi_disk_start = false;
  std::uint16_t disk_number = 0;
  std::string zip_comment;
  int skipped = 0;
  const EntryListedEvent* on_listed = nullptr;  // told of each entry the directory adds
};

using NoticeFn = std::function<void(int number)>;

// True when the source begins with the spanning marker followed by a local header.
bool StartsMultiDiskSet(const ByteSource& source);

// The disk number guessed from a file name: ".Znn" gives nn, else the three characters before
// the extension when they are a number ("part001.zip" gives 1), else 0.
int GuessDiskNumber(std::string_view path);

// Finds the end record and sets archive_size, end_record_offset, disk_number and zip_comment.
// Gives the garbage warning through `notice`. Throws ZipError 11008/11011 on read failures and
// one of 11036/11037/11038/11045 when there is no end record.
EndRecord FindEndRecord(const ByteSource& source, std::string_view path, ListingState& state,
                        const NoticeFn& notice);

// The directory offset to read from when the directory lies on this disk: archive size less the
// directory, the comment and the record. Negative when the record's sizes cannot fit.
std::int64_t ComputedDirectoryOffset(const EndRecord& end, const ListingState& state);

// Reads `end.total_entries` central headers from `offset` and appends the entries. Entries read
// before a failure stay in the list.
void ReadCentralDirectory(const ByteSource& source, std::int64_t offset, const EndRecord& end,
                          bool use_dir_only_entries, ListingState& state);

// Steps after the end record for a single-file archive: computes the offset, gives the structure
// warning and reads the directory.
void ListSingleFile(const ByteSource& source, const EndRecord& end, bool use_dir_only_entries,
                    ListingState& state, const NoticeFn& notice);

// The whole listing of one source, as the fuzz target runs it.
void ListSource(const ByteSource& source, std::string_view path, bool use_dir_only_entries,
                ListingState& state, const NoticeFn& notice);

}  // namespace archive

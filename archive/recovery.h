// Entries recovered from their local headers when the end record is lost or the central directory
// breaks off: the same scan the engine makes, so the listing shows what the engine will extract.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/listing.h"
#include "zipformat/byte_source.h"

namespace archive {

// True for the listing failures after which entries may still be found in the file.
bool IsDirectoryLoss(int message_number);

// Scans `source` for local headers and appends every plausible entry after those listed. With
// `directory_found` the scan starts after the last listed entry's header and stops at the
// directory; otherwise it covers the whole file. Returns the number of entries added.
std::size_t RecoverFromLocalHeaders(const zipformat::ByteSource& source, bool directory_found,
                                    std::int64_t offset_delta, bool use_dir_only_entries,
                                    ListingState& state);

}  // namespace archive

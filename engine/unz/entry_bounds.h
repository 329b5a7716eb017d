// Where each entry's bytes may lie: entries whose data overlap another's are refused, and each
// entry may read no further than the next entry or the central directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/unz/archive_reader.h"

namespace unz {

struct EntryBounds {
  std::vector<bool> overlaps;         // per kept entry: its range meets another entry's
  std::vector<std::uint64_t> limits;  // per kept entry: first file offset it may not read
};

// Up to this many selected entries are checked against every entry in one pass; more are
// sorted with the rest and swept. Both give the same bounds.
constexpr std::size_t kPairwiseBoundsLimit = 32;

// Bounds for the kept entries listed in `selected` (indexes into dir.entries), measured against
// every entry of the archive, kept or not. False when the directory cannot be read again.
bool ComputeEntryBounds(const ByteSource& source, const Directory& dir,
                        const std::vector<std::size_t>& selected, EntryBounds& bounds,
                        std::size_t pairwise_limit = kPairwiseBoundsLimit);

}  // namespace unz

// Where each entry's bytes may lie: entries whose data overlap another's are refused, and each
// entry may read no further than the next entry or the central directory.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/unz/archive_reader.h"

namespace unz {

struct EntryBounds {
  std::vector<bool> overlaps;         // per entry: its range meets another entry's
  std::vector<std::uint64_t> limits;  // per entry: first file offset it may not read
};

// Sorts once by offset and sweeps: O(n log n) whatever the archive holds.
EntryBounds ComputeEntryBounds(const Directory& dir);

}  // namespace unz

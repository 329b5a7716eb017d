// The smallest range an entry can occupy is its 30-byte local header plus its compressed size;
// two such ranges that meet cannot both be honest, so both entries are refused.
#include "engine/unz/entry_bounds.h"

#include <algorithm>
#include <numeric>

#include "engine/include/zip_format.h"

namespace unz {

EntryBounds ComputeEntryBounds(const Directory& dir) {
  const std::size_t n = dir.entries.size();
  EntryBounds bounds;
  bounds.overlaps.assign(n, false);
  bounds.limits.assign(n, dir.directory_offset);

  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (dir.entries[i].offset_valid) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&dir](std::size_t a, std::size_t b) {
    return dir.entries[a].local_offset < dir.entries[b].local_offset;
  });

  std::uint64_t max_end = 0;
  std::size_t owner = 0;
  bool have_owner = false;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const CentralEntry& e = dir.entries[order[k]];
    std::uint64_t end = e.local_offset + zipformat::kLocalHeaderSize;
    end = e.compressed_size > UINT64_MAX - end ? UINT64_MAX : end + e.compressed_size;
    if (have_owner && e.local_offset < max_end) {
      bounds.overlaps[order[k]] = true;
      bounds.overlaps[owner] = true;
    }
    if (!have_owner || end > max_end) {
      max_end = end;
      owner = order[k];
      have_owner = true;
    }
    // The next entry that starts further on limits this one.
    for (std::size_t j = k + 1; j < order.size(); ++j) {
      const std::uint64_t next = dir.entries[order[j]].local_offset;
      if (next > e.local_offset) {
        bounds.limits[order[k]] = std::min(next, dir.directory_offset);
        break;
      }
      if (j - k > 1) break;  // a run of equal offsets: those entries overlap and are refused
    }
  }
  return bounds;
}

}  // namespace unz

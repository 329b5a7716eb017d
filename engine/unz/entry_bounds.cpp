// The smallest range an entry can occupy is its 30-byte local header plus its compressed size;
// two such ranges that meet cannot both be honest, so both entries are refused.
#include "engine/unz/entry_bounds.h"

#include <algorithm>

namespace unz {
namespace {

// A handful of selected entries (the usual pick of one name from a huge archive): one pass over
// every entry, nothing stored per entry.
bool PairwiseBounds(const ByteSource& source, const Directory& dir,
                    const std::vector<std::size_t>& selected, EntryBounds& bounds) {
  std::vector<Extent> picked;
  std::vector<std::size_t> picked_index;
  for (std::size_t index : selected) {
    const CentralEntry& e = dir.entries[index];
    if (!e.offset_valid) continue;
    picked.push_back(ExtentOf(e));
    picked_index.push_back(index);
  }
  if (picked.empty()) return true;
  return ForEachExtent(source, dir, [&](const Extent& other) {
    for (std::size_t k = 0; k < picked.size(); ++k) {
      const Extent& mine = picked[k];
      if (other.ordinal == mine.ordinal) continue;
      const std::size_t index = picked_index[k];
      if (other.offset > mine.offset && other.offset < bounds.limits[index])
        bounds.limits[index] = other.offset;
      if (other.offset < mine.end && mine.offset < other.end) bounds.overlaps[index] = true;
    }
  });
}

// Many selected entries: sort every extent once by offset and sweep.
bool SweptBounds(const ByteSource& source, const Directory& dir,
                 const std::vector<std::size_t>& selected, EntryBounds& bounds) {
  std::vector<Extent> all;
  if (!ForEachExtent(source, dir, [&all](const Extent& e) { all.push_back(e); })) return false;
  std::sort(all.begin(), all.end(),
            [](const Extent& a, const Extent& b) { return a.offset < b.offset; });

  const std::size_t count = AllEntryCount(dir);
  std::vector<bool> overlaps(count, false);
  std::vector<std::uint64_t> limits(count, dir.directory_offset);
  std::uint64_t max_end = 0;
  std::size_t owner = 0;
  bool have_owner = false;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Extent& e = all[k];
    if (have_owner && e.offset < max_end) {
      overlaps[e.ordinal] = true;
      overlaps[owner] = true;
    }
    if (!have_owner || e.end > max_end) {
      max_end = e.end;
      owner = e.ordinal;
      have_owner = true;
    }
    // The next entry that starts further on limits this one; entries sharing an offset overlap
    // and are refused, so their limit does not matter.
    if (k + 1 < all.size() && all[k + 1].offset > e.offset)
      limits[e.ordinal] = std::min(all[k + 1].offset, dir.directory_offset);
  }
  for (std::size_t index : selected) {
    if (!dir.entries[index].offset_valid) continue;
    bounds.overlaps[index] = overlaps[dir.entries[index].ordinal];
    bounds.limits[index] = limits[dir.entries[index].ordinal];
  }
  return true;
}

}  // namespace

bool ComputeEntryBounds(const ByteSource& source, const Directory& dir,
                        const std::vector<std::size_t>& selected, EntryBounds& bounds,
                        std::size_t pairwise_limit) {
  bounds.overlaps.assign(dir.entries.size(), false);
  bounds.limits.assign(dir.entries.size(), dir.directory_offset);
  if (dir.listed_in_order && dir.recovered == 0) {
    // Entries in order, none reaching into the next: each is bounded by the next, and none
    // overlaps another, as a pass over them all would find.
    for (std::size_t index : selected) {
      const CentralEntry& e = dir.entries[index];
      if (e.offset_valid) bounds.limits[index] = std::min(e.next_offset, dir.directory_offset);
    }
    return true;
  }
  return selected.size() <= pairwise_limit ? PairwiseBounds(source, dir, selected, bounds)
                                           : SweptBounds(source, dir, selected, bounds);
}

}  // namespace unz

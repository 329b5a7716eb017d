// An entry's data ends, at the latest, where the next entry's local header begins: a directory
// record whose compressed size runs over that header is wrong, and the entry is read up to the
// header (its neighbour is intact and untouched). Only a start that holds a local header bounds
// an entry this way; an offset that points at no header is that record's own fault. Two entries
// that start at the same offset share their data: both are marked, and the extraction decides
// which one the local header there belongs to.
#include "engine/unz/entry_bounds.h"

#include <algorithm>

#include "zipformat/records.h"

namespace unz {
namespace {

bool HoldsLocalHeader(const ByteSource& source, std::uint64_t offset) {
  unsigned char signature[4];
  return source.ReadAt(offset, signature, sizeof signature) ==
             static_cast<std::int64_t>(sizeof signature) &&
         zipformat::Le32At(signature) == zipformat::kLocalHeaderSignature;
}

// The first start in `starts` (sorted, all after `mine`) that bounds it: one inside its extent
// that holds a local header, else the first at or past its end; `fallback` when none.
std::uint64_t LimitOf(const ByteSource& source, const Extent& mine,
                      const std::vector<std::uint64_t>& starts, std::uint64_t fallback) {
  for (std::uint64_t start : starts) {
    if (start >= mine.end || HoldsLocalHeader(source, start)) return std::min(start, fallback);
  }
  return fallback;
}

// A handful of selected entries (the usual pick of one name from a huge archive): one pass over
// every entry, keeping for each picked one only the starts that follow it.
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
  // Per picked entry: the starts inside its extent, and the nearest one past it.
  std::vector<std::vector<std::uint64_t>> inside(picked.size());
  std::vector<std::uint64_t> beyond(picked.size(), UINT64_MAX);
  const bool read = ForEachExtent(source, dir, [&](const Extent& other) {
    for (std::size_t k = 0; k < picked.size(); ++k) {
      const Extent& mine = picked[k];
      if (other.ordinal == mine.ordinal) continue;
      if (other.offset == mine.offset) bounds.overlaps[picked_index[k]] = true;
      if (other.offset <= mine.offset) continue;
      if (other.offset < mine.end)
        inside[k].push_back(other.offset);
      else
        beyond[k] = std::min(beyond[k], other.offset);
    }
  });
  if (!read) return false;
  for (std::size_t k = 0; k < picked.size(); ++k) {
    std::vector<std::uint64_t>& starts = inside[k];
    std::sort(starts.begin(), starts.end());
    starts.push_back(beyond[k]);
    const std::size_t index = picked_index[k];
    bounds.limits[index] = LimitOf(source, picked[k], starts, bounds.limits[index]);
  }
  return true;
}

// Many selected entries: sort every extent once by offset and sweep. Which starts hold a local
// header is asked lazily and remembered, with the next such start after each, so that however the
// extents are laid out, each start is read at most once and walked past a bounded number of times.
bool SweptBounds(const ByteSource& source, const Directory& dir,
                 const std::vector<std::size_t>& selected, EntryBounds& bounds) {
  std::vector<Extent> all;
  if (!ForEachExtent(source, dir, [&all](const Extent& e) { all.push_back(e); })) return false;
  std::sort(all.begin(), all.end(),
            [](const Extent& a, const Extent& b) { return a.offset < b.offset; });

  const std::size_t count = AllEntryCount(dir);
  std::vector<bool> shared(count, false);
  std::vector<std::size_t> place(count, SIZE_MAX);  // ordinal -> index into `all`
  for (std::size_t k = 0; k < all.size(); ++k) {
    place[all[k].ordinal] = k;
    if (k > 0 && all[k - 1].offset == all[k].offset) {
      shared[all[k - 1].ordinal] = true;
      shared[all[k].ordinal] = true;
    }
  }
  // next_header[k]: the first index at or after k whose start holds a local header (all.size()
  // when none); SIZE_MAX while not yet known.
  std::vector<std::size_t> next_header(all.size() + 1, SIZE_MAX);
  next_header[all.size()] = all.size();
  std::vector<std::size_t> walked;
  auto first_header_from = [&](std::size_t k) {
    walked.clear();
    while (next_header[k] == SIZE_MAX) {
      if (HoldsLocalHeader(source, all[k].offset)) {
        next_header[k] = k;
        break;
      }
      walked.push_back(k++);
    }
    const std::size_t found = next_header[k];
    for (std::size_t w : walked) next_header[w] = found;
    return found;
  };
  for (std::size_t index : selected) {
    const CentralEntry& e = dir.entries[index];
    if (!e.offset_valid) continue;
    const std::size_t k = place[e.ordinal];
    const Extent& mine = all[k];
    bounds.overlaps[index] = shared[e.ordinal];
    // The first start past this one's, skipping those that share it (however many records do).
    const std::size_t after = static_cast<std::size_t>(
        std::upper_bound(all.begin() + static_cast<std::ptrdiff_t>(k), all.end(), mine.offset,
                         [](std::uint64_t offset, const Extent& x) { return offset < x.offset; }) -
        all.begin());
    // Bounded by the first start inside its extent that holds a local header, or else by the
    // first start at or past its end; only starts inside it are read.
    const auto past_end =
        std::lower_bound(all.begin() + static_cast<std::ptrdiff_t>(after), all.end(), mine.end,
                         [](const Extent& x, std::uint64_t end) { return x.offset < end; });
    const std::size_t past = static_cast<std::size_t>(past_end - all.begin());
    std::size_t bound = past;
    if (after < past) bound = std::min(first_header_from(after), past);
    std::uint64_t limit = dir.directory_offset;
    if (bound < all.size()) limit = std::min(limit, all[bound].offset);
    bounds.limits[index] = limit;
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
    // shares its start with another, as a pass over them all would find.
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

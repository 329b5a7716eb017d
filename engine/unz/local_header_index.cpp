// The index's scan covers the file up to the directory, as recovery's does. A header that a
// directory record points at belongs to that record's entry and is never handed to another: two
// records cannot make one entry's data come out twice.
#include "engine/unz/local_header_index.h"

#include <algorithm>

namespace unz {

const zipformat::RecoveredEntry* LocalHeaderIndex::Claim(const ByteSource& source,
                                                         const Directory& dir,
                                                         std::string_view name) {
  if (!scanned_) {
    scanned_ = true;
    const std::uint64_t end = dir.directory_offset > 0 ? dir.directory_offset : source.Size();
    zipformat::LocalHeaderScanner scanner(zipformat::ReadsOf(source, end), end);
    headers_ = scanner.Scan(0);
    std::vector<std::uint64_t> pointed;
    ForEachExtent(source, dir, [&pointed](const Extent& e) { pointed.push_back(e.offset); });
    std::sort(pointed.begin(), pointed.end());
    taken_.assign(headers_.size(), false);
    for (std::size_t k = 0; k < headers_.size(); ++k)
      taken_[k] = std::binary_search(pointed.begin(), pointed.end(), headers_[k].header_offset);
  }
  for (std::size_t k = 0; k < headers_.size(); ++k) {
    if (taken_[k] || headers_[k].name != name) continue;
    taken_[k] = true;
    return &headers_[k];
  }
  return nullptr;
}

}  // namespace unz

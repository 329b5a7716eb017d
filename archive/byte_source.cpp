// Memory-backed bytes for the listing.
#include "archive/byte_source.h"

#include <algorithm>
#include <cstring>

namespace archive {

// Copies what memory holds of the requested range: 10 bytes asked at offset 95 of 100 give 5, and
// an offset at or past the end gives 0.
std::int64_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (offset >= bytes_.size()) return 0;
  std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - offset);
  if (n > 0) std::memcpy(buffer, bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

}  // namespace archive

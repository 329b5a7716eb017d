// Reads of the two byte sources, both clipped to the size seen when the run began.
#include "engine/unz/byte_source.h"

#include <cstring>

namespace unz {

std::int64_t FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (offset >= size_) return 0;
  if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
  return file_.ReadAt(offset, buffer, count);
}

std::int64_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (offset >= bytes_.size()) return 0;
  std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
  if (count > available) count = available;
  std::memcpy(buffer, bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

}  // namespace unz

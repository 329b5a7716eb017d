// Serving small reads from a window read ahead.
#include "zipformat/read_ahead_source.h"

#include <cstring>

namespace zipformat {

// Answers small reads from a held window and refills it, starting at the requested offset, when it
// lacks part of the range.
std::int64_t ReadAheadSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (count >= kWindow / 2) return inner_.ReadAt(offset, buffer, count);
  const bool inside = window_ && offset >= start_ && offset - start_ <= filled_ &&
                      count <= filled_ - static_cast<std::size_t>(offset - start_);
  if (!inside) {
    if (!window_) window_ = std::make_unique_for_overwrite<char[]>(kWindow);
    // Emptied first, so that a failed read leaves no old bytes to be served.
    filled_ = 0;
    const std::int64_t got = inner_.ReadAt(offset, window_.get(), kWindow);
    if (got < 0) return got;
    start_ = offset;
    filled_ = static_cast<std::size_t>(got);
  }
  const std::size_t at = static_cast<std::size_t>(offset - start_);
  // Near the end of the source a refill may hold less than was asked: 10 bytes held for a count of
  // 30 return 10.
  const std::size_t served = count < filled_ - at ? count : filled_ - at;
  if (served > 0) std::memcpy(buffer, window_.get() + at, served);
  return static_cast<std::int64_t>(served);
}

}  // namespace zipformat

// Loading a whole file into memory of the layer's own (whole_file_memory.cpp), then filling it by
// reading.
#include "platform/whole_file.h"

#include <cstdint>

#include "platform/file_io.h"

namespace platform {

WholeFile::Outcome WholeFile::Load(std::string_view path) {
  Free();
  InputFile file;
  if (!file.Open(path)) return Outcome::kOpenFailed;
  const std::uint64_t file_size = file.Size();
  if (file_size >= SIZE_MAX / 2) return Outcome::kTooLarge;
  const std::size_t size = static_cast<std::size_t>(file_size);
  if (size == 0) return Outcome::kLoaded;
  if (!Allocate(size)) return Outcome::kTooLarge;
  // Reads at most the size taken above; a file that grew meanwhile is cut there.
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t got = file.ReadAt(done, memory_ + done, size - done);
    if (got < 0) {
      Free();
      return Outcome::kReadFailed;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  memory_[done] = '\0';
  data_ = memory_;
  size_ = done;
  return Outcome::kLoaded;
}

}  // namespace platform

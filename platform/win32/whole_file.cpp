// Whole-file loads into memory of our own from VirtualAlloc, whose pages come zeroed and go back
// to the system whole when freed, then filled by reading. Large pages would need a privilege
// that a user's process does not hold, so none are asked for.
#include "platform/whole_file.h"

#include <windows.h>

#include <cstdint>

#include "platform/file_io.h"

namespace platform {

bool WholeFile::Allocate(std::size_t size) {
  if (size >= SIZE_MAX - 1) return false;
  void* memory = VirtualAlloc(nullptr, size + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) return false;
  memory_ = static_cast<char*>(memory);
  memory_length_ = size + 1;
  return true;
}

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

void WholeFile::Free() noexcept {
  // Releasing what VirtualAlloc gave cannot fail for its own address.
  if (memory_ != nullptr) VirtualFree(memory_, 0, MEM_RELEASE);
  memory_ = nullptr;
  memory_length_ = 0;
  data_ = &zero_;
  size_ = 0;
}

}  // namespace platform

// The memory of whole-file loads on Windows: from VirtualAlloc, whose pages come zeroed and go
// back to the system whole when freed. Large pages would need a privilege
// that a user's process does not hold, so none are asked for.
#include <windows.h>

#include <cstdint>

#include "platform/whole_file.h"

namespace platform {

bool WholeFile::Allocate(std::size_t size) {
  if (size >= SIZE_MAX - 1) return false;
  void* memory = VirtualAlloc(nullptr, size + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) return false;
  memory_ = static_cast<char*>(memory);
  memory_length_ = size + 1;
  return true;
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

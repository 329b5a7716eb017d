// The memory of whole-file loads on POSIX: anonymous memory of our own, aligned to the huge-page
// size and marked for huge pages when the file is large.
#include <sys/mman.h>

#include <cstdint>

#include "platform/whole_file.h"

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

}  // namespace

bool WholeFile::Allocate(std::size_t size) {
  // From half a huge page on, clearing whole huge pages costs less than faulting in the small
  // pages they replace.
  const bool huge = size + 1 >= kHugePage / 2;
  const std::size_t unit = huge ? kHugePage : kPage;
  if (size > SIZE_MAX - 2 * unit) return false;
  const std::size_t length = (size + 1 + unit - 1) / unit * unit;
  const std::size_t reserve = huge ? length + kHugePage : length;  // room to align the start
  void* base = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return false;
  char* start = static_cast<char*>(base);
  if (huge) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t lead = (kHugePage - address % kHugePage) % kHugePage;
    if (lead > 0) ::munmap(base, lead);
    start += lead;
    const std::size_t tail = reserve - lead - length;
    if (tail > 0) ::munmap(start + length, tail);
    ::madvise(start, length, MADV_HUGEPAGE);
  }
  memory_ = start;
  memory_length_ = length;
  return true;
}

void WholeFile::Free() noexcept {
  if (memory_ != nullptr) ::munmap(memory_, memory_length_);
  memory_ = nullptr;
  memory_length_ = 0;
  data_ = &zero_;
  size_ = 0;
}

}  // namespace platform

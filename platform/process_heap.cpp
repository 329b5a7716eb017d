#include "platform/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Room the heap takes at once: what a workbook's tables, windows and line buffers need.
constexpr int kHeapStep = 16 << 20;
constexpr std::size_t kProbeSize = 1 << 20;
// Left free before the first huge page: chunk headers, and small requests in between.
constexpr std::uintptr_t kHeadSlack = 64 << 10;

}  // namespace

void PrepareProcessHeap() {
  // The plain heap, for the A/B in bench/heap_ab.sh.
  const char* plain = std::getenv("DOCSALV_PLAIN_HEAP");
  if (plain != nullptr && plain[0] == '1') return;
  // Buffers of any size come from the heap and go back to it, not to the system: each new
  // mapping would be touched afresh.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, kHeapStep);
  // Threads share the heap prepared here; they allocate little while they run.
  mallopt(M_ARENA_MAX, 1);
  // An allocation larger than the heap's start-up room grows it by a whole step; the aligned
  // interior of the step is marked for huge pages. An allocator that does not use the program
  // break leaves the probe outside the range between it and the break, and nothing is marked.
  void* probe = std::malloc(kProbeSize);
  if (probe == nullptr) return;
  const auto low = reinterpret_cast<std::uintptr_t>(probe);
  const auto high = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t begin = (low + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = high & ~(kHugePage - 1);
  std::free(probe);
  if (low >= high || begin >= end || end - begin > std::uintptr_t{2} * kHeapStep) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  // The stretch before the first huge page is taken for good and never touched, so that what
  // the program allocates next lands in the marked room. Volatile: an allocation whose address
  // is never read may be left out by the compiler.
  if (begin - low > kHeadSlack) {
    void* volatile head = std::malloc(begin - low - kHeadSlack);
    static_cast<void>(head);
  }
}

void AdviseHugePages(void* buffer, std::size_t size) {
  if (size < 2 * kHugePage) return;  // no whole huge page is sure to fit: not worth a call
  const auto low = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t begin = (low + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (low + size) & ~(kHugePage - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace platform

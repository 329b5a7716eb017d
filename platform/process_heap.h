// The process heap set up for programs that fill megabytes of fresh memory in a fraction of a
// second: on the virtual machines they often run on, the first touch of each fresh page costs a
// fault that is dear next to the work done on it. bench/heap_ab.sh measures what this saves
// against the plain allocator (DOCSALV_PLAIN_HEAP=1).
#pragma once
#include <cstddef>
#include <memory>

namespace platform {

// Makes the heap grow in large steps and keep what is freed, so buffers are reused instead of
// mapped afresh, and asks for its room to be backed by huge pages, so a few faults fill
// megabytes. Call once, first thing in main, before any thread starts. Harmless where the
// allocator or the system takes none of it.
void PrepareProcessHeap();

// Asks for the huge pages that fit inside a large buffer, not yet touched, to back it: the heap's
// later steps are not marked, and a table of tens of megabytes filled in a few milliseconds would
// otherwise fault once every 4 KiB. Harmless where the system takes none of it.
void AdviseHugePages(void* buffer, std::size_t size);

// For vectors that grow to megabytes: each block they move to is marked before it is filled.
template <typename T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>& /*other*/) {}
  T* allocate(std::size_t count) {
    T* block = std::allocator<T>().allocate(count);
    AdviseHugePages(block, count * sizeof(T));
    return block;
  }
  void deallocate(T* block, std::size_t count) { std::allocator<T>().deallocate(block, count); }
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

}  // namespace platform

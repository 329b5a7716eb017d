// Nothing to prepare on Windows: its heap has no tuning comparable to mallopt, and huge (large)
// pages need a privilege ordinary users lack and memory committed up front, not advice.
#include "platform/process_heap.h"

namespace platform {

void PrepareProcessHeap() {}

void AdviseHugePages(void* /*buffer*/, std::size_t /*size*/) {}

}  // namespace platform

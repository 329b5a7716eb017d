// A program's start on POSIX: the arguments are the system's own bytes, taken as they are.
#include "platform/process_start.h"

#include "platform/process_heap.h"
#include "platform/termination.h"

namespace platform {

void PrepareProcess() {
  PrepareProcessHeap();
  PrepareSignalHandling();
}

ProgramArguments::ProgramArguments(int argc, char** argv) : values_(argv, argv + argc) {
  values_.push_back(nullptr);
}

}  // namespace platform

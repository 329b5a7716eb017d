// The process heap set up for programs that fill megabytes of fresh memory in a fraction of a
// second: on the virtual machines they often run on, the first touch of each fresh page costs a
// fault that is dear next to the work done on it. bench/heap_ab.sh measures what this saves
// against the plain allocator (DOCSALV_PLAIN_HEAP=1).
#pragma once

namespace platform {

// Makes the heap grow in large steps and keep what is freed, so buffers are reused instead of
// mapped afresh, and asks for its room to be backed by huge pages, so a few faults fill
// megabytes. Call once, first thing in main, before any thread starts. Harmless where the
// allocator or the system takes none of it.
void PrepareProcessHeap();

}  // namespace platform

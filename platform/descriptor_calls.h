// The few calls on an open descriptor that differ between platforms, under the code that every
// platform shares (descriptor.cpp, pending_file.cpp). Failures are error numbers.
#pragma once
#include <cstdint>

namespace platform {

// Closes a descriptor whose close has nothing left to report (nothing written, or a failure
// already being reported).
void CloseDescriptor(int fd);
// Empties an open file: the offset goes back to its start first, so that should the truncation
// fail, the file still holds what was written.
bool RewindAndTruncate(int fd, int* error);
bool SizeOfOpenFile(int fd, std::uint64_t& size, int* error);

}  // namespace platform

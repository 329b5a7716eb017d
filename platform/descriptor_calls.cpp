// The calls on an open descriptor, on POSIX.
#include "platform/descriptor_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void CloseDescriptor(int fd) { ::close(fd); }

bool RewindAndTruncate(int fd, int* error) {
  // ftruncate leaves the offset where it was, so without the seek the next write would land past
  // the new end and leave a hole of zero bytes before it.
  if (::lseek(fd, 0, SEEK_SET) != 0 || ::ftruncate(fd, 0) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

bool SizeOfOpenFile(int fd, std::uint64_t& size, int* error) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace platform

// The replaceable table of file calls, and the loops every platform runs over it.
#include "platform/file_calls.h"

#include <cerrno>

#include "platform/open_flags.h"

namespace platform {

FileCalls& CurrentFileCalls() {
  // Filled with the real calls on first use. The reference handed out lets ScopedFileCalls swap
  // the entries for every later caller.
  static FileCalls calls = RealFileCalls();
  return calls;
}

bool WriteAllToFd(int fd, const void* data, std::size_t count, int* error) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const long n = CurrentFileCalls().write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno;
      return false;
    }
    if (n == 0) {
      if (error) *error = EIO;
      return false;
    }
    // A write may take fewer bytes than asked: if 60 of 100 go out, the next round sends the
    // remaining 40 from p + 60.
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

int OpenAtRetrying(int dir_fd, const char* name, int flags, unsigned mode) {
  int fd;
  do {
    fd = CurrentFileCalls().openat(dir_fd, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace platform

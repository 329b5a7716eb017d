// The real system calls behind the replaceable table; EINTR is retried by the callers.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/file_calls.h"

namespace platform {
namespace {

long RealWrite(int fd, const void* data, std::size_t count) { return ::write(fd, data, count); }
int RealClose(int fd) { return ::close(fd); }
int RealOpenAt(int dir_fd, const char* name, int flags, unsigned mode) {
  return ::openat(dir_fd, name, flags, static_cast<mode_t>(mode));
}
int RealRenameAt2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  return ::renameat2(from_dir, from, to_dir, to, flags);
}
int RealUnlinkAt(int dir_fd, const char* name, int flags) {
  return ::unlinkat(dir_fd, name, flags);
}

}  // namespace

FileCalls RealFileCalls() {
  return FileCalls{RealWrite, RealClose, RealOpenAt, RealRenameAt2, RealUnlinkAt};
}

}  // namespace platform

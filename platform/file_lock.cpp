// flock on a read-only descriptor of the file: the lock needs no right to write the document,
// and ends with the descriptor, however the process ends.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace platform {
namespace {

// A descriptor of the regular file at `path`, opened without waiting on a FIFO; none otherwise.
Descriptor OpenForLock(std::string_view path) {
  const std::string name(path);
  Descriptor fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.Reset();
  return fd;
}

}  // namespace

bool FileLock::Acquire(std::string_view path) {
  Release();
  Descriptor fd = OpenForLock(path);
  if (!fd.valid()) return false;
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  fd_ = std::move(fd);
  return true;
}

// Closing the last descriptor releases the lock.
void FileLock::Release() { fd_.Reset(); }

}  // namespace platform

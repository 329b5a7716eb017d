// POSIX read handles with EINTR retried; reads use pread so one descriptor serves any offset.
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

std::string ToCString(std::string_view path) { return std::string(path); }

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool InputFile::Open(std::string_view path, int* error) {
  Close();
  // Without O_NONBLOCK the open of a FIFO would wait for a writer that may never come.
  fd_ = platform::Descriptor(OpenRetrying(ToCString(path), O_RDONLY | O_NONBLOCK));
  if (!fd_.valid()) {
    if (error) *error = errno;
    return false;
  }
  struct stat st;
  int refusal = 0;
  if (::fstat(fd_.get(), &st) != 0) {
    refusal = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;  // a folder opens for reading on this platform, but it is no file to read
  } else if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    refusal = ESPIPE;  // a FIFO, socket or terminal: no offsets to read at
  }
  if (refusal != 0) {
    Close();
    if (error) *error = refusal;
    return false;
  }
  size_at_open_ = static_cast<std::uint64_t>(st.st_size);
  // Regular files ignore the flag; a device's reads must not see it.
  if (S_ISBLK(st.st_mode)) ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
  return true;
}

std::uint64_t InputFile::Size() const {
  struct stat st;
  if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_.get(), out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

InputFile InputFile::Duplicate() const {
  InputFile copy;
  if (fd_.valid()) copy.fd_ = platform::Descriptor(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  copy.size_at_open_ = size_at_open_;
  return copy;
}

std::uint64_t FileSizeOf(std::string_view path, bool* ok) {
  struct stat st;
  bool good = ::stat(ToCString(path).c_str(), &st) == 0;
  if (ok) *ok = good;
  return good ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }
bool IsTooManyFilesError(int error) { return error == EMFILE || error == ENFILE; }
bool IsAccessDeniedError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EISDIR;
}

}  // namespace platform

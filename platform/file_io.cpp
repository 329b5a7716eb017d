// POSIX file handles with EINTR retried; reads use pread so one descriptor serves any offset.
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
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

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
InputFile::~InputFile() { Close(); }

bool InputFile::Open(std::string_view path, int* error) {
  Close();
  fd_ = OpenRetrying(ToCString(path), O_RDONLY);
  if (fd_ < 0) {
    if (error) *error = errno;
    return false;
  }
  struct stat st;
  // A folder opens for reading on this platform, but it is not a file to read.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    if (error) *error = EISDIR;
    return false;
  }
  return true;
}

std::uint64_t InputFile::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::int64_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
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
  if (fd_ >= 0) copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return copy;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadWholeFile(std::string_view path, std::string& out, int* error) {
  out.clear();
  InputFile file;
  if (!file.Open(path, error)) return false;
  std::uint64_t size = file.Size();
  out.resize(static_cast<std::size_t>(size));
  std::int64_t n = file.ReadAt(0, out.data(), out.size());
  if (n < 0) {
    if (error) *error = errno;
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(n));
  return true;
}

std::uint64_t FileSizeOf(std::string_view path, bool* ok) {
  struct stat st;
  bool good = ::stat(ToCString(path).c_str(), &st) == 0;
  if (ok) *ok = good;
  return good ? static_cast<std::uint64_t>(st.st_size) : 0;
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_), failed_(other.failed_) {
  other.fd_ = -1;
}
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    failed_ = other.failed_;
    other.fd_ = -1;
  }
  return *this;
}
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Create(std::string_view path, int* error) {
  Close();
  failed_ = false;
  const std::string name = ToCString(path);
  fd_ = OpenRetrying(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd_ < 0 && errno == ELOOP) {
    // A link standing at the name is replaced by the file; what it points to is never written.
    if (::unlink(name.c_str()) == 0)
      fd_ = OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  }
  if (fd_ < 0) {
    if (error) *error = errno;
    return false;
  }
  return true;
}

bool OutputFile::CreateUnique(std::string_view folder, std::string_view suffix, std::string& path,
                              int* error) {
  Close();
  failed_ = false;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[32];
    std::snprintf(tag, sizeof tag, ".~%08x%08x", random(), random());
    path = std::string(folder) + tag + std::string(suffix);
    // O_EXCL: never a file that already stands there, nor what a link there points to.
    fd_ = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  if (error) *error = errno;
  path.clear();
  return false;
}

bool OutputFile::Write(const void* data, std::size_t count) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::AppendFileContents(std::string_view path) {
  if (fd_ < 0 || failed_) return false;
  InputFile source;
  if (!source.Open(path)) return false;
  // The kernel copies between the files itself where it can; otherwise through a buffer.
  for (;;) {
    const ssize_t n = ::copy_file_range(source.Descriptor(), nullptr, fd_, nullptr, 1u << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      failed_ = true;
      return false;
    }
    break;
  }
  std::uint64_t offset = static_cast<std::uint64_t>(::lseek(source.Descriptor(), 0, SEEK_CUR));
  std::string chunk(1u << 20, '\0');
  for (;;) {
    const std::int64_t got = source.ReadAt(offset, chunk.data(), chunk.size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (!Write(chunk.data(), static_cast<std::size_t>(got))) return false;
    offset += static_cast<std::uint64_t>(got);
  }
}

bool OutputFile::Close() {
  if (fd_ < 0) return !failed_;
  bool ok = ::close(fd_) == 0 && !failed_;
  fd_ = -1;
  return ok;
}

bool ReplaceFile(std::string_view from, std::string_view to, int* error) {
  if (::rename(ToCString(from).c_str(), ToCString(to).c_str()) == 0) return true;
  if (error) *error = errno;
  return false;
}

bool RemoveFile(std::string_view path) { return ::unlink(ToCString(path).c_str()) == 0; }

std::string SystemErrorText(int error) { return std::strerror(error); }

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }
bool IsTooManyFilesError(int error) { return error == EMFILE || error == ENFILE; }
bool IsAccessDeniedError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EISDIR;
}

}  // namespace platform

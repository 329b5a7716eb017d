// The system calls through which the platform layer creates, writes, renames and removes files,
// in one table: a test replaces an entry to make that call fail (a full disk, an I/O error at
// close, a refused rename) and so reaches the failure paths that a sound disk never takes.
// Only platform code and tests include this header.
#pragma once
#include <cstddef>

namespace platform {

struct FileCalls {
  long (*write)(int fd, const void* data, std::size_t count);
  int (*close)(int fd);
  int (*openat)(int dir_fd, const char* name, int flags, unsigned mode);
  // flags: 0, or the system's RENAME_EXCHANGE.
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*unlinkat)(int dir_fd, const char* name, int flags);
};

// The table in use; the real calls unless a test replaced them.
FileCalls& CurrentFileCalls();
// openat through the table, with O_CLOEXEC added and EINTR retried.
int OpenAtRetrying(int dir_fd, const char* name, int flags, unsigned mode = 0);
// Writes all `count` bytes to `fd` through the table, EINTR retried: the one write loop of the
// platform layer. False, with the system's reason in `error` when given, on the first failure
// (a write that makes no progress counts as an I/O error, so it never spins).
bool WriteAllToFd(int fd, const void* data, std::size_t count, int* error = nullptr);
// The real calls.
FileCalls RealFileCalls();

// Puts `replacement` in use for its lifetime. Tests only, and while no second thread runs.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(const FileCalls& replacement) : saved_(CurrentFileCalls()) {
    CurrentFileCalls() = replacement;
  }
  ~ScopedFileCalls() { CurrentFileCalls() = saved_; }
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls saved_;
};

}  // namespace platform

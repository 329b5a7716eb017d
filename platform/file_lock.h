// An exclusive advisory lock on a file, held by the file itself so that nothing is left behind:
// two runs that work beside one document take turns instead of deleting and rewriting each
// other's parts.
#pragma once
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Waits until the lock on the file at `path` is ours. False, holding nothing, when the file
  // cannot be opened or the file system offers no locks: the run then goes on unlocked.
  bool Acquire(std::string_view path);
  void Release();
  bool held() const { return fd_.valid(); }

 private:
  Descriptor fd_;
};

}  // namespace platform

// LockFileEx on a read-only handle of the file: the lock needs no right to write the document,
// and ends with the handle, however the process ends. Windows locks are enforced on every reader,
// so the lock covers one byte far past any real end of file, never the bytes the runs read.
#include "platform/file_lock.h"

#include <fcntl.h>

#include <cstdint>
#include <utility>

#include "platform/win32/native_files.h"
#include "platform/win32/posix_flags.h"

namespace platform {
namespace {

// 2^62: past the end of any file, and below the offsets that some file servers reject.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kLockOffset);
  place.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  return place;
}

// A descriptor of the regular file at `path`; none otherwise.
Descriptor OpenForLock(std::string_view path) {
  const OpenRequest request{FILE_GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE};
  const HANDLE handle = OpenHandle(AT_FDCWD, path, request);
  if (handle == INVALID_HANDLE_VALUE) return Descriptor();
  // A pipe or device at the path is no file to lock.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    DiscardHandle(handle);
    return Descriptor();
  }
  return Descriptor(DescriptorOf(handle, _O_RDONLY | _O_NOINHERIT));
}

}  // namespace

bool FileLock::Acquire(std::string_view path) {
  Release();
  Descriptor fd = OpenForLock(path);
  if (!fd.valid()) return false;
  const HANDLE handle = HandleOf(fd.get());
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED place = LockPlace();
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is ours; a synchronous
  // handle completes it before returning.
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) return false;
  fd_ = std::move(fd);
  return true;
}

void FileLock::Release() {
  if (!fd_.valid()) return;
  // The close alone releases the lock too, but only when the system gets round to it; a run
  // waiting for this one should not wait on that. Should the unlock fail, the close still does it.
  const HANDLE handle = HandleOf(fd_.get());
  if (handle != INVALID_HANDLE_VALUE) {
    OVERLAPPED place = LockPlace();
    static_cast<void>(UnlockFileEx(handle, 0, 1, 0, &place));
  }
  fd_.Reset();
}

}  // namespace platform

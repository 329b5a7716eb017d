// Read handles on Windows. Reads name their offset (ReadFile with an OVERLAPPED offset on a
// synchronous handle), so one descriptor serves any offset from any thread, as pread does.
#include "platform/file_io.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/win32/error_map.h"
#include "platform/win32/native_files.h"
#include "platform/win32/posix_flags.h"

namespace platform {
namespace {

// The most one ReadFile call takes: its count is a DWORD.
constexpr std::size_t kMostPerRead = std::size_t{1} << 30;

}  // namespace

bool InputFile::Open(std::string_view path, int* error) {
  Close();
  // A folder is refused with EISDIR here, as POSIX refuses reading one.
  const OpenRequest request{FILE_GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE};
  const HANDLE handle = OpenHandle(AT_FDCWD, path, request);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error) *error = errno;
    return false;
  }
  int refusal = 0;
  LARGE_INTEGER size{};
  // A pipe, console or other device: no offsets to read at. GetFileType reports a failure as
  // an unknown type.
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    refusal =
        type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR ? SetErrnoFromLastError() : ESPIPE;
  } else if (!GetFileSizeEx(handle, &size)) {
    refusal = SetErrnoFromLastError();
  }
  if (refusal != 0) {
    DiscardHandle(handle);
    if (error) *error = refusal;
    return false;
  }
  fd_ = platform::Descriptor(DescriptorOf(handle, _O_RDONLY | _O_NOINHERIT));
  if (!fd_.valid()) {
    if (error) *error = errno;
    return false;
  }
  size_at_open_ = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

std::uint64_t InputFile::Size() const {
  if (!fd_.valid()) return 0;
  const HANDLE handle = HandleOf(fd_.get());
  LARGE_INTEGER size{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::int64_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  const HANDLE handle = HandleOf(fd_.get());
  if (handle == INVALID_HANDLE_VALUE) return -1;
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(count - done, kMostPerRead));
    if (!ReadFile(handle, out + done, want, &got, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // the offset is at or past the end
      SetErrnoFromLastError();
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

InputFile InputFile::Duplicate() const {
  InputFile copy;
  const HANDLE handle = fd_.valid() ? HandleOf(fd_.get()) : INVALID_HANDLE_VALUE;
  HANDLE second = nullptr;
  if (handle != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &second, 0, FALSE,
                      DUPLICATE_SAME_ACCESS)) {
    copy.fd_ = platform::Descriptor(DescriptorOf(second, _O_RDONLY | _O_NOINHERIT));
  }
  copy.size_at_open_ = size_at_open_;
  return copy;
}

std::uint64_t FileSizeOf(std::string_view path, bool* ok) {
  // Opened, not asked of the folder entry, so that a link counts with the size of its target.
  const HANDLE handle = OpenHandle(AT_FDCWD, path, OpenRequest{});
  BY_HANDLE_FILE_INFORMATION info{};
  const bool good = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
  if (handle != INVALID_HANDLE_VALUE) DiscardHandle(handle);
  if (ok) *ok = good;
  if (!good) return 0;
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

std::string SystemErrorText(int error) { return ErrorText(error); }

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }
bool IsTooManyFilesError(int error) { return error == EMFILE || error == ENFILE; }
bool IsAccessDeniedError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EISDIR;
}

}  // namespace platform

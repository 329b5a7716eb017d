// The calls on an open descriptor, on Windows: through the handle behind the C runtime's
// descriptor, whose close also closes the handle.
#include "platform/descriptor_calls.h"

#include <io.h>

#include <cerrno>

#include "platform/win32/error_map.h"
#include "platform/win32/native_files.h"

namespace platform {

void CloseDescriptor(int fd) { ::_close(fd); }

bool RewindAndTruncate(int fd, int* error) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = errno;
    return false;
  }
  // SetEndOfFile cuts the file at the offset.
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    *error = SetErrnoFromLastError();
    return false;
  }
  return true;
}

bool SizeOfOpenFile(int fd, std::uint64_t& size, int* error) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = errno;
    return false;
  }
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle, &bytes)) {
    *error = SetErrnoFromLastError();
    return false;
  }
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

}  // namespace platform

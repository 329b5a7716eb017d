// A whole file read into a string, through the layer's input file on every platform.
#include <cerrno>

#include "platform/file_io.h"

namespace platform {

bool ReadWholeFile(std::string_view path, std::string& out, int* error, std::uint64_t max_size) {
  out.clear();
  InputFile file;
  if (!file.Open(path, error)) return false;
  std::uint64_t size = file.Size();
  if (size > max_size) {
    if (error) *error = EFBIG;
    return false;
  }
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

}  // namespace platform

// Loading a worksheet part into memory whole, followed by a zero byte.
#include "convert/worksheet_buffer.h"

#include <cstring>

namespace convert {

SheetLoadResult SheetBuffer::Load(std::string_view path) {
  switch (bytes_.Load(path)) {
    case platform::WholeFile::Outcome::kLoaded:
      return SheetLoadResult::kLoaded;
    case platform::WholeFile::Outcome::kOpenFailed:
      return SheetLoadResult::kOpenFailed;
    case platform::WholeFile::Outcome::kReadFailed:
      return SheetLoadResult::kReadFailed;
    case platform::WholeFile::Outcome::kTooLarge:
      break;
  }
  return SheetLoadResult::kAllocationFailed;
}

std::string_view SheetBuffer::Text() const {
  const std::string_view bytes = bytes_.Bytes();
  const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
  return zero == nullptr
             ? bytes
             : bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
}

void SheetBuffer::Free() { bytes_.Free(); }

}  // namespace convert

// Loading a worksheet part into memory whole, followed by a zero byte.
#include "convert/worksheet_buffer.h"

#include <cstring>

#include "platform/text.h"

namespace convert {

SheetLoadResult SheetBuffer::Load(std::string_view path) {
  // Text() prefers utf8_ whenever it is not empty, so text left from an earlier part would hide
  // the new one.
  utf8_.clear();
  switch (bytes_.Load(path)) {
    case platform::WholeFile::Outcome::kLoaded:
      if (platform::HasUtf16Mark(bytes_.Bytes())) {
        // Converted before Text() looks for a zero byte, since plain letters in UTF-16 carry one
        // each and would end the text at once.
        utf8_ = platform::Utf16ToUtf8(bytes_.Bytes());
        bytes_.Free();
      }
      return SheetLoadResult::kLoaded;
    case platform::WholeFile::Outcome::kOpenFailed:
      return SheetLoadResult::kOpenFailed;
    case platform::WholeFile::Outcome::kReadFailed:
      return SheetLoadResult::kReadFailed;
    case platform::WholeFile::Outcome::kTooLarge:
      // A part that is too large is reported as an allocation failure.
      break;
  }
  return SheetLoadResult::kAllocationFailed;
}

std::string_view SheetBuffer::Text() const {
  const std::string_view bytes = utf8_.empty() ? bytes_.Bytes() : std::string_view(utf8_);
  const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
  return zero == nullptr
             ? bytes
             : bytes.substr(
                   0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
}

void SheetBuffer::Free() {
  bytes_.Free();
  // Assigning a new string gives up the storage, which clear() would normally keep.
  utf8_ = std::string();
}

}  // namespace convert

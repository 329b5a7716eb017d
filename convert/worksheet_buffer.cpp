// Loading a worksheet part into memory in one allocation of its size plus the closing zero byte.
#include "convert/worksheet_buffer.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/file_io.h"

namespace convert {

SheetLoadResult SheetBuffer::Load(std::string_view path) {
  Free();
  platform::InputFile file;
  if (!file.Open(path)) return SheetLoadResult::kOpenFailed;
  std::uint64_t size = file.Size();
  try {
    if (size >= bytes_.max_size()) return SheetLoadResult::kAllocationFailed;
    bytes_.resize(static_cast<std::size_t>(size) + 1);
  } catch (const std::bad_alloc&) {
    Free();
    return SheetLoadResult::kAllocationFailed;
  } catch (const std::length_error&) {
    Free();
    return SheetLoadResult::kAllocationFailed;
  }
  // Reads at most the size taken above; a file that grew meanwhile is cut there.
  std::size_t done = 0;
  while (done < size) {
    std::int64_t got =
        file.ReadAt(done, bytes_.data() + done, static_cast<std::size_t>(size) - done);
    if (got < 0) {
      Free();
      return SheetLoadResult::kReadFailed;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes_.resize(done + 1);
  bytes_[done] = '\0';
  return SheetLoadResult::kLoaded;
}

std::string_view SheetBuffer::Text() const {
  if (bytes_.empty()) return {};
  const void* zero = std::memchr(bytes_.data(), '\0', bytes_.size());
  std::size_t length =
      zero == nullptr ? bytes_.size()
                      : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data());
  return std::string_view(bytes_.data(), length);
}

void SheetBuffer::Free() {
  std::string empty;
  bytes_.swap(empty);
}

}  // namespace convert

// Reading a worksheet part a stretch at a time; a zero byte ends its text.
#include "convert/worksheet_stream.h"

#include <cstring>

namespace convert {
SheetStream::SheetStream(std::size_t stretch)
    : stretch_(stretch > 0 ? stretch : 1), window_(4 * stretch_) {}

SheetLoadResult SheetStream::Open(std::string_view path, std::uint64_t from) {
  limit_ = 0;
  // Stays true if the open fails, so a later ReadOn returns 0 without touching the window.
  at_end_ = true;
  path_ = path;
  if (!window_.Open(path, from)) return SheetLoadResult::kOpenFailed;
  at_end_ = false;
  ReadOn(0);
  if (window_.ReadFailed()) {
    Close();
    return SheetLoadResult::kReadFailed;
  }
  return SheetLoadResult::kLoaded;
}

std::size_t SheetStream::ReadOn(std::size_t keep_from) {
  if (at_end_) return 0;
  bool end = false;
  const std::size_t dropped = window_.ReadMore(stretch_, keep_from, end);
  // Bytes before the old limit were searched by earlier calls, so only new ones are: with limit_
  // at 500 and 300 dropped, the search starts at 200.
  const std::size_t first_new = limit_ - dropped;
  const void* zero = std::memchr(window_.data() + first_new, '\0', window_.size() - first_new);
  if (zero != nullptr) {
    limit_ = static_cast<std::size_t>(static_cast<const char*>(zero) - window_.data());
    // Later calls return 0 at once, even if the file goes on past the zero byte, so positions into
    // Held() stay put.
    at_end_ = true;
  } else {
    limit_ = window_.size();
    at_end_ = end;
  }
  return dropped;
}

void SheetStream::Close() {
  window_.ForgetDocument();
  limit_ = 0;
  at_end_ = true;
}

}  // namespace convert

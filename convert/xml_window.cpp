// Reading a document forward through one buffer that is reused from part to part and grown only
// for a part longer than it.
#include "convert/xml_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/process_heap.h"
#include "platform/text.h"

namespace convert {

void XmlWindow::ForgetDocument() {
  file_.Close();
  file_size_ = 0;
  base_ = 0;
  origin_ = 0;
  filled_ = 0;
  read_failed_ = false;
  converted_ = false;
}

bool XmlWindow::Open(std::string_view path) { return Open(path, 0); }

bool XmlWindow::Open(std::string_view path, std::uint64_t from) {
  ForgetDocument();
  if (!file_.Open(path)) return false;
  file_size_ = file_.SizeAtOpen();
  base_ = std::min(from, file_size_);
  origin_ = base_;
  if (from != 0) return true;
  // The first piece is read at once: it tells a part written in UTF-16 by its mark without a
  // read of its own, and holds a small part (a slide) whole.
  constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size_, kFirstPiece));
  Reserve(first, false);
  const std::int64_t got = file_.ReadAt(0, buffer_.get(), first);
  if (got < 0) {
    read_failed_ = true;
    buffer_[0] = '\0';
    return true;
  }
  filled_ = static_cast<std::size_t>(got);
  buffer_[filled_] = '\0';
  if (platform::HasUtf16Mark(std::string_view(buffer_.get(), filled_))) {
    // A part written in UTF-16: held whole, as the UTF-8 that every reader of the window reads.
    std::string bytes(static_cast<std::size_t>(file_size_), '\0');
    const std::int64_t whole = file_.ReadAt(0, bytes.data(), bytes.size());
    if (whole < 0) return false;
    bytes.resize(static_cast<std::size_t>(whole));
    Assign(platform::Utf16ToUtf8(bytes));
    file_size_ = filled_;
    converted_ = true;
  }
  return true;
}

void XmlWindow::Assign(std::string_view bytes) {
  ForgetDocument();
  Reserve(bytes.size(), true);
  if (!bytes.empty()) std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  filled_ = bytes.size();
  if (buffer_) buffer_[filled_] = '\0';
}

void XmlWindow::Clear() {
  ForgetDocument();
  buffer_.reset();
  capacity_ = 0;
}

void XmlWindow::Rewind() {
  if (base_ == origin_) return;
  base_ = origin_;
  filled_ = 0;
  if (buffer_) buffer_[0] = '\0';
}

void XmlWindow::Reserve(std::size_t capacity, bool exact) {
  if (capacity <= capacity_ && buffer_) return;
  const std::size_t grown = exact ? capacity : std::max({capacity, first_capacity_, capacity_ * 2});
  auto larger = std::make_unique_for_overwrite<char[]>(grown + 1);
  platform::AdviseHugePages(larger.get(), grown + 1);
  if (filled_ > 0) std::memcpy(larger.get(), buffer_.get(), filled_);
  larger[filled_] = '\0';
  buffer_ = std::move(larger);
  capacity_ = grown;
}

std::size_t XmlWindow::ReadMore(std::size_t count, std::size_t keep_from, bool& at_end) {
  at_end = false;
  const std::uint64_t next = base_ + filled_;
  if (!file_.IsOpen() || next >= file_size_) {
    at_end = true;
    return 0;
  }
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, file_size_ - next));
  std::size_t dropped = 0;
  if (!buffer_ || capacity_ - filled_ < want) {
    // Let go of what lies before the current part, then grow if that is still too little.
    dropped = std::min(keep_from, filled_);
    if (dropped > 0) {
      std::memmove(buffer_.get(), buffer_.get() + dropped, filled_ - dropped);
      filled_ -= dropped;
      base_ += dropped;
    }
    Reserve(filled_ + want, false);
  }
  const std::int64_t got = file_.ReadAt(next, buffer_.get() + filled_, want);
  if (got <= 0) {
    read_failed_ = got < 0;
    at_end = true;
  } else {
    filled_ += static_cast<std::size_t>(got);
    if (base_ + filled_ >= file_size_) at_end = true;
  }
  buffer_[filled_] = '\0';
  return dropped;
}

}  // namespace convert

// SheetStream: a worksheet part read front to back through one reused window, for the cell scan,
// which copies every value it keeps: a part of any size costs a window, not its own size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/worksheet_buffer.h"
#include "convert/xml_window.h"

namespace convert {

class SheetStream {
 public:
  // A window of a few stretches stays in the processor's cache between the read and the scan,
  // and costs few fresh pages.
  static constexpr std::size_t kDefaultStretch = 128 * 1024;
  explicit SheetStream(std::size_t stretch = kDefaultStretch);
  // Opens the part and reads its first stretch; with `from`, the part is read from that byte on.
  SheetLoadResult Open(std::string_view path, std::uint64_t from = 0);
  // The part's offset of the first byte held.
  std::uint64_t HeldOffset() const { return window_.HeldOffset(); }
  std::uint64_t FileSize() const { return window_.FileSize(); }
  // The part may have been recovered past damage, with markers of lost bytes (cell_scanner.h).
  void SetLostBytesMarked(bool on) { lost_bytes_marked_ = on; }
  bool LostBytesMarked() const { return lost_bytes_marked_; }
  const std::string& Path() const { return path_; }
  // The bytes held, up to the part's first zero byte once it is held.
  std::string_view Held() const { return {window_.data(), limit_}; }
  // Held() reaches the end of the part's text.
  bool AtEnd() const { return at_end_; }
  // Lets go of the bytes before `keep_from` and reads another stretch; returns how many bytes were
  // let go (every position into Held() moves back by as much).
  std::size_t ReadOn(std::size_t keep_from);
  // A read failed after the part was opened; what was held before stays.
  bool ReadFailed() const { return window_.ReadFailed(); }
  // Closes the part; the window stays for the next one.
  void Close();

 private:
  bool lost_bytes_marked_ = false;
  std::size_t stretch_;
  XmlWindow window_;
  std::string path_;
  std::size_t limit_ = 0;
  bool at_end_ = true;
};

}  // namespace convert

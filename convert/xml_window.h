// The stretch of a document the XML scanner holds: read from the file a piece at a time into one
// reused buffer, with a zero byte after what is held. The scanner's views are valid until its
// next step, so what lies before the current part can be let go: a part of any size costs a
// buffer of its longest part, and no fresh memory for the rest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_io.h"

namespace convert {

class XmlWindow {
 public:
  // The buffer starts at `first_capacity` bytes and doubles only for a longer part.
  explicit XmlWindow(std::size_t first_capacity) : first_capacity_(first_capacity) {}

  // Opens `path` for reading (shared with other readers and writers); false when it cannot be
  // opened, and nothing is held. A document written in UTF-16 (behind its byte-order mark) is read
  // whole at once and held as UTF-8.
  bool Open(std::string_view path);
  // The same, reading from byte `from` on, as if the document began there.
  bool Open(std::string_view path, std::uint64_t from);
  // The document offset of the first byte held.
  std::uint64_t HeldOffset() const { return base_; }
  // The document's size as seen when it was opened.
  std::uint64_t FileSize() const { return file_size_; }
  // Holds `bytes` whole, with no file behind them.
  void Assign(std::string_view bytes);
  // Lets the document go and gives the memory back.
  void Clear();
  // Lets the document go; the buffer stays for the next one.
  void ForgetDocument();
  // Back to the document's first byte (the one it was opened at); false when the document must be
  // read again for it.
  bool AtStart() const { return base_ == origin_; }
  void Rewind();

  // Reads up to `count` more bytes after those held. When room is needed, the bytes before
  // `keep_from` are let go first; the return value says how many, and every position the caller
  // holds moves back by as much. `at_end` is set when the document has no more bytes (or a read
  // failed: `ReadFailed` then tells).
  std::size_t ReadMore(std::size_t count, std::size_t keep_from, bool& at_end);
  bool ReadFailed() const { return read_failed_; }
  // The document was read whole and converted (from UTF-16): offsets are not the file's.
  bool Converted() const { return converted_; }

  const char* data() const { return buffer_ ? buffer_.get() : &zero_; }
  std::size_t size() const { return filled_; }

 private:
  // Room for `capacity` bytes; beyond `exact`, growth doubles so a long part costs few copies.
  void Reserve(std::size_t capacity, bool exact);

  std::size_t first_capacity_;
  platform::InputFile file_;
  std::uint64_t file_size_ = 0;     // as seen when opened: a file that grows is cut there
  std::uint64_t base_ = 0;          // the document offset of the first byte held
  std::uint64_t origin_ = 0;        // where the document was opened
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes and room for the zero byte
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  bool read_failed_ = false;
  bool converted_ = false;
  char zero_ = '\0';
};

}  // namespace convert

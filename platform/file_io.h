// Files read by the archive component, the engines and the converters, and the system's words
// for what went wrong. RAII handles: destructors never throw and never report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

// A file opened for reading only, shared with every other reader and writer. Only what can be
// read at any offset opens: a FIFO or socket is refused at once, never waited on.
class InputFile {
 public:
  InputFile() = default;
  // False when the file cannot be opened; `error` then holds the system error number.
  bool Open(std::string_view path, int* error = nullptr);
  bool IsOpen() const { return fd_.valid(); }
  std::uint64_t Size() const;  // size at the time of the call; 0 when unknown
  // The size seen when the file was opened, without asking again.
  std::uint64_t SizeAtOpen() const { return size_at_open_; }
  // Reads up to `count` bytes at `offset`; returns the number read (short at the end), -1 on error.
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;
  int Descriptor() const { return fd_.get(); }
  // A second handle on the same open file, for a reader that outlives this one; closed when the
  // file is not open or the system refuses.
  InputFile Duplicate() const;
  void Close() {
    fd_.Reset();
    size_at_open_ = 0;
  }

 private:
  platform::Descriptor fd_;
  std::uint64_t size_at_open_ = 0;
};

// Reads the whole file into `out`. False (and `out` empty) when it cannot be read, or when it
// holds more than `max_size` bytes (`error` is then EFBIG).
bool ReadWholeFile(std::string_view path, std::string& out, int* error = nullptr,
                   std::uint64_t max_size = UINT64_MAX);
std::uint64_t FileSizeOf(std::string_view path, bool* ok = nullptr);

// The text the C library gives for a system error number.
std::string SystemErrorText(int error);

// Error numbers the converters distinguish.
bool IsNotFoundError(int error);
bool IsTooManyFilesError(int error);
bool IsAccessDeniedError(int error);

}  // namespace platform

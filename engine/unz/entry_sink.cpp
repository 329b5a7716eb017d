// The file sink: large writes, and kernel copies for stored data.
#include "engine/unz/entry_sink.h"

namespace unz {

bool FileSink::Write(const std::uint8_t* data, std::size_t count) {
  if (error_ != 0) return false;
  return platform::WriteAllTo(file_, data, count, &error_);
}

std::int64_t FileSink::CopyFrom(int input_fd, std::uint64_t offset, std::uint64_t count) {
  if (error_ != 0) return -1;
  return platform::CopyFileRange(input_fd, offset, file_, count, scratch_, scratch_size_, &error_);
}

}  // namespace unz

// The file sink: large writes, and kernel copies for stored data.
#include "engine/unz/entry_sink.h"

namespace unz {

bool FileSink::Write(const std::uint8_t* data, std::size_t count) {
  return copy_error_ == 0 && file_.Write(data, count);
}

std::int64_t FileSink::CopyFrom(int input_fd, std::uint64_t offset, std::uint64_t count) {
  if (copy_error_ != 0 || file_.error() != 0) return -1;
  return platform::CopyFileRange(input_fd, offset, file_.file(), count, scratch_, scratch_size_,
                                 &copy_error_);
}

}  // namespace unz

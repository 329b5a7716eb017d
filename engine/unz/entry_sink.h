// Where an entry's decoded bytes go: a file below the target folder, or nowhere (test runs and
// the fuzz target). One virtual call per block of output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pending_file.h"

namespace unz {

class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  // Drops what was written, so that the entry is written again from its start; false when this
  // sink cannot.
  virtual bool StartOver() { return false; }
  // Copies `count` bytes of `input_fd` at `offset` without passing them through the engine.
  // Returns the bytes copied, -1 on failure, or -2 when this sink cannot copy that way.
  virtual std::int64_t CopyFrom(int /*input_fd*/, std::uint64_t /*offset*/,
                                std::uint64_t /*count*/) {
    return -2;
  }
};

class DiscardSink final : public EntrySink {
 public:
  bool Write(const std::uint8_t*, std::size_t) override { return true; }
  bool StartOver() override { return true; }
};

// Keeps the bytes, for a file that is written elsewhere.
class MemorySink final : public EntrySink {
 public:
  explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    bytes_.insert(bytes_.end(), data, data + count);
    return true;
  }
  bool StartOver() override {
    bytes_.clear();
    return true;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// Writes into a file that takes the entry's name only once it is complete.
class FileSink final : public EntrySink {
 public:
  FileSink(platform::PendingFile& file, std::uint8_t* scratch, std::size_t scratch_size)
      : file_(file), scratch_(scratch), scratch_size_(scratch_size) {}
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool StartOver() override { return copy_error_ == 0 && file_.StartOver(); }
  std::int64_t CopyFrom(int input_fd, std::uint64_t offset, std::uint64_t count) override;
  // The system error number of the first failed write; 0 while none.
  int error() const { return copy_error_ != 0 ? copy_error_ : file_.error(); }

 private:
  platform::PendingFile& file_;
  std::uint8_t* scratch_;
  std::size_t scratch_size_;
  int copy_error_ = 0;
};

}  // namespace unz

// Random-access bytes the listing reads: an open file, or memory (the fuzz target and the tests
// list archives without touching the disk).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_io.h"

namespace archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to `count` bytes at `offset`; the number read (short at the end), -1 on error.
  virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(const platform::InputFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
    return file_.ReadAt(offset, buffer, count);
  }

 private:
  const platform::InputFile& file_;
  std::uint64_t size_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;

 private:
  std::string_view bytes_;
};

}  // namespace archive

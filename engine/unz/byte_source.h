// Where the archive's bytes come from: a file read with pread on one descriptor, or a buffer in
// memory (used by the fuzz target). One virtual call per read, never per byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_io.h"

namespace unz {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset`; the number read (short at the end), or -1.
  virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
  // The descriptor for kernel copies, or -1 when there is none.
  virtual int Descriptor() const { return -1; }
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(const platform::InputFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;
  int Descriptor() const override { return file_.Descriptor(); }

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

}  // namespace unz

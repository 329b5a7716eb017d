// Where an archive's bytes come from, for the listing and the engine alike: a file read with
// pread on one descriptor, or a buffer in memory (fuzz targets and tests). One virtual call per
// read, never per byte; reads are clipped to the size seen when the source was made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/file_io.h"

namespace zipformat {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset`; the number read (short at the end), or -1.
  virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
  // The descriptor for kernel copies, or -1 when there is none.
  virtual int Descriptor() const { return -1; }
  // The same bytes through a source that stays readable after this one is gone (a listing
  // reads its headers again when they are looked at); null when none can be had.
  virtual std::shared_ptr<const ByteSource> Keep() const = 0;
};

// A file: borrowed from the caller, or owned (the handle a kept source reads through).
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const platform::InputFile& file) : file_(&file), size_(file.Size()) {}
  explicit FileSource(platform::InputFile&& file)
      : owned_(std::move(file)), file_(&owned_), size_(owned_.Size()) {}
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    return file_->ReadAt(offset, buffer, count);
  }
  int Descriptor() const override { return file_->Descriptor(); }
  std::shared_ptr<const ByteSource> Keep() const override {
    platform::InputFile copy = file_->Duplicate();
    if (!copy.IsOpen()) return nullptr;
    return std::make_shared<FileSource>(std::move(copy));
  }

 private:
  platform::InputFile owned_;  // unused when borrowed
  const platform::InputFile* file_;
  std::uint64_t size_;
};

// Memory that the caller keeps alive as long as any source made from it.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
    if (count > available) count = available;
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<std::int64_t>(count);
  }
  std::shared_ptr<const ByteSource> Keep() const override {
    return std::make_shared<MemorySource>(bytes_);
  }

 private:
  std::string_view bytes_;
};

}  // namespace zipformat

// A whole file in memory with a zero byte after its last byte, for the scanners that stop at a
// zero byte. The bytes are a private copy, so another program that rewrites or cuts the file
// meanwhile cannot change them. A large file goes into memory asked for in huge pages, which
// costs one page fault per 2 MiB instead of one per 4 KiB.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

class WholeFile {
 public:
  enum class Outcome { kLoaded, kOpenFailed, kReadFailed, kTooLarge };

  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile() { Free(); }

  // Loads `path` (opened read-only, shared with other readers and writers); on failure the
  // content is empty. The previous content is given back first.
  Outcome Load(std::string_view path);
  void Free() noexcept;

  // The content; one zero byte follows it in memory.
  std::string_view Bytes() const { return {data_, size_}; }

 private:
  // Room for `size` bytes and the zero byte; false when the memory cannot be had.
  bool Allocate(std::size_t size);

  char zero_ = '\0';
  const char* data_ = &zero_;
  std::size_t size_ = 0;
  char* memory_ = nullptr;  // mapped, huge-page aligned when large
  std::size_t memory_length_ = 0;
};

}  // namespace platform

// A whole file in memory with a zero byte after its last byte, for the scanners that stop at a
// zero byte. Mapped where the system allows: a large part then costs no copy and no fresh memory
// of its own. Read into a buffer otherwise.
#pragma once
#include <cstddef>
#include <string>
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
  // Takes a copy of `bytes` as the content.
  void Assign(std::string_view bytes);
  void Free() noexcept;

  // The content; one zero byte follows it in memory.
  std::string_view Bytes() const { return {data_, size_}; }

 private:
  bool Map(int descriptor, std::size_t size);
  void UseOwned();

  std::string owned_;  // the content when it was read or copied
  const char* data_ = owned_.c_str();
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::size_t mapping_length_ = 0;
};

}  // namespace platform

// Whole-file loads by private mapping, with the byte after the file made zero in the mapping
// itself; a file that cannot be mapped is read instead.
#include "platform/whole_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

#include "platform/file_io.h"

namespace platform {
namespace {

// Below this a plain read costs less than setting up a mapping.
constexpr std::size_t kMapFrom = 64 * 1024;

}  // namespace

WholeFile::Outcome WholeFile::Load(std::string_view path) {
  Free();
  InputFile file;
  if (!file.Open(path)) return Outcome::kOpenFailed;
  const std::uint64_t size = file.Size();
  if (size >= owned_.max_size() - 1) return Outcome::kTooLarge;
  const std::size_t length = static_cast<std::size_t>(size);
  if (length >= kMapFrom && Map(file.Descriptor(), length)) return Outcome::kLoaded;
  try {
    owned_.resize(length);
  } catch (const std::bad_alloc&) {
    Free();
    return Outcome::kTooLarge;
  } catch (const std::length_error&) {
    Free();
    return Outcome::kTooLarge;
  }
  // Reads at most the size taken above; a file that grew meanwhile is cut there.
  std::size_t done = 0;
  while (done < length) {
    const std::int64_t got = file.ReadAt(done, owned_.data() + done, length - done);
    if (got < 0) {
      Free();
      return Outcome::kReadFailed;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  owned_.resize(done);
  UseOwned();
  return Outcome::kLoaded;
}

bool WholeFile::Map(int descriptor, std::size_t size) {
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return false;
  const std::size_t page = static_cast<std::size_t>(page_size);
  // The file's pages, then one page of our own: the zero byte always has a page to live in.
  const std::size_t file_pages = (size + page - 1) / page * page;
  const std::size_t length = file_pages + page;
  if (length < size) return false;
  void* base =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return false;
  void* mapped = ::mmap(base, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE,
                        descriptor, 0);
  if (mapped == MAP_FAILED) {
    ::munmap(base, length);
    return false;
  }
  char* bytes = static_cast<char*>(base);
  // A private copy of the page that holds it, so a file that grows cannot move the end.
  bytes[size] = '\0';
  mapping_ = base;
  mapping_length_ = length;
  data_ = bytes;
  size_ = size;
  return true;
}

void WholeFile::Assign(std::string_view bytes) {
  Free();
  owned_.assign(bytes);
  UseOwned();
}

void WholeFile::UseOwned() {
  data_ = owned_.c_str();
  size_ = owned_.size();
}

void WholeFile::Free() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_length_);
  mapping_ = nullptr;
  mapping_length_ = 0;
  std::string().swap(owned_);
  UseOwned();
}

}  // namespace platform

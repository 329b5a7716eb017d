// Temporary names are a per-process random tag and a counter: unique without a random draw per
// file, and O_EXCL turns away anything already standing under the name.
#include "platform/pending_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#include "platform/descriptor_calls.h"
#include "platform/file_calls.h"
#include "platform/open_flags.h"
#include "platform/path.h"
#include "platform/system_info.h"

namespace platform {
namespace {

std::string FreshName(std::string_view suffix) {
  static const unsigned long long tag = [] {
    std::random_device random;
    return (static_cast<unsigned long long>(random()) << 32) ^ random() ^ ProcessId();
  }();
  static std::atomic<unsigned> counter{0};
  char text[48];
  std::snprintf(text, sizeof text, ".~%016llx%x", tag, counter.fetch_add(1));
  return std::string(text) + std::string(suffix);
}

}  // namespace

bool PendingFile::Make(const std::string& name) {
  // A termination between the creation and the listing would leave the file behind.
  const TerminationDeferred deferred;
  const int fd =
      OpenAtRetrying(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  file_ = Descriptor(fd);
  name_ = name;
  cleanup_.Add(folder_fd_, name_);
  return true;
}

bool PendingFile::Create(std::string_view folder, std::string_view suffix, int* error) {
  Abandon();
  int open_error = 0;
  Descriptor opened = OpenBaseFolder(folder, &open_error);
  if (!opened.valid()) {
    error_ = open_error;
    if (error) *error = open_error;
    return false;
  }
  if (!CreateIn(opened, suffix, error)) return false;
  owned_folder_ = std::move(opened);
  folder_path_ = std::string(folder);
  return true;
}

bool PendingFile::CreateIn(const Descriptor& folder, std::string_view suffix, int* error) {
  Abandon();
  folder_path_.clear();
  error_ = 0;
  folder_fd_ = folder.get();
  at_final_name_ = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (Make(FreshName(suffix))) return true;
    if (error_ != EEXIST) break;
  }
  if (error) *error = error_;
  folder_fd_ = -1;
  return false;
}

PendingFile::AtName PendingFile::CreateAtFreeName(const Descriptor& folder, std::string_view name,
                                                  int* error) {
  Abandon();
  folder_path_.clear();
  error_ = 0;
  folder_fd_ = folder.get();
  if (Make(std::string(name))) {
    at_final_name_ = true;
    return AtName::kCreated;
  }
  const bool taken = error_ == EEXIST;
  if (error) *error = error_;
  error_ = 0;
  folder_fd_ = -1;
  return taken ? AtName::kTaken : AtName::kFailed;
}

bool PendingFile::Fail(int error) {
  if (error_ == 0) error_ = error;
  return false;
}

bool PendingFile::Write(const void* data, std::size_t count) {
  if (error_ != 0) return false;
  if (!file_.valid()) return Fail(EBADF);
  int error = 0;
  if (!WriteAllTo(file_, data, count, &error)) return Fail(error);
  return true;
}

bool PendingFile::StartOver() {
  if (error_ != 0) return false;
  if (!file_.valid()) return Fail(EBADF);
  int error = 0;
  if (!RewindAndTruncate(file_.get(), &error)) return Fail(error);
  return true;
}

bool PendingFile::AppendContentsOf(const PendingFile& other) {
  if (error_ != 0) return false;
  if (!file_.valid() || other.name_.empty()) return Fail(EBADF);
  Descriptor source(OpenAtRetrying(other.folder_fd_, other.name_.c_str(), O_RDONLY | O_NOFOLLOW));
  if (!source.valid()) return Fail(errno);
  int error = 0;
  std::uint64_t size = 0;
  if (!SizeOfOpenFile(source.get(), size, &error)) return Fail(error);
  // Left unfilled: the kernel copies where it can, and the buffer is touched only where it cannot.
  constexpr std::size_t kScratch = std::size_t{1} << 20;
  const auto scratch = std::make_unique_for_overwrite<char[]>(kScratch);
  const std::int64_t copied =
      CopyFileRange(source.get(), 0, file_, size, scratch.get(), kScratch, &error);
  if (copied < 0) return Fail(error);
  if (static_cast<std::uint64_t>(copied) != size) return Fail(EIO);
  return true;
}

bool PendingFile::Close() {
  if (file_.valid()) {
    const int fd = file_.Release();
    if (CurrentFileCalls().close(fd) != 0 && errno != EINTR) Fail(errno);
  }
  return error_ == 0;
}

bool PendingFile::TakeName(const std::string& target) {
  FileCalls& calls = CurrentFileCalls();
  const char* const own = name_.c_str();
  // Held against termination, so that the name is never left with neither file.
  const TerminationDeferred deferred;
  // A rename over an existing file makes some file systems (ext4) write out the new file's data
  // at once, which doubles the cost of re-extracting small files. Exchanging the two names and
  // removing the old file, now under this one's name, costs no more than a plain rename.
  if (calls.renameat2(folder_fd_, own, folder_fd_, target.c_str(), RENAME_EXCHANGE) == 0) {
    if (calls.unlinkat(folder_fd_, own, 0) == 0) return true;
    // A folder stood there: it goes back, and the rename below says why it cannot be replaced.
    calls.renameat2(folder_fd_, own, folder_fd_, target.c_str(), RENAME_EXCHANGE);
  } else if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return Fail(errno);  // ENOENT: nothing stood there; the others: no exchange on this system
  }
  if (calls.renameat2(folder_fd_, own, folder_fd_, target.c_str(), 0) == 0) return true;
  return Fail(errno);
}

bool PendingFile::Commit(std::string_view final_name) {
  if (name_.empty()) return Fail(EBADF);
  if (!Close()) {
    Abandon();
    return false;
  }
  if (!at_final_name_ && !TakeName(std::string(final_name))) {
    Abandon();
    return false;
  }
  cleanup_.Remove();
  name_.clear();
  owned_folder_.Reset();
  folder_fd_ = -1;
  return true;
}

void PendingFile::Abandon() {
  if (file_.valid()) {
    const int fd = file_.Release();
    CurrentFileCalls().close(fd);
  }
  if (!name_.empty()) {
    CurrentFileCalls().unlinkat(folder_fd_, name_.c_str(), 0);
    cleanup_.Remove();
    name_.clear();
  }
  owned_folder_.Reset();
  folder_fd_ = -1;
}

ChildKind PendingFile::KindOf(std::string_view name) const {
  if (folder_fd_ < 0) return ChildKind::kMissing;
  return KindOfChild(folder_fd_, name);
}

std::string PendingFile::Path() const {
  if (name_.empty()) return {};
  return folder_path_.empty() ? name_ : JoinPath({folder_path_, name_});
}

}  // namespace platform

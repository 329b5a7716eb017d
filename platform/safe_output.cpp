// The confined writer's calls that every system shares: they reach the file system only through
// the file-call table, with the POSIX flags the system's calls give their meaning.
#include "platform/safe_output.h"

#include <cerrno>
#include <string>

#include "platform/file_calls.h"
#include "platform/open_flags.h"

namespace platform {

Descriptor OpenBaseFolder(std::string_view path, int* error) {
  std::string name(path.empty() ? std::string_view(".") : path);
  int fd = OpenAtRetrying(AT_FDCWD, name.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 && error) *error = errno;
  return Descriptor(fd);
}

ChildKind KindOfChild(const Descriptor& parent, std::string_view name) {
  return KindOfChild(parent.get(), name);
}

Descriptor OpenChildFolder(const Descriptor& parent, std::string_view name, int* error) {
  const int fd =
      OpenAtRetrying(parent.get(), std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0 && error) *error = errno;
  return Descriptor(fd);
}

bool RemoveChild(const Descriptor& parent, std::string_view name, int* error) {
  const std::string child(name);
  if (CurrentFileCalls().unlinkat(parent.get(), child.c_str(), 0) == 0) return true;
  if (error) *error = errno;
  return false;
}

bool WriteAllTo(const Descriptor& file, const void* data, std::size_t count, int* error) {
  return WriteAllToFd(file.get(), data, count, error);
}

}  // namespace platform

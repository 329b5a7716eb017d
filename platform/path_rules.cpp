// Path rules of POSIX systems: one root, no drives, and colons are ordinary characters.
#include "platform/path.h"

namespace platform {

std::string FolderPartOf(std::string_view path) {
  std::size_t pos = path.rfind(kPathDelimiter);
  if (pos == std::string_view::npos) return {};
  // The root keeps its delimiter; any other folder drops it.
  if (pos == 0) return std::string(1, kPathDelimiter);
  return std::string(path.substr(0, pos));
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == kPathDelimiter; }

std::string MakeAbsolute(std::string_view path, std::string_view current_folder) {
  if (path.empty() || IsAbsolutePath(path)) return std::string(path);
  return IncludeTrailingDelimiter(current_folder) + std::string(path);
}

std::string DrivePart(std::string_view path) {
  return IsAbsolutePath(path) ? std::string(path) : std::string();
}

}  // namespace platform

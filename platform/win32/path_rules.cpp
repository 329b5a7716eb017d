// Path rules of Windows: the backslash delimits folders, a drive is a letter and a colon
// or a server and share, and a colon also ends a folder part ("C:x" is x on drive C).
#include "platform/path.h"

namespace platform {
namespace {

// The length of the drive part: "C:" gives 2; "\\server\share" everything up to, not including,
// its fourth backslash; 0 otherwise.
std::size_t DriveLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    const std::size_t share = path.find('\\', 2);
    if (share == std::string_view::npos) return path.size();
    const std::size_t end = path.find('\\', share + 1);
    return end == std::string_view::npos ? path.size() : end;
  }
  return 0;
}

}  // namespace

std::string FolderPartOf(std::string_view path) {
  const std::size_t pos = LastFolderEnd(path);
  if (pos == std::string_view::npos) return {};
  // A final backslash is kept where it makes the folder a root: after a colon or another
  // backslash ("C:\b.docx" gives "C:\"); a colon always stays ("C:b.docx" gives "C:").
  if (path[pos] == ':' || pos == 0 || path[pos - 1] == ':' || path[pos - 1] == '\\')
    return std::string(path.substr(0, pos + 1));
  return std::string(path.substr(0, pos));
}

// A drive and a root: "C:\x" and "\\server\share\x" name the same place from any current folder.
bool IsAbsolutePath(std::string_view path) {
  const std::size_t drive = DriveLength(path);
  if (drive == 0) return false;
  return path[0] == '\\' || (path.size() > drive && path[drive] == '\\');
}

std::string MakeAbsolute(std::string_view path, std::string_view current_folder) {
  if (path.empty() || IsAbsolutePath(path)) return std::string(path);
  // "\x" is the root of the current folder's drive.
  if (path[0] == '\\') return DrivePart(current_folder) + std::string(path);
  return IncludeTrailingDelimiter(current_folder) + std::string(path);
}

std::string DrivePart(std::string_view path) {
  return std::string(path.substr(0, DriveLength(path)));
}

}  // namespace platform

// File-system queries and changes on POSIX. Free space is asked of the nearest existing folder.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/safe_output.h"

namespace platform {
namespace {

std::string Str(std::string_view s) { return std::string(s); }

// The path itself when it exists, else its nearest existing parent folder.
std::string NearestExisting(std::string path) {
  struct stat st;
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) return path;
    std::string parent = FolderPartOf(path);
    if (parent == path) break;
    path = parent;
  }
  return {};
}

// File-system magic numbers of network file systems.
bool IsNetworkFileSystem(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x65735546:  // FUSE (sshfs and friends)
    case 0x01021997:  // v9fs
    case 0x564C:      // NCP
    case 0x73757245:  // Coda
    case 0x47504653:  // GPFS
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PosixFileSystem::FileExists(std::string_view path) {
  struct stat st;
  return !path.empty() && ::stat(Str(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::FolderExists(std::string_view path) {
  struct stat st;
  return !path.empty() && ::stat(Str(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::CreateFolders(std::string_view path) {
  if (path.empty()) return false;
  std::string full = Str(path);
  while (full.size() > 1 && full.back() == kPathDelimiter) full.pop_back();
  if (FolderExists(full)) return true;
  std::string parent = FolderPartOf(full);
  if (!parent.empty() && parent != full && !FolderExists(parent) && !CreateFolders(parent))
    return false;
  if (::mkdir(full.c_str(), 0777) == 0) return true;
  return errno == EEXIST && FolderExists(full);
}

namespace {

enum class Walk { kOpen, kAbsent, kStopped };

// Opens the folder `folders` (names separated by the delimiter, possibly none) below `base`
// without following a link. kAbsent: a folder on the way is missing; kStopped: the walk met a
// link, "..", or a failure other than a missing folder.
Walk WalkBelow(std::string_view base, std::string_view folders, Descriptor& folder) {
  folder = OpenBaseFolder(base);
  if (!folder.valid()) return Walk::kStopped;
  std::string_view rest = folders;
  while (!rest.empty()) {
    const std::size_t cut = rest.find(kPathDelimiter);
    const std::string_view name = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") return Walk::kStopped;
    int error = 0;
    Descriptor child = OpenChildFolder(folder, name, &error);
    if (!child.valid()) return error == ENOENT ? Walk::kAbsent : Walk::kStopped;
    folder = std::move(child);
  }
  return Walk::kOpen;
}

}  // namespace

RemoveOutcome PosixFileSystem::RemoveFileBelow(std::string_view base, std::string_view relative) {
  std::size_t index = 0;
  const std::vector<std::string> one{std::string(relative)};
  RemoveOutcome outcome = RemoveOutcome::kAbsent;
  RemoveFilesBelow(base, one, &index, &outcome);
  return outcome;
}

bool PosixFileSystem::RemoveFilesBelow(std::string_view base, const std::vector<std::string>& names,
                                       std::size_t* refused, RemoveOutcome* last) {
  // The folder reached for one name serves the next names in the same folder: a selection lists
  // a folder's entries together, and a deck of thousands of slides then costs one walk.
  std::string walked_folders;
  Walk walk = Walk::kStopped;
  bool walked = false;
  Descriptor folder;
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string_view relative = names[index];
    const std::size_t cut = relative.rfind(kPathDelimiter);
    const std::string_view folders =
        cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut);
    const std::string_view leaf =
        cut == std::string_view::npos ? relative : relative.substr(cut + 1);
    if (!walked || folders != walked_folders) {
      walk = WalkBelow(base, folders, folder);
      walked_folders = folders;
      walked = true;
    }
    RemoveOutcome outcome = RemoveOutcome::kAbsent;
    if (walk == Walk::kStopped) {
      // Whatever stopped the walk, a file that the plain path still reaches is one we may not
      // touch.
      if (FileExists(IncludeTrailingDelimiter(base) + Str(relative)))
        outcome = RemoveOutcome::kRefused;
    } else if (walk == Walk::kOpen) {
      switch (KindOfChild(folder, leaf)) {
        case ChildKind::kMissing:
        case ChildKind::kFolder:
          break;
        default:
          outcome = RemoveChild(folder, leaf) ? RemoveOutcome::kRemoved : RemoveOutcome::kRefused;
      }
    }
    if (last != nullptr) *last = outcome;
    if (outcome == RemoveOutcome::kRefused) {
      if (refused != nullptr) *refused = index;
      return false;
    }
  }
  return true;
}

std::string PosixFileSystem::CurrentFolder() {
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool PosixFileSystem::SetCurrentFolder(std::string_view path) {
  return !path.empty() && ::chdir(Str(path).c_str()) == 0;
}

DriveType PosixFileSystem::GetDriveType(std::string_view drive) {
  std::string existing = NearestExisting(drive.empty() ? CurrentFolder() : Str(drive));
  struct statfs fs;
  if (existing.empty() || ::statfs(existing.c_str(), &fs) != 0) return DriveType::kNoRootDir;
  return IsNetworkFileSystem(static_cast<long>(fs.f_type)) ? DriveType::kRemote : DriveType::kFixed;
}

std::optional<std::uint64_t> PosixFileSystem::FreeSpace(std::string_view drive) {
  if (drive.empty()) return std::nullopt;
  std::string existing = NearestExisting(Str(drive));
  struct statvfs vfs;
  if (existing.empty() || ::statvfs(existing.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(vfs.f_bfree) * static_cast<std::uint64_t>(vfs.f_frsize);
}

std::optional<std::uint64_t> PosixFileSystem::FreeSpaceByClusters(std::string_view drive) {
  return FreeSpace(drive);
}

}  // namespace platform

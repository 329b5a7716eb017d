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
  // Drops one name per pass: with only "/data" present, "/data/new/sub" becomes "/data/new", then
  // "/data", which is returned. A relative path with no existing part shrinks to empty and gives
  // an empty result.
  struct stat st;
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) return path;
    std::string parent = FolderPartOf(path);
    // The root is its own parent, so without this test a failing stat on "/" would loop forever.
    if (parent == path) break;
    path = parent;
  }
  return {};
}

// File-system magic numbers of network file systems.
bool IsNetworkFileSystem(long type) {
  // Where long has 32 bits, 0xFF534D42 arrives as a negative number; the unsigned cast makes it
  // match its label again.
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

bool NativeFileSystem::FileExists(std::string_view path) {
  struct stat st;
  // stat follows links, so a link to a file counts and a dangling one does not.
  return !path.empty() && ::stat(Str(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool NativeFileSystem::FolderExists(std::string_view path) {
  struct stat st;
  return !path.empty() && ::stat(Str(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool NativeFileSystem::CreateFolders(std::string_view path) {
  if (path.empty()) return false;
  std::string full = Str(path);
  while (full.size() > 1 && full.back() == kPathDelimiter) full.pop_back();
  if (FolderExists(full)) return true;
  std::string parent = FolderPartOf(full);
  // Recursion makes the topmost missing folder first. An empty parent means a single relative
  // name, made in the current folder. Parents already made stay when a later step fails.
  if (!parent.empty() && parent != full && !FolderExists(parent) && !CreateFolders(parent))
    return false;
  if (::mkdir(full.c_str(), 0777) == 0) return true;
  // Another process may have made the folder since the check above; EEXIST also covers a plain
  // file, hence the second look.
  return errno == EEXIST && FolderExists(full);
}

std::string NativeFileSystem::CurrentFolder() {
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool NativeFileSystem::SetCurrentFolder(std::string_view path) {
  return !path.empty() && ::chdir(Str(path).c_str()) == 0;
}

DriveType NativeFileSystem::GetDriveType(std::string_view drive) {
  // An empty drive means the current folder here, whereas FreeSpace answers it with no value.
  std::string existing = NearestExisting(drive.empty() ? CurrentFolder() : Str(drive));
  struct statfs fs;
  if (existing.empty() || ::statfs(existing.c_str(), &fs) != 0) return DriveType::kNoRootDir;
  return IsNetworkFileSystem(static_cast<long>(fs.f_type)) ? DriveType::kRemote : DriveType::kFixed;
}

std::optional<std::uint64_t> NativeFileSystem::FreeSpace(std::string_view drive) {
  if (drive.empty()) return std::nullopt;
  std::string existing = NearestExisting(Str(drive));
  struct statvfs vfs;
  if (existing.empty() || ::statvfs(existing.c_str(), &vfs) != 0) return std::nullopt;
  // Blocks are counted in f_frsize units. Both factors are widened first: 2,000,000 blocks of 4096
  // bytes already exceed 32 bits.
  return static_cast<std::uint64_t>(vfs.f_bfree) * static_cast<std::uint64_t>(vfs.f_frsize);
}

std::optional<std::uint64_t> NativeFileSystem::FreeSpaceByClusters(std::string_view drive) {
  return FreeSpace(drive);
}

}  // namespace platform

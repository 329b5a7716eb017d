// File-system queries and changes on Windows. Drive questions go to the root of the volume that
// holds the path given, which the system finds even for a path that does not exist yet.
#include "platform/file_system.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/safe_output.h"
#include "platform/win32/native_files.h"
#include "platform/win32/posix_flags.h"
#include "platform/win32/wide.h"

// <windows.h> makes GetDriveType a macro for GetDriveTypeW, which would rename the method below
// away from the one the header declares; the system call is named in full.
#undef GetDriveType

namespace platform {
namespace {

std::string Str(std::string_view s) { return std::string(s); }

// The attributes of what the path names, a link followed to its target as POSIX stat follows
// it; INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD AttributesOf(std::string_view path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return attributes;
  // The entry is a link or another reparse point: its target's attributes come from opening it.
  const HANDLE handle = OpenHandle(AT_FDCWD, path, OpenRequest{});
  if (handle == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  FileKind kind;
  const bool known = QueryKind(handle, kind);
  DiscardHandle(handle);
  return known ? kind.attributes : INVALID_FILE_ATTRIBUTES;
}

// The root of the volume that holds `drive` ("C:\", "\\server\share\", or the folder a volume is
// mounted on), with its final delimiter as the drive calls want it.
std::wstring VolumeRoot(std::string_view drive) {
  const std::wstring path = SystemPath(IncludeTrailingDelimiter(drive));
  std::wstring root(path.size() + MAX_PATH + 1, L'\0');
  if (GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    root.resize(std::char_traits<wchar_t>::length(root.c_str()));
    return root;
  }
  // Not found (a drive letter with no volume): asked as given, the calls say it is no root.
  return path;
}

}  // namespace

bool NativeFileSystem::FileExists(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool NativeFileSystem::FolderExists(std::string_view path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NativeFileSystem::CreateFolders(std::string_view path) {
  if (path.empty()) return false;
  std::string full = Str(path);
  // Final delimiters go, except the one that makes a root ("C:\", "\").
  while (full.size() > 1 && full.back() == kPathDelimiter && full[full.size() - 2] != ':')
    full.pop_back();
  if (FolderExists(full)) return true;
  std::string parent = FolderPartOf(full);
  if (!parent.empty() && parent != full && !FolderExists(parent) && !CreateFolders(parent))
    return false;
  if (CreateDirectoryW(SystemPath(full).c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && FolderExists(full);
}

std::string NativeFileSystem::CurrentFolder() {
  // The size asked for includes the final zero; the size written does not.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  // The system already leaves the delimiter off every folder but a drive's root ("C:\").
  return Narrow(buffer);
}

bool NativeFileSystem::SetCurrentFolder(std::string_view path) {
  return !path.empty() && SetCurrentDirectoryW(SystemPath(path).c_str());
}

DriveType NativeFileSystem::GetDriveType(std::string_view drive) {
  // No drive: the current folder's, as the system takes a missing root.
  const UINT type =
      drive.empty() ? GetDriveTypeW(nullptr) : GetDriveTypeW(VolumeRoot(drive).c_str());
  // The enumeration numbers the kinds as the system does.
  if (type > static_cast<UINT>(DriveType::kRamDisk)) return DriveType::kUnknown;
  return static_cast<DriveType>(type);
}

std::optional<std::uint64_t> NativeFileSystem::FreeSpace(std::string_view drive) {
  if (drive.empty()) return std::nullopt;
  // The bytes this user may still write, quotas counted.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(VolumeRoot(drive).c_str(), &available, nullptr, nullptr))
    return std::nullopt;
  return available.QuadPart;
}

std::optional<std::uint64_t> NativeFileSystem::FreeSpaceByClusters(std::string_view drive) {
  if (drive.empty()) return std::nullopt;
  DWORD sectors_per_cluster = 0;
  DWORD bytes_per_sector = 0;
  DWORD free_clusters = 0;
  DWORD total_clusters = 0;
  if (!GetDiskFreeSpaceW(VolumeRoot(drive).c_str(), &sectors_per_cluster, &bytes_per_sector,
                         &free_clusters, &total_clusters))
    return std::nullopt;
  return std::uint64_t{free_clusters} * sectors_per_cluster * bytes_per_sector;
}

}  // namespace platform

// The open behind the layer's file calls. A relative open names the child to the native call with
// the folder's handle as its root: the folder is reached through the handle, never through a path
// taken apart again, so a link planted on the way cannot redirect it.
#include "platform/win32/native_files.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

#include "platform/win32/error_map.h"
#include "platform/win32/posix_flags.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The longest path every "W" call takes as it is: MAX_PATH less the 8.3 name CreateDirectoryW
// keeps room for.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;
// The most UTF-16 units a file system holds in one name.
constexpr std::size_t kMaxNameUnits = 255;

HANDLE Failed(int error) {
  errno = error;
  return INVALID_HANDLE_VALUE;
}

// The full form of a path, as the system completes it with the current folder; empty when the
// system will not.
std::wstring FullPath(const std::wstring& wide) {
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

HANDLE OpenRelative(HANDLE folder, std::string_view name, const OpenRequest& request,
                    bool* created) {
  std::wstring child;
  if (!ChildName(name, child)) return INVALID_HANDLE_VALUE;
  UNICODE_STRING object_name;
  object_name.Buffer = child.data();
  object_name.Length = static_cast<USHORT>(child.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES attributes;
  // Names compare as the Win32 calls compare them.
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status =
      NtCreateFile(&handle, request.access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                   nullptr, FILE_ATTRIBUTE_NORMAL, kShareAll, request.disposition,
                   request.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(status)) return Failed(ErrnoFromNtStatus(status));
  if (created != nullptr) *created = io.Information == FILE_CREATED;
  return handle;
}

HANDLE OpenPath(std::string_view path, const OpenRequest& request, bool* created) {
  const std::wstring system_path = SystemPath(path);
  const bool folder_wanted = (request.options & FILE_DIRECTORY_FILE) != 0;
  bool made = false;
  DWORD disposition = OPEN_EXISTING;
  if (folder_wanted && request.disposition != FILE_OPEN) {
    // CreateFileW makes no folders: the folder is made first, then opened.
    if (CreateDirectoryW(system_path.c_str(), nullptr)) {
      made = true;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS || request.disposition == FILE_CREATE) {
      return Failed(SetErrnoFromLastError());
    }
  } else if (request.disposition == FILE_CREATE) {
    disposition = CREATE_NEW;
  } else if (request.disposition == FILE_OPEN_IF) {
    disposition = OPEN_ALWAYS;
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  // Without this flag a folder does not open at all.
  if ((request.options & FILE_NON_DIRECTORY_FILE) == 0) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  if ((request.options & FILE_OPEN_REPARSE_POINT) != 0) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle =
      CreateFileW(system_path.c_str(), request.access | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder asked for as a file is refused as access denied; POSIX names it.
    if (error == ERROR_ACCESS_DENIED && (request.options & FILE_NON_DIRECTORY_FILE) != 0) {
      const DWORD attributes = GetFileAttributesW(system_path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Failed(EISDIR);
    }
    return Failed(ErrnoFromWin32Error(error));
  }
  const bool opened_existing = disposition == OPEN_ALWAYS && GetLastError() == ERROR_ALREADY_EXISTS;
  if (folder_wanted) {
    FileKind kind;
    if (!QueryKind(handle, kind)) {
      DiscardHandle(handle);
      return INVALID_HANDLE_VALUE;
    }
    if (!IsFolder(kind)) {
      DiscardHandle(handle);
      return Failed(ENOTDIR);
    }
  }
  if (created != nullptr)
    *created =
        made || disposition == CREATE_NEW || (disposition == OPEN_ALWAYS && !opened_existing);
  return handle;
}

}  // namespace

HANDLE HandleOf(int fd) {
  if (fd < 0) return Failed(EBADF);
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) return Failed(EBADF);
  return reinterpret_cast<HANDLE>(handle);
}

int DescriptorOf(HANDLE handle, int runtime_flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), runtime_flags | _O_BINARY);
  if (fd < 0) {
    DiscardHandle(handle);
    errno = EMFILE;  // the runtime's table of descriptors is full
  }
  return fd;
}

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  const bool rooted = (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') ||
                      (wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\');
  if (rooted && (wide.size() < kShortPathLimit || wide[2] == L'?' || wide[2] == L'.')) return wide;
  // A relative path is as long as the current folder makes it. Where the system cannot complete
  // the path, the call that is given it says what is wrong with it.
  const std::wstring full = FullPath(wide);
  if (full.size() < kShortPathLimit) return wide;
  // Only a full path takes the long form, which the system no longer tidies.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring NativePath(std::string_view path) {
  const std::wstring full = FullPath(Wide(path));
  if (full.empty()) return {};
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
    return L"\\??\\" + full.substr(4);
  if (full.starts_with(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

bool ChildName(std::string_view name, std::wstring& child) {
  child.clear();
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  // "." is the folder itself, which an empty name relative to its handle opens again.
  if (name == ".") return true;
  // A delimiter would walk on past links that no one looks at; a colon names a stream inside a
  // file; ".." leaves the folder. None is one name in the folder.
  if (name == ".." || name.find_first_of("\\/:") != std::string_view::npos) {
    errno = EINVAL;
    return false;
  }
  child = Wide(name);
  if (child.size() > kMaxNameUnits) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

void DiscardHandle(HANDLE handle) { static_cast<void>(CloseHandle(handle)); }

bool QueryKind(HANDLE handle, FileKind& kind) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    SetErrnoFromLastError();
    return false;
  }
  kind.attributes = info.FileAttributes;
  kind.reparse_tag = info.ReparseTag;
  return true;
}

HANDLE OpenHandle(int dir_fd, std::string_view name, const OpenRequest& request, bool* created) {
  if (created != nullptr) *created = false;
  if (dir_fd == AT_FDCWD) return OpenPath(name, request, created);
  const HANDLE folder = HandleOf(dir_fd);
  if (folder == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  return OpenRelative(folder, name, request, created);
}

}  // namespace platform

// Files and folders as Win32 handles held in C runtime descriptors, and the one open that every
// file call of the layer goes through: relative to an open folder by the native call, which can
// name a child of a folder handle, or by path.
#pragma once
#include <windows.h>
#include <winternl.h>

#include <string>
#include <string_view>

namespace platform {

// The handle behind a descriptor; INVALID_HANDLE_VALUE, with errno set, when there is none.
HANDLE HandleOf(int fd);
// A descriptor that owns `handle` and closes it with itself. -1, with errno set and the handle
// closed, when the runtime has no room. `runtime_flags`: _O_RDONLY, _O_APPEND, _O_NOINHERIT.
int DescriptorOf(HANDLE handle, int runtime_flags);
// A path as the "W" calls take it: UTF-16, and as a "\\?\" path when it is too long for them
// otherwise.
std::wstring SystemPath(std::string_view path);
// A path as the native calls take it without a root folder: full, behind "\??\".
std::wstring NativePath(std::string_view path);
// `name` as one name inside a folder, for the native calls; false, with errno set, for a name
// that is empty, too long, or would reach past the folder (a delimiter, "..", a stream's colon).
// "." gives the empty name, which stands for the folder itself.
bool ChildName(std::string_view name, std::wstring& child);
// Closes a handle on the way out of a failure: that failure is what gets reported, and a handle
// that wrote nothing loses nothing if its close fails.
void DiscardHandle(HANDLE handle);

// What an open handle refers to, as the file system records it.
struct FileKind {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
};
// False, with errno set, when the system will not say.
bool QueryKind(HANDLE handle, FileKind& kind);
// A link: a reparse point that stands for another name (symbolic link, junction). Other reparse
// points (files kept in the cloud, deduplicated files) are the files themselves.
inline bool IsLink(const FileKind& kind) {
  return (kind.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(kind.reparse_tag);
}
inline bool IsFolder(const FileKind& kind) {
  return (kind.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct OpenRequest {
  ACCESS_MASK access = 0;         // FILE_READ_ATTRIBUTES and SYNCHRONIZE are always added
  ULONG disposition = FILE_OPEN;  // FILE_OPEN, FILE_CREATE or FILE_OPEN_IF
  // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE, FILE_OPEN_REPARSE_POINT.
  ULONG options = 0;
};
// Opens `name`, one component, in the folder open as `dir_fd`; or with AT_FDCWD the path `name`.
// Shared with every other reader, writer and remover, as POSIX files are. INVALID_HANDLE_VALUE
// with errno set on failure; `created` tells whether the open made what it opened.
HANDLE OpenHandle(int dir_fd, std::string_view name, const OpenRequest& request,
                  bool* created = nullptr);

}  // namespace platform

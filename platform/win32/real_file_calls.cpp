// The real calls behind the replaceable table, built of Win32 and native calls with the POSIX
// meanings the layer relies on: descriptors are the C runtime's, failures are error numbers, a
// link is refused wherever POSIX refuses one, and a name given relative to a folder is reached
// through the folder's handle alone.
#include <io.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "platform/win32/error_map.h"
#include "platform/win32/native_files.h"
#include "platform/win32/posix_flags.h"

namespace platform {
namespace {

// The information classes that carry flags, and their flags, which this SDK does not name.
constexpr ULONG kFileDispositionInformationEx = 64;
constexpr ULONG kFileRenameInformationEx = 65;
constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionPosixSemantics = 0x2;
constexpr ULONG kRenameReplaceIfExists = 0x1;
constexpr ULONG kRenamePosixSemantics = 0x2;

// True for the statuses of a system or file system that does not know the class with flags
// (before Windows 10, FAT, network shares, wine): the plain class is asked instead.
bool FlagsUnknown(NTSTATUS status) {
  switch (static_cast<unsigned long>(status)) {
    case 0xC0000002:  // STATUS_NOT_IMPLEMENTED
    case 0xC0000003:  // STATUS_INVALID_INFO_CLASS
    case 0xC000000D:  // STATUS_INVALID_PARAMETER
    case 0xC00000BB:  // STATUS_NOT_SUPPORTED
      return true;
    default:
      return false;
  }
}

// NtSetInformationFile with the information class as the number it is: this SDK's enumeration
// ends before the classes with flags, so it cannot hold them.
NTSTATUS SetInformation(HANDLE file, void* information, ULONG size, ULONG information_class) {
  using Call = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
  static const Call call = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found =
        ntdll != nullptr ? GetProcAddress(ntdll, "NtSetInformationFile") : nullptr;
    // Through void (*)(), the one function type GCC lets stand for any other.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
  }();
  if (call == nullptr) return static_cast<NTSTATUS>(0xC0000002);  // STATUS_NOT_IMPLEMENTED
  IO_STATUS_BLOCK io{};
  return call(file, &io, information, size, information_class);
}

// The layout of FILE_RENAME_INFORMATION, with the flags of the extended class where the plain
// class has its one BOOLEAN.
struct RenameInformation {
  ULONG flags;
  HANDLE root_directory;
  ULONG name_bytes;
  WCHAR name[1];
};

long RealWrite(int fd, const void* data, std::size_t count) {
  // The runtime takes an unsigned int; the caller's loop writes the rest.
  constexpr std::size_t kMost = std::size_t{1} << 30;
  return _write(fd, data, static_cast<unsigned>(count < kMost ? count : kMost));
}

int RealClose(int fd) { return _close(fd); }

int RealOpenAt(int dir_fd, const char* name, int flags, unsigned mode) {
  // No permission bits: a new file takes the folder's inherited permissions, as 0666 less the
  // umask gives a POSIX file the usual ones.
  static_cast<void>(mode);
  const int access_mode = flags & O_ACCMODE;
  OpenRequest request;
  if ((flags & O_DIRECTORY) != 0) {
    if ((flags & O_CREAT) != 0) {
      errno = EINVAL;
      return -1;
    }
    if (access_mode != O_RDONLY) {
      errno = EISDIR;
      return -1;
    }
    request.access = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    request.options = FILE_DIRECTORY_FILE;
  } else {
    if (access_mode != O_WRONLY) request.access |= FILE_GENERIC_READ;
    if (access_mode != O_RDONLY) request.access |= FILE_GENERIC_WRITE;
    // Only reading opens a folder, as on POSIX.
    if (access_mode != O_RDONLY || (flags & O_CREAT) != 0)
      request.options = FILE_NON_DIRECTORY_FILE;
  }
  if ((flags & O_CREAT) != 0)
    request.disposition = (flags & O_EXCL) != 0 ? FILE_CREATE : FILE_OPEN_IF;
  // The link itself opens, to be looked at and refused below.
  if ((flags & O_NOFOLLOW) != 0) request.options |= FILE_OPEN_REPARSE_POINT;
  bool created = false;
  const HANDLE handle = OpenHandle(dir_fd, name, request, &created);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (!created && (flags & O_NOFOLLOW) != 0) {
    FileKind kind;
    const bool known = QueryKind(handle, kind);
    if (!known || IsLink(kind)) {
      DiscardHandle(handle);
      if (known) errno = ELOOP;  // as openat with O_NOFOLLOW refuses a link
      return -1;
    }
  }
  // Cut only once the open is known to be no link: the file a link names is never touched.
  if (!created && (flags & O_TRUNC) != 0) {
    FILE_END_OF_FILE_INFO end{};
    if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
      SetErrnoFromLastError();
      DiscardHandle(handle);
      return -1;
    }
  }
  int runtime_flags = access_mode == O_RDONLY ? _O_RDONLY : 0;
  if ((flags & O_APPEND) != 0) runtime_flags |= _O_APPEND;
  if ((flags & O_CLOEXEC) != 0) runtime_flags |= _O_NOINHERIT;
  return DescriptorOf(handle, runtime_flags);
}

// True when `name` in the folder `dir_fd` is a folder (not a link to one).
bool IsFolderAt(int dir_fd, const char* name) {
  const OpenRequest look{0, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
  const HANDLE handle = OpenHandle(dir_fd, name, look);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileKind kind;
  const bool folder = QueryKind(handle, kind) && IsFolder(kind) && !IsLink(kind);
  DiscardHandle(handle);
  return folder;
}

int RealRenameAt2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  // No exchange of two names here: the caller then renames plainly.
  if ((flags & ~static_cast<unsigned>(RENAME_NOREPLACE)) != 0) {
    errno = EINVAL;
    return -1;
  }
  HANDLE root = nullptr;
  std::wstring target;
  if (to_dir == AT_FDCWD) {
    target = NativePath(to);
    if (target.empty()) {
      errno = ENOENT;
      return -1;
    }
  } else {
    root = HandleOf(to_dir);
    if (root == INVALID_HANDLE_VALUE || !ChildName(to, target)) return -1;
    if (target.empty()) {
      errno = EINVAL;  // "." names the folder, not a place in it
      return -1;
    }
  }
  // A link is renamed itself, as POSIX renames it.
  const OpenRequest request{DELETE, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
  const HANDLE source = OpenHandle(from_dir, from, request);
  if (source == INVALID_HANDLE_VALUE) return -1;
  const bool replace = (flags & RENAME_NOREPLACE) == 0;
  const ULONG name_bytes = static_cast<ULONG>(target.size() * sizeof(wchar_t));
  const std::size_t size = offsetof(RenameInformation, name) + name_bytes;
  // Whole 8-byte units, so the structure is aligned as it must be.
  std::vector<unsigned long long> buffer(size / sizeof(unsigned long long) + 1);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->root_directory = root;
  info->name_bytes = name_bytes;
  std::memcpy(info->name, target.data(), name_bytes);
  // POSIX semantics first: a file replaced while another program has it open (shared for
  // removal) is replaced at once, as on POSIX, instead of the rename being refused.
  info->flags = kRenamePosixSemantics | (replace ? kRenameReplaceIfExists : 0);
  NTSTATUS status =
      SetInformation(source, info, static_cast<ULONG>(size), kFileRenameInformationEx);
  if (FlagsUnknown(status)) {
    // ReplaceIfExists, a BOOLEAN, is the first byte of the same place.
    info->flags = replace ? 1 : 0;
    status = SetInformation(source, info, static_cast<ULONG>(size), FileRenameInformation);
  }
  if (NT_SUCCESS(status)) {
    // Opened for nothing but the rename: nothing written can be lost if this close fails.
    DiscardHandle(source);
    return 0;
  }
  int error = ErrnoFromNtStatus(status);
  // The system refuses to replace a folder as access denied; POSIX says what stands there.
  if (error == EACCES && replace && IsFolderAt(to_dir, to)) {
    FileKind kind;
    if (QueryKind(source, kind) && !(IsFolder(kind) && !IsLink(kind))) error = EISDIR;
  }
  DiscardHandle(source);
  errno = error;
  return -1;
}

int RealUnlinkAt(int dir_fd, const char* name, int flags) {
  if ((flags & ~AT_REMOVEDIR) != 0) {
    errno = EINVAL;
    return -1;
  }
  // The link itself goes, never what it names.
  const OpenRequest request{DELETE, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
  const HANDLE handle = OpenHandle(dir_fd, name, request);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  FileKind kind;
  if (!QueryKind(handle, kind)) {
    DiscardHandle(handle);  // errno stays as QueryKind set it: closing a handle leaves it alone
    return -1;
  }
  const bool folder = IsFolder(kind) && !IsLink(kind);
  const bool remove_folder = (flags & AT_REMOVEDIR) != 0;
  if (folder != remove_folder) {
    DiscardHandle(handle);
    errno = remove_folder ? ENOTDIR : EISDIR;
    return -1;
  }
  // POSIX semantics first: the name goes at once even while another program has the file open
  // (shared for removal), so that it can be made again at once, as on POSIX.
  ULONG disposition_flags = kDispositionDelete | kDispositionPosixSemantics;
  NTSTATUS status = SetInformation(handle, &disposition_flags, sizeof disposition_flags,
                                   kFileDispositionInformationEx);
  if (FlagsUnknown(status)) {
    FILE_DISPOSITION_INFORMATION disposition{TRUE};
    status = SetInformation(handle, &disposition, sizeof disposition, FileDispositionInformation);
  }
  if (!NT_SUCCESS(status)) {
    DiscardHandle(handle);
    errno = ErrnoFromNtStatus(status);
    return -1;
  }
  // Without POSIX semantics the name goes when the last handle on the file closes.
  if (!CloseHandle(handle)) {
    SetErrnoFromLastError();
    return -1;
  }
  return 0;
}

}  // namespace

FileCalls RealFileCalls() {
  return FileCalls{RealWrite, RealClose, RealOpenAt, RealRenameAt2, RealUnlinkAt};
}

}  // namespace platform

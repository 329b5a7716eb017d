// Win32 errors and native statuses as error numbers. The table keeps the distinctions the callers
// make (missing, taken, refused, full, too many open, a link met) and sends the rest to EIO, so an
// unforeseen failure still reads as a failure of the disk rather than of the caller.
#include "platform/win32/error_map.h"

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

// Codes this SDK's <winerror.h> does not name.
constexpr DWORD kErrorDirectoryNotSupported = 336;
// Both spellings of a met link must end as ELOOP: this code arrives from Win32 calls, while
// ErrnoFromNtStatus catches the native status before it is turned into a Win32 code.
constexpr DWORD kErrorStoppedOnSymlink = 681;
// Grouped with the full-disk codes below, so a user out of quota gets ENOSPC, just as on a full
// volume.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// The texts of the C library of the POSIX build for every error number this runtime defines. The
// runtime's own texts differ from one runtime to the next, and none knows ELOOP.
struct ErrorName {
  int error;
  // Points at a string literal, so it lives as long as the program and nobody frees it; ErrorText
  // copies it into the string it returns.
  const char* text;
};
// Searched from the top by ErrorText, so order matters only where two names share one number.
// EAGAIN and EWOULDBLOCK, or EOPNOTSUPP and ENOTSUP, may be equal or distinct in a runtime; with
// the same text in both rows the answer is the same either way. As case labels in a switch, equal
// numbers would not compile.
constexpr ErrorName kErrorTexts[] = {
    {E2BIG, "Argument list too long"},
    {EACCES, "Permission denied"},
    {EADDRINUSE, "Address already in use"},
    {EADDRNOTAVAIL, "Cannot assign requested address"},
    {EAFNOSUPPORT, "Address family not supported by protocol"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EWOULDBLOCK, "Resource temporarily unavailable"},
    {EALREADY, "Operation already in progress"},
    {EBADF, "Bad file descriptor"},
    {EBADMSG, "Bad message"},
    {EBUSY, "Device or resource busy"},
    {ECANCELED, "Operation canceled"},
    {ECHILD, "No child processes"},
    {ECONNABORTED, "Software caused connection abort"},
    {ECONNREFUSED, "Connection refused"},
    {ECONNRESET, "Connection reset by peer"},
    {EDEADLK, "Resource deadlock avoided"},
    {EDESTADDRREQ, "Destination address required"},
    {EDOM, "Numerical argument out of domain"},
    {EEXIST, "File exists"},
    {EFAULT, "Bad address"},
    {EFBIG, "File too large"},
    {EHOSTUNREACH, "No route to host"},
    {EIDRM, "Identifier removed"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character"},
    {EINPROGRESS, "Operation now in progress"},
    {EINTR, "Interrupted system call"},
    {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},
    {EISCONN, "Transport endpoint is already connected"},
    {EISDIR, "Is a directory"},
    {ELOOP, "Too many levels of symbolic links"},
    {EMFILE, "Too many open files"},
    {EMLINK, "Too many links"},
    {EMSGSIZE, "Message too long"},
    {ENAMETOOLONG, "File name too long"},
    {ENETDOWN, "Network is down"},
    {ENETRESET, "Network dropped connection on reset"},
    {ENETUNREACH, "Network is unreachable"},
    {ENFILE, "Too many open files in system"},
    {ENOBUFS, "No buffer space available"},
    {ENODATA, "No data available"},
    {ENODEV, "No such device"},
    {ENOENT, "No such file or directory"},
    {ENOEXEC, "Exec format error"},
    {ENOLCK, "No locks available"},
    {ENOLINK, "Link has been severed"},
    {ENOMEM, "Cannot allocate memory"},
    {ENOMSG, "No message of desired type"},
    {ENOPROTOOPT, "Protocol not available"},
    {ENOSPC, "No space left on device"},
    {ENOSR, "Out of streams resources"},
    {ENOSTR, "Device not a stream"},
    {ENOSYS, "Function not implemented"},
    {ENOTCONN, "Transport endpoint is not connected"},
    {ENOTDIR, "Not a directory"},
    {ENOTEMPTY, "Directory not empty"},
    {ENOTRECOVERABLE, "State not recoverable"},
    {ENOTSOCK, "Socket operation on non-socket"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ENXIO, "No such device or address"},
    {EOPNOTSUPP, "Operation not supported"},
    {ENOTSUP, "Operation not supported"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EOWNERDEAD, "Owner died"},
    {EPERM, "Operation not permitted"},
    {EPIPE, "Broken pipe"},
    {EPROTO, "Protocol error"},
    {EPROTONOSUPPORT, "Protocol not supported"},
    {EPROTOTYPE, "Protocol wrong type for socket"},
    {ERANGE, "Numerical result out of range"},
    {EROFS, "Read-only file system"},
    {ESPIPE, "Illegal seek"},
    {ESRCH, "No such process"},
    {ETIME, "Timer expired"},
    {ETIMEDOUT, "Connection timed out"},
    {ETXTBSY, "Text file busy"},
    {EXDEV, "Invalid cross-device link"},
};

}  // namespace

// A plain lookup that touches neither errno nor the thread's last error, so callers can hold a
// code, make further calls and translate it afterwards, as OpenPath does.
int ErrnoFromWin32Error(unsigned long error) {
  switch (error) {
    // Zero in gives zero out, which callers read as no failure. InputFile::Open therefore checks
    // for NO_ERROR before translating, or a refused device would pass as a good file.
    case ERROR_SUCCESS:
      return 0;
    // A missing folder on the way and a missing file give the same number, as on POSIX;
    // IsNotFoundError relies on it.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_UNIT:
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    // CREATE_NEW on a taken name reports the first code, CreateDirectoryW the second; callers see
    // one number for both.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    // A file that another process holds open without sharing counts as refused, not busy, so
    // IsAccessDeniedError answers true for it. A name whose deletion is still pending lands here
    // too, since it can be neither opened nor reused yet.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_INVALID_ACCESS:
    case ERROR_DRIVE_LOCKED:
    case ERROR_NOT_LOCKED:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_EA_ACCESS_DENIED:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
    case ERROR_NOT_ENOUGH_QUOTA:
      return ENOSPC;
    // The same number DescriptorOf sets when the runtime's descriptor table is full, so
    // IsTooManyFilesError covers both limits.
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_ARENA_TRASHED:
    case ERROR_INVALID_BLOCK:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case kErrorDirectoryNotSupported:
      return EISDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case kErrorStoppedOnSymlink:
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_TARGET_HANDLE:
      return EBADF;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_DATA:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return EOPNOTSUPP;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_SEEK_ON_DEVICE:
      return ESPIPE;
    case ERROR_BROKEN_PIPE:
    // Despite its name, this code says the pipe is being closed, hence EPIPE rather than ENODATA.
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
      return EBUSY;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    case ERROR_OPERATION_ABORTED:
      return ECANCELED;
    // This one is about a bad memory address, not about rights, so it stays out of the EACCES
    // group.
    case ERROR_NOACCESS:
      return EFAULT;
    default:
      // Read and write faults, a device that went away, a lost network name, and anything new.
      return EIO;
  }
}

// Statuses whose meaning would blur on the way are picked out first; the others go through the
// system's own conversion and then the Win32 table. STATUS_OBJECT_NAME_NOT_FOUND, for instance,
// becomes ERROR_FILE_NOT_FOUND and then ENOENT. errno is left alone; OpenRelative stores the
// result through Failed.
int ErrnoFromNtStatus(long status) {
  switch (static_cast<NTSTATUS>(status)) {
    // Folder and non-folder are told apart here; the Win32 codes for them fold into others.
    case STATUS_FILE_IS_A_DIRECTORY:
      // The system's conversion would make this ERROR_ACCESS_DENIED and so EACCES. OpenPath, which
      // sees only the Win32 code, has to ask for the attributes to tell the two apart.
      return EISDIR;
    case STATUS_NOT_A_DIRECTORY:
      return ENOTDIR;
    case STATUS_STOPPED_ON_SYMLINK:
    case STATUS_REPARSE_POINT_NOT_RESOLVED:
      return ELOOP;
    case STATUS_NAME_TOO_LONG:
      return ENAMETOOLONG;
    default:
      // A status the system has no Win32 code for comes back as ERROR_MR_MID_NOT_FOUND, which has
      // no case above and so ends as EIO.
      return ErrnoFromWin32Error(RtlNtStatusToDosError(static_cast<NTSTATUS>(status)));
  }
}

// Call it directly after the failing call: any system call in between, even a CloseHandle during
// cleanup, may replace the last error. InputFile::Open translates first and discards the handle
// afterwards for this reason.
int SetErrnoFromLastError() {
  errno = ErrnoFromWin32Error(GetLastError());
  return errno;
}

// Expects an error number, not a Win32 code: 5 passed here reads as EIO, although
// ERROR_ACCESS_DENIED is also 5. Translate with ErrnoFromWin32Error first.
std::string ErrorText(int error) {
  for (const ErrorName& known : kErrorTexts)
    if (known.error == error) return known.text;
  // Numbers without a row keep their value in the text, so 9999 gives "Unknown error 9999". Zero
  // has no row either and gives "Unknown error 0".
  return "Unknown error " + std::to_string(error);
}

}  // namespace platform

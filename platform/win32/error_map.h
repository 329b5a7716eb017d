// The system's reasons for a failure, as the error numbers the platform layer reports everywhere,
// and the texts the programs print for them.
#pragma once
#include <string>

namespace platform {

// The error number for a Win32 error code (GetLastError()).
int ErrnoFromWin32Error(unsigned long error);
// The error number for a status of the native calls (NtCreateFile and its kind).
int ErrnoFromNtStatus(long status);
// GetLastError() as an error number, also stored in errno; returns it.
int SetErrnoFromLastError();
// The text for an error number, worded as on the POSIX build so that messages and logs read the
// same on every system.
std::string ErrorText(int error);

}  // namespace platform

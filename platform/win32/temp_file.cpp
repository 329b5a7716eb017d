// The temporary folder as the system names it (TMP, TEMP, the user's profile, else the Windows
// folder), without the trailing backslash it comes with.
#include "platform/temp_file.h"

#include <windows.h>

#include "platform/system_info.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

// Room for the longest path GetTempPathW returns, and its zero.
constexpr DWORD kTempPathRoom = MAX_PATH + 2;

}  // namespace

std::string SystemTempFolder() {
  wchar_t buffer[kTempPathRoom];
  const DWORD length = GetTempPathW(kTempPathRoom, buffer);
  if (length == 0 || length >= kTempPathRoom) {
    // The system's own last choice; it fails only when the process cannot run anyway.
    return NativeSystemInfo().WindowsFolder().value_or("C:\\Windows");
  }
  std::wstring_view folder(buffer, length);
  // "C:\" stays whole: "C:" alone would name the drive's current folder.
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
    folder.remove_suffix(1);
  return Narrow(folder);
}

}  // namespace platform

// Process and system facts on Windows, as the system names them, in UTF-8.
#include "platform/system_info.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace platform {
namespace {

// The longest path the system hands out, in UTF-16 units.
constexpr DWORD kLongestPath = 32768;
// As on Linux: a longer name is cut to this many bytes (at a whole character).
constexpr std::size_t kMaxUserName = 128;

// A folder from a call that returns its length without the terminating zero, or the size the
// buffer needs when it is too small, and zero on failure.
template <typename Call>
std::optional<std::string> FolderFrom(Call call) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = call(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    if (length > kLongestPath) return std::nullopt;
    buffer.resize(length);
  }
}

}  // namespace

std::string NativeSystemInfo::ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  // A buffer too small gets a path cut short and its full size back: try again with twice the
  // room, up to the longest path the system has.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
             path.size() &&
         path.size() < kLongestPath)
    path.resize(path.size() * 2);
  if (length == 0 || length == path.size()) return {};
  path.resize(length);
  const std::size_t end = path.find_last_of(L"\\/");
  if (end == std::wstring::npos) return {};
  path.resize(end + 1);
  return Narrow(path);
}

std::optional<std::string> NativeSystemInfo::WindowsFolder() {
  return FolderFrom([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
}

std::optional<std::string> NativeSystemInfo::SystemFolder() {
  return FolderFrom([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
}

std::string NativeSystemInfo::UserName() {
  std::wstring buffer(257, L'\0');  // the longest user name the system allows, and its zero
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!GetUserNameW(buffer.data(), &size)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
    buffer.resize(size);
    if (!GetUserNameW(buffer.data(), &size)) return {};
  }
  // The size counts the terminating zero.
  buffer.resize(size > 0 ? size - 1 : 0);
  std::string name = Narrow(buffer);
  if (name.size() > kMaxUserName) {
    std::size_t cut = kMaxUserName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

void NativeSystemInfo::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

unsigned long long ProcessId() { return GetCurrentProcessId(); }

}  // namespace platform

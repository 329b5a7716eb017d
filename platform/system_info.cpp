// Process and system facts on Linux.
#include "platform/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/path.h"

namespace platform {

// Answers from the kernel, the environment and the user database afresh on each call, caching
// nothing.
std::string NativeSystemInfo::ProgramFolder() {
  std::string buffer(PATH_MAX, '\0');
  // readlink adds no terminating null, so its returned length sets the size below.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return std::string(ExtractFilePath(buffer));
}

std::optional<std::string> NativeSystemInfo::WindowsFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // Trailing delimiters are then stripped, but a lone "/" stays: "/tmp//" becomes "/tmp".
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == kPathDelimiter) folder.pop_back();
  return folder;
}

std::optional<std::string> NativeSystemInfo::SystemFolder() { return std::string("/usr/lib"); }

std::string NativeSystemInfo::UserName() {
  std::string name;
  // The effective user's database entry comes first; USER counts only when there is none.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
    name = pw->pw_name;
  else if (const char* user = std::getenv("USER"); user != nullptr)
    name = user;
  if (name.size() > 128) name.resize(128);
  return name;
}

void NativeSystemInfo::Sleep(unsigned milliseconds) {
  // 1500 ms becomes 1 s and 500000000 ns, keeping the nanoseconds below one second as nanosleep
  // requires.
  timespec request{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in request, so the next round sleeps only the
  // remainder.
  while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

unsigned long long ProcessId() { return static_cast<unsigned long long>(::getpid()); }

}  // namespace platform

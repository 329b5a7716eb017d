// Process and system facts: program folder, temporary folder, user name, sleeping.
#pragma once
#include <optional>
#include <string>

namespace platform {

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  virtual std::string ProgramFolder() = 0;  // with a trailing delimiter
  // The Windows folder, no delimiter; on POSIX the temporary folder ($TMPDIR, else /tmp) stands in.
  virtual std::optional<std::string> WindowsFolder() = 0;
  virtual std::optional<std::string> SystemFolder() = 0;
  virtual std::string UserName() = 0;  // empty when unknown
  virtual void Sleep(unsigned milliseconds) = 0;
};

// The running system's answers: platform/system_info.cpp on POSIX, platform/win32/ on Windows.
class NativeSystemInfo final : public ISystemInfo {
 public:
  std::string ProgramFolder() override;
  std::optional<std::string> WindowsFolder() override;
  std::optional<std::string> SystemFolder() override;
  std::string UserName() override;
  void Sleep(unsigned milliseconds) override;
};

// The running process's number, as the system counts processes.
unsigned long long ProcessId();

}  // namespace platform

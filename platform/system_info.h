// Process and system facts: program folder, temporary folder, user name, sleeping.
#pragma once
#include <optional>
#include <string>

namespace platform {

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  virtual std::string ProgramFolder() = 0;  // with a trailing delimiter
  // Stands in for the Windows folder: the temporary folder ($TMPDIR, else /tmp), no delimiter.
  virtual std::optional<std::string> WindowsFolder() = 0;
  virtual std::optional<std::string> SystemFolder() = 0;
  virtual std::string UserName() = 0;  // empty when unknown
  virtual void Sleep(unsigned milliseconds) = 0;
};

#ifdef _WIN32
// The Windows folder and the system folder as the system names them.
class Win32SystemInfo final : public ISystemInfo {
 public:
  std::string ProgramFolder() override;
  std::optional<std::string> WindowsFolder() override;
  std::optional<std::string> SystemFolder() override;
  std::string UserName() override;
  void Sleep(unsigned milliseconds) override;
};
#else
class PosixSystemInfo final : public ISystemInfo {
 public:
  std::string ProgramFolder() override;
  std::optional<std::string> WindowsFolder() override;
  std::optional<std::string> SystemFolder() override;
  std::string UserName() override;
  void Sleep(unsigned milliseconds) override;
};
#endif

// The running process's number, as the system counts processes.
unsigned long long ProcessId();

}  // namespace platform

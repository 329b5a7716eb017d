// Settings store: INI files standing in for the registry roots of the original platform.
#pragma once
#include <string>
#include <string_view>

namespace platform {

enum class RegistryRoot { kCurrentUser, kLocalMachine, kClassesRoot };

class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  // The value, or empty text when the key or the value is absent.
  virtual std::string Read(RegistryRoot root, std::string_view key, std::string_view name) = 0;
  // False when the store cannot be written; nothing is reported.
  virtual bool Write(RegistryRoot root, std::string_view key, std::string_view name,
                     std::string_view value) = 0;
};

// $XDG_CONFIG_HOME/quenor-orvane/current-user.ini and <first of $XDG_CONFIG_DIRS>/quenor-orvane/
// local-machine.ini; one [key] section per key, Name=Value lines. Class-root reads give empty text.
class IniSettingsStore final : public ISettingsStore {
 public:
  std::string Read(RegistryRoot root, std::string_view key, std::string_view name) override;
  bool Write(RegistryRoot root, std::string_view key, std::string_view name,
             std::string_view value) override;
  static std::string FileOf(RegistryRoot root);  // empty for the class root
};

}  // namespace platform

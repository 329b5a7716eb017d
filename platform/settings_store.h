// Settings store: INI files standing in for the registry roots of the original platform.
#pragma once
#include <cstdint>
#include <optional>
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
// Each file is read once, on the first read of its root; a file larger than kMaxFileSize, or one
// that is not a regular file, counts as absent.
#ifdef _WIN32
// The registry itself: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT, string
// values under the same key paths.
class RegistrySettingsStore final : public ISettingsStore {
 public:
  std::string Read(RegistryRoot root, std::string_view key, std::string_view name) override;
  bool Write(RegistryRoot root, std::string_view key, std::string_view name,
             std::string_view value) override;
};
#else
class IniSettingsStore final : public ISettingsStore {
 public:
  static constexpr std::uint64_t kMaxFileSize = 64 * 1024;

  std::string Read(RegistryRoot root, std::string_view key, std::string_view name) override;
  bool Write(RegistryRoot root, std::string_view key, std::string_view name,
             std::string_view value) override;
  static std::string FileOf(RegistryRoot root);  // empty for the class root

 private:
  // The text of the root's file as read once; empty when absent or unusable.
  std::string_view TextOf(RegistryRoot root);

  std::optional<std::string> current_user_;
  std::optional<std::string> local_machine_;
};
#endif

}  // namespace platform

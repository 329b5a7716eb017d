// File-system queries and changes the controller makes, behind an interface so tests can
// substitute a double.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#undef GetDriveType  // <windows.h> maps it to GetDriveTypeW; the method keeps its own name
#endif

namespace platform {

// Values as the original platform numbers them.
enum class DriveType : int {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6
};

enum class RemoveOutcome { kAbsent, kRemoved, kRefused };

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  virtual bool FileExists(std::string_view path) = 0;  // a file, not a folder
  virtual bool FolderExists(std::string_view path) = 0;
  virtual bool CreateFolders(std::string_view path) = 0;  // with every missing parent
  // Removes the file at `relative` (folders separated by the delimiter) below the folder `base`,
  // walking the folders on the way without following a link. A file that is there but can be
  // reached only through a link is refused, as is one the system will not remove; a folder at
  // that name counts as absent.
  virtual RemoveOutcome RemoveFileBelow(std::string_view base, std::string_view relative) = 0;
  // The same for every name in turn, stopping at the first that is refused; false, with its
  // position in `refused`, then. The outcome of the last name looked at goes to `last`.
  virtual bool RemoveFilesBelow(std::string_view base, const std::vector<std::string>& names,
                                std::size_t* refused = nullptr, RemoveOutcome* last = nullptr) {
    for (std::size_t index = 0; index < names.size(); ++index) {
      const RemoveOutcome outcome = RemoveFileBelow(base, names[index]);
      if (last != nullptr) *last = outcome;
      if (outcome != RemoveOutcome::kRefused) continue;
      if (refused != nullptr) *refused = index;
      return false;
    }
    return true;
  }
  virtual std::string CurrentFolder() = 0;  // without a trailing delimiter
  virtual bool SetCurrentFolder(std::string_view path) = 0;
  virtual DriveType GetDriveType(std::string_view drive) = 0;
  // Free bytes of the volume that holds `drive` (the extended query); empty when unknown.
  virtual std::optional<std::uint64_t> FreeSpace(std::string_view drive) = 0;
  // The cluster-based query: free clusters x sectors per cluster x bytes per sector.
  virtual std::optional<std::uint64_t> FreeSpaceByClusters(std::string_view drive) = 0;
};

// The running system's file system: platform/file_system.cpp on POSIX, platform/win32/ on Windows.
class NativeFileSystem final : public IFileSystem {
 public:
  bool FileExists(std::string_view path) override;
  bool FolderExists(std::string_view path) override;
  bool CreateFolders(std::string_view path) override;
  RemoveOutcome RemoveFileBelow(std::string_view base, std::string_view relative) override;
  bool RemoveFilesBelow(std::string_view base, const std::vector<std::string>& names,
                        std::size_t* refused = nullptr, RemoveOutcome* last = nullptr) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(std::string_view path) override;
  DriveType GetDriveType(std::string_view drive) override;
  std::optional<std::uint64_t> FreeSpace(std::string_view drive) override;
  std::optional<std::uint64_t> FreeSpaceByClusters(std::string_view drive) override;
};

}  // namespace platform

// Removing files below a folder without following a link on the way, the same on every platform:
// the folders are walked one open folder at a time, and each file is removed relative to its own.
#include "platform/remove_below.h"

#include <cerrno>

#include "platform/path.h"
#include "platform/safe_output.h"

namespace platform {
namespace {

enum class Walk { kOpen, kAbsent, kStopped };

// Opens the folder `folders` (names separated by the delimiter, possibly none) below `base`
// without following a link. kAbsent: a folder on the way is missing; kStopped: the walk met a
// link, "..", or a failure other than a missing folder.
Walk WalkBelow(std::string_view base, std::string_view folders, Descriptor& folder) {
  folder = OpenBaseFolder(base);
  if (!folder.valid()) return Walk::kStopped;
  std::string_view rest = folders;
  while (!rest.empty()) {
    const std::size_t cut = rest.find(kPathDelimiter);
    const std::string_view name = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") return Walk::kStopped;
    int error = 0;
    Descriptor child = OpenChildFolder(folder, name, &error);
    if (!child.valid()) return error == ENOENT ? Walk::kAbsent : Walk::kStopped;
    folder = std::move(child);
  }
  return Walk::kOpen;
}

}  // namespace

RemoveOutcome RemoveFileBelowSafely(IFileSystem& files, std::string_view base,
                                    std::string_view relative) {
  std::size_t index = 0;
  const std::vector<std::string> one{std::string(relative)};
  RemoveOutcome outcome = RemoveOutcome::kAbsent;
  RemoveFilesBelowSafely(files, base, one, &index, &outcome);
  return outcome;
}

bool RemoveFilesBelowSafely(IFileSystem& files, std::string_view base,
                            const std::vector<std::string>& names, std::size_t* refused,
                            RemoveOutcome* last) {
  // The folder reached for one name serves the next names in the same folder: a selection lists
  // a folder's entries together, and a deck of thousands of slides then costs one walk.
  std::string walked_folders;
  Walk walk = Walk::kStopped;
  bool walked = false;
  Descriptor folder;
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string_view relative = names[index];
    const std::size_t cut = relative.rfind(kPathDelimiter);
    const std::string_view folders =
        cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut);
    const std::string_view leaf =
        cut == std::string_view::npos ? relative : relative.substr(cut + 1);
    if (!walked || folders != walked_folders) {
      walk = WalkBelow(base, folders, folder);
      walked_folders = folders;
      walked = true;
    }
    RemoveOutcome outcome = RemoveOutcome::kAbsent;
    if (walk == Walk::kStopped) {
      // Whatever stopped the walk, a file that the plain path still reaches is one we may not
      // touch.
      if (files.FileExists(IncludeTrailingDelimiter(base) + std::string(relative)))
        outcome = RemoveOutcome::kRefused;
    } else if (walk == Walk::kOpen) {
      switch (KindOfChild(folder, leaf)) {
        case ChildKind::kMissing:
        case ChildKind::kFolder:
          break;
        default:
          outcome = RemoveChild(folder, leaf) ? RemoveOutcome::kRemoved : RemoveOutcome::kRefused;
      }
    }
    if (last != nullptr) *last = outcome;
    if (outcome == RemoveOutcome::kRefused) {
      if (refused != nullptr) *refused = index;
      return false;
    }
  }
  return true;
}

RemoveOutcome NativeFileSystem::RemoveFileBelow(std::string_view base, std::string_view relative) {
  return RemoveFileBelowSafely(*this, base, relative);
}

bool NativeFileSystem::RemoveFilesBelow(std::string_view base,
                                        const std::vector<std::string>& names, std::size_t* refused,
                                        RemoveOutcome* last) {
  return RemoveFilesBelowSafely(*this, base, names, refused, last);
}

}  // namespace platform

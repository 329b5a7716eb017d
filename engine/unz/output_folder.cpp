// Folder walking for the confined writer: every step is relative to the handle of the folder
// above it and refuses links, so a link planted in the tree cannot redirect the output.
#include "engine/unz/output_folder.h"

#include <cerrno>
#include <utility>

#include "platform/path.h"

namespace unz {

bool OutputFolder::Open(std::string_view base, int* error) {
  base_name_.assign(base);
  // The old chain belongs to the previous base, and Walk would match new names against it. After a
  // failed open `base_` stays null, so Walk may only follow a successful Open.
  names_.clear();
  chain_.clear();
  base_.reset();
  platform::Descriptor opened = platform::OpenBaseFolder(base, error);
  if (!opened.valid()) return false;
  base_ = std::make_shared<const platform::Descriptor>(std::move(opened));
  return true;
}

std::shared_ptr<const platform::Descriptor> OutputFolder::Walk(
    const std::vector<std::string_view>& folders, std::string& failed, int* error) {
  // With a/b/c open and a/b/d wanted, `common` is 2: c is dropped and d is opened from b's handle.
  std::size_t common = 0;
  while (common < folders.size() && common < names_.size() && names_[common] == folders[common]) {
    ++common;
  }
  // Both vectors keep equal length: `chain_[i]` is the handle of `names_[i]`.
  names_.resize(common);
  chain_.resize(common);
  if (folders.size() > kMaxDepth) {
    if (error) *error = ENAMETOOLONG;
    failed = DisplayPath(folders, {});
    return nullptr;
  }
  for (std::size_t i = common; i < folders.size(); ++i) {
    const platform::Descriptor& parent = i == 0 ? *base_ : *chain_[i - 1];
    platform::Descriptor next = platform::OpenOrCreateChildFolder(parent, folders[i], error);
    if (!next.valid()) {
      // The failing folder is included, hence i + 1 names. Folders opened before it stay in the
      // chain for the next call.
      std::vector<std::string_view> made(folders.begin(),
                                         folders.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      failed = DisplayPath(made, {});
      return nullptr;
    }
    names_.emplace_back(folders[i]);
    chain_.push_back(std::make_shared<const platform::Descriptor>(std::move(next)));
  }
  // With no folders `chain_` is empty, and back() on it would be undefined.
  return folders.empty() ? base_ : chain_.back();
}

std::string OutputFolder::DisplayPath(const std::vector<std::string_view>& folders,
                                      std::string_view file) const {
  std::string path = base_name_;
  for (std::string_view f : folders)
    path = path.empty() ? std::string(f) : platform::JoinPath({path, f});
  if (!file.empty()) path = path.empty() ? std::string(file) : platform::JoinPath({path, file});
  return path;
}

}  // namespace unz

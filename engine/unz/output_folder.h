// The target folder of a run and the chain of folders below it that the last entry used; entries
// of one folder usually follow each other, so the chain is reused instead of reopened. A folder
// stays open while a file being finished on another thread still holds it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_output.h"

namespace unz {

class OutputFolder {
 public:
  // Opens the base folder (empty = the current folder).
  bool Open(std::string_view base, int* error);
  // Opens, creating where missing, the folders below the base; null on failure, with
  // `failed` set to the display path of the folder that could not be made.
  std::shared_ptr<const platform::Descriptor> Walk(const std::vector<std::string_view>& folders,
                                                   std::string& failed, int* error);
  // The path shown in messages for a file in `folders`.
  std::string DisplayPath(const std::vector<std::string_view>& folders,
                          std::string_view file) const;

  static constexpr std::size_t kMaxDepth = 128;  // keeps the open folder handles bounded

 private:
  std::string base_name_;
  std::shared_ptr<const platform::Descriptor> base_;
  std::vector<std::string> names_;
  std::vector<std::shared_ptr<const platform::Descriptor>> chain_;
};

}  // namespace unz

// Entry names are split at the last delimiter; "*" never reaches the engine as part of a name.
#include "core/entry_split.h"

#include "platform/path.h"

namespace core {

EntrySplit SplitEntryName(std::string_view stored_name) {
  EntrySplit split;
  split.folder = std::string(platform::ExtractFilePath(stored_name));
  std::string_view name = platform::ExtractFileName(stored_name);
  split.name.reserve(name.size());
  for (char c : name)
    if (c != '*') split.name.push_back(c);
  return split;
}

}  // namespace core

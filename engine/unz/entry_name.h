// Splits a stored entry name into the folders and file name it is written to, refusing every
// name that could reach outside the target folder.
#pragma once
#include <string_view>
#include <vector>

namespace unz {

enum class NameVerdict {
  kOk,
  kFolderOnly,  // names a folder only (ends in a delimiter, or is empty): nothing to write
  kUnsafe,      // absolute, carries a drive, holds ".." or a zero byte
};

struct SplitName {
  std::vector<std::string_view> folders;  // below the target folder, outermost first
  std::string_view file;
};

// Both "/" and "\" separate folders. Empty and "." components are dropped.
NameVerdict SplitEntryName(std::string_view stored, SplitName& out);

}  // namespace unz

// Removing files below a folder without following a link on the way: what both file systems'
// RemoveFileBelow and RemoveFilesBelow do.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

RemoveOutcome RemoveFileBelowSafely(IFileSystem& files, std::string_view base,
                                    std::string_view relative);
// Stops at the first name it may not remove: `refused` then tells which, and `last` the outcome
// of the last name tried. `files` answers whether a name the walk could not reach is a file.
bool RemoveFilesBelowSafely(IFileSystem& files, std::string_view base,
                            const std::vector<std::string>& names, std::size_t* refused,
                            RemoveOutcome* last);

}  // namespace platform

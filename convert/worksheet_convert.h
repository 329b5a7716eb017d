// A helper of ConvertWorksheetsToCsv that tests reach directly: the title a sheet takes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace convert {

// The name at `position` of the list, or else the part's file name in lower case without its
// extension.
std::string SheetTitle(const std::vector<std::string>& SheetNameList, std::size_t position,
                       const std::string& entry_name);

}  // namespace convert

// Helpers of ConvertWorksheetsToCsv that tests reach directly: the order of the worksheet parts
// and the title a sheet takes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace convert {

// sheet1.xml to sheet9.xml (file names of 10 characters) first, then the others, each group
// sorted by the whole entry name without regard to case.
void OrderWorksheetEntries(std::vector<std::string>& WorksheetEntryList);
// The name at `position` of the list, or else the part's file name in lower case without its
// extension.
std::string SheetTitle(const std::vector<std::string>& SheetNameList, std::size_t position,
                       const std::string& entry_name);

}  // namespace convert

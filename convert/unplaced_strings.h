// The shared strings that no written cell used, for a workbook that lost sheets or parts of them:
// the table of shared strings usually survives (it is small, and often stored before the
// sheets), and it holds every text typed into the lost cells. They are written one per line, in
// table order, to a CSV file beside the workbook whose name no sheet can have.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"

namespace convert {

// Square brackets cannot stand in a sheet's name, so no sheet's file is called this.
inline constexpr std::string_view kUnplacedStringsTitle = "[unplaced strings]";

// Whether the worksheet part at `path` ends with the end tag of its root element: a part cut off
// or damaged before its end does not. A part written in UTF-16 counts as whole.
bool PartEndsWhole(const std::string& path);

// Marks in `used` (one flag per shared string) the strings that the cells of the part at `path`
// refer to.
void MarkSharedStringsUsed(const std::string& path, std::vector<bool>& used);

// Writes the strings of `shared` that `used` does not mark, and those whose place in the table
// was lost (empty ones left out), as TargetDir + kUnplacedStringsTitle + ".csv", with the CSV
// rules of every sheet; nothing when every string was used.
void WriteUnplacedStrings(ConvertContext& context, const SharedStringTable& shared,
                          const std::vector<bool>& used);

}  // namespace convert

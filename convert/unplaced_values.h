// The values of a sheet recovered past damage that no cell could be found for: the tags of their
// cells, or their rows or columns, were lost with the bytes around them. Their texts are the
// part's own, so they are kept, one per line in the order the part holds them, in a CSV file
// beside the workbook named after the sheet, which no sheet's file can be named: a sheet's name
// holds no square brackets.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"
#include "convert/shared_string_table.h"

namespace convert {

inline constexpr std::string_view kUnplacedValuesTitle = " [unplaced values]";

// The values of a part's text that no cell could be found for, in order.
std::vector<std::string> UnplacedValuesOf(std::string_view text, const SharedStringTable& shared);

// Writes the values of the part at `path` that no cell could be found for as TargetDir + `title`
// + kUnplacedValuesTitle + ".csv", with the CSV rules of every sheet; nothing when there are
// none. A value that may be an index into `shared` is left out: the type of a cell whose tag was
// lost is not known.
void WriteUnplacedValues(ConvertContext& context, const std::string& title, const std::string& path,
                         const SharedStringTable& shared);

}  // namespace convert

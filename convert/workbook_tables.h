// The two tables of a workbook read before its sheets: shared strings and sheet names. The Read
// functions work on a scanner already loaded, so tests and fuzzing can hand them a buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/shared_string_table.h"
#include "convert/xml_parser.h"

namespace convert {

// Appends one entry per shared string of the loaded part; `part_size` bounds the texts' bytes.
void ReadSharedStrings(TXmlParser& scanner, SharedStringTable& SharedStringTable,
                       std::uint64_t part_size = 0);
// Appends the name of every empty-element sheet tag of the loaded part.
void ReadSheetNames(TXmlParser& scanner, std::vector<std::string>& SheetNameList);

}  // namespace convert

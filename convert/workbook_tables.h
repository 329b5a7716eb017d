// The two tables of a workbook read before its sheets: shared strings and sheet names. The Read
// functions work on a scanner already loaded, so tests and fuzzing can hand them a buffer.
#pragma once
#include <string>
#include <vector>

#include "convert/xml_parser.h"

namespace convert {

// Appends one entry per shared string of the loaded part.
void ReadSharedStrings(TXmlParser& scanner, std::vector<std::string>& SharedStringTable);
// Appends the name of every empty-element sheet tag of the loaded part.
void ReadSheetNames(TXmlParser& scanner, std::vector<std::string>& SheetNameList);

}  // namespace convert

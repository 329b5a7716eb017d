// The dimension pass: the last cell of a worksheet's dimension element, split into column
// letters and row part, and the grid size they declare.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/xml_parser.h"

namespace convert {

struct SheetDimension {
  std::string column_letters;  // "F" for A1:F20
  std::string row_part;        // "20" for A1:F20
};

// Splits a dimension's ref attribute; both parts empty when it declares nothing.
SheetDimension ParseDimensionRef(std::string_view ref);
// Steps the loaded scanner to the first empty-element dimension tag and splits its ref.
SheetDimension ReadSheetDimension(TXmlParser& scanner);
// False when the part at `path` holds the bytes "dimension" nowhere, so the scanner would find no
// dimension tag in it: a part without one is then not scanned to its end for nothing. True when it
// may (a part written in UTF-16 always may), or when it cannot be read.
bool PartMayHoldDimension(const std::string& path);
// C: the column letters in bijective base 26, a letter of either case standing for 1 to 26 and
// any other character for -1; clipped to 0 .. 18278 (ZZZ).
int DimensionColumns(std::string_view column_letters);
// The declared row count when the row part is a whole number (held at the progress limit);
// -1 otherwise.
std::int64_t DimensionRows(std::string_view row_part);

}  // namespace convert

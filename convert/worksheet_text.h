// Element local names, as the workbook converter compares them.
#pragma once
#include <string_view>

namespace convert {

// The element name without its namespace prefix ("x:row" gives "row"), so prefixed
// SpreadsheetML parts read like unprefixed ones.
inline std::string_view LocalName(std::string_view name) {
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace convert

// Small text helpers of the workbook converter: element local names, XML references in raw
// values, and bounded whole numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace convert {

// The element name without its namespace prefix ("x:row" gives "row"), so prefixed
// SpreadsheetML parts read like unprefixed ones.
inline std::string_view LocalName(std::string_view name) {
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Appends `text` to `out` with the five predefined entity references and decimal and hexadecimal
// character references replaced by their UTF-8 characters. A reference that is malformed or names
// no character is kept as written.
void AppendDecodedXmlText(std::string_view text, std::string& out);

// A plain decimal whole number (digits only, at least one). Values above `limit` are refused
// rather than parsed, so no input can overflow.
bool ParseBoundedWhole(std::string_view text, std::int64_t limit, std::int64_t& value);

}  // namespace convert

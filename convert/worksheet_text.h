// Small text helpers of the workbook converter: element local names and bounded whole numbers.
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

// A plain decimal whole number (digits only, at least one). Values above `limit` are refused
// rather than parsed, so no input can overflow. Inline: the cell scan runs it on every value.
inline bool ParseBoundedWhole(std::string_view text, std::int64_t limit, std::int64_t& value) {
  if (text.empty()) return false;
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
    if (result > limit) return false;
  }
  value = result;
  return true;
}

}  // namespace convert

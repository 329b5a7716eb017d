// Text helpers shared by every layer: case folding and code-page conversion.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Lower-cases ASCII letters only; bytes of multi-byte UTF-8 characters are never touched.
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
// Case-insensitive equality under the same rule as LowerCase.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// Appends the UTF-8 bytes of a code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t code);
// True when `bytes` begin with the byte-order mark of UTF-16 (either byte order).
bool HasUtf16Mark(std::string_view bytes);
// Text written in UTF-16 behind its byte-order mark, as UTF-8 without the mark. Unpaired
// surrogates become U+FFFD; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes);
// U+FFFD in UTF-8. In recovered content it stands for a run of bytes that were lost: readers of
// the content show it, and never join the text on either side of it.
inline constexpr std::string_view kUnknownBytesMarker = "\xEF\xBF\xBD";
// Converts names written in code page 437 (DOS "OEM" names in archives) to UTF-8.
std::string Cp437ToUtf8(std::string_view text);
// A name as shown in a message: control bytes (below 0x20, and 0x7F) in caret form ("^[" for
// ESC, "^@" for a zero byte, "^?" for DEL), so that a stored name can neither drive the terminal
// nor cut the message short. Every other byte stays as it is.
std::string ShownName(std::string_view name);
// Parses a whole non-negative decimal number ("12"); false for empty text, signs or other
// characters.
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

}  // namespace platform

// The one reading of XML references for the whole converter: the five predefined entity
// references and decimal and hexadecimal character references. The scanner and the worksheet
// scan, which reads values without the scanner, both decode through it, so a value reads the
// same whichever of them meets it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace convert {

// A reference whose body (between "&" and ";") is longer than this is not looked for: leading
// zeros aside, the longest valid one is "&#1114111;", and a bound keeps a text full of "&" linear.
inline constexpr std::size_t kMaxReferenceLength = 40;

// The character a reference body stands for; false when it is no reference known here or names
// no character that UTF-8 text can carry (zero, surrogate halves, beyond U+10FFFF).
bool ResolveReference(std::string_view body, char32_t& c);

// Appends `text` to `out` with its references replaced by their UTF-8 characters; a reference
// that is malformed or names no character is kept as written.
void AppendDecodedXmlText(std::string_view text, std::string& out);

}  // namespace convert

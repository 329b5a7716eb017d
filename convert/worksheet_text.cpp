// Reference decoding and number parsing for values the worksheet scan reads without the scanner.
#include "convert/worksheet_text.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace convert {
namespace {

// The character a numeric reference body ("#38", "#x26") names; false when it names none.
bool NumericReference(std::string_view body, std::uint32_t& code) {
  if (body.size() < 2 || body[0] != '#') return false;
  bool hex = body[1] == 'x';
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * (hex ? 16u : 10u) + d;
  }
  // Only characters: no zero, no surrogate halves, nothing past the last code point.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code = value;
  return true;
}

}  // namespace

void AppendDecodedXmlText(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
    if (amp == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(amp) - text.data());
    out.append(text.substr(pos, at - pos));
    // Reference bodies are short; a distant ";" belongs to other text, and looking only this far
    // keeps a value full of "&" linear.
    std::size_t semi = text.substr(0, std::min(text.size(), at + 13)).find(';', at + 1);
    if (semi == std::string_view::npos) {
      out.push_back('&');
      pos = at + 1;
      continue;
    }
    std::string_view body = text.substr(at + 1, semi - at - 1);
    std::uint32_t code = 0;
    if (body == "amp") {
      out.push_back('&');
    } else if (body == "lt") {
      out.push_back('<');
    } else if (body == "gt") {
      out.push_back('>');
    } else if (body == "quot") {
      out.push_back('"');
    } else if (body == "apos") {
      out.push_back('\'');
    } else if (NumericReference(body, code)) {
      platform::AppendUtf8(out, code);
    } else {
      out.push_back('&');
      pos = at + 1;
      continue;
    }
    pos = semi + 1;
  }
  if (pos < text.size()) out.append(text.substr(pos));
}

}  // namespace convert

// Resolving the references of XML text.
#include "convert/xml_references.h"

#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace convert {
namespace {

// Turns XML references into characters: AppendDecodedXmlText finds an '&' and its ';',
// ResolveReference judges the body between them, and DigitValue gives one digit's value or -1. No
// state is kept between calls, and a body that does not resolve leaves its text as it stood.
int DigitValue(char d, bool hex) {
  if (d >= '0' && d <= '9') return d - '0';
  if (!hex) return -1;
  if (d >= 'a' && d <= 'f') return d - 'a' + 10;
  if (d >= 'A' && d <= 'F') return d - 'A' + 10;
  return -1;
}

}  // namespace

bool ResolveReference(std::string_view body, char32_t& c) {
  if (body == "lt") {
    c = '<';
  } else if (body == "gt") {
    c = '>';
  } else if (body == "amp") {
    c = '&';
  } else if (body == "apos") {
    c = '\'';
  } else if (body == "quot") {
    c = '"';
  } else {
    // "#x41" gives 4 * 16 + 1 = 65, 'A'. Only a small x marks hexadecimal: "#X41" fails at its X.
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char d : digits) {
      const int v = DigitValue(d, hex);
      if (v < 0) return false;
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(v);
      // Tested after each digit, so the next multiplication starts from 0x10FFFF at most and
      // cannot overflow 32 bits.
      if (value > 0x10FFFF) return false;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = static_cast<char32_t>(value);
  }
  return true;
}

void AppendDecodedXmlText(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
    if (amp == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(amp) - text.data());
    out.append(text.substr(pos, at - pos));
    const std::string_view rest = text.substr(at + 1, kMaxReferenceLength);
    const std::size_t semicolon = rest.find(';');
    char32_t resolved = 0;
    if (semicolon != std::string_view::npos &&
        ResolveReference(rest.substr(0, semicolon), resolved)) {
      platform::AppendUtf8(out, resolved);
      // For "&lt;" at 0 the semicolon is 2 in rest, so pos becomes 4. Decoded output is not read
      // again: "&amp;lt;" gives "&lt;".
      pos = at + semicolon + 2;
    } else {
      out.push_back('&');  // unknown or malformed: kept as written
      // Only the '&' is passed, so a reference inside the failed stretch is still found: "&x&lt;"
      // gives "&x<".
      pos = at + 1;
    }
  }
  if (pos < text.size()) out.append(text.substr(pos));
}

}  // namespace convert

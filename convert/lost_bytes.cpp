// The marker is three bytes; its first, 0xEF, is rare in markup, so it is looked for first.
#include "convert/lost_bytes.h"

#include "convert/xml_char_class.h"
#include "platform/text.h"

namespace convert {

bool HoldsLostBytes(std::string_view text) {
  for (std::size_t p = 0; p < text.size(); ++p)
    if (text[p] == '\xEF' && text.substr(p).starts_with(platform::kUnknownBytesMarker)) return true;
  return false;
}

namespace {

namespace cc = xml_char_class;

// Whether `piece` reads as attributes: a value's start (name="), or its end before the next
// attribute (" name).
bool ReadsAsAttributes(std::string_view piece) {
  if (piece.find("=\"") != std::string_view::npos || piece.find("='") != std::string_view::npos)
    return true;
  for (std::size_t at = piece.find('"'); at != std::string_view::npos;
       at = piece.find('"', at + 1)) {
    if (at + 1 < piece.size() && cc::Has(piece[at + 1], cc::kSpace)) return true;
  }
  return false;
}

}  // namespace

void AppendWithoutLostTagTails(std::string_view text, std::string& out) {
  constexpr std::string_view marker = platform::kUnknownBytesMarker;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(marker, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, found + marker.size() - at));
    at = found + marker.size();
    const std::size_t next = text.find(marker, at);
    const std::string_view piece =
        text.substr(at, next == std::string_view::npos ? next : next - at);
    const std::size_t close = piece.rfind('>');
    if (close != std::string_view::npos)
      at += close + 1;
    else if (ReadsAsAttributes(piece))
      at += piece.size();  // the inside of a tag whose start and end were both lost
  }
}

}  // namespace convert

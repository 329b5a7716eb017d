// The marker is three bytes; its first, 0xEF, is rare in markup, so it is looked for first.
#include "convert/lost_bytes.h"

#include "platform/text.h"

namespace convert {

bool HoldsLostBytes(std::string_view text) {
  for (std::size_t p = 0; p < text.size(); ++p)
    if (text[p] == '\xEF' && text.substr(p).starts_with(platform::kUnknownBytesMarker)) return true;
  return false;
}

void AppendWithoutLostTagTails(std::string_view text, std::string& out) {
  constexpr std::string_view marker = platform::kUnknownBytesMarker;
  const std::size_t first = text.find(marker);
  if (first == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.append(text.substr(0, first + marker.size()));
  std::size_t at = first + marker.size();
  // A tag whose start was lost may run on across later markers: all up to the last '>' after the
  // first marker is the rest of lost tags, text being written without a bare '>'.
  const std::size_t close = text.rfind('>');
  if (close != std::string_view::npos && close >= at) at = close + 1;
  out.append(text.substr(at));
}

}  // namespace convert

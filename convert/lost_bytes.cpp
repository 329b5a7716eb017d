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
    const std::size_t close =
        text.substr(at, next == std::string_view::npos ? next : next - at).rfind('>');
    if (close != std::string_view::npos) at += close + 1;
  }
}

}  // namespace convert

// SheetBuffer: one worksheet part held whole in memory, followed by a zero byte, for the cell scan.
#pragma once
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/whole_file.h"

namespace convert {

enum class SheetLoadResult { kLoaded, kOpenFailed, kAllocationFailed, kReadFailed };

// An XML part: one that begins with its declaration, or directly with its first element (the
// declaration is optional in XML), behind a UTF-8 byte-order mark or not. Blanks first are still
// refused. A part recovered past damage may have lost its first bytes: with `lost_bytes_marked`,
// one that begins with the marker of lost bytes is taken as XML too.
inline bool LooksLikeXmlPart(std::string_view text, bool lost_bytes_marked = false) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (lost_bytes_marked && text.starts_with(platform::kUnknownBytesMarker)) return true;
  return text.starts_with("<?xml") ||
         (text.size() > 1 && text[0] == '<' && text[1] != '?' && text[1] != '!' && text[1] != '/');
}

class SheetBuffer {
 public:
  SheetLoadResult Load(std::string_view path);
  // The part's bytes up to the first zero byte: a zero byte inside a part ends its text.
  std::string_view Text() const;
  // Harmless when nothing is held.
  void Free();

 private:
  platform::WholeFile bytes_;  // the file's bytes, one zero byte after them
  std::string utf8_;           // a part written in UTF-16, as UTF-8
};

}  // namespace convert

// SheetBuffer: one worksheet part held whole in memory, followed by a zero byte, for the cell scan.
#pragma once
#include <string_view>

#include "platform/whole_file.h"

namespace convert {

enum class SheetLoadResult { kLoaded, kOpenFailed, kAllocationFailed, kReadFailed };

// An XML part: one that begins with its declaration, or directly with its first element (the
// declaration is optional in XML). Blanks or a byte-order mark first are still refused.
inline bool LooksLikeXmlPart(std::string_view text) {
  return text.starts_with("<?xml") || (text.size() > 1 && text[0] == '<' && text[1] != '?' &&
                                       text[1] != '!' && text[1] != '/');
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
};

}  // namespace convert

// SheetBuffer: one worksheet part held whole in memory, followed by a zero byte, for the cell scan.
#pragma once
#include <string>
#include <string_view>

namespace convert {

enum class SheetLoadResult { kLoaded, kOpenFailed, kAllocationFailed, kReadFailed };

class SheetBuffer {
 public:
  SheetLoadResult Load(std::string_view path);
  // The part's bytes up to the first zero byte: a zero byte inside a part ends its text.
  std::string_view Text() const;
  bool BeginsWithXmlDeclaration() const { return Text().starts_with("<?xml"); }
  // Harmless when nothing is held.
  void Free();

 private:
  std::string bytes_;  // file bytes + one zero byte; empty when nothing is loaded
};

}  // namespace convert

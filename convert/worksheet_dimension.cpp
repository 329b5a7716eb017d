// Reads the declared size of a worksheet from its dimension element, with the XML scanner.
#include "convert/worksheet_dimension.h"

#include <algorithm>
#include <cstring>

#include "convert/worksheet_grid.h"
#include "convert/worksheet_progress.h"
#include "convert/worksheet_text.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace convert {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int LetterValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  return -1;
}

}  // namespace

SheetDimension ParseDimensionRef(std::string_view ref) {
  SheetDimension dimension;
  std::size_t colon = ref.find(':');
  if (colon != std::string_view::npos) ref = ref.substr(colon + 1);
  if (ref.empty()) return dimension;
  // The first character is taken as a letter whatever it is.
  dimension.column_letters.push_back(ref[0]);
  for (std::size_t i = 1; i < ref.size(); ++i) {
    if (!IsLetter(ref[i])) {
      dimension.row_part = std::string(ref.substr(i));
      break;
    }
    dimension.column_letters.push_back(ref[i]);
  }
  return dimension;
}

SheetDimension ReadSheetDimension(TXmlParser& scanner) {
  while (scanner.Scan()) {
    if (scanner.CurPartType() == XmlPart::kEmptyElementTag &&
        LocalName(scanner.CurName()) == "dimension")
      return ParseDimensionRef(scanner.AttrValue("ref"));
  }
  return {};
}

bool PartMayHoldDimension(const std::string& path) {
  constexpr std::string_view kName = "dimension";
  platform::InputFile file;
  if (!file.Open(path)) return true;
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string piece(kPiece + kName.size(), '\0');
  std::size_t kept = 0;  // the end of the piece before, where the name may begin
  for (std::uint64_t offset = 0;;) {
    const std::int64_t got = file.ReadAt(offset, piece.data() + kept, kPiece);
    if (got < 0) return true;
    const std::string_view held(piece.data(), kept + static_cast<std::size_t>(got));
    if (offset == 0 && platform::HasUtf16Mark(held)) return true;
    if (held.find(kName) != std::string_view::npos) return true;
    if (static_cast<std::size_t>(got) < kPiece) return false;
    offset += static_cast<std::uint64_t>(got);
    kept = std::min(held.size(), kName.size() - 1);
    std::memmove(piece.data(), held.data() + held.size() - kept, kept);
  }
}

int DimensionColumns(std::string_view column_letters) {
  // Held inside [-2, ZZZ + 1]: from -2 down a value can only fall and from ZZZ + 1 only rise,
  // so holding it changes no result.
  std::int64_t value = 0;
  for (char c : column_letters) {
    value = std::clamp<std::int64_t>(value * 26 + LetterValue(c), -2, kMaxGridColumns + 1);
  }
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxGridColumns));
}

std::int64_t DimensionRows(std::string_view row_part) {
  if (row_part.empty()) return -1;
  for (char c : row_part)
    if (c < '0' || c > '9') return -1;
  std::int64_t rows = 0;
  if (!platform::ParseBoundedWhole(row_part, kMaxProgressRows, rows)) return kMaxProgressRows;
  return rows;
}

}  // namespace convert

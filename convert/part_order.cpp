// The part order: names of ten characters before the longer ones, each group by the entry text
// with letter case ignored.
#include "convert/part_order.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace convert {
namespace {

// Characters, not bytes: continuation bytes of a UTF-8 sequence are not counted.
std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

unsigned char Folded(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Byte order of the case-folded texts: a dot before a digit before a letter.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Folded(x) < Folded(y); });
}

}  // namespace

void OrderPartEntries(std::vector<std::string>& entries) {
  auto short_end = std::stable_partition(entries.begin(), entries.end(), [](const std::string& e) {
    return CharacterCount(platform::ExtractFileName(e)) == 10;
  });
  std::stable_sort(entries.begin(), short_end, LessIgnoringCase);
  std::stable_sort(short_end, entries.end(), LessIgnoringCase);
}

}  // namespace convert

// Byte classes of the XML scanner: one 256-entry table of bit flags, so that each hot loop tests
// one table entry per byte instead of a chain of comparisons.
#pragma once
#include <array>
#include <cstdint>

namespace convert::xml_char_class {

enum : std::uint8_t {
  kSpace = 1 << 0,      // blank, tab, CR, LF
  kNameEnd = 1 << 1,    // blank, tab, CR, LF, "/", ">", "<", zero byte: ends an element name
  kTargetEnd = 1 << 2,  // blank, tab, CR, LF, "?", ">", "<", zero byte: ends a PI target
  kAttrNameEnd =
      1 << 3,  // blank, tab, CR, LF, "=", "/", ">", "<", zero byte: ends an attribute name
  kUnquotedEnd = 1 << 4,   // blank, tab, CR, LF, ">", "<", zero byte: ends an unquoted value
  kTagStop = 1 << 5,       // ">", "<", zero byte: where the rest of a tag ends
  kValueSpecial = 1 << 6,  // "&", tab, CR, LF: bytes an attribute value gets replaced
  kHigh = 1 << 7,          // 0x80 to 0xFF: bytes a single-byte encoding translates
};

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](unsigned char c, std::uint8_t flags) { table[c] |= flags; };
  for (unsigned char c : {' ', '\t', '\r', '\n'})
    add(c, kSpace | kNameEnd | kTargetEnd | kAttrNameEnd | kUnquotedEnd);
  for (unsigned char c : {'\t', '\r', '\n', '&'}) add(c, kValueSpecial);
  add('/', kNameEnd | kAttrNameEnd);
  add('?', kTargetEnd);
  add('=', kAttrNameEnd);
  for (unsigned char c : {'>', '<', '\0'})
    add(c, kNameEnd | kTargetEnd | kAttrNameEnd | kUnquotedEnd | kTagStop);
  for (int c = 0x80; c <= 0xFF; ++c) add(static_cast<unsigned char>(c), kHigh);
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

inline bool Has(char c, std::uint8_t flags) {
  return (kTable[static_cast<unsigned char>(c)] & flags) != 0;
}

}  // namespace convert::xml_char_class

// Case folding limited to ASCII (UTF-8 safe) and the code page 437 table for DOS names.
#include "platform/text.h"

#include <array>
#include <cstdint>

#include "platform/byte_scan.h"

namespace platform {

// Letters are found by range rather than through the C library, so the locale has no say. One byte
// becomes one byte, and the result is as long as the input.
std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes a length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8) {
    using byte_scan::LowerAsciiWord;
    using byte_scan::WordAt;
    // The last word first: names in one folder mostly differ near their end.
    if (LowerAsciiWord(WordAt(a.data() + n - 8)) != LowerAsciiWord(WordAt(b.data() + n - 8)))
      return false;
    // Steps through the bytes ahead of the last word, which is already compared; the two may
    // overlap. With n = 11 the last word covers bytes 3 to 10 and one step covers 0 to 7; with n =
    // 8 no step is needed.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (LowerAsciiWord(WordAt(a.data() + i)) != LowerAsciiWord(WordAt(b.data() + i)))
        return false;
    }
    return true;
  }
  // Fewer than eight bytes: a word load would run past the end, so they go one at a time.
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {
// Code points of bytes 0x80..0xFF in code page 437.
constexpr std::array<std::uint16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

// The lead byte tells the length and each later byte carries six bits: U+20A7 becomes E2 82 A7.
// Surrogates are not checked for here, so Utf16ToUtf8 replaces unpaired ones before it calls.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

std::string Utf16ToUtf8(std::string_view bytes) {
  // Text without a mark is read as little-endian.
  const bool big_endian = bytes.starts_with("\xFE\xFF");
  std::string out;
  out.reserve(bytes.size());
  // Reads two bytes, so the caller makes sure that `at + 1` is inside the text. Going through
  // unsigned char keeps a byte from 0x80 up from being sign-extended into the other half.
  auto unit = [&bytes, big_endian](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  };
  constexpr char32_t kReplacement = 0xFFFD;
  for (std::size_t at = HasUtf16Mark(bytes) ? 2 : 0; at + 1 < bytes.size(); at += 2) {
    const char32_t code = unit(at);
    // A high surrogate needs a whole unit after it, hence `at + 3`; at the end of the text it
    // counts as unpaired.
    if (code >= 0xD800 && code <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low half; the loop's own step skips the high one.
        at += 2;
        continue;
      }
    }
    // Only this unit is replaced. One that follows a lone high surrogate is decoded on its own in
    // the next round.
    AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? kReplacement : code);
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed, and a negative value would break both the test and the table
    // index. Byte 0x9E takes entry 30, U+20A7.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out.push_back(c);
    else
      AppendUtf8(out, kCp437High[byte - 0x80]);
  }
  return out;
}

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // The byte is unsigned here, so the bytes of multi-byte UTF-8 characters do not pass for
    // control bytes.
    if (byte < 0x20 || byte == 0x7F) {
      shown.push_back('^');
      // Flipping bit 0x40 gives the caret letter in both directions: 0x1B becomes 0x5B '[', and
      // 0x7F becomes 0x3F '?'.
      shown.push_back(static_cast<char>(byte ^ 0x40));
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

}  // namespace platform

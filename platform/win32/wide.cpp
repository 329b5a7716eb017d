// UTF-8 <-> UTF-16 with the system's converters. Texts longer than an int can count are converted
// in pieces cut between whole characters.
#include "platform/win32/wide.h"

#include <windows.h>

#include <climits>
#include <cstddef>

namespace platform {
namespace {

constexpr std::size_t kPieceLimit = INT_MAX / 4;

// A piece of at most kPieceLimit bytes that ends before a UTF-8 continuation byte, so no
// character is cut in two.
std::size_t Utf8PieceSize(std::string_view text) {
  if (text.size() <= kPieceLimit) return text.size();
  std::size_t size = kPieceLimit;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80; ++back) {
    --size;
  }
  return size;
}

// A piece of at most kPieceLimit units that does not end between the halves of a surrogate pair.
std::size_t Utf16PieceSize(std::wstring_view text) {
  if (text.size() <= kPieceLimit) return text.size();
  std::size_t size = kPieceLimit;
  if (text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
  return size;
}

}  // namespace

std::wstring Wide(std::string_view text) {
  std::wstring out;
  while (!text.empty()) {
    const std::size_t piece = Utf8PieceSize(text);
    const int in_size = static_cast<int>(piece);
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), in_size, nullptr, 0);
    if (needed <= 0) return out;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), in_size, out.data() + start, needed) !=
        needed) {
      out.resize(start);
      return out;
    }
    text.remove_prefix(piece);
  }
  return out;
}

std::string Narrow(std::wstring_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t piece = Utf16PieceSize(text);
    const int in_size = static_cast<int>(piece);
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), in_size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return out;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), in_size, out.data() + start, needed, nullptr,
                            nullptr) != needed) {
      out.resize(start);
      return out;
    }
    text.remove_prefix(piece);
  }
  return out;
}

}  // namespace platform

// Name rules of the confined writer, checked on the stored bytes before any file is touched.
#include "engine/unz/entry_name.h"

namespace unz {
namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

NameVerdict SplitEntryName(std::string_view stored, SplitName& out) {
  out.folders.clear();
  out.file = {};
  if (stored.empty()) return NameVerdict::kFolderOnly;
  // Rule: no zero byte (it would cut the name short), no root, no drive ("C:\x" and "C:x").
  if (stored.find('\0') != std::string_view::npos) return NameVerdict::kUnsafe;
  if (IsSeparator(stored.front())) return NameVerdict::kUnsafe;
  if (stored.size() >= 2 && stored[1] == ':' && IsAsciiLetter(stored[0]))
    return NameVerdict::kUnsafe;

  std::string_view last;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= stored.size(); ++i) {
    if (i < stored.size() && !IsSeparator(stored[i])) continue;
    std::string_view part = stored.substr(start, i - start);
    start = i + 1;
    // Rule: no parent-folder component anywhere, even one that would stay inside.
    if (part == "..") return NameVerdict::kUnsafe;
    last = part;
    if (part.empty() || part == ".") continue;
    out.folders.push_back(part);
  }
  if (last.empty() || last == "." || out.folders.empty()) {
    out.folders.clear();
    return NameVerdict::kFolderOnly;
  }
  out.file = out.folders.back();
  out.folders.pop_back();
  return NameVerdict::kOk;
}

}  // namespace unz

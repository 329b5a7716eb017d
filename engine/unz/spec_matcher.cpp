// Spec matching on folded bytes, eight at a time: a few specifications are compared directly,
// more are looked up by hash. A name whose length no specification has is turned away first.
#include "engine/unz/spec_matcher.h"

#include <cstdint>

#include "platform/byte_scan.h"

namespace unz {
namespace {

char FoldChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '\\') return '/';
  return c;
}

// Zero bytes, which pad short words, fold to themselves.
using platform::byte_scan::ShortWordAt;

}  // namespace

SpecMatcher::SpecMatcher(const std::vector<std::string>& specs) {
  if (specs.empty() || specs.front() == "*.*") {
    all_ = true;
    return;
  }
  names_.reserve(specs.size());
  for (const std::string& spec : specs) {
    if (spec.size() >= lengths_.size()) lengths_.resize(spec.size() + 1, 0);
    lengths_[spec.size()] = 1;
    names_.insert(Fold(spec));
  }
  constexpr std::size_t kDirectLimit = 8;
  if (names_.size() <= kDirectLimit) {
    for (const std::string& name : names_) few_.push_back({FoldedTail(name), name});
  }
}

bool SpecMatcher::FoldedSame(std::string_view a, std::string_view b) {
  using platform::byte_scan::WordAt;
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n < 8) return FoldWord(ShortWordAt(a.data(), n)) == FoldWord(ShortWordAt(b.data(), n));
  // The last word first: names in one folder mostly differ near their end.
  if (FoldWord(WordAt(a.data() + n - 8)) != FoldWord(WordAt(b.data() + n - 8))) return false;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (FoldWord(WordAt(a.data() + i)) != FoldWord(WordAt(b.data() + i))) return false;
  }
  return true;
}

std::string SpecMatcher::Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

std::size_t SpecMatcher::FoldedHash::operator()(std::string_view name) const {
  using platform::byte_scan::WordAt;
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8)
    hash = (hash ^ FoldWord(WordAt(name.data() + i))) * kMultiplier;
  if (i < name.size()) {
    hash = (hash ^ FoldWord(ShortWordAt(name.data() + i, name.size() - i))) * kMultiplier;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool SpecMatcher::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return FoldedSame(a, b);
}

}  // namespace unz

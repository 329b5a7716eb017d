// Spec matching by hash lookup on folded bytes: the cost follows the entry count, and a name
// whose length no specification has is turned away before it is hashed.
#include "engine/unz/spec_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/byte_scan.h"

namespace unz {
namespace {

char FoldChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '\\') return '/';
  return c;
}

// FoldChar on each of eight bytes at once.
std::uint64_t FoldWord(std::uint64_t x) {
  const std::uint64_t lowered = platform::byte_scan::LowerAsciiWord(x);
  const std::uint64_t backslashes = platform::byte_scan::BytesEqualTo(lowered, '\\');
  return lowered ^ ((backslashes >> 7) * ('\\' ^ '/'));
}

using platform::byte_scan::WordAt;

// The `n` bytes at `p`, fewer than eight, padded with zero bytes (which fold to themselves).
std::uint64_t ShortWordAt(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

// The folded last word of a name: its last eight bytes, or all of a shorter one.
std::uint64_t FoldedTail(std::string_view name) {
  const std::size_t n = name.size();
  return FoldWord(n < 8 ? ShortWordAt(name.data(), n) : WordAt(name.data() + n - 8));
}

bool FoldedSame(std::string_view a, std::string_view b) {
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

bool SpecMatcher::MatchesSameLength(std::string_view stored_name) const {
  if (few_.empty()) return names_.find(stored_name) != names_.end();
  const std::uint64_t tail = FoldedTail(stored_name);
  return std::any_of(few_.begin(), few_.end(), [&](const Direct& spec) {
    return spec.tail == tail && FoldedSame(stored_name, spec.folded);
  });
}

std::string SpecMatcher::Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

std::size_t SpecMatcher::FoldedHash::operator()(std::string_view name) const {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) hash = (hash ^ FoldWord(WordAt(name.data() + i))) * kMultiplier;
  if (i < name.size()) {
    hash = (hash ^ FoldWord(ShortWordAt(name.data() + i, name.size() - i))) * kMultiplier;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool SpecMatcher::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return FoldedSame(a, b);
}

}  // namespace unz

// Spec matching by hash lookup on folded bytes: the cost follows the entry count, and a name
// whose length no specification has is turned away before it is hashed.
#include "engine/unz/spec_matcher.h"

#include <algorithm>
#include <cstdint>

namespace unz {
namespace {

char FoldChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '\\') return '/';
  return c;
}

}  // namespace

SpecMatcher::SpecMatcher(const std::vector<std::string>& specs) {
  if (specs.empty() || specs.front() == "*.*") {
    all_ = true;
    return;
  }
  names_.reserve(specs.size());
  for (const std::string& spec : specs) {
    if (spec.size() >= lengths_.size()) lengths_.resize(spec.size() + 1, false);
    lengths_[spec.size()] = true;
    names_.insert(Fold(spec));
  }
  constexpr std::size_t kDirectLimit = 8;
  if (names_.size() <= kDirectLimit) few_.assign(names_.begin(), names_.end());
}

bool SpecMatcher::Matches(std::string_view stored_name) const {
  if (all_) return true;
  if (stored_name.size() >= lengths_.size() || !lengths_[stored_name.size()]) return false;
  if (!few_.empty()) {
    const FoldedEqual equal;
    return std::any_of(few_.begin(), few_.end(),
                       [&](const std::string& spec) { return equal(stored_name, spec); });
  }
  return names_.find(stored_name) != names_.end();
}

std::string SpecMatcher::Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

std::size_t SpecMatcher::FoldedHash::operator()(std::string_view name) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) {
    hash ^= static_cast<unsigned char>(FoldChar(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool SpecMatcher::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

}  // namespace unz

// Spec matching by hash lookup: one fold of each name, so the cost follows the entry count.
#include "engine/unz/spec_matcher.h"

namespace unz {

SpecMatcher::SpecMatcher(const std::vector<std::string>& specs) {
  if (specs.empty() || specs.front() == "*.*") {
    all_ = true;
    return;
  }
  names_.reserve(specs.size());
  for (const std::string& spec : specs) names_.insert(Fold(spec));
}

bool SpecMatcher::Matches(std::string_view stored_name) const {
  return all_ || names_.count(Fold(stored_name)) != 0;
}

std::string SpecMatcher::Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '\\') {
      c = '/';
    }
  }
  return out;
}

}  // namespace unz

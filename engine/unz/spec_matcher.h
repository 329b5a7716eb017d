// Decides which stored entries a run extracts: whole names, ASCII letter case ignored, "/" and
// "\" alike, looked up in a hash set.
#pragma once
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace unz {

class SpecMatcher {
 public:
  // No specifications, or a first one of "*.*", select every entry.
  explicit SpecMatcher(const std::vector<std::string>& specs);
  bool Matches(std::string_view stored_name) const;
  bool MatchesAll() const { return all_; }

  // The comparison form of a name: lower-case ASCII letters, every "\" made "/".
  static std::string Fold(std::string_view name);

 private:
  bool all_ = false;
  std::unordered_set<std::string> names_;
};

}  // namespace unz

// Decides which stored entries a run extracts: whole names, ASCII letter case ignored, "/" and
// "\" alike, looked up in a hash set without building a folded copy of each name.
#pragma once
#include <cstddef>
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
  // Hash and equality on the folded form, so a stored name is looked up as it stands.
  struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  bool all_ = false;
  std::vector<bool> lengths_;  // by length: whether any specification has it
  // A few specifications are compared directly: most names differ within a few bytes, which
  // is cheaper than hashing every byte.
  std::vector<std::string> few_;
  std::unordered_set<std::string, FoldedHash, FoldedEqual> names_;
};

}  // namespace unz

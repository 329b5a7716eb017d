// Decides which stored entries a run extracts: whole names, ASCII letter case ignored, "/" and
// "\" alike, looked up in a hash set without building a folded copy of each name. Names are
// folded and compared eight bytes at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/byte_scan.h"

namespace unz {

class SpecMatcher {
 public:
  // No specifications, or a first one of "*.*", select every entry.
  explicit SpecMatcher(const std::vector<std::string>& specs);
  // Inline, as it runs for every listed entry: most names are turned away by their length, and
  // most of the rest by their last eight bytes.
  bool Matches(std::string_view stored_name) const {
    if (all_) return true;
    if (stored_name.size() >= lengths_.size() || lengths_[stored_name.size()] == 0) return false;
    if (few_.empty()) return names_.find(stored_name) != names_.end();
    const std::uint64_t tail = FoldedTail(stored_name);
    for (const Direct& spec : few_) {
      if (spec.tail == tail && FoldedSame(stored_name, spec.folded)) return true;
    }
    return false;
  }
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

  // FoldChar of the specification rules on each of eight bytes at once.
  static std::uint64_t FoldWord(std::uint64_t word) {
    const std::uint64_t lowered = platform::byte_scan::LowerAsciiWord(word);
    const std::uint64_t backslashes = platform::byte_scan::BytesEqualTo(lowered, '\\');
    return lowered ^ ((backslashes >> 7) * ('\\' ^ '/'));
  }
  // The folded last eight bytes of a name, or all of a shorter one padded with zero bytes.
  static std::uint64_t FoldedTail(std::string_view name) {
    const std::size_t n = name.size();
    return FoldWord(n >= 8 ? platform::byte_scan::WordAt(name.data() + n - 8)
                           : platform::byte_scan::ShortWordAt(name.data(), n));
  }
  static bool FoldedSame(std::string_view a, std::string_view b);

  bool all_ = false;
  std::vector<unsigned char> lengths_;  // by length: 1 when a specification has it
  // A few specifications are compared directly, each behind its folded last eight bytes (or
  // fewer): most names differ there, which is cheaper than hashing every byte.
  struct Direct {
    std::uint64_t tail = 0;
    std::string folded;
  };
  std::vector<Direct> few_;
  std::unordered_set<std::string, FoldedHash, FoldedEqual> names_;
};

}  // namespace unz

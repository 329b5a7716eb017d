// The barezip selection: each specification is matched by its own kind (folder prefix, full
// name, extension pattern, plain name) against the listed entries, all of them in one pass that
// can run while the archive is being listed. Matches come out in specification order, each
// specification's in listing order, duplicates kept.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/global_state.h"

namespace core {

class SpecSelection {
 public:
  explicit SpecSelection(const TStringList& typed_specs);

  // Matches the next listed entry's FileName against every specification.
  void Consider(std::string_view stored_name);
  std::size_t Considered() const { return considered_; }

  std::size_t SpecCount() const { return specs_.size(); }
  const std::string& Typed(std::size_t spec) const { return specs_[spec].typed; }
  bool IsFolderPrefix(std::size_t spec) const;
  bool Matched(std::size_t spec) const { return !specs_[spec].matches.empty(); }
  // Every specification's matches, in specification order.
  TStringList Matches() const;

 private:
  enum class Kind { kFolderPrefix, kFullName, kExtensionPattern, kPlainName };
  struct Spec {
    std::string typed;
    Kind kind = Kind::kPlainName;
    std::string text;  // lower case; a folder prefix without leading delimiters, ending in one
    std::string ext;   // the extension of `text`, for a pattern
    TStringList matches;
  };
  static Spec Classify(std::string_view typed);
  // The rare name that holds a "*": matched on its folder part and its name part without it.
  void ConsiderStarred(std::string_view stored_name);

  std::vector<Spec> specs_;
  std::size_t considered_ = 0;
  std::string starless_;  // reused for names that hold a "*"
};

}  // namespace core

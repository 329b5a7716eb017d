// Specification kinds and the per-entry match. Nothing is built for an entry that matches
// nothing, so a listing of 100,000 entries costs no more memory than the listing itself.
#include "core/spec_selection.h"

#include "platform/byte_scan.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {
namespace {

// Compares `text` with `lower`, which is lower case already, without copying.
bool EqualsLowered(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && platform::SameTextIgnoringCase(text, lower);
}

}  // namespace

SpecSelection::Spec SpecSelection::Classify(std::string_view typed) {
  Spec spec;
  spec.typed = std::string(typed);
  std::string s = platform::LowerCase(typed);
  const std::string_view folder = platform::ExtractFilePath(s);
  const std::string_view name = platform::ExtractFileName(s);
  if (!folder.empty() && name.empty()) {
    // Leading delimiters never name an archive folder: all of them are dropped, once.
    const std::size_t start = s.find_first_not_of(platform::kPathDelimiter);
    const std::string prefix = start == std::string::npos ? std::string() : s.substr(start);
    spec.kind = Kind::kFolderPrefix;
    spec.text = platform::IncludeTrailingDelimiter(prefix);
    return spec;
  }
  if (!folder.empty()) {
    spec.kind = Kind::kFullName;
  } else if (!s.empty() && s[0] == '*') {
    spec.kind = Kind::kExtensionPattern;
    spec.ext = std::string(platform::ExtractFileExt(s));
  }
  spec.text = std::move(s);
  return spec;
}

SpecSelection::SpecSelection(const TStringList& typed_specs) {
  specs_.reserve(typed_specs.size());
  for (const std::string& typed : typed_specs) specs_.push_back(Classify(typed));
}

bool SpecSelection::IsFolderPrefix(std::size_t spec) const {
  return specs_[spec].kind == Kind::kFolderPrefix;
}

void SpecSelection::Consider(std::string_view stored_name) {
  ++considered_;
  const std::string_view folder = platform::ExtractFilePath(stored_name);
  std::string_view name = stored_name.substr(folder.size());
  // "*" never reaches a name part.
  const bool starred = platform::ContainsByte(name, '*');
  if (starred) {
    starless_.clear();
    for (char c : name)
      if (c != '*') starless_.push_back(c);
    name = starless_;
  }
  for (Spec& spec : specs_) {
    bool take = false;
    switch (spec.kind) {
      case Kind::kFolderPrefix:
        take = folder.size() >= spec.text.size() &&
               EqualsLowered(folder.substr(0, spec.text.size()), spec.text);
        break;
      case Kind::kFullName:
        // Only the first such entry is taken. A name without "*" is its stored name whole.
        if (!spec.matches.empty()) break;
        if (!starred) {
          take = EqualsLowered(stored_name, spec.text);
          break;
        }
        take = folder.size() + name.size() == spec.text.size() &&
               EqualsLowered(folder, std::string_view(spec.text).substr(0, folder.size())) &&
               EqualsLowered(name, std::string_view(spec.text).substr(folder.size()));
        break;
      case Kind::kExtensionPattern:
        take = EqualsLowered(platform::ExtractFileExt(name), spec.ext);
        break;
      case Kind::kPlainName:
        take = EqualsLowered(name, spec.text);
        break;
    }
    if (take) spec.matches.push_back(std::string(folder).append(name));
  }
}

TStringList SpecSelection::Matches() const {
  std::size_t count = 0;
  for (const Spec& spec : specs_) count += spec.matches.size();
  TStringList all;
  all.reserve(count);
  for (const Spec& spec : specs_) all.insert(all.end(), spec.matches.begin(), spec.matches.end());
  return all;
}

}  // namespace core

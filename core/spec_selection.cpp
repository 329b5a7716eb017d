// Specification kinds and the per-entry match. Nothing is built for an entry that matches
// nothing, so a listing of 100,000 entries costs no more memory than the listing itself.
#include "core/spec_selection.h"

#include "platform/byte_scan.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {
namespace {

// Compares `text` with `lower`, which is lower case already, without copying. The last eight
// bytes are compared first, here, as most names of a listing differ there.
bool EqualsLowered(std::string_view text, std::string_view lower) {
  using platform::byte_scan::LowerAsciiWord;
  using platform::byte_scan::WordAt;
  if (text.size() != lower.size()) return false;
  const std::size_t n = text.size();
  if (n >= 8 && LowerAsciiWord(WordAt(text.data() + n - 8)) != WordAt(lower.data() + n - 8))
    return false;
  return platform::SameTextIgnoringCase(text, lower);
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
  if (platform::ContainsByte(stored_name, '*')) {
    ConsiderStarred(stored_name);
    return;
  }
  // Without "*" the name is the stored name whole, and each kind is a comparison at one end of
  // it: no split is needed to turn an entry away.
  for (Spec& spec : specs_) {
    bool take = false;
    const std::size_t length = spec.text.size();
    switch (spec.kind) {
      case Kind::kFolderPrefix:
        // The prefix ends in a delimiter, so a name that begins with it lies below it.
        take =
            stored_name.size() >= length && EqualsLowered(stored_name.substr(0, length), spec.text);
        break;
      case Kind::kFullName:
        take = spec.matches.empty() && EqualsLowered(stored_name, spec.text);
        break;
      case Kind::kExtensionPattern:
        take = EqualsLowered(platform::ExtractFileExt(stored_name), spec.ext);
        break;
      case Kind::kPlainName:
        // The specification holds no delimiter: the name part is the end of the stored name
        // after a delimiter, or all of it.
        take = stored_name.size() >= length &&
               EqualsLowered(stored_name.substr(stored_name.size() - length), spec.text) &&
               platform::ExtractFileName(stored_name).size() == length;
        break;
    }
    if (take) spec.matches.emplace_back(stored_name);
  }
}

void SpecSelection::ConsiderStarred(std::string_view stored_name) {
  // "*" never reaches a name part; in a folder part it stays.
  const std::string_view folder = platform::ExtractFilePath(stored_name);
  starless_.clear();
  for (char c : stored_name.substr(folder.size()))
    if (c != '*') starless_.push_back(c);
  const std::string_view name = starless_;
  for (Spec& spec : specs_) {
    bool take = false;
    switch (spec.kind) {
      case Kind::kFolderPrefix:
        take = folder.size() >= spec.text.size() &&
               EqualsLowered(folder.substr(0, spec.text.size()), spec.text);
        break;
      case Kind::kFullName:
        // Only the first such entry is taken.
        take = spec.matches.empty() && folder.size() + name.size() == spec.text.size() &&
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

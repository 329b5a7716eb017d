// The barezip selection: each specification is matched against the listing by its own kind
// (folder prefix, full name, extension pattern, plain name) and the matches go to the run.
#include <string>

#include "core/entry_split.h"
#include "core/frm_main.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {
namespace {

enum class SpecKind { kFolderPrefix, kFullName, kExtensionPattern, kPlainName };

struct Spec {
  SpecKind kind;
  std::string text;  // lower case; a folder prefix without leading delimiters, ending in one
};

Spec ClassifySpec(std::string_view typed) {
  std::string s = platform::LowerCase(typed);
  std::string_view folder = platform::ExtractFilePath(s);
  std::string_view name = platform::ExtractFileName(s);
  if (!folder.empty() && name.empty()) {
    // Leading delimiters never name an archive folder: all of them are dropped, once.
    std::size_t start = s.find_first_not_of(platform::kPathDelimiter);
    std::string prefix = start == std::string::npos ? std::string() : s.substr(start);
    return {SpecKind::kFolderPrefix, platform::IncludeTrailingDelimiter(prefix)};
  }
  if (!folder.empty()) return {SpecKind::kFullName, s};
  if (!s.empty() && s[0] == '*') return {SpecKind::kExtensionPattern, s};
  return {SpecKind::kPlainName, s};
}

}  // namespace

namespace {

// Compares the lower-cased `text` with `lower`, which is lower case already, without copying.
bool EqualsLowered(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && platform::SameTextIgnoringCase(text, lower);
}

}  // namespace

void TfrmMain::SelectSpecifiedEntries() {
  // One pass over the listing per specification; nothing is built per entry, so a listing of
  // 100,000 entries costs no more memory than the listing itself.
  const auto& entries = ZipArchive1.DirEntries();
  TStringList matches;
  std::string scratch;
  for (const std::string& typed : state_.SpecifiedFileList) {
    const Spec spec = ClassifySpec(typed);
    const std::string_view spec_ext = platform::ExtractFileExt(spec.text);
    bool matched = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string_view stored = entries.NameAt(i, scratch);
      const std::string_view folder = platform::ExtractFilePath(stored);
      const std::string_view raw_name = stored.substr(folder.size());
      // "*" never reaches a name part; only names that hold one need a copy.
      std::string starless;
      std::string_view name = raw_name;
      if (raw_name.find('*') != std::string_view::npos) {
        starless = SplitEntryName(stored).name;
        name = starless;
      }
      bool take = false;
      switch (spec.kind) {
        case SpecKind::kFolderPrefix:
          take = folder.size() >= spec.text.size() &&
                 EqualsLowered(folder.substr(0, spec.text.size()), spec.text);
          break;
        case SpecKind::kFullName:
          take = folder.size() + name.size() == spec.text.size() &&
                 EqualsLowered(folder, std::string_view(spec.text).substr(0, folder.size())) &&
                 EqualsLowered(name, std::string_view(spec.text).substr(folder.size()));
          break;
        case SpecKind::kExtensionPattern:
          take = EqualsLowered(platform::ExtractFileExt(name), spec_ext);
          break;
        case SpecKind::kPlainName:
          take = EqualsLowered(name, spec.text);
          break;
      }
      if (!take) continue;
      matches.push_back(std::string(folder).append(name));
      matched = true;
      if (spec.kind == SpecKind::kFullName) break;  // only the first such entry is taken
    }
    if (!matched) {
      services_.console.Write(
          spec.kind == SpecKind::kFolderPrefix
              ? "Err: This specified directory not found in contents of archive. Directory name: " +
                    typed + "\r\n"
              : "Err: This specified file not found in contents of archive. Filename: " + typed +
                    "\r\n");
    }
  }
  if (!matches.empty()) StartUnzip(false, ZipFName, state_.TargetDir, &matches, true);
}

}  // namespace core

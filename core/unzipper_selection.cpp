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

// Lower-cased name parts and folder parts of the listing, computed once for all specifications.
struct ListedEntry {
  EntrySplit split;
  std::string lower_folder;
  std::string lower_name;
  std::string lower_ext;
};

}  // namespace

void TfrmMain::SelectSpecifiedEntries() {
  const auto& entries = ZipArchive1.DirEntries();
  std::vector<ListedEntry> listed;
  listed.reserve(entries.size());
  for (const archive::ZipDirEntry& entry : entries) {
    ListedEntry e{SplitEntryName(entry.FileName), {}, {}, {}};
    e.lower_folder = platform::LowerCase(e.split.folder);
    e.lower_name = platform::LowerCase(e.split.name);
    e.lower_ext = std::string(platform::ExtractFileExt(e.lower_name));
    listed.push_back(std::move(e));
  }

  TStringList matches;
  for (const std::string& typed : state_.SpecifiedFileList) {
    const Spec spec = ClassifySpec(typed);
    bool matched = false;
    switch (spec.kind) {
      case SpecKind::kFolderPrefix:
        for (const ListedEntry& e : listed) {
          if (e.lower_folder.compare(0, spec.text.size(), spec.text) == 0 &&
              e.lower_folder.size() >= spec.text.size()) {
            matches.push_back(e.split.Recorded());
            matched = true;
          }
        }
        break;
      case SpecKind::kFullName:
        for (const ListedEntry& e : listed) {
          if (e.lower_folder.size() + e.lower_name.size() == spec.text.size() &&
              spec.text.compare(0, e.lower_folder.size(), e.lower_folder) == 0 &&
              spec.text.compare(e.lower_folder.size(), std::string::npos, e.lower_name) == 0) {
            matches.push_back(e.split.Recorded());
            matched = true;
            break;  // only the first such entry is taken
          }
        }
        break;
      case SpecKind::kExtensionPattern: {
        const std::string_view ext = platform::ExtractFileExt(spec.text);
        for (const ListedEntry& e : listed) {
          if (e.lower_ext == ext) {
            matches.push_back(e.split.Recorded());
            matched = true;
          }
        }
        break;
      }
      case SpecKind::kPlainName:
        for (const ListedEntry& e : listed) {
          if (e.lower_name == spec.text) {
            matches.push_back(e.split.Recorded());
            matched = true;
          }
        }
        break;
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

// INI files standing in for the registry: one [key path] section per key, Name=Value lines.
// Reads never create anything; a write that cannot be made is reported as false only.
#include "platform/settings_store.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/pending_file.h"

namespace platform {
namespace {

// Serves reads and writes of settings from one cached text per root. TextOf loads a root's file at
// most once, Read scans that text line by line, and Write edits a copy of its lines, replaces the
// file and then puts the new text in the cache, so later reads on the same object see the change.
// FileOf decides the path for both, and an empty path means the root has no store.
constexpr std::string_view kFolder = "quenor-orvane";

// A variable set to empty text counts as unset, so the fallback applies to both.
std::string EnvOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// Accepts LF and CRLF endings: "a\r\nb\n" gives "a" and "b", with no empty line after the last
// newline. Blank lines in between are kept, so Write puts them back.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsSection(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// "[key]". Built by appending: GCC 12 warns falsely (-Wrestrict) about "[" + std::string.
std::string SectionLine(std::string_view key) {
  std::string line("[");
  line.append(key).append("]");
  return line;
}

}  // namespace

std::string IniSettingsStore::FileOf(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kCurrentUser: {
      std::string home = EnvOr("HOME", "");
      // With neither XDG_CONFIG_HOME nor HOME set, the base stays empty and the root has no file,
      // rather than one relative to the current folder.
      std::string base = EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : JoinPath({home, ".config"}));
      return base.empty() ? std::string() : JoinPath({base, kFolder, "current-user.ini"});
    }
    case RegistryRoot::kLocalMachine: {
      std::string dirs = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
      // "/a:/b" gives "/a"; without a colon, find returns npos and substr takes the whole text.
      std::string first = dirs.substr(0, dirs.find(':'));
      return first.empty() ? std::string() : JoinPath({first, kFolder, "local-machine.ini"});
    }
    case RegistryRoot::kClassesRoot:
      return {};
  }
  return {};
}

std::string_view IniSettingsStore::TextOf(RegistryRoot root) {
  if (root == RegistryRoot::kClassesRoot) return {};
  std::optional<std::string>& text =
      root == RegistryRoot::kCurrentUser ? current_user_ : local_machine_;
  if (!text) {
    // Filled before the read, so a missing or oversized file leaves empty text and is not tried
    // again. The view returned below points into this string and holds only until Write replaces
    // it.
    text.emplace();
    const std::string file = FileOf(root);
    if (!file.empty()) ReadWholeFile(file, *text, nullptr, kMaxFileSize);
  }
  return *text;
}

std::string IniSettingsStore::Read(RegistryRoot root, std::string_view key, std::string_view name) {
  const std::string_view text = TextOf(root);
  if (text.empty()) return {};
  const std::string section = SectionLine(key);
  bool in_section = false;
  for (const std::string& line : SplitLines(text)) {
    if (IsSection(line)) {
      in_section = line == section;
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = line.find('=');
    // Only the first "=" divides the line, so "Path=a=b" gives "a=b" for "Path". Names must match
    // exactly, spaces and case included.
    if (eq != std::string::npos && std::string_view(line).substr(0, eq) == name)
      return line.substr(eq + 1);
  }
  return {};
}

bool IniSettingsStore::Write(RegistryRoot root, std::string_view key, std::string_view name,
                             std::string_view value) {
  std::string file = FileOf(root);
  // Turns the class root away too, so the cache update at the end has only two roots to choose
  // from.
  if (file.empty()) return false;
  const std::string folder(ExtractFilePath(file));
  NativeFileSystem files;
  if (!files.CreateFolders(folder)) return false;
  std::vector<std::string> lines = SplitLines(TextOf(root));
  const std::string section = SectionLine(key);
  const std::string entry = std::string(name) + "=" + std::string(value);
  bool in_section = false, written = false;
  // Stays at the end of the list when the wanted section is the last one.
  std::size_t section_end = lines.size();
  bool section_found = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    if (IsSection(lines[i])) {
      if (in_section) {
        section_end = i;
        break;
      }
      in_section = lines[i] == section;
      if (in_section) section_found = true;
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = lines[i].find('=');
    if (eq != std::string::npos && std::string_view(lines[i]).substr(0, eq) == name) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    if (section_found) {
      // For "[a]", "x=1", "[b]", a new name in "a" has section_end 2 and lands just before "[b]".
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), entry);
    } else {
      lines.push_back(section);
      lines.push_back(entry);
    }
  }
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  // Written beside the file under a name of its own and renamed, so a reader never sees half a
  // file and two writers never share one temporary file.
  PendingFile output;
  // The cache changes only after Commit succeeds; on failure, reads keep giving the old text.
  if (!output.Create(folder, ".ini") || !output.Write(out) || !output.Commit(ExtractFileName(file)))
    return false;
  (root == RegistryRoot::kCurrentUser ? current_user_ : local_machine_) = std::move(out);
  return true;
}

}  // namespace platform

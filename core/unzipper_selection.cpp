// The barezip selection: the specifications' matches go to the run, and each specification that
// matched nothing is reported.
#include <string>

#include "core/frm_main.h"
#include "core/spec_selection.h"

namespace core {

void TfrmMain::SelectSpecifiedEntries() {
  const auto& entries = ZipArchive1.DirEntries();
  // The listing matched the entries it read; a selection it did not make starts afresh.
  std::optional<SpecSelection> selection = std::move(listed_selection_);
  listed_selection_.reset();
  if (!selection || selection->Considered() > entries.size())
    selection.emplace(state_.SpecifiedFileList);
  // Entries recovered from local headers come after the listed ones.
  std::string scratch;
  for (std::size_t i = selection->Considered(); i < entries.size(); ++i)
    selection->Consider(entries.NameAt(i, scratch));

  for (std::size_t spec = 0; spec < selection->SpecCount(); ++spec) {
    if (selection->Matched(spec)) continue;
    const std::string& typed = selection->Typed(spec);
    services_.console.Write(
        selection->IsFolderPrefix(spec)
            ? "Err: This specified directory not found in contents of archive. Directory name: " +
                  typed + "\r\n"
            : "Err: This specified file not found in contents of archive. Filename: " + typed +
                  "\r\n");
  }
  const TStringList matches = selection->Matches();
  if (!matches.empty()) StartUnzip(false, ZipFName, state_.TargetDir, &matches, true);
}

}  // namespace core

// The head of the entry selection (both programs) and the Office selection of docsalv: the parts
// the converters need, with stale copies removed from the target folder first.
#include "core/entry_split.h"
#include "core/frm_main.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {
namespace {

constexpr std::string_view kNoDocOrTarget =
    "Err: Failing to get Office 2007 doc filename or target directory name.";
constexpr std::string_view kNoArchiveOrTarget =
    "Err: Failing to get filename or target directory name.";

}  // namespace

// Part names are case-insensitive in the package format: a fixed part stored as
// Word/Document.xml is requested, and read, by its stored name. An entry spelt exactly as asked
// wins over one that differs in case; a part the listing lacks is still asked for by its name.
std::string TfrmMain::ListedPartName(const std::string& name) const {
  std::string found;
  for (const archive::ZipDirEntry& entry : ZipArchive1.DirEntries()) {
    const std::string recorded = SplitEntryName(entry.FileName).Recorded();
    if (recorded == name) return recorded;
    if (found.empty() && platform::SameTextIgnoringCase(recorded, name)) found = recorded;
  }
  return found.empty() ? name : found;
}

void TfrmMain::BeforeExtracting(std::string_view target_dir, bool with_dirs, bool overwrite,
                                bool all_entries) {
  if (ZipFName.empty() || target_dir.empty()) {
    services_.dialogs.Beep();
    services_.console.Write(deliverable_ == Deliverable::kDocsalv ? kNoDocOrTarget
                                                                  : kNoArchiveOrTarget);
    return;
  }
  // One run at a time beside one document: a second run waits here until the first has
  // extracted and converted, then does its own work. Without locks (some network file systems)
  // the run goes on unlocked.
  document_lock_.Acquire(ZipFName);
  RadioExtractWithDir = with_dirs ? 1 : 0;
  RadioOverwrite = overwrite ? 1 : 0;
  // Whether the folder could be made is the extraction run's to report.
  if (!services_.files.FolderExists(target_dir)) services_.files.CreateFolders(target_dir);
  if (all_entries) {
    StartUnzip(false, ZipFName, state_.TargetDir, nullptr, false);
    return;
  }
  if (deliverable_ == Deliverable::kDocsalv)
    SelectOfficeEntries();
  else
    SelectSpecifiedEntries();
}

void TfrmMain::SelectOfficeEntries() {
  state_.SlideEntryList.clear();
  state_.WorksheetEntryList.clear();
  TStringList selection;
  const std::string ext = platform::LowerCase(platform::ExtractFileExt(ZipFName));

  state_.WordDocumentEntry = ListedPartName(platform::JoinPath({"word", "document.xml"}));
  state_.SharedStringsEntry = ListedPartName(platform::JoinPath({"xl", "sharedStrings.xml"}));
  state_.WorkbookEntry = ListedPartName(platform::JoinPath({"xl", "workbook.xml"}));

  if (ext == ".docx") {
    selection.push_back(state_.WordDocumentEntry);
    selection.push_back(ListedPartName(platform::JoinPath({"word", "_Rels", "document.xml.rels"})));
    if (!DeleteStaleCopies(selection, false)) return;
  } else if (ext == ".pptx") {
    const std::string slides = platform::FolderName({"ppt", "slides"});
    for (const archive::ZipDirEntry& entry : ZipArchive1.DirEntries()) {
      EntrySplit split = SplitEntryName(entry.FileName);
      if (platform::LowerCase(split.folder) == slides) selection.push_back(split.Recorded());
    }
    if (!DeleteStaleCopies(selection, false)) return;
    state_.SlideEntryList = selection;
  } else if (ext == ".xlsx") {
    const std::string worksheets = platform::FolderName({"xl", "worksheets"});
    const std::string worksheet_rels = platform::FolderName({"xl", "worksheets", "_rels"});
    const std::string media = platform::FolderName({"xl", "media"});
    const std::string drawings = platform::FolderName({"xl", "drawings"});
    const std::string drawing_rels = platform::FolderName({"xl", "drawings", "_rels"});
    for (const archive::ZipDirEntry& entry : ZipArchive1.DirEntries()) {
      EntrySplit split = SplitEntryName(entry.FileName);
      const std::string folder = platform::LowerCase(split.folder);
      if (folder == worksheets) {
        selection.push_back(split.Recorded());
        state_.WorksheetEntryList.push_back(split.Recorded());
      } else if (folder == worksheet_rels || folder == media || folder == drawings ||
                 folder == drawing_rels) {
        selection.push_back(split.Recorded());
      }
    }
    selection.push_back(state_.SharedStringsEntry);
    selection.push_back(state_.WorkbookEntry);
    if (!DeleteStaleCopies(selection, true)) return;
  }

  StartUnzip(false, ZipFName, state_.TargetDir, &selection, true);
  state_.OfficePartsExtracted = true;
}

// Deletes the copies an earlier run left where the run will write. False (selection abandoned)
// when one of them cannot be deleted; copies deleted before that stay deleted. The folders are
// walked without following links: a copy reachable only through a link lies outside the target
// folder and counts as one that cannot be deleted.
bool TfrmMain::DeleteStaleCopies(const TStringList& names, bool workbook) {
  const std::string base = platform::IncludeTrailingDelimiter(state_.TargetDir);
  std::size_t refused = 0;
  if (services_.files.RemoveFilesBelow(base, names, &refused)) return true;
  services_.console.Write(
      "Err: Failing to delete the existed file: " + platform::ShownName(base + names[refused]) +
      ". Extracting has been terminated.\r\n");
  if (workbook) state_.WorksheetEntryList.clear();
  return false;
}

}  // namespace core

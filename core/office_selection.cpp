// The head of the entry selection (both programs) and the Office selection of docsalv: the parts
// the converters need, with stale copies removed from the target folder first.
#include <utility>
#include <vector>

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

namespace {

// Part names are case-insensitive in the package format: a fixed part stored as
// Word/Document.xml is requested, and read, by its stored name. Offered the recorded names of
// the listing, it keeps for each wanted name the entry spelt exactly as asked, else the first
// that differs only in case; a part the listing lacks is still asked for by its own name.
class FixedPartNames {
 public:
  explicit FixedPartNames(TStringList wanted)
      : wanted_(std::move(wanted)), found_(wanted_.size()), exact_(wanted_.size(), false) {}
  void Offer(const std::string& recorded) {
    for (std::size_t k = 0; k < wanted_.size(); ++k) {
      if (exact_[k]) continue;
      if (recorded == wanted_[k]) {
        found_[k] = recorded;
        exact_[k] = true;
      } else if (found_[k].empty() && platform::SameTextIgnoringCase(recorded, wanted_[k])) {
        found_[k] = recorded;
      }
    }
  }
  const std::string& operator[](std::size_t k) const {
    return found_[k].empty() ? wanted_[k] : found_[k];
  }

 private:
  TStringList wanted_;
  TStringList found_;
  std::vector<bool> exact_;
};

}  // namespace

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

  if (ext == ".docx") {
    FixedPartNames fixed({platform::JoinPath({"word", "document.xml"}),
                          platform::JoinPath({"word", "_Rels", "document.xml.rels"})});
    for (const archive::ZipDirEntry& entry : ZipArchive1.DirEntries())
      fixed.Offer(SplitEntryName(entry.FileName).Recorded());
    state_.WordDocumentEntry = fixed[0];
    selection.push_back(fixed[0]);
    selection.push_back(fixed[1]);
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
    FixedPartNames fixed({platform::JoinPath({"xl", "sharedStrings.xml"}),
                          platform::JoinPath({"xl", "workbook.xml"})});
    for (const archive::ZipDirEntry& entry : ZipArchive1.DirEntries()) {
      EntrySplit split = SplitEntryName(entry.FileName);
      fixed.Offer(split.Recorded());
      const std::string folder = platform::LowerCase(split.folder);
      if (folder == worksheets) {
        selection.push_back(split.Recorded());
        state_.WorksheetEntryList.push_back(split.Recorded());
      } else if (folder == worksheet_rels || folder == media || folder == drawings ||
                 folder == drawing_rels) {
        selection.push_back(split.Recorded());
      }
    }
    state_.SharedStringsEntry = fixed[0];
    state_.WorkbookEntry = fixed[1];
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

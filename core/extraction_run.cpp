// StartUnzip: one extraction run over the open archive, in one call when the quick space check
// passes, else in batches; the current folder is restored and collected errors printed at the end.
#include <exception>

#include "core/batch_extraction.h"
#include "core/frm_main.h"
#include "platform/path.h"

namespace core {
namespace {

// Unpacks the open archive into a target folder. StartUnzip prepares the component's options and
// picks the route: a single Extract call, or a batch plan that calls back into ControllerBatchHost
// to measure, extract and report. On both routes component_calls_ stays raised, so a close
// requested by a message waits until the component has returned. Exceptions from Extract are
// caught on either route, which lets the closing steps run.
constexpr std::string_view kFatalDll = "Err: Error in Extraction. Fatal DLL Exception.";
constexpr std::string_view kTooLittleSpace =
    "Err: Terminated. Not enough free disk space on target location. Please make sure there is "
    "over 100 KB free.";
constexpr std::string_view kNothingFitsQuestion =
    "Interrupted. Not enough free disk space on target location. \r\nWould you like to free more "
    "disk space on target location and retry again?";
constexpr std::string_view kNothingFits =
    "Interrupted. Not enough free disk space on target location.";

// Ties the batch plans to the form for one run. It holds the form by reference, so it must not
// outlive it, and it measures the same drive before each batch.
class ControllerBatchHost final : public IBatchHost {
 public:
  ControllerBatchHost(TfrmMain& main, std::string drive) : main_(main), drive_(std::move(drive)) {}
  std::optional<std::uint64_t> MeasureFreeSpace() override {
    bool known = false;
    std::uint64_t free = main_.FreeDiskSpace(drive_, known);
    // An unknown size must not pass for zero: ExtractListInBatches keeps its last stride when
    // nothing was measured, but stops at 0 as too little space.
    return known ? std::optional<std::uint64_t>(free) : std::nullopt;
  }
  bool ExtractBatch(const TStringList& batch) override {
    // Assigned, not appended, so the names of the batch before are not asked for again.
    main_.ZipArchive1.FSpecArgs = batch;
    try {
      main_.ZipArchive1.Extract();
    } catch (...) {
      main_.services().console.Write(kFatalDll);
      // False ends the batch plan; the exception goes no further, so StartUnzip still lowers
      // component_calls_ and restores the folder.
      return false;
    }
    return true;
  }
  void ReportTooLittleSpace() override {
    main_.services().dialogs.Beep();
    main_.services().console.Write(kTooLittleSpace);
  }
  bool AskRetryWhenNothingFits() override {
    // barezip does not ask: the false, with an empty batch, ends ExtractArchiveInBatches.
    // Otherwise a yes makes it measure again and retry the same entry.
    if (main_.deliverable() == Deliverable::kBarezip) {
      main_.services().console.Write(kNothingFits);
      return false;
    }
    main_.services().dialogs.Beep();
    return main_.services().dialogs.YesNoBox(kNothingFitsQuestion);
  }

 private:
  TfrmMain& main_;
  std::string drive_;
};

}  // namespace

// Returns 0 both for a full drive and for a failed measurement; known tells them apart.
std::uint64_t TfrmMain::FreeDiskSpace(std::string_view drive, bool& known) {
  known = false;
  if (drive.empty()) return 0;
  std::optional<std::uint64_t> free =
      services_.files.FreeSpace(platform::IncludeTrailingDelimiter(drive));
  known = free.has_value();
  return free.value_or(0);
}

bool TfrmMain::CheckDriveSpace(std::string_view drive) {
  if (drive.empty()) return false;
  std::optional<std::uint64_t> free =
      services_.files.FreeSpaceByClusters(platform::IncludeTrailingDelimiter(drive));
  // A 30 MB archive needs 60 MB free to pass. A drive that cannot be measured fails too, which
  // sends the run to the batches instead of ending it.
  return free && *free >= 2 * ZipArchive1.ArchiveSize();
}

void TfrmMain::StartUnzip(bool show_list, std::string_view archive_name,
                          std::string_view extract_dir, const TStringList* list, bool use_list) {
  (void)show_list;     // the interactive refresh is not part of these programs
  (void)archive_name;  // the run works on the archive open in the component
  if (extract_dir.empty()) {
    services_.console.Write("Err: Empty name of target directory");
    return;
  }
  // Read before the folder changes: both the "Current" choice of TempDir and the restoring at the
  // end need the caller's folder.
  const std::string saved_dir = services_.files.CurrentFolder();
  services_.files.SetCurrentFolder(extract_dir);
  // Errors collected while the archive was being opened are dropped here, so the closing message
  // covers this run alone.
  state_.ExtractErrorLog.clear();

  ZipArchive1.Verbose = false;
  ZipArchive1.ExtrBaseDir = std::string(extract_dir);
  ZipArchive1.ExtrOptions = 0;
  // Any other setting leaves TempDir as the component already has it.
  if (state_.ZipTempIs == "WinTemp")
    ZipArchive1.TempDir =
        state_.WindowsDir.empty() ? std::string("Temp") : platform::FolderPartOf(state_.WindowsDir);
  else if (state_.ZipTempIs == "Current")
    ZipArchive1.TempDir = saved_dir;
  else if (state_.ZipTempIs == "Target")
    ZipArchive1.TempDir = platform::FolderPartOf(extract_dir);
  ZipArchive1.PasswordReqCount = 3;
  mnuTerminate = true;
  Gauge1 = Gauge{0, 0, 0, true};
  Gauge2 = Gauge{0, 0, 0, true};
  if (RadioExtractWithDir == 1) ZipArchive1.ExtrOptions |= archive::ExtrDirNames;
  if (RadioOverwrite == 1) ZipArchive1.ExtrOptions |= archive::ExtrOverWrite;

  std::string drive = platform::DrivePart(extract_dir);
  if (!drive.empty()) drive = platform::IncludeTrailingDelimiter(drive);

  ++component_calls_;
  if (CheckDriveSpace(drive)) {
    if (use_list && list != nullptr) ZipArchive1.FSpecArgs = *list;
    try {
      ZipArchive1.Extract();
    } catch (...) {
      services_.console.Write(kFatalDll);
    }
  } else {
    ControllerBatchHost host(*this, drive);
    if (use_list) {
      const TStringList no_names;
      ExtractListInBatches(list != nullptr ? *list : no_names, host);
    } else {
      ExtractArchiveInBatches(ZipArchive1.DirEntries(), host);
    }
  }
  // A multi-disk set was joined once for all the batches of this run.
  ZipArchive1.DiscardJoinedCopy();
  // Lowered only after the joined copy is discarded: the close that follows empties the
  // component's archive name, so it has to come after all work on the archive.
  --component_calls_;
  CloseArchiveIfRequested();

  mnuTerminate = false;
  services_.files.SetCurrentFolder(saved_dir);
  Gauge1 = Gauge{};
  Gauge2 = Gauge{};
  // ZipArchive1Message fills this log while Extract runs, so the errors of all batches come out in
  // one message.
  if (!state_.ExtractErrorLog.empty())
    PopUp_ErrorMessage(deliverable_ == Deliverable::kDocsalv
                           ? "Error occurred when extracting file(s)"
                           : "\r\nError occurred when extracting file(s)");
}

}  // namespace core

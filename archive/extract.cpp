// Extract: the checks before an extraction, the engine's parameter block filled from the
// settings, the call, and the clean-up that happens whatever the outcome.
#include <new>

#include "archive/archive_impl.h"
#include "platform/path.h"

namespace archive {
namespace {

// Runs one extraction from precondition checks to clean-up. Extract makes sure there is a listing,
// joins a multi-disk set when needed, takes a hold on the unzip library and hands over to
// RunEngine, which translates the owner's settings into the parameter block and makes the blocking
// call. During that call the engine reports through EngineCallback, which shares err_code, the
// counters and the handler failure state with this code. Errors thrown on the way end in Extract
// as reports, so the restoring steps after its catch blocks still run.
constexpr std::int32_t kTrue = -1;
constexpr std::int32_t Flag(bool value) { return value ? kTrue : 0; }
constexpr std::string_view kEverything = "*.*";
constexpr std::string_view kFatalDllSuffix = "fatal Dll error";

}  // namespace

void TZipArchive::Impl::Extract() {
  // An event handler may call Extract again during a run. This return comes before the guard
  // below, so the nested call leaves the running extraction's FSpecArgs alone.
  if (extracting) return;
  struct SpecsEmptied {
    std::vector<std::string>& specs;
    ~SpecsEmptied() { specs.clear(); }
  } specs_emptied{owner.FSpecArgs};

  if (zip_file_name.empty()) {
    ReportNotice(kMsgNoZipFile);
    return;
  }
  if (!files.FileExists(zip_file_name)) {
    ReportNotice(kMsgInputMissing);
    return;
  }
  if (listing.entries.empty()) {
    List();
    if (listing.entries.empty()) {
      // A code already set by the listing attempt stands; the general notice is only for an empty
      // result without one.
      if (err_code == 0) ReportNotice(kMsgCannotOpen);
      return;
    }
  }

  extracting = true;
  const std::uint32_t saved_request_count = owner.PasswordReqCount;
  if (owner.Unattended && owner.Password.empty() && !owner.OnPasswordError) {
    owner.PasswordReqCount = 0;
    ReportNotice(kMsgUnattendedExtract);
  }

  // Set only once Take has succeeded, so a failed load or join releases no hold that was never
  // taken.
  bool held = false;
  try {
    std::string archive_path = zip_file_name;
    if (multi_disk) {
      if (!joined_copy)
        JoinParts(platform::MakeAbsolute(zip_file_name, files.CurrentFolder()), end_record);
      archive_path = joined_copy->Path();
    }
    unz.Take(kHoldExtraction, LibraryPath(unz.FileName()), true);
    held = true;
    RunEngine(archive_path);
  } catch (const ZipError& error) {
    ReportError(error);
  } catch (...) {
    ReportNotice(kMsgFatalUnzDll);
  }

  owner.PasswordReqCount = saved_request_count;
  if (held) unz.Release(kHoldExtraction);
  extracting = false;
}

void TZipArchive::Impl::RunEngine(const std::string& archive_path) {
  auto exec = reinterpret_cast<UnzEngineExecFn>(unz.Symbol("UnzEngineExec"));
  if (exec == nullptr) throw ZipError(kMsgLibraryTooOld, {unz.FileName()});

  const unsigned options = owner.ExtrOptions;
  UnzExecParams params{};
  // The engine only needs to know whether it may talk to the user; it never uses the value.
  params.handle = owner.Unattended ? nullptr : static_cast<void*>(&dialogs);
  // EngineCallback casts the caller pointer back to Impl*, so exactly this type has to go in.
  params.caller = this;
  params.version = unz.Version();
  params.callback = &Impl::EngineCallback;
  params.trace = Flag(owner.Trace);
  params.password = owner.Password.c_str();
  params.test = Flag((options & ExtrTest) != 0);
  params.reserved40 = kTrue;
  params.verbose = Flag(owner.Verbose || owner.Trace);
  params.update = Flag((options & ExtrUpdate) != 0);
  // Update wins when both options are set, so the engine is never given both flags.
  params.freshen = params.update != 0 ? 0 : Flag((options & ExtrFreshen) != 0);
  params.directories = Flag((options & ExtrDirNames) != 0);
  params.overwrite = Flag((options & ExtrOverWrite) != 0);

  const std::string base_dir = owner.ExtrBaseDir;
  if (!base_dir.empty()) {
    if (options & ExtrForceDirs) files.CreateFolders(base_dir);
    if (!files.FolderExists(base_dir)) throw ZipError(kMsgExtractDirMissing, {base_dir});
    params.extract_base_dir = base_dir.c_str();
  }

  // The specs hold bare pointers into these strings, so a local copy keeps them valid during the
  // call even if a handler changes FSpecArgs.
  const std::vector<std::string> spec_texts = owner.FSpecArgs;
  std::vector<UnzFileSpec> specs;
  // A leading "*.*" drops the whole list, later specs included: the engine gets a count of 0 and a
  // null pointer.
  if (!spec_texts.empty() && spec_texts.front() != kEverything) {
    specs.reserve(spec_texts.size());
    for (const std::string& text : spec_texts) {
      UnzFileSpec spec{};
      spec.spec = text.c_str();
      specs.push_back(spec);
    }
  }
  params.spec_count = static_cast<std::int32_t>(specs.size());
  params.specs = specs.empty() ? nullptr : specs.data();
  params.zip_file_name = archive_path.c_str();
  params.password_req_count = static_cast<std::int32_t>(owner.PasswordReqCount);
  params.seven = 7;

  handler_failed = false;
  handler_failure.clear();
  item_counter = 0;
  total_counter = 0;

  // Each hold is its own bit: with extraction (2) and call (4) the value is 6, and releasing the
  // call leaves 2, so the library stays loaded until Extract lets go.
  unz.Take(kHoldCall, LibraryPath(unz.FileName()), true);
  const std::int32_t result = exec(&params);
  unz.Release(kHoldCall);

  // HandleCallback clears this flag when the engine passes the failure on as message 9, which
  // prevents a second report here.
  if (handler_failed) {
    // A handler failed and the engine did not pass the failure on: say so once.
    handler_failed = false;
    err_code = 9;
    ReportEngineMessage(9, "Exception in Event " + handler_failure);
  }
  if (result < 0) ReportNotice(kMsgFatalZipDll, kFatalDllSuffix);
}

}  // namespace archive

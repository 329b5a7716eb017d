// Start-up (FormCreate), the settings load, the registry routines and shutdown of the controller.
#include <exception>

#include "core/frm_main.h"
#include "platform/path.h"

namespace core {
namespace {

constexpr std::string_view kNoWindowsFolder =
    "Failing to get folder name of Windows. Quenor Orvane v3.1 cannot get this folder name, it "
    "does not know where to create temporary folder under Windows. This problem is rare. If you "
    "still have problem, contact Author. Press OK to quit.";
constexpr std::string_view kNoSystemFolder = "Failing to get folder name of Windows System.";
constexpr std::string_view kDllFatal = "Fatal error to load Dll file. Program will be terminated";

}  // namespace

// ZipArchive1 is declared before deliverable_ and services_, so it is built first and must take
// its services from the parameter: the reference member is not bound yet at that point.
TfrmMain::TfrmMain(Deliverable deliverable, platform::Services& services)
    : ZipArchive1(services.console, services.dialogs, services.files),
      deliverable_(deliverable),
      services_(services) {
  // Event bindings are in place before anything can raise an event.
  ZipArchive1.OnMessage = [this](int code, const std::string& text) {
    ZipArchive1Message(code, text);
  };
  // Each handler captures this, so the bindings hold only while the controller stays at one
  // address; the deleted copy operations keep it there.
  ZipArchive1.OnProgress = [this](archive::ProgressType type, const std::string& name,
                                  std::uint32_t size) { ZipArchive1Progress(type, name, size); };
  ZipArchive1.OnItemProgress = [this](const std::string& item, std::uint32_t total, int per_cent) {
    ZipArchive1ItemProgress(item, total, per_cent);
  };
  ZipArchive1.OnPasswordError = [this](bool is_zip, std::string& password,
                                       const std::string& for_file, std::uint32_t& repeat,
                                       archive::PasswordButton& action) {
    ZipArchive1PasswordError(is_zip, password, for_file, repeat, action);
  };
  FormCreate();
}

// Destroying the archive component (a member) unloads the engine libraries; nothing is written.
TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
  ZipFName.clear();
  if (deliverable_ == Deliverable::kDocsalv) {
    // 27 places: the "-1" filler at index 0, then "A" to "Z". Index 1 gives "A", 3 gives "C" and
    // 26 gives "Z", so a column number counted from 1 indexes the list directly.
    state_.ColumnLetterList.reserve(27);
    state_.ColumnLetterList.emplace_back("-1");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      state_.ColumnLetterList.emplace_back(1, letter);
  }
  ZipArchive1.AddCompLevel = 6;
  state_.ProgramDir = services_.system.ProgramFolder();
  ZipArchive1.ProgramDir = state_.ProgramDir;

  if (std::optional<std::string> windows = services_.system.WindowsFolder()) {
    state_.WindowsDir = platform::IncludeTrailingDelimiter(*windows);
  } else {
    services_.dialogs.ErrorBox(kNoWindowsFolder);
    // Only records the request: start-up still runs to its end with WindowsDir left empty, and the
    // owner has to ask TerminateRequested() after construction.
    terminate_requested_ = true;
  }
  // A missing system folder is merely reported; the path is not kept and no termination is
  // requested.
  if (!services_.system.SystemFolder()) services_.dialogs.InformationBox(kNoSystemFolder);

  // Both loads share one try, so when the first throws the second is not attempted. Catching
  // everything here lets the constructor finish, and the failure reaches the owner as a flag
  // instead of an exception.
  try {
    ZipArchive1.Load_Zip_Dll();
    ZipArchive1.Load_Unz_Dll();
  } catch (...) {
    services_.dialogs.ErrorBox(kDllFatal);
    terminate_requested_ = true;
  }

  LoadSettings();
  RecordInstallingUser();
}

// The comparison is case-sensitive: a stored "Target" is kept, while "target" or an empty value
// ends as "WinTemp".
void TfrmMain::LoadSettings() {
  // Only the temporary-folder choice matters outside the interactive manager; the windows-temp
  // choice is the default unless the stored text is exactly one of the other two.
  std::string choice;
  ReadIniFromReg(kSettingsKey, "RadioBtnZipTemp", choice);
  if (choice == "Current")
    Set_ZipTempIs("Current");
  else if (choice == "Target")
    Set_ZipTempIs("Target");
  else
    Set_ZipTempIs("WinTemp");
}

// The first name recorded stays: a later start under another user reads a non-empty value and
// writes nothing. While the value still reads as empty, each start tries the write again.
void TfrmMain::RecordInstallingUser() {
  std::string name;
  UserID(name);
  if (name.empty()) name = "Default";
  std::string installed_by;
  ReadRegLocalMachine(kSettingsKey, "Installed By", installed_by);
  if (installed_by.empty()) WriteRegLocalMachine(kSettingsKey, "Installed By", name);
}

// Reads the per-user root, whereas ReadRegLocalMachine reads the machine-wide one; both replace
// whatever value held before.
void TfrmMain::ReadIniFromReg(std::string_view key, std::string_view name, std::string& value) {
  value = services_.settings.Read(platform::RegistryRoot::kCurrentUser, key, name);
}

void TfrmMain::ReadRegLocalMachine(std::string_view key, std::string_view name,
                                   std::string& value) {
  value = services_.settings.Read(platform::RegistryRoot::kLocalMachine, key, name);
}

void TfrmMain::WriteRegLocalMachine(std::string_view key, std::string_view name,
                                    std::string_view value) {
  // Without the right to write, nothing happens and nothing is reported.
  services_.settings.Write(platform::RegistryRoot::kLocalMachine, key, name, value);
}

void TfrmMain::UserID(std::string& name) { name = services_.system.UserName(); }

// Stores the text unchecked; LoadSettings is what narrows it to the three known choices.
void TfrmMain::Set_ZipTempIs(std::string_view value) { state_.ZipTempIs = std::string(value); }

}  // namespace core

// Handlers of the archive component's four events: messages, progress, item progress, passwords.
#include "core/frm_main.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {
namespace {

// Turns what the archive component reports into the form's state: messages are logged, progress
// moves two gauges and password requests become dialogs. Message and password handling work
// together with StartUnzip, which empties the error log and sets the password count before a run
// and prints the log after it.
constexpr std::string_view kCheckdirPrefix = "checkdir error:";
constexpr std::string_view kWrongPassword = "Wrong password! File will be skipped.";
constexpr std::string_view kPasswordCaption = "Quenor Orvane v3.1...Input Password";
constexpr std::string_view kPasswordPrompt = "Protected:   ";

}  // namespace

void TfrmMain::ZipArchive1Message(int err_code, const std::string& message) {
  memOutput.push_back(message);
  // With Unattended set, a positive code matches neither branch: it reaches memOutput but is not
  // collected as an error and closes nothing.
  if (err_code > 0 && !ZipArchive1.Unattended) {
    state_.ExtractErrorLog.append(message).append("\r\n");
    // Not a valid archive, or the last disk of a set is wanted: the archive is closed.
    if (err_code >= 11036 && err_code <= 11038) {
      close_requested_ = true;
      // SetZipFile and StartUnzip raise component_calls_ around their calls and carry out the
      // close afterwards. Closing while the count is above zero would call SetZipFileName from
      // inside the component's own operation.
      if (component_calls_ == 0) CloseArchiveIfRequested();
    }
  } else if (err_code == 0 && message.compare(0, kCheckdirPrefix.size(), kCheckdirPrefix) == 0) {
    state_.ExtractErrorLog.append(message).append("\r\n");
  }
}

void TfrmMain::ZipArchive1Progress(archive::ProgressType progr_type, const std::string& filename,
                                   std::uint32_t file_size) {
  (void)filename;
  switch (progr_type) {
    case archive::ProgressType::NewFile:
      Gauge2.max = file_size;
      Gauge2.progress = 0;
      Gauge1.progress += 1;
      break;
    case archive::ProgressType::ProgressUpdate:
      // Here file_size is the amount to add, whereas for NewFile it is the gauge's full range.
      Gauge2.progress += file_size;
      break;
    case archive::ProgressType::EndOfBatch:
      Gauge2 = Gauge{};
      break;
    default:
      break;
  }
}

void TfrmMain::ZipArchive1ItemProgress(const std::string& item, std::uint32_t total_size,
                                       int per_cent) {
  (void)item;
  (void)total_size;
  (void)per_cent;
}

void TfrmMain::ZipArchive1PasswordError(bool is_zip_action, std::string& new_password,
                                        const std::string& for_file, std::uint32_t& repeat_count,
                                        archive::PasswordButton& action) {
  (void)is_zip_action;
  // The count chooses the reaction: 3 asks, 2 beeps and asks, 1 or 0 reports a wrong password and
  // cancels without asking.
  if (repeat_count <= 1) {
    services_.dialogs.ErrorBox(kWrongPassword);
    new_password.clear();
    action = archive::PasswordButton::pwbCancel;
    return;
  }
  if (repeat_count == 2) services_.dialogs.Beep();
  std::string prompt(kPasswordPrompt);
  prompt.append(platform::ShownName(platform::ExtractFileName(for_file)));
  platform::PasswordAnswer answer = services_.dialogs.PasswordDialog(kPasswordCaption, prompt);
  // Any button but OK gives an empty password, which also replaces the one stored in the
  // component.
  new_password = answer.button == platform::PasswordButton::kOk ? answer.password : std::string();
  ZipArchive1.Password = new_password;
  switch (answer.button) {
    case platform::PasswordButton::kOk:
      action = archive::PasswordButton::pwbOk;
      break;
    case platform::PasswordButton::kCancel:
      action = archive::PasswordButton::pwbCancel;
      break;
    case platform::PasswordButton::kCancelAll:
      action = archive::PasswordButton::pwbCancelAll;
      // Only this answer zeroes the count; StartUnzip sets it back to 3 for the next run.
      ZipArchive1.PasswordReqCount = 0;
      break;
  }
}

}  // namespace core

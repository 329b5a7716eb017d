// Modal boxes and the beep. On a terminal they are drawn on /dev/tty and answered there;
// without one they never wait: the text goes to standard error and the default answer is taken.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class IConsole;

// The captions of the boxes, which also name a box's line on standard error where none can be
// shown: the same on every system.
inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kInformationCaption = "Information";
inline constexpr std::string_view kQuestionCaption = "Question";
inline constexpr std::string_view kInsertDiskCaption = "Insert disk";

enum class PasswordButton { kOk, kCancel, kCancelAll };

struct PasswordAnswer {
  PasswordButton button = PasswordButton::kCancel;
  std::string password;  // empty unless OK was chosen
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual void ErrorBox(std::string_view text) = 0;        // OK button
  virtual void InformationBox(std::string_view text) = 0;  // OK button
  virtual bool YesNoBox(std::string_view text) = 0;        // true = Yes; default No
  virtual PasswordAnswer PasswordDialog(std::string_view caption, std::string_view prompt) = 0;
  virtual bool InsertDiskBox(std::string_view text) = 0;  // true = OK; default Cancel
  virtual void Beep() = 0;
};

#ifdef _WIN32
// The system's message boxes, with the captions, buttons and default answers of each box; the
// password dialog is a small dialog of its own.
class MessageBoxDialogs final : public IDialogs {
 public:
  void ErrorBox(std::string_view text) override;
  void InformationBox(std::string_view text) override;
  bool YesNoBox(std::string_view text) override;
  PasswordAnswer PasswordDialog(std::string_view caption, std::string_view prompt) override;
  bool InsertDiskBox(std::string_view text) override;
  void Beep() override;
};
#else
class TerminalDialogs final : public IDialogs {
 public:
  // `console` is flushed before any box is drawn, so the box follows what was written.
  explicit TerminalDialogs(IConsole& console);
  void ErrorBox(std::string_view text) override;
  void InformationBox(std::string_view text) override;
  bool YesNoBox(std::string_view text) override;
  PasswordAnswer PasswordDialog(std::string_view caption, std::string_view prompt) override;
  bool InsertDiskBox(std::string_view text) override;
  void Beep() override;

 private:
  // A box with one button, OK.
  void OkBox(std::string_view caption, std::string_view text);
  IConsole& console_;
};
#endif

}  // namespace platform

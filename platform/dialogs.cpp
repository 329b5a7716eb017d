// Modal boxes drawn on the controlling terminal. Without one (pipes, CI) a box never waits: its
// text goes to standard error and the default answer is taken. Nothing goes to standard output.
#include "platform/dialogs.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console.h"
#include "platform/descriptor.h"
#include "platform/file_calls.h"

namespace platform {
namespace {

// The controlling terminal, opened for one box and closed after it.
class Terminal {
 public:
  // The open fails when the process has no controlling terminal; available() is then false and
  // each box takes its default answer. Redirected standard streams play no part in this.
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  bool available() const { return fd_.valid(); }
  void Write(std::string_view text) const { WriteAllToFd(fd_.get(), text.data(), text.size()); }
  // One line without its line end; false at end of input.
  bool ReadLine(std::string& line, bool echo) const {
    termios saved{};
    bool restore = false;
    if (!echo && ::tcgetattr(fd_.get(), &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      // TCSAFLUSH also discards unread input, so keys typed before echo went off are not taken as
      // part of the password. When either terminal call fails, `restore` stays false and the line
      // is read with the terminal's settings as they were.
      restore = ::tcsetattr(fd_.get(), TCSAFLUSH, &quiet) == 0;
    }
    line.clear();
    bool got = false;
    char c;
    for (;;) {
      ssize_t n = ::read(fd_.get(), &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Set before the line end is looked at, so a bare Enter counts as a line read. Text cut off
      // by the end of input counts too; false is left for an end or a failed read before the first
      // byte.
      got = true;
      if (c == '\n') break;
      if (c != '\r') line.push_back(c);
    }
    if (restore) {
      ::tcsetattr(fd_.get(), TCSAFLUSH, &saved);
      // The Enter that ended the line was not echoed, so the cursor would otherwise stay on the
      // prompt's line.
      Write("\n");
    }
    return got;
  }

 private:
  Descriptor fd_;
};

void ToStandardError(std::string_view kind, std::string_view text) {
  std::string line = "[";
  line.append(kind).append("] ").append(text).append("\n");
  WriteAllToFd(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

TerminalDialogs::TerminalDialogs(IConsole& console) : console_(console) {}

void TerminalDialogs::OkBox(std::string_view caption, std::string_view text) {
  console_.Flush();
  Terminal tty;
  if (!tty.available()) return ToStandardError(caption, text);
  tty.Write(
      std::string("\n[").append(caption).append("] ").append(text).append("\n[OK: press Enter] "));
  std::string line;
  // The result is not needed: the end of input closes the box just as Enter does.
  tty.ReadLine(line, true);
}

void TerminalDialogs::ErrorBox(std::string_view text) { OkBox(kErrorCaption, text); }

void TerminalDialogs::InformationBox(std::string_view text) { OkBox(kInformationCaption, text); }

bool TerminalDialogs::YesNoBox(std::string_view text) {
  console_.Flush();
  Terminal tty;
  if (!tty.available()) {
    ToStandardError(kQuestionCaption, std::string(text).append(" (answered No)"));
    return false;
  }
  tty.Write(std::string("\n[")
                .append(kQuestionCaption)
                .append("] ")
                .append(text)
                .append("\n[y = Yes, anything else = No] "));
  std::string line;
  if (!tty.ReadLine(line, true)) return false;
  // The match is exact, so "YES" or "y " with a trailing space counts as No.
  return line == "y" || line == "Y" || line == "yes" || line == "Yes";
}

PasswordAnswer TerminalDialogs::PasswordDialog(std::string_view caption, std::string_view prompt) {
  console_.Flush();
  Terminal tty;
  if (!tty.available()) {
    ToStandardError(caption, std::string(prompt).append(" (no terminal: Cancel)"));
    return {};
  }
  tty.Write(std::string("\n[")
                .append(caption)
                .append("]\n")
                .append("(Enter = OK, an empty line = Cancel, a line with only * = Cancel all)\n")
                .append(prompt));
  std::string line;
  // The end of input and an empty line both give the default answer, kCancel with an empty
  // password.
  if (!tty.ReadLine(line, false) || line.empty()) return {};
  // Only a lone star cancels all; "**" goes on as a password.
  if (line == "*") return {PasswordButton::kCancelAll, {}};
  return {PasswordButton::kOk, line};
}

bool TerminalDialogs::InsertDiskBox(std::string_view text) {
  console_.Flush();
  Terminal tty;
  if (!tty.available()) {
    ToStandardError(kInsertDiskCaption, std::string(text).append(" (no terminal: Cancel)"));
    return false;
  }
  tty.Write(std::string("\n[")
                .append(kInsertDiskCaption)
                .append("] ")
                .append(text)
                .append("\n[Enter = OK, c then Enter = Cancel] "));
  std::string line;
  // Here the end of input and an empty line part ways: the first means Cancel, the second OK.
  if (!tty.ReadLine(line, true)) return false;
  return line != "c" && line != "C";
}

void TerminalDialogs::Beep() {
  console_.Flush();
  Terminal tty;
  // Without a terminal the beep is dropped, with no line on standard error.
  if (tty.available()) tty.Write("\a");
}

}  // namespace platform

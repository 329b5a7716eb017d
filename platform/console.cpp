// Standard output writer. On a terminal each text is written and flushed at once; otherwise texts
// are gathered and written in large pieces (same bytes, same order), which matters when thousands
// of small pieces go to a pipe.
#include "platform/console.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/file_calls.h"

namespace platform {
namespace {

constexpr std::size_t kGatherLimit = 1 << 16;

}  // namespace

void ReportToStandardError(std::string_view what) {
  std::string line = program_invocation_short_name;
  line.append(": ").append(what).append("\n");
  WriteAllToFd(STDERR_FILENO, line.data(), line.size());
}

void StdoutConsole::WriteAll(const char* data, std::size_t size) {
  if (size == 0 || failed_) return;
  int error = 0;
  if (WriteAllToFd(STDOUT_FILENO, data, size, &error)) return;
  failed_ = true;
  // A reader that stopped reading (head, a closed pager) is no failure of ours.
  if (error != EPIPE)
    ReportToStandardError(std::string("cannot write to standard output: ") + std::strerror(error));
}

StdoutConsole::StdoutConsole() : is_terminal_(::isatty(STDOUT_FILENO) == 1) {}

StdoutConsole::~StdoutConsole() { Flush(); }

void StdoutConsole::Write(std::string_view text) {
  if (failed_) return;
  if (is_terminal_) {
    WriteAll(text.data(), text.size());
    return;
  }
  if (pending_.size() + text.size() > kGatherLimit) {
    Flush();
    if (text.size() >= kGatherLimit) {
      WriteAll(text.data(), text.size());
      return;
    }
  }
  pending_.append(text);
}

void StdoutConsole::Flush() {
  if (pending_.empty()) return;
  WriteAll(pending_.data(), pending_.size());
  pending_.clear();
}

}  // namespace platform

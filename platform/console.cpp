// Standard output writer. On a terminal each text is written and flushed at once; otherwise texts
// are gathered and written in large pieces (same bytes, same order), which matters when thousands
// of small pieces go to a pipe.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr std::size_t kGatherLimit = 1 << 16;

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe or full disk: the text is lost, the program goes on
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

StdoutConsole::StdoutConsole() : is_terminal_(::isatty(STDOUT_FILENO) == 1) {}

StdoutConsole::~StdoutConsole() { Flush(); }

void StdoutConsole::Write(std::string_view text) {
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

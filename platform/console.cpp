// Standard output writer. On a terminal each text is written and flushed at once; otherwise texts
// are gathered and written in large pieces (same bytes, same order), which matters when thousands
// of small pieces go to a pipe. The writing itself is each system's (console_output.cpp).
#include "platform/console.h"

#include <string>

namespace platform {
namespace {

constexpr std::size_t kGatherLimit = 1 << 16;

}  // namespace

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

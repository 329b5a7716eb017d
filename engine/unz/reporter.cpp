// Fills one reused callback record per report; texts are cut to the record's 511 characters.
#include "engine/unz/reporter.h"

#include <cstring>
#include <limits>

#include "platform/text.h"

namespace unz {
namespace {
std::uint32_t Clamp32(std::uint64_t value) {
  return value > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(value);
}
}  // namespace

int Reporter::Send(std::int32_t action, std::int32_t code, std::uint64_t size,
                   std::string_view text) {
  if (callback_ == nullptr) return 0;
  if (held_ != nullptr) {
    held_->push_back(Held{action, code, size, std::string(text)});
    return 0;
  }
  std::memset(&record_, 0, sizeof record_);
  record_.caller = caller_;
  record_.version = UNZENGINE_VERSION;
  record_.is_operation_zip = 0;
  record_.action_code = action;
  record_.error_code = code;
  record_.size = Clamp32(size);
  std::size_t n = text.size() < sizeof record_.text - 1 ? text.size() : sizeof record_.text - 1;
  if (n > 0) std::memcpy(record_.text, text.data(), n);
  return callback_(&record_);
}

// Names go out with their control bytes escaped: the receiver shows them, and a zero byte would
// cut the record's text short.
void Reporter::NewFile(std::uint64_t size, std::string_view name) {
  Send(kUnzActionNewFile, 0, size, platform::ShownName(name));
}
void Reporter::Progress(std::uint64_t bytes) {
  if (bytes > 0) Send(kUnzActionProgress, 0, bytes, {});
}
void Reporter::EndOfBatch() { Send(kUnzActionEndOfBatch, 0, 0, {}); }
void Reporter::Message(std::int32_t code, std::string_view text) {
  Send(kUnzActionMessage, code, 0, text);
}
void Reporter::TotalFiles(std::uint64_t count) { Send(kUnzActionTotalFiles, 0, count, {}); }
void Reporter::TotalSize(std::uint64_t bytes) { Send(kUnzActionTotalSize, 0, bytes, {}); }
void Reporter::Skipped(std::int32_t reason, std::string_view name) {
  Send(kUnzActionSkipped, reason, 0, platform::ShownName(name));
}

void Reporter::SendHeld(const std::vector<Held>& list) {
  for (const Held& report : list) Send(report.action, report.code, report.size, report.text);
}

Reporter::PasswordAnswer Reporter::AskPassword(std::string_view entry, std::uint32_t repeat_count) {
  PasswordAnswer answer;
  if (callback_ == nullptr) return answer;
  int result = Send(kUnzActionPassword, 0, repeat_count, platform::ShownName(entry));
  answer.cancel_all = record_.size == 0;
  if (result == 1) {
    // The callee writes at most 80 characters; never read past the record whatever it wrote.
    std::size_t n = strnlen(record_.text, sizeof record_.text);
    if (n > 80) n = 80;
    answer.password.assign(record_.text, n);
    answer.given = !answer.password.empty();
  }
  return answer;
}

}  // namespace unz

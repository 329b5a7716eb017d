// The callback side of a run: fills the caller's record for each report and reads the answers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/include/unzengine.h"

namespace unz {

class Reporter {
 public:
  Reporter(UnzCallbackFn callback, void* caller) : callback_(callback), caller_(caller) {}

  void NewFile(std::uint64_t size, std::string_view name);
  void Progress(std::uint64_t bytes);
  void EndOfBatch();
  void Message(std::int32_t code, std::string_view text);
  void TotalFiles(std::uint64_t count);
  void TotalSize(std::uint64_t bytes);
  void Skipped(std::int32_t reason, std::string_view name);

  struct PasswordAnswer {
    bool given = false;  // the callee answered 1 with a non-empty password
    std::string password;
    bool cancel_all = false;  // the callee set the count to 0: no further prompts
  };
  PasswordAnswer AskPassword(std::string_view entry, std::uint32_t repeat_count);
  bool CanAsk() const { return callback_ != nullptr; }

  // A report kept back, to be sent later in its place.
  struct Held {
    std::int32_t action;
    std::int32_t code;
    std::uint64_t size;
    std::string text;
  };
  // While `list` is set, reports are appended to it instead of being sent: the outcome of an entry
  // still being finished elsewhere must reach the caller before the reports that follow it.
  // A password is never asked while reports are held.
  void HoldInto(std::vector<Held>* list) { held_ = list; }
  void SendHeld(const std::vector<Held>& list);

 private:
  int Send(std::int32_t action, std::int32_t code, std::uint64_t size, std::string_view text);
  UnzCallbackFn callback_;
  void* caller_;
  UnzCallbackRecord record_{};
  std::vector<Held>* held_ = nullptr;
};

}  // namespace unz

// Fault injection for the platform layer's file calls: while a FileFaults lives, the n-th write,
// close or rename of the process fails with the chosen error (a full disk, an I/O error reported
// at close, a refused rename); every other call goes to the system. It also counts the calls, so
// a test can first learn how many there are and then fail the first, a middle or the last one.
#pragma once
#include <optional>

#include "platform/file_calls.h"

namespace test_support {

class FileFaults {
 public:
  enum class Call { kWrite, kClose, kRename };
  struct Plan {
    Call call;
    int nth;    // 1-based, counted from the FileFaults' creation
    int error;  // errno the failing call gives
  };

  // Counts only, failing nothing.
  FileFaults() : FileFaults(std::nullopt) {}
  explicit FileFaults(std::optional<Plan> plan);
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  int Count(Call call) const;

 private:
  platform::ScopedFileCalls scope_;
};

}  // namespace test_support

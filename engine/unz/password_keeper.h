// Finds the keys for encrypted entries: the given password, then the last one that worked in this
// run, then the caller's answers with a falling repeat count.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/unz/reporter.h"

namespace unz {

class PasswordKeeper {
 public:
  PasswordKeeper(std::string given, std::int32_t request_count)
      : given_(std::move(given)), request_count_(request_count < 0 ? 0 : request_count) {}

  // `fits` tries one password on the entry: true when it unlocks it, with the entry's cipher
  // then ready for the data. True when a password fitted; false means skip the entry.
  bool Unlock(std::string_view entry, Reporter& reporter,
              const std::function<bool(std::string_view)>& fits);

 private:
  std::string given_;
  std::string last_good_;
  std::int32_t request_count_;
  bool cancel_all_ = false;
};

}  // namespace unz

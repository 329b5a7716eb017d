// Finds the keys for encrypted entries: the given password, then the last one that worked in this
// run, then the caller's answers with a falling repeat count.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/unz/reporter.h"
#include "engine/unz/traditional_cipher.h"

namespace unz {

class PasswordKeeper {
 public:
  PasswordKeeper(std::string given, std::int32_t request_count)
      : given_(std::move(given)), request_count_(request_count < 0 ? 0 : request_count) {}

  // True with `keys` ready for the data; false means skip the entry.
  bool Unlock(std::string_view entry, const std::uint8_t* header, std::uint8_t check_byte,
              Reporter& reporter, TraditionalCipher& keys);

 private:
  std::string given_;
  std::string last_good_;
  std::int32_t request_count_;
  bool cancel_all_ = false;
};

}  // namespace unz

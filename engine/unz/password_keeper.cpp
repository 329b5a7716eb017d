// Password requests count down (3, 2, 1 with the usual limit); at 1 the caller gives up on the
// entry, and a "cancel all" answer stops every further request of the run.
#include "engine/unz/password_keeper.h"

namespace unz {

bool PasswordKeeper::Unlock(std::string_view entry, Reporter& reporter,
                            const std::function<bool(std::string_view)>& fits) {
  if (!given_.empty() && fits(given_)) return true;
  if (!last_good_.empty() && last_good_ != given_ && fits(last_good_)) return true;
  if (cancel_all_ || request_count_ == 0 || !reporter.CanAsk()) return false;
  for (std::uint32_t count = static_cast<std::uint32_t>(request_count_); count >= 1; --count) {
    Reporter::PasswordAnswer answer = reporter.AskPassword(entry, count);
    if (answer.cancel_all) cancel_all_ = true;
    if (!answer.given) return false;
    if (fits(answer.password)) {
      last_good_ = std::move(answer.password);
      return true;
    }
    if (cancel_all_) return false;
  }
  return false;
}

}  // namespace unz

// The replacement calls and their state. Calls from a second thread of the code under test (the
// engine's writing thread) take the same counter, under a lock.
#include "tests/support/file_faults.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>

namespace test_support {
namespace {

struct State {
  std::mutex mutex;
  std::optional<FileFaults::Plan> plan;
  int counts[3] = {0, 0, 0};
};

State& TheState() {
  static State state;
  return state;
}

// Counts the call; true when it is the one to fail (errno is then set).
bool Fails(FileFaults::Call call) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  const int n = ++state.counts[static_cast<int>(call)];
  if (!state.plan || state.plan->call != call || state.plan->nth != n) return false;
  errno = state.plan->error;
  return true;
}

long Write(int fd, const void* data, std::size_t count) {
  if (Fails(FileFaults::Call::kWrite)) return -1;
  return ::write(fd, data, count);
}

int Close(int fd) {
  const int result = ::close(fd);  // the descriptor goes whatever the report says
  if (Fails(FileFaults::Call::kClose)) return -1;
  return result;
}

int RenameAt2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (Fails(FileFaults::Call::kRename)) return -1;
  return ::renameat2(from_dir, from, to_dir, to, flags);
}

platform::FileCalls Replacement() {
  platform::FileCalls calls = platform::RealFileCalls();
  calls.write = Write;
  calls.close = Close;
  calls.renameat2 = RenameAt2;
  return calls;
}

}  // namespace

FileFaults::FileFaults(std::optional<Plan> plan) : scope_(Replacement()) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.plan = plan;
  for (int& count : state.counts) count = 0;
}

FileFaults::~FileFaults() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.plan.reset();
}

int FileFaults::Count(Call call) const {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.counts[static_cast<int>(call)];
}

}  // namespace test_support

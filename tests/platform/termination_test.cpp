// An interrupt, hang-up or termination removes every temporary file, however many threads are
// making files when it comes. Each round ends, at another moment and by another of the signals, a
// child whose threads make and drop files as fast as they can: a file made after the handler went
// through its list would stay behind.
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/pending_file.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void MakeFilesUntilEnded(const std::string& folder, int ready_fd) {
  PrepareSignalHandling();
  std::vector<std::thread> makers;
  for (int t = 0; t < 8; ++t)
    makers.emplace_back([&folder] {
      for (;;) {
        PendingFile file;
        if (file.Create(folder, ".tmp")) static_cast<void>(file.Write("x"));
      }
    });
  if (::write(ready_fd, "r", 1) != 1) ::_exit(2);
  for (;;) ::pause();
}

TEST(Termination, FilesMadeOnManyThreadsAreAllRemoved) {
  constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  test_support::TempFolder tmp;
  for (int round = 0; round < 42; ++round) {
    const int signal_number = kSignals[round % 3];
    SCOPED_TRACE(testing::Message() << "round " << round << ", signal " << signal_number);
    const std::string folder = tmp.Sub("round" + std::to_string(round));
    fs::create_directories(folder);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      MakeFilesUntilEnded(folder, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(200 * (round / 3 % 8)));
    ASSERT_EQ(::kill(child, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(fs::is_empty(folder));
  }
}

}  // namespace
}  // namespace platform

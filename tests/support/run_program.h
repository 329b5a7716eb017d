// Runs a built program the way a script would: in a chosen folder, with the settings folders and
// the temporary folder pointed at the test's own, without a controlling terminal, and captures
// standard output and standard error. It can also run it the way an unlucky user would: with a
// file-size limit, with a reader that goes away, or with a termination request mid-run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // 128 + the signal's number when a signal ended the program
  bool timed_out = false;
};

struct ProgramRun {
  std::string program;  // path of the executable
  std::vector<std::string> args;
  std::string working_folder;         // empty: the test's current folder
  std::string config_root;            // XDG_CONFIG_HOME = root/home, XDG_CONFIG_DIRS = root/etc
  std::string temp_folder;            // TMPDIR
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE in bytes; 0 = none
  // Standard output is read up to this many bytes, then its pipe is closed; 0 = read it all.
  std::size_t stdout_limit = 0;
  // Asked every millisecond or so while the program runs; once it says true, and again while the
  // program is held stopped, SIGTERM is sent.
  std::function<bool()> terminate_when;
  unsigned timeout_ms = 120000;  // then the program is killed and `timed_out` set
};

// Safe to call from several threads at once.
ProgramResult RunProgram(const ProgramRun& run);

// Path of a built program or library (the build's bin folder).
std::string BuiltFile(const std::string& name);

}  // namespace test_support

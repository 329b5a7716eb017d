// Runs a built program the way a script would: in a chosen folder, with the settings folders and
// the temporary folder pointed at the test's own, without a controlling terminal, and captures
// standard output and standard error.
#pragma once
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  std::string out;
  std::string err;
  int exit_status = -1;
};

struct ProgramRun {
  std::string program;            // path of the executable
  std::vector<std::string> args;
  std::string working_folder;     // empty: the test's current folder
  std::string config_root;        // XDG_CONFIG_HOME = root/home, XDG_CONFIG_DIRS = root/etc
  std::string temp_folder;        // TMPDIR
};

ProgramResult RunProgram(const ProgramRun& run);

// Path of a built program or library (the build's bin folder).
std::string BuiltFile(const std::string& name);

}  // namespace test_support

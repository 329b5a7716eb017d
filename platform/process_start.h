// What differs between systems at a program's start: what the process sets up first, and the
// command line's arguments as UTF-8 texts.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Call once, first thing in main, before any thread starts.
void PrepareProcess();

class ProgramArguments {
 public:
  // `argc` and `argv` as main got them. Throws std::bad_alloc when the arguments cannot be had.
  ProgramArguments(int argc, char** argv);
  int count() const { return static_cast<int>(values_.size()) - 1; }
  // As main's argv: each argument, then a null.
  char** values() { return values_.data(); }

 private:
  std::vector<std::string> texts_;  // the arguments, where the system's had to be converted
  std::vector<char*> values_;
};

}  // namespace platform

// A scripted stand-in for the unzip engine, built as a shared library so the component's loading,
// its parameter block and its callback routine can be checked without the real engine. The test
// reaches the library's state through the exported FakeEngineStateOf.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/unzengine.h"

namespace fake_engine {

struct Step {
  int action = 0;
  int error_code = 0;
  std::uint32_t size = 0;
  std::string text;
  int is_operation_zip = 0;
};

// What the callback left in the record after one step.
struct StepResult {
  int answer = 0;
  std::uint32_t size = 0;
  std::string text;
};

struct State {
  std::vector<Step> script;
  std::int32_t result = 1;
  int calls = 0;
  // Copies of the last parameter block's contents.
  UnzExecParams params{};
  std::string password;
  std::string zip_file_name;
  std::string base_dir;
  bool base_dir_null = true;
  std::vector<std::string> specs;
  std::vector<StepResult> results;
};

using StateFn = State* (*)();

}  // namespace fake_engine

// The scripted stand-in for the unzip engine: reports the version it was built with, records the
// parameter block and plays its script through the callback routine.
#include "tests/archive/fake_engine.h"

#include <cstring>

#ifndef FAKE_ENGINE_VERSION
// One static State serves the whole library: a test gets its address from FakeEngineStateOf, sets
// script and result, and later reads what UnzEngineExec recorded. A run first copies the parameter
// block, then hands the steps to the callback in order and keeps each answer. The script stays in
// place, so another run replays it.
#define FAKE_ENGINE_VERSION 190
#endif

namespace {
fake_engine::State& TheState() {
  static fake_engine::State state;
  return state;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) fake_engine::State* FakeEngineStateOf() {
  return &TheState();
}

__attribute__((visibility("default"))) int32_t GetUnzEngineVersion(void) {
  return FAKE_ENGINE_VERSION;
}
__attribute__((visibility("default"))) int32_t GetUnzEnginePrivVersion(void) {
  return FAKE_ENGINE_VERSION;
}
__attribute__((visibility("default"))) int32_t GetZipEngineVersion(void) {
  return FAKE_ENGINE_VERSION;
}

__attribute__((visibility("default"))) int32_t UnzEngineExec(UnzExecParams* params) {
  fake_engine::State& s = TheState();
  ++s.calls;
  // This copies pointers, not the texts behind them, so the strings are copied separately while
  // the caller's memory is still valid.
  s.params = *params;
  s.password = params->password ? params->password : "";
  s.zip_file_name = params->zip_file_name ? params->zip_file_name : "";
  s.base_dir_null = params->extract_base_dir == nullptr;
  s.base_dir = params->extract_base_dir ? params->extract_base_dir : "";
  s.specs.clear();
  for (int i = 0; i < params->spec_count; ++i) s.specs.emplace_back(params->specs[i].spec);
  s.results.clear();
  for (const fake_engine::Step& step : s.script) {
    UnzCallbackRecord record{};
    record.caller = params->caller;
    record.version = FAKE_ENGINE_VERSION;
    record.is_operation_zip = step.is_operation_zip;
    record.action_code = step.action;
    record.error_code = step.error_code;
    record.size = step.size;
    // The record starts zeroed and at most 511 bytes are copied; longer step texts are cut.
    std::memcpy(record.text, step.text.data(), step.text.size() < 511 ? step.text.size() : 511);
    fake_engine::StepResult result;
    result.answer = params->callback(&record);
    result.size = record.size;
    // The bound keeps the read inside the field even if the callback leaves no terminating zero.
    result.text = std::string(record.text, strnlen(record.text, sizeof record.text));
    s.results.push_back(result);
  }
  return s.result;
}

}  // extern "C"

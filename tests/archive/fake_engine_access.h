// Opens a scripted engine library from the test itself, so the test shares the very instance the
// component loads and can set its script and read what it recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/dynamic_library.h"
#include "tests/archive/fake_engine.h"

namespace archive_test {

inline std::string FakeEngineFolder(int version) {
  return std::string(ARCHIVE_FAKE_ENGINES) + "/v" + std::to_string(version);
}

class FakeEngine {
 public:
  explicit FakeEngine(int version = 190) {
    if (library_.Load(FakeEngineFolder(version) + "/libunzengine.so")) {
      auto fn = reinterpret_cast<fake_engine::StateFn>(library_.Symbol("FakeEngineStateOf"));
      if (fn != nullptr) state_ = fn();
    }
    if (state_ != nullptr) *state_ = fake_engine::State{};
  }
  fake_engine::State* operator->() { return state_; }
  bool ok() const { return state_ != nullptr; }

 private:
  platform::DynamicLibrary library_;
  fake_engine::State* state_ = nullptr;
};

}  // namespace archive_test

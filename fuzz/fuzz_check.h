// A promise that a fuzz target checks. Broken during fuzzing, it stops the run at once, so the
// fuzzer keeps the input. Broken in a unit test's replay of saved inputs (built with
// DOCSALV_FUZZ_REPLAY), it throws instead, so the test fails naming the input and the promise.
#pragma once
#include <stdexcept>
#include <string>

namespace fuzz_check {

struct Broken : std::logic_error {
  using std::logic_error::logic_error;
};

[[noreturn]] inline void Fail(const char* promise, const char* file, int line) {
#ifdef DOCSALV_FUZZ_REPLAY
  throw Broken(std::string(file) + ":" + std::to_string(line) + ": " + promise);
#else
  (void)promise;
  (void)file;
  (void)line;
  __builtin_trap();
#endif
}

}  // namespace fuzz_check

#define FUZZ_REQUIRE(promise) \
  ((promise) ? static_cast<void>(0) : ::fuzz_check::Fail(#promise, __FILE__, __LINE__))

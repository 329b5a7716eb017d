// Shared set-up of the end-to-end tests: a temporary folder per test with its own settings and
// temporary folders, and helpers to run the built programs there.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace e2e {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest();
  // Runs docsalv or barezip with `args` from `working_folder` (default: the work folder).
  test_support::ProgramResult Docsalv(const std::vector<std::string>& args,
                                      const std::string& working_folder = "");
  test_support::ProgramResult Barezip(const std::vector<std::string>& args,
                                      const std::string& working_folder = "");
  // The work folder, where fixtures go; settings and temporary folders live beside it.
  std::string Work(const std::string& relative = "") const;
  void Write(const std::string& relative, const std::string& bytes) const;
  // Every file below the work folder (relative path, contents).
  std::vector<std::pair<std::string, std::string>> Tree() const;
  // A run of `program` as Docsalv and Barezip make it, for a test to adjust before running.
  test_support::ProgramRun Prepare(const std::string& program,
                                   const std::vector<std::string>& args) const;

  test_support::TempFolder root_;

 private:
  test_support::ProgramResult Run(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& working_folder);
};

}  // namespace e2e

// Fixture of the end-to-end tests.
#include "tests/e2e/e2e_fixture.h"

#include <filesystem>

namespace e2e {

// The settings and temporary folders are made beside "work" and not inside it, so that Tree()
// lists just what a test or a program put in the work folder.
ProgramTest::ProgramTest() {
  std::filesystem::create_directories(root_.path() / "work");
  std::filesystem::create_directories(root_.path() / "config" / "home");
  std::filesystem::create_directories(root_.path() / "config" / "etc");
  std::filesystem::create_directories(root_.path() / "tmp");
}

// The empty case is handled apart because joining an empty path would add a trailing slash. A name
// that starts with "../" reaches the folders beside the work folder.
std::string ProgramTest::Work(const std::string& relative) const {
  std::filesystem::path p = root_.path() / "work";
  return relative.empty() ? p.string() : (p / relative).string();
}

// Creates the folders on the way, so a test can write "docs/report.docx" directly.
void ProgramTest::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p = std::filesystem::path(Work()) / relative;
  std::filesystem::create_directories(p.parent_path());
  test_support::WriteFileBytes(p.string(), bytes);
}

std::vector<std::pair<std::string, std::string>> ProgramTest::Tree() const {
  return test_support::ListTree(Work());
}

// Only fills in the run. A test that starts it through RunProgram has to check the exit status
// itself.
test_support::ProgramRun ProgramTest::Prepare(const std::string& program,
                                              const std::vector<std::string>& args) const {
  test_support::ProgramRun run;
  run.program = test_support::BuiltFile(program);
  run.args = args;
  run.working_folder = Work();
  run.config_root = (root_.path() / "config").string();
  run.temp_folder = (root_.path() / "tmp").string();
  return run;
}

test_support::ProgramResult ProgramTest::Run(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::string& working_folder) {
  test_support::ProgramRun run = Prepare(program, args);
  if (!working_folder.empty()) run.working_folder = working_folder;
  test_support::ProgramResult result = test_support::RunProgram(run);
  // The programs report trouble in their output and still exit with 0, so this holds for failing
  // documents too. The check does not stop the test, and the result is returned in either case.
  // Tests that expect another status use Prepare.
  EXPECT_EQ(result.exit_status, 0) << program << " stderr: " << result.err;
  return result;
}

test_support::ProgramResult ProgramTest::Docsalv(const std::vector<std::string>& args,
                                                 const std::string& working_folder) {
  return Run("docsalv", args, working_folder);
}

test_support::ProgramResult ProgramTest::Barezip(const std::vector<std::string>& args,
                                                 const std::string& working_folder) {
  return Run("barezip", args, working_folder);
}

}  // namespace e2e

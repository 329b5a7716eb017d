// docsalv's command line: every accepted and refused form, compared on exact standard output.
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"

namespace e2e {
namespace {

const std::string kBanner =
    "          Docsalv command-line version\r\n"
    "Copyright (C) 2008-2026 Quenor, https://quenor.example/\r\n"
    "docsalv v2.0.1       Made for the readers of salvage.example, free to use.\r\n\r\n";
// Built from kBanner at start-up, which works because kBanner is defined earlier in the same
// source file.
const std::string kHelp = kBanner +
                          "Usage: docsalv [-thx] ''file''\r\n\r\n"
                          "Commands:\r\n"
                          "  -h    this help\r\n"
                          "  -t    output text, or xlsx to csv\r\n"
                          "  -x    extract xml files from docx\r\n";
// The two refusals are printed without the banner and without a line end, and the exact comparison
// depends on both.
const std::string kErrCmd = "Err: invalid input of Command.";
const std::string kErrDoc = "Err: Not Office 2007 document found.";

using DocsalvCommandLine = ProgramTest;

TEST_F(DocsalvCommandLine, TableOfCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // No document is created for these rows, so they test the reading of the arguments alone. Letter
  // case matters for -T but not for -H. In "a.b/report" the dot belongs to the folder, so the file
  // name has no extension and is refused like notes.txt.
  const std::vector<Case> cases = {
      {{}, kBanner + "This program only run in command-line mode.\r\n\r\n"},
      {{"-h"}, kHelp},
      {{"-H"}, kHelp},
      {{"/?"}, kHelp},
      {{"/h"}, kErrCmd},
      {{"--help"}, kErrCmd},
      {{"report.docx"}, kErrCmd},
      {{"-t"}, kErrCmd},
      {{"-T", "report.docx"}, kErrCmd},
      {{"-tx", "report.docx"}, kErrCmd},
      {{"report.docx", "-t"}, kErrCmd},
      {{"-t", "report.docx", "more"}, kErrCmd},
      {{"-h", "-t", "-x"}, kErrCmd},
      {{"-t", "notes.txt"}, kErrDoc},
      {{"-x", "a.b/report"}, kErrDoc},
      {{"-t", "-x"}, ""},
  };
  for (const Case& c : cases) {
    std::string label;
    // Brackets keep the argument borders visible in a failure: {"-t", "report.docx"} is shown as
    // [-t][report.docx].
    for (const std::string& a : c.args) label += "[" + a + "]";
    EXPECT_EQ(Docsalv(c.args).out, c.out) << label;
  }
  EXPECT_TRUE(Tree().empty());  // none of them wrote anything
}

TEST_F(DocsalvCommandLine, StartUpRecordsTheInstallingUserOnce) {
  Docsalv({"-h"});
  // The fixture passes "config" as the settings root, so the machine-wide store is found below its
  // etc folder.
  const std::string ini = (root_.path() / "config/etc/quenor-orvane/local-machine.ini").string();
  const std::string first = test_support::ReadFileBytes(ini);
  // The check stops after "Installed By=" because the value depends on who runs the tests.
  EXPECT_NE(first.find("[SOFTWARE\\Quenor\\Orvane v3.1]\nInstalled By="), std::string::npos);
  Docsalv({"-h"});
  // The second run must leave the file the same byte for byte, with no second entry and no
  // rewritten value.
  EXPECT_EQ(test_support::ReadFileBytes(ini), first);
}

TEST_F(DocsalvCommandLine, UnwritableSettingsStoreIsSilent) {
  // A file where the settings folder should be: the store cannot be written, even as root.
  test_support::WriteFileBytes((root_.path() / "config/etc/quenor-orvane").string(), "");
  // Comparing the whole output shows that no complaint about the store is mixed into the help.
  EXPECT_EQ(Docsalv({"-h"}).out, kHelp);
}

TEST_F(DocsalvCommandLine, MissingEngineLibrariesAreReportedFirst) {
  // A copy of the program alone in a folder: neither engine is found beside it.
  const std::filesystem::path lonely = root_.path() / "lonely";
  std::filesystem::create_directories(lonely);
  std::filesystem::copy_file(test_support::BuiltFile("docsalv"), lonely / "docsalv");
  // The run is filled in by hand because Docsalv() would start the built program and not the copy
  // in the lonely folder.
  test_support::ProgramRun run;
  run.program = (lonely / "docsalv").string();
  run.args = {"-h"};
  run.config_root = (root_.path() / "config").string();
  run.temp_folder = (root_.path() / "tmp").string();
  test_support::ProgramResult result = test_support::RunProgram(run);
  // Both failures are named before the help, and the command still does its work and exits with 0.
  EXPECT_EQ(result.out,
            "Failed to load libzipengine.so\r\nFailed to load libunzengine.so\r\n" + kHelp);
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace e2e

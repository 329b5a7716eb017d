// An installed copy of the programs finds its own engines, under any prefix and when staged under
// DESTDIR as a package build stages it: what it prints and extracts is what the build's own
// programs print and extract.
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"

namespace e2e {
namespace {

using InstallLayout = ProgramTest;

TEST_F(InstallLayout, InstalledProgramsFindTheirEnginesUnderAnyPrefixAndWhenStaged) {
  // Going up twice removes the file name and then the folder that holds the program, which gives
  // the build tree that the install command needs.
  const std::string build = std::filesystem::path(test_support::BuiltFile("docsalv"))
                                .parent_path()
                                .parent_path()
                                .string();
  Write("report.docx", test_support::ZipBytes(test_support::WordDocumentParts(
                           test_support::WordParagraph("Installed and staged"))));
  Write("a.zip", test_support::ZipBytes(
                     {test_support::ZipEntrySpec{.name = "inner/a.txt", .data = "payload"}}));
  // The build's own program supplies the reference, and the check below makes sure that it holds
  // real text.
  const test_support::ProgramResult built = Docsalv({"-t", Work("report.docx")});
  ASSERT_NE(built.out.find("Installed and staged"), std::string::npos) << built.out;
  struct Case {
    const char* what;
    std::string destdir;  // empty: installed straight under the prefix
    std::string prefix;
  };
  // The staged case installs to the stage folder followed by /usr, although the prefix itself is
  // only /usr. The other case has an empty DESTDIR and an absolute prefix inside the test's
  // folder, so nothing is installed outside it.
  for (const Case& c : {Case{"staged for a package", root_.Sub("stage"), "/usr"},
                        Case{"a prefix of its own", "", root_.Sub("opt/docsalv")}}) {
    SCOPED_TRACE(c.what);
    test_support::ProgramRun install;
    install.program = "/bin/sh";
    // The word "sh" fills $0, so the staging folder becomes $1, CMake $2, the build tree $3 and
    // the prefix $4. Passing them as arguments, in quotes, keeps paths with spaces whole.
    install.args = {"-c",
                    "DESTDIR=\"$1\" \"$2\" --install \"$3\" --prefix \"$4\" >/dev/null",
                    "sh",
                    c.destdir,
                    DOCSALV_CMAKE_COMMAND,
                    build,
                    c.prefix};
    const test_support::ProgramResult installed = test_support::RunProgram(install);
    ASSERT_EQ(installed.exit_status, 0) << installed.err;
    // Plain joining works for both cases: "<stage>" + "/usr" + "/bin/", or an empty string before
    // the absolute prefix.
    const std::string bin = c.destdir + c.prefix + "/bin/";
    test_support::ProgramRun text = Prepare("docsalv", {"-t", Work("report.docx")});
    // Only the program is exchanged; the folders and settings stay those of the reference run.
    text.program = bin + "docsalv";
    const test_support::ProgramResult printed = test_support::RunProgram(text);
    EXPECT_EQ(printed.out, built.out) << printed.err;
    test_support::ProgramRun extract = Prepare("barezip", {Work("a.zip"), "out"});
    extract.program = bin + "barezip";
    const test_support::ProgramResult extracted = test_support::RunProgram(extract);
    // Extracting the entry needs the engine, so the right contents show that the installed barezip
    // found it.
    EXPECT_EQ(test_support::ReadFileBytes(Work("out/inner/a.txt")), "payload") << extracted.out;
    // Otherwise the second case could pass on the file that the first one extracted.
    std::filesystem::remove_all(Work("out"));
  }
}

}  // namespace
}  // namespace e2e

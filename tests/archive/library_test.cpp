// Loading the engine libraries: where they are looked for, the version rules, the messages that
// name the real file, and the holds that decide when a library is unloaded.
#include <gtest/gtest.h>

#include "tests/archive/archive_harness.h"
#include "tests/archive/fake_engine_access.h"

namespace archive_test {
namespace {

TEST(Library, MissingLibrariesAreReportedByFileName) {
  test_support::TempFolder empty;
  Harness h;
  // Neither library can be found in this empty folder. The zip library is tried first, and the
  // texts and messages below are compared in that order.
  h.zip.LibraryDirectory = empty.str();
  h.zip.Load_Zip_Dll();
  h.zip.Load_Unz_Dll();
  EXPECT_EQ(h.console.text(),
            "Failed to load libzipengine.so\r\nFailed to load libunzengine.so\r\n");
  EXPECT_EQ(h.messages, (Messages{{10650, "Failed to load libzipengine.so"},
                                  {10650, "Failed to load libunzengine.so"}}));
  EXPECT_EQ(h.zip.UnzVers(), 0);
  EXPECT_EQ(h.zip.ZipVers(), 0);
}

TEST(Library, VersionOutsideTheRangeIsUnloadedAtOnce) {
  Harness h;
  // Version 100 can be loaded but lies outside the accepted range, which gives 10651 instead of
  // the 10650 of a file that can't be loaded. The version then reads 0, as it does when nothing is
  // loaded.
  h.zip.LibraryDirectory = FakeEngineFolder(100);
  h.zip.Load_Zip_Dll();
  h.zip.Load_Unz_Dll();
  EXPECT_EQ(h.console.text(),
            "Unable to load libzipengine.so - It is old or corrupt\r\n"
            "Unable to load libunzengine.so - It is old or corrupt\r\n");
  EXPECT_EQ(h.messages.size(), 2u);
  EXPECT_EQ(h.messages[1], (std::pair<int, std::string>{
                               10651, "Unable to load libunzengine.so - It is old or corrupt"}));
  EXPECT_EQ(h.zip.UnzVers(), 0);
}

TEST(Library, StartUpLoadAcceptsAnyVersionInRange) {
  Harness h;
  h.zip.LibraryDirectory = FakeEngineFolder(160);
  h.zip.Load_Unz_Dll();
  EXPECT_EQ(h.zip.UnzVers(), 160);
  EXPECT_TRUE(h.messages.empty());
  h.zip.Unload_Unz_Dll();
  EXPECT_EQ(h.zip.UnzVers(), 0);
}

TEST(Library, UnattendedLoadFailureWritesNothing) {
  test_support::TempFolder empty;
  Harness h;
  // Unattended silences the console only; the message with its number still arrives.
  h.zip.Unattended = true;
  h.zip.LibraryDirectory = empty.str();
  h.zip.Load_Unz_Dll();
  EXPECT_EQ(h.console.text(), "");
  EXPECT_EQ(h.messages, (Messages{{10650, "Failed to load libunzengine.so"}}));
}

TEST(Library, DotFolderIsRelativeToTheProgramFolder) {
  FakeEngine engine;
  ASSERT_TRUE(engine.ok());
  Harness h;
  // The dot in ./v190 stands for this folder, so the library is found whatever the working
  // directory is.
  h.zip.ProgramDir = std::string(ARCHIVE_FAKE_ENGINES) + "/";
  h.zip.LibraryDirectory = "./v190";
  h.zip.Load_Zip_Dll();
  h.zip.Load_Unz_Dll();
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.zip.UnzVers(), 190);
  EXPECT_EQ(h.zip.ZipVers(), 190);
}

TEST(Library, ExplicitLoadAndExtractionHoldsAreSeparate) {
  FakeEngine engine;
  ASSERT_TRUE(engine.ok());
  test_support::TempFolder folder;
  const std::string path =
      WriteArchive(folder, "a.zip", test_support::ZipBytes({{.name = "a.txt", .data = "a"}}));
  Harness h;
  h.zip.LibraryDirectory = FakeEngineFolder(190);
  h.zip.SetZipFileName(path);

  // Without an explicit load the extraction's own hold is the only one.
  h.zip.Extract();
  // With no FSpecArgs set the engine is still called once. The hold taken for that call is given
  // up before Extract returns, so no version is left to report.
  EXPECT_EQ(engine->calls, 1);
  EXPECT_EQ(h.zip.UnzVers(), 0);

  h.zip.Load_Unz_Dll();
  h.zip.Load_Unz_Dll();  // a second load only adds its hold
  h.zip.Extract();
  EXPECT_EQ(engine->calls, 2);
  EXPECT_EQ(h.zip.UnzVers(), 190);
  // One unload is enough after two loads: the version drops from 190 straight to 0, so explicit
  // loads need not be matched one for one.
  h.zip.Unload_Unz_Dll();
  EXPECT_EQ(h.zip.UnzVers(), 0);
  EXPECT_TRUE(h.messages.empty());
}

TEST(Library, ExtractionNeedsVersion172) {
  FakeEngine engine(160);
  ASSERT_TRUE(engine.ok());
  test_support::TempFolder folder;
  const std::string path =
      WriteArchive(folder, "a.zip", test_support::ZipBytes({{.name = "a.txt", .data = "a"}}));
  Harness h;
  h.zip.LibraryDirectory = FakeEngineFolder(160);
  h.zip.Load_Unz_Dll();
  h.zip.SetZipFileName(path);
  h.zip.FSpecArgs = {"a.txt"};
  // 160 passes the start-up check but is below the 172 that extraction asks for, so the engine
  // must not be called at all.
  h.zip.Extract();
  EXPECT_EQ(engine->calls, 0);
  EXPECT_EQ(h.console.text(), "Unable to load libunzengine.so - It is old or corrupt\r\n");
  EXPECT_EQ(h.messages,
            (Messages{{10651, "Unable to load libunzengine.so - It is old or corrupt"}}));
  EXPECT_EQ(h.zip.UnzVers(), 160);  // the start-up hold keeps it
  // The file selection is used up even by an extraction that was refused, so it cannot carry over
  // into the next one.
  EXPECT_TRUE(h.zip.FSpecArgs.empty());
}

TEST(Library, ExtractionWithoutALibraryStops) {
  test_support::TempFolder folder;
  const std::string path =
      WriteArchive(folder, "a.zip", test_support::ZipBytes({{.name = "a.txt", .data = "a"}}));
  Harness h;
  // This folder holds a.zip and no library. Extract has to end after the one load failure, with no
  // further text about the archive.
  h.zip.LibraryDirectory = folder.str();
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  EXPECT_EQ(h.console.text(), "Failed to load libunzengine.so\r\n");
}

}  // namespace
}  // namespace archive_test

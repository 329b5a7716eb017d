// Extraction through the real unzip engine library, when the build has made it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dynamic_library.h"
#include "tests/archive/archive_harness.h"

namespace archive_test {
namespace {

using archive::ProgressType;

// Extracts small archives through the built engine library and compares the files on disk with the
// bytes that went in. The fixture first probes the library and skips its tests unless it loads and
// has both entry points. Each test then writes an archive, sets the file name, base folder and any
// name filters on the harness's zip object, and calls Extract, while the progress callback
// collects the names of the files started.
bool RealEngineUsable() {
  const std::string path = std::string(DOCSALV_BIN_DIR) + "/libunzengine.so";
  if (!std::filesystem::exists(path)) return false;
  platform::DynamicLibrary library;
  return library.Load(path) && library.Symbol("UnzEngineExec") != nullptr &&
         library.Symbol("GetUnzEngineVersion") != nullptr;
}

class RealEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the lines below do not run, and neither does the test
    // body.
    if (!RealEngineUsable()) GTEST_SKIP() << "the unzip engine library has not been built";
    h.zip.LibraryDirectory = DOCSALV_BIN_DIR;
    h.zip.OnProgress = [this](ProgressType type, const std::string& name, std::uint32_t) {
      if (type == ProgressType::NewFile) new_files.push_back(name);
    };
    // ExtrDirNames keeps stored folders: "d/b.txt" must land in d under the output folder.
    h.zip.ExtrOptions = archive::ExtrDirNames | archive::ExtrOverWrite;
  }
  std::string Out(const std::string& relative) {
    return test_support::ReadFileBytes(out.Sub(relative));
  }
  test_support::TempFolder folder;
  test_support::TempFolder out;
  Harness h;
  std::vector<std::string> new_files;
};

TEST_F(RealEngine, ExtractsEveryEntry) {
  const std::string path =
      WriteArchive(folder, "two.zip",
                   test_support::ZipBytes({{.name = "a.txt", .data = "alpha"},
                                           {.name = "d/b.txt", .data = std::string(5000, 'b')}}));
  h.zip.SetZipFileName(path);
  h.zip.ExtrBaseDir = out.str();
  // "a.txt" fits both filters, yet new_files below must name it only once.
  h.zip.FSpecArgs = {"*.*", "a.txt"};
  h.zip.Extract();
  EXPECT_EQ(Out("a.txt"), "alpha");
  EXPECT_EQ(Out("d/b.txt"), std::string(5000, 'b'));
  EXPECT_EQ(new_files, (std::vector<std::string>{"a.txt", "d/b.txt"}));
  // Extract empties the filter list, so a further run must fill it again.
  EXPECT_TRUE(h.zip.FSpecArgs.empty());
  EXPECT_EQ(h.console.text(), "");
}

TEST_F(RealEngine, ExtractsOnlyTheNamedEntries) {
  const std::string path =
      WriteArchive(folder, "two.zip",
                   test_support::ZipBytes(
                       {{.name = "a.txt", .data = "alpha"}, {.name = "d/b.txt", .data = "bravo"}}));
  h.zip.SetZipFileName(path);
  h.zip.ExtrBaseDir = out.str();
  h.zip.FSpecArgs = {"d/b.txt"};
  h.zip.Extract();
  EXPECT_FALSE(std::filesystem::exists(out.Sub("a.txt")));
  EXPECT_EQ(Out("d/b.txt"), "bravo");
  EXPECT_TRUE(h.zip.FSpecArgs.empty());
}

TEST_F(RealEngine, ExtractsAJoinedMultiDiskSet) {
  auto built =
      test_support::BuildZip({{.name = "one.txt", .data = std::string(3000, '1'), .method = 0},
                              {.name = "two.txt", .data = std::string(2000, '2'), .method = 0}});
  // The cuts at 1000 and 2500 both fall inside the 3000 stored bytes of one.txt, so its data runs
  // over all three parts.
  auto parts = WriteSplitArchive(folder.str(), "set", built, {1000, 2500});
  h.zip.TempDir = folder.str();
  h.zip.SetZipFileName(parts.back());
  h.zip.ExtrBaseDir = out.str();
  h.zip.Extract();
  EXPECT_EQ(Out("one.txt"), std::string(3000, '1'));
  EXPECT_EQ(Out("two.txt"), std::string(2000, '2'));
}

}  // namespace
}  // namespace archive_test

// The INI settings store: reads never create anything, writes keep other sections and values.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

// Checks an INI-backed settings store against throwaway folders. The fixture points both XDG
// variables into tmp_ before each test; the tests then go through Read and Write and compare the
// answers with the files on disk. kCurrentUser maps to home/quenor-orvane/current-user.ini and
// kLocalMachine to etc/quenor-orvane/local-machine.ini. A store keeps what it has read, so a test
// that changes a file between reads needs a new IniSettingsStore for each look.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", tmp_.Sub("home").c_str(), 1);
    // The list has two folders; the tests expect the machine-wide file below the first one.
    setenv("XDG_CONFIG_DIRS", (tmp_.Sub("etc") + ":/unused").c_str(), 1);
  }
  test_support::TempFolder tmp_;
  // Constructed before SetUp runs, so these tests hold only if the store looks at the environment
  // on first use and not in its constructor.
  IniSettingsStore store_;
};

TEST_F(SettingsStoreTest, AbsentStoreReadsEmptyAndCreatesNothing) {
  EXPECT_EQ(store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\K", "V"), "");
  EXPECT_EQ(store_.Read(RegistryRoot::kClassesRoot, ".zip", ""), "");
  EXPECT_FALSE(std::filesystem::exists(tmp_.Sub("home")));
}

TEST_F(SettingsStoreTest, WritesAreReadBackAndKeepTheRest) {
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By", "ann"));
  // The value itself contains '=', so a line must be split at its first '=' only.
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\Other", "X", "a=b"));
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Second", "2"));
  // Writing an existing name again replaces its value in place: "Installed By" stays ahead of
  // "Second" in the file compared below.
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By", "bob"));
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By"), "bob");
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Second"), "2");
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\Other", "X"), "a=b");
  EXPECT_EQ(store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\K", "Second"), "");
  EXPECT_EQ(test_support::ReadFileBytes(tmp_.Sub("etc/quenor-orvane/local-machine.ini")),
            "[SOFTWARE\\K]\nInstalled By=bob\nSecond=2\n[SOFTWARE\\Other]\nX=a=b\n");
}

TEST_F(SettingsStoreTest, UnwritableStoreAnswersFalse) {
  // A plain file where the folder should be makes the write fail even for root, whom permission
  // bits would not stop.
  test_support::WriteFileBytes(tmp_.Sub("etc"), "a file, not a folder");
  EXPECT_FALSE(store_.Write(RegistryRoot::kLocalMachine, "K", "N", "V"));
}

TEST_F(SettingsStoreTest, ValuesWrittenByHandWithCrLfAreRead) {
  std::filesystem::create_directories(tmp_.Sub("home/quenor-orvane"));
  // The '\r' must be dropped from the section line as well as from the value, or the lookup would
  // miss the section.
  test_support::WriteFileBytes(tmp_.Sub("home/quenor-orvane/current-user.ini"),
                               "[SOFTWARE\\Quenor\\Orvane v3.1]\r\nRadioBtnZipTemp=Current\r\n");
  EXPECT_EQ(
      store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\Quenor\\Orvane v3.1", "RadioBtnZipTemp"),
      "Current");
}

TEST_F(SettingsStoreTest, OversizedOrSpecialFilesCountAsAbsent) {
  const std::string folder = tmp_.Sub("home/quenor-orvane");
  const std::string file = folder + "/current-user.ini";
  const std::string key = "SOFTWARE\\Quenor\\Orvane v3.1";
  std::filesystem::create_directories(folder);
  // A FIFO would hold the open until a writer came; a huge file would take the run's memory.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(IniSettingsStore().Read(RegistryRoot::kCurrentUser, key, "RadioBtnZipTemp"), "");
  std::filesystem::remove(file);
  std::string big = "[" + key + "]\nRadioBtnZipTemp=Current\n";
  // The wanted value stays at the front and only newlines are added, so size alone can make the
  // read come back empty.
  big.resize(IniSettingsStore::kMaxFileSize + 1, '\n');
  test_support::WriteFileBytes(file, big);
  EXPECT_EQ(IniSettingsStore().Read(RegistryRoot::kCurrentUser, key, "RadioBtnZipTemp"), "");
  // One byte less is exactly kMaxFileSize, which is still accepted: the limit is inclusive.
  big.resize(IniSettingsStore::kMaxFileSize);
  test_support::WriteFileBytes(file, big);
  EXPECT_EQ(IniSettingsStore().Read(RegistryRoot::kCurrentUser, key, "RadioBtnZipTemp"), "Current");
}

TEST_F(SettingsStoreTest, EachFileIsReadOnceAndWrittenUnderANameOfItsOwn) {
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "K", "A", "1"));
  // A change made by another program after the first read is not seen: the store was read.
  test_support::WriteFileBytes(tmp_.Sub("etc/quenor-orvane/local-machine.ini"), "[K]\nA=2\n");
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "K", "A"), "1");
  // The write puts out the remembered content plus B, so the outside A=2 is replaced by A=1.
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "K", "B", "3"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tmp_.Sub("etc/quenor-orvane")))
    names.push_back(entry.path().filename().string());
  // A single name in the folder shows that no temporary file stays behind after the writes.
  EXPECT_EQ(names, std::vector<std::string>{"local-machine.ini"});
  EXPECT_EQ(test_support::ReadFileBytes(tmp_.Sub("etc/quenor-orvane/local-machine.ini")),
            "[K]\nA=1\nB=3\n");
}

}  // namespace
}  // namespace platform

// The INI settings store: reads never create anything, writes keep other sections and values.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", tmp_.Sub("home").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (tmp_.Sub("etc") + ":/unused").c_str(), 1);
  }
  test_support::TempFolder tmp_;
  IniSettingsStore store_;
};

TEST_F(SettingsStoreTest, AbsentStoreReadsEmptyAndCreatesNothing) {
  EXPECT_EQ(store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\K", "V"), "");
  EXPECT_EQ(store_.Read(RegistryRoot::kClassesRoot, ".zip", ""), "");
  EXPECT_FALSE(std::filesystem::exists(tmp_.Sub("home")));
}

TEST_F(SettingsStoreTest, WritesAreReadBackAndKeepTheRest) {
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By", "ann"));
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\Other", "X", "a=b"));
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Second", "2"));
  ASSERT_TRUE(store_.Write(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By", "bob"));
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Installed By"), "bob");
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Second"), "2");
  EXPECT_EQ(store_.Read(RegistryRoot::kLocalMachine, "SOFTWARE\\Other", "X"), "a=b");
  EXPECT_EQ(store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\K", "Second"), "");
  EXPECT_EQ(test_support::ReadFileBytes(tmp_.Sub("etc/quenor-orvane/local-machine.ini")),
            "[SOFTWARE\\K]\nInstalled By=bob\nSecond=2\n[SOFTWARE\\Other]\nX=a=b\n");
}

TEST_F(SettingsStoreTest, UnwritableStoreAnswersFalse) {
  test_support::WriteFileBytes(tmp_.Sub("etc"), "a file, not a folder");
  EXPECT_FALSE(store_.Write(RegistryRoot::kLocalMachine, "K", "N", "V"));
}

TEST_F(SettingsStoreTest, ValuesWrittenByHandWithCrLfAreRead) {
  std::filesystem::create_directories(tmp_.Sub("home/quenor-orvane"));
  test_support::WriteFileBytes(tmp_.Sub("home/quenor-orvane/current-user.ini"),
                               "[SOFTWARE\\Quenor\\Orvane v3.1]\r\nRadioBtnZipTemp=Current\r\n");
  EXPECT_EQ(store_.Read(RegistryRoot::kCurrentUser, "SOFTWARE\\Quenor\\Orvane v3.1", "RadioBtnZipTemp"),
            "Current");
}

}  // namespace
}  // namespace platform

// Test doubles of the platform services: a console that records, dialogs that answer from a
// script, and a file system that can be told to refuse deletions and to report chosen free space.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"

namespace test_support {

// Lets code that depends on the platform services run under a test without a terminal, a user or
// stored settings. Answers come from public fields that the test fills beforehand, and what the
// code did is read back afterwards from logs, counters and maps. The file system double passes
// calls on to the real one except where a field steers it, so tests still need a real folder to
// work in. FakeServices holds one of each double and ties them into the platform::Services that a
// controller receives.
class CapturingConsole final : public platform::IConsole {
 public:
  void Write(std::string_view text) override {
    text_.append(text);
    // Kept apart from text_ so that call boundaries can be checked: writing "a" then "b" gives
    // text "ab" but two entries here.
    writes_.emplace_back(text);
  }
  void Flush() override {}
  const std::string& text() const { return text_; }
  const std::vector<std::string>& writes() const { return writes_; }
  void Clear() {
    text_.clear();
    writes_.clear();
  }

 private:
  std::string text_;
  std::vector<std::string> writes_;
};

// Records every box; answers Yes/No and password requests from queues (default No / Cancel).
class ScriptedDialogs final : public platform::IDialogs {
 public:
  void ErrorBox(std::string_view text) override { log.push_back("error:" + std::string(text)); }
  void InformationBox(std::string_view text) override {
    log.push_back("info:" + std::string(text));
  }
  bool YesNoBox(std::string_view text) override {
    log.push_back("yesno:" + std::string(text));
    // Calling front() on an empty deque is undefined, so the default answer must be given before
    // the queue is touched.
    if (yes_no_answers.empty()) return false;
    bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
  }
  platform::PasswordAnswer PasswordDialog(std::string_view caption,
                                          std::string_view prompt) override {
    log.push_back("password:" + std::string(caption) + "|" + std::string(prompt));
    // An empty queue gives a value-initialised PasswordAnswer. The request is logged either way,
    // so tests can count prompts they did not script.
    if (password_answers.empty()) return {};
    platform::PasswordAnswer answer = password_answers.front();
    password_answers.pop_front();
    return answer;
  }
  // Has no answer queue: each request is logged and answered false.
  bool InsertDiskBox(std::string_view text) override {
    log.push_back("disk:" + std::string(text));
    return false;
  }
  void Beep() override { log.push_back("beep"); }

  // One list for all kinds of box, with a prefix for each, so the order between them can be
  // checked, as in "yesno:..." followed by "beep".
  std::vector<std::string> log;
  std::deque<bool> yes_no_answers;
  std::deque<platform::PasswordAnswer> password_answers;
};

// The real file system, with chosen answers for free space and drive type, and paths whose
// removal is refused.
class SteeredFileSystem final : public platform::IFileSystem {
 public:
  bool FileExists(std::string_view path) override { return real.FileExists(path); }
  bool FolderExists(std::string_view path) override { return real.FolderExists(path); }
  bool CreateFolders(std::string_view path) override { return real.CreateFolders(path); }
  platform::RemoveOutcome RemoveFileBelow(std::string_view base,
                                          std::string_view relative) override {
    // Joined without a separator, so base must bring its own: "/tmp/x/" and "a.txt" match the
    // undeletable entry "/tmp/x/a.txt". The match is on the exact text.
    const std::string path = std::string(base) + std::string(relative);
    // An undeletable path is refused only while the file exists; a missing one still reports
    // kAbsent, as a real removal would.
    if (undeletable.count(path))
      return real.FileExists(path) ? platform::RemoveOutcome::kRefused
                                   : platform::RemoveOutcome::kAbsent;
    return real.RemoveFileBelow(base, relative);
  }
  std::string CurrentFolder() override { return real.CurrentFolder(); }
  bool SetCurrentFolder(std::string_view path) override { return real.SetCurrentFolder(path); }
  platform::DriveType GetDriveType(std::string_view drive) override {
    // value_or evaluates its argument first, so the real drive type is queried even when
    // drive_type is set.
    return drive_type.value_or(real.GetDriveType(drive));
  }
  // Ignores the drive and never asks the real file system. With script {100, 50} and no default
  // set, three calls give 100, 50 and nullopt.
  std::optional<std::uint64_t> FreeSpace(std::string_view) override {
    ++free_space_queries;
    if (free_space_script.empty()) return free_space_default;
    auto v = free_space_script.front();
    free_space_script.pop_front();
    return v;
  }
  std::optional<std::uint64_t> FreeSpaceByClusters(std::string_view drive) override {
    if (cluster_free_space_set) return cluster_free_space;
    return real.FreeSpaceByClusters(drive);
  }

  platform::NativeFileSystem real;
  std::set<std::string> undeletable;
  std::optional<platform::DriveType> drive_type;
  std::optional<std::uint64_t> free_space_default;  // used when the script is empty
  std::deque<std::optional<std::uint64_t>> free_space_script;
  // A separate flag, because an empty cluster_free_space is itself an answer a test may want to
  // give.
  bool cluster_free_space_set = false;
  std::optional<std::uint64_t> cluster_free_space;
  int free_space_queries = 0;
};

}  // namespace test_support

#include <map>
#include <tuple>

#include "platform/platform.h"
#include "platform/settings_store.h"
#include "platform/system_info.h"

namespace test_support {

// Settings held in memory; a root can be made unwritable.
class MemorySettingsStore final : public platform::ISettingsStore {
 public:
  // Finds exact, case-sensitive matches only. A missing value and a stored empty one both read as
  // "".
  std::string Read(platform::RegistryRoot root, std::string_view key,
                   std::string_view name) override {
    auto it = values.find({root, std::string(key), std::string(name)});
    return it == values.end() ? std::string() : it->second;
  }
  bool Write(platform::RegistryRoot root, std::string_view key, std::string_view name,
             std::string_view value) override {
    // A refused write leaves values and the writes counter untouched; the other roots cannot be
    // made to refuse.
    if (root == platform::RegistryRoot::kLocalMachine && !local_machine_writable) return false;
    ++writes;
    values[{root, std::string(key), std::string(name)}] = std::string(value);
    return true;
  }
  std::map<std::tuple<platform::RegistryRoot, std::string, std::string>, std::string> values;
  bool local_machine_writable = true;
  int writes = 0;
};

// Answers from its fields, which a test may change at any time. The two optional folders can be
// reset to act out a system that does not report them.
class FixedSystemInfo final : public platform::ISystemInfo {
 public:
  std::string ProgramFolder() override { return program_folder; }
  std::optional<std::string> WindowsFolder() override { return windows_folder; }
  std::optional<std::string> SystemFolder() override { return system_folder; }
  std::string UserName() override { return user_name; }
  // Adds up the time instead of waiting, so tests stay fast and can still check the total delay
  // asked for.
  void Sleep(unsigned milliseconds) override { slept_ms += milliseconds; }

  std::string program_folder = "/opt/docsalv/bin/";
  std::optional<std::string> windows_folder = std::string("/tmp");
  std::optional<std::string> system_folder = std::string("/usr/lib");
  std::string user_name = "tester";
  unsigned slept_ms = 0;
};

// All doubles together, ready to hand to a controller.
struct FakeServices {
  CapturingConsole console;
  ScriptedDialogs dialogs;
  SteeredFileSystem files;
  MemorySettingsStore settings;
  FixedSystemInfo system;
  // Built from the five members above, so it stays declared after them. Changes a test makes to
  // those doubles are what the controller sees.
  platform::Services services{console, dialogs, files, settings, system};
};

}  // namespace test_support

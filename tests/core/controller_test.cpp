// The controller with test doubles for every platform service: start-up and settings, the message
// and password handlers, the Office selection's stale-copy rule and the extraction run's choices.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/frm_main.h"
#include "platform/path.h"
#include "tests/support/fakes.h"
#include "tests/support/office_docs.h"
#include "tests/support/temp_folder.h"

namespace core {
namespace {

using platform::RegistryRoot;
using test_support::FakeServices;

// Runs TfrmMain against FakeServices and checks what it leaves behind: its state, the settings
// store, the console text and the dialog log. Fakes that affect start-up must be set before the
// controller is built, because its constructor already reads the settings and looks up the
// folders. The message and password handlers are called directly in some tests, and the message
// handling is also reached by opening damaged files. Selection and extraction work on real
// archives written to temporary folders.
const std::string kKey(kSettingsKey);

// Opening an archive moves the process into its folder; every test starts where the last began.
class FolderRestoringTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::filesystem::current_path(); }
  // GoogleTest runs TearDown even when an ASSERT leaves the test body early, so a failing test
  // cannot move the next one to another folder.
  void TearDown() override { std::filesystem::current_path(saved_); }
  std::filesystem::path saved_;
};
using StartUp = FolderRestoringTest;
using MessageHandler = FolderRestoringTest;
using PasswordHandler = FolderRestoringTest;
using OfficeSelection = FolderRestoringTest;
using ExtractionRun = FolderRestoringTest;

std::string Setting(FakeServices& f, RegistryRoot root, const std::string& name) {
  return f.settings.Read(root, kKey, name);
}

TEST_F(StartUp, TempFolderChoiceIsExact) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "WinTemp"},       {"Current", "Current"}, {"Target", "Target"}, {"current", "WinTemp"},
      {"TARGET", "WinTemp"}, {"WinTemp", "WinTemp"}, {"other", "WinTemp"}};
  // The match is exact and case-sensitive: Current and Target are kept, while current, TARGET, an
  // unknown word and a missing value all become WinTemp.
  for (const auto& [stored, expected] : cases) {
    FakeServices f;
    // An empty string in the table stands for no stored value at all, not for a stored empty one.
    if (!stored.empty())
      f.settings.values[{RegistryRoot::kCurrentUser, kKey, "RadioBtnZipTemp"}] = stored;
    TfrmMain main(Deliverable::kDocsalv, f.services);
    EXPECT_EQ(main.state().ZipTempIs, expected) << "stored: " << stored;
  }
}

TEST_F(StartUp, InstalledByIsWrittenOnceWithTheUserName) {
  FakeServices f;
  { TfrmMain main(Deliverable::kDocsalv, f.services); }
  EXPECT_EQ(Setting(f, RegistryRoot::kLocalMachine, "Installed By"), "tester");
  EXPECT_EQ(f.settings.writes, 1);
  // The second start runs the other deliverable under another user: an existing value is kept, and
  // the write count staying at 1 shows that it is not even rewritten.
  f.system.user_name = "someone else";
  { TfrmMain main(Deliverable::kBarezip, f.services); }
  EXPECT_EQ(Setting(f, RegistryRoot::kLocalMachine, "Installed By"), "tester");
  EXPECT_EQ(f.settings.writes, 1);
}

TEST_F(StartUp, UnknownUserIsRecordedAsDefault) {
  FakeServices f;
  f.system.user_name.clear();
  TfrmMain main(Deliverable::kDocsalv, f.services);
  EXPECT_EQ(Setting(f, RegistryRoot::kLocalMachine, "Installed By"), "Default");
}

TEST_F(StartUp, UnwritableStoreIsSilent) {
  FakeServices f;
  f.settings.local_machine_writable = false;
  TfrmMain main(Deliverable::kDocsalv, f.services);
  EXPECT_EQ(f.console.text(), "");
  EXPECT_TRUE(f.dialogs.log.empty());
  EXPECT_FALSE(main.TerminateRequested());
}

TEST_F(StartUp, FoldersAndLists) {
  FakeServices f;
  TfrmMain main(Deliverable::kDocsalv, f.services);
  EXPECT_EQ(main.state().ProgramDir, "/opt/docsalv/bin/");
  EXPECT_EQ(main.state().WindowsDir, "/tmp/");
  // Slot 0 holds a filler so that a 1-based column number indexes its letter directly: 1 gives A
  // and 26 gives Z, hence 27 items.
  ASSERT_EQ(main.state().ColumnLetterList.size(), 27u);
  EXPECT_EQ(main.state().ColumnLetterList[0], "-1");
  EXPECT_EQ(main.state().ColumnLetterList[1], "A");
  EXPECT_EQ(main.state().ColumnLetterList[26], "Z");
  EXPECT_EQ(main.ZipArchive1.AddCompLevel, 6);
  EXPECT_EQ(f.console.text(), "");  // both engines load from beside the test program
}

TEST_F(StartUp, MissingFoldersShowTheirBoxes) {
  FakeServices f;
  f.system.windows_folder.reset();
  f.system.system_folder.reset();
  TfrmMain main(Deliverable::kDocsalv, f.services);
  ASSERT_EQ(f.dialogs.log.size(), 2u);
  EXPECT_EQ(f.dialogs.log[0].rfind("error:Failing to get folder name of Windows. Quenor Orvane", 0),
            0u);
  EXPECT_EQ(f.dialogs.log[1], "info:Failing to get folder name of Windows System.");
  EXPECT_TRUE(main.TerminateRequested());
  EXPECT_EQ(main.state().WindowsDir, "");
}

TEST_F(MessageHandler, LogsPositiveCodesAndCheckdirReports) {
  struct Case {
    int code;
    const char* text;
    bool unattended;
    bool logged;
  };
  // With Unattended off a positive code logs its text; with it on, code 5 does not. Code 0 is
  // logged for the exact lower-case words "checkdir error" with their colon, so the capitalised
  // text and the one without the colon are left out, and -3 is not logged.
  const std::vector<Case> cases = {
      {11035, "a", false, true},
      {11039, "b", false, true},
      {1, "engine fault", false, true},
      {5, "quiet", true, false},
      {0, "checkdir error:  cannot create x", false, true},
      {0, "Checkdir error:  cannot create x", false, false},
      {0, "checkdir error", false, false},
      {0, "informational", false, false},
      {-3, "negative", false, false},
  };
  for (const Case& c : cases) {
    FakeServices f;
    TfrmMain main(Deliverable::kDocsalv, f.services);
    main.ZipArchive1.Unattended = c.unattended;
    main.ZipArchive1Message(c.code, c.text);
    EXPECT_EQ(main.state().ExtractErrorLog, c.logged ? std::string(c.text) + "\r\n" : "")
        << c.code << " " << c.text;
    EXPECT_EQ(main.memOutput.back(), c.text);
  }
}

TEST_F(MessageHandler, ClosesTheArchiveOnlyForNotValidAndLastDiskMessages) {
  test_support::TempFolder tmp;
  const std::string zip = tmp.Sub("a.zip");
  test_support::WriteFileBytes(zip, test_support::ZipBytes({{"a.txt", "alpha"}}));
  // The codes sit on both sides of the closing range: 11035 and 11039 are its nearest neighbours
  // and must leave the archive open.
  for (int code : {11035, 11036, 11037, 11038, 11039, 11045}) {
    FakeServices f;
    TfrmMain main(Deliverable::kBarezip, f.services);
    main.SetZipFile(zip, false);
    // The archive must be open with its one entry first, or the checks for a closed archive would
    // pass without the handler having done anything.
    ASSERT_EQ(main.ZipArchive1.Count(), 1);
    main.ZipArchive1Message(code, "message");
    const bool closed = code >= 11036 && code <= 11038;
    EXPECT_EQ(main.ZipFName.empty(), closed) << code;
    EXPECT_EQ(main.ZipArchive1.Count(), closed ? 0 : 1) << code;
  }
}

TEST_F(MessageHandler, NotAZipFileIsClosedAfterOpening) {
  test_support::TempFolder tmp;
  const std::string path = tmp.Sub("notes.docx");
  test_support::WriteFileBytes(path, "just some text, not an archive at all");
  FakeServices f;
  TfrmMain main(Deliverable::kDocsalv, f.services);
  main.SetZipFile(path, false);
  EXPECT_EQ(main.ZipFName, "");
  EXPECT_EQ(f.console.text(), "This archive is not a valid Zip archive\r\n");
}

TEST_F(MessageHandler, ArchiveWithRecoveredEntriesStaysOpen) {
  test_support::TempFolder tmp;
  const std::string path = tmp.Sub("cut.zip");
  const test_support::BuiltZip built =
      test_support::BuildZip({{"a.txt", "alpha"}, {"b.txt", "bravo"}});
  // Cutting at the central directory's offset keeps both local headers and their data but drops
  // the index a reader starts from, so the entries can be found only by scanning the local
  // headers.
  test_support::WriteFileBytes(path, built.bytes.substr(0, built.central_directory_offset));
  FakeServices f;
  TfrmMain main(Deliverable::kBarezip, f.services);
  main.SetZipFile(path, false);
  EXPECT_EQ(main.ZipFName, path);
  EXPECT_EQ(main.ZipArchive1.Count(), 2);
  // The first line is the same as for a file that is no archive; the recovery line, the kept name
  // and the count of 2 tell the two outcomes apart.
  EXPECT_EQ(
      f.console.text(),
      "This archive is not a valid Zip archive\r\nEntries recovered from local headers: 2\r\n");
}

TEST_F(PasswordHandler, RepeatCountsDecideBetweenDialogAndBox) {
  struct Case {
    std::uint32_t repeat;
    std::vector<std::string> log;
  };
  const std::string dialog = "password:Quenor Orvane v3.1...Input Password|Protected:   secret.txt";
  // A repeat count of 3 opens the dialog silently, 2 beeps before it, and 1 or 0 shows the error
  // box instead, so the password stays empty. The dialog shows the file name without its folder.
  const std::vector<Case> cases = {
      {3, {dialog}},
      {2, {"beep", dialog}},
      {1, {"error:Wrong password! File will be skipped."}},
      {0, {"error:Wrong password! File will be skipped."}},
  };
  for (const Case& c : cases) {
    FakeServices f;
    f.dialogs.password_answers.push_back({platform::PasswordButton::kOk, "pw"});
    TfrmMain main(Deliverable::kDocsalv, f.services);
    std::string password;
    std::uint32_t repeat = c.repeat;
    archive::PasswordButton action = archive::PasswordButton::pwbOk;
    main.ZipArchive1PasswordError(false, password, platform::JoinPath({"dir", "secret.txt"}),
                                  repeat, action);
    EXPECT_EQ(f.dialogs.log, c.log) << c.repeat;
    EXPECT_EQ(password, c.repeat >= 2 ? "pw" : "") << c.repeat;
  }
}

TEST_F(PasswordHandler, CancelAllStopsFurtherPrompts) {
  FakeServices f;
  f.dialogs.password_answers.push_back({platform::PasswordButton::kCancelAll, ""});
  TfrmMain main(Deliverable::kDocsalv, f.services);
  // Starting at 3 makes the drop to 0 visible, and the non-empty password shows that cancelling
  // clears the caller's string.
  main.ZipArchive1.PasswordReqCount = 3;
  std::string password = "old";
  std::uint32_t repeat = 3;
  archive::PasswordButton action = archive::PasswordButton::pwbOk;
  main.ZipArchive1PasswordError(false, password, "x.xml", repeat, action);
  EXPECT_EQ(password, "");
  EXPECT_EQ(main.ZipArchive1.PasswordReqCount, 0u);
  EXPECT_EQ(action, archive::PasswordButton::pwbCancelAll);
}

TEST_F(OfficeSelection, UndeletableStaleCopyStopsTheSelection) {
  test_support::TempFolder tmp;
  const std::string doc = tmp.Sub("book.xlsx");
  test_support::WriteFileBytes(doc, test_support::ZipBytes(test_support::WorkbookParts(
                                        {"S"}, {"x"}, {"<?xml?><worksheet/>"})));
  // The selection extracts parts beside the document under their archive paths, so these two files
  // lie exactly where the sheet and the shared strings would be written.
  std::filesystem::create_directories(tmp.path() / "xl" / "worksheets");
  const std::string first = tmp.Sub("xl/worksheets/sheet1.xml");
  const std::string second = tmp.Sub("xl/sharedStrings.xml");
  test_support::WriteFileBytes(first, "stale");
  test_support::WriteFileBytes(second, "stale");
  FakeServices f;
  // The first copy can be deleted and the second cannot, so the run fails midway through the
  // deletions. All stale copies have to go before extraction starts, or old parts could be read as
  // if they came from this document.
  f.files.undeletable.insert(second);
  TfrmMain main(Deliverable::kDocsalv, f.services);
  main.WhatCompressionFile_WillBe_DirectlyExtracted(doc);
  EXPECT_EQ(f.console.text(), "Err: Failing to delete the existed file: " + second +
                                  ". Extracting has been terminated.\r\n");
  EXPECT_FALSE(std::filesystem::exists(first));  // deleted before the failure, stays deleted
  EXPECT_TRUE(main.state().WorksheetEntryList.empty());
  EXPECT_FALSE(main.state().OfficePartsExtracted);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "xl" / "workbook.xml"));  // nothing extracted
}

TEST_F(ExtractionRun, TemporaryFolderFollowsTheChoice) {
  test_support::TempFolder tmp;
  const std::string zip = tmp.Sub("a.zip");
  test_support::WriteFileBytes(zip, test_support::ZipBytes({{"a.txt", "alpha"}}));
  const std::string out = tmp.Sub("out");
  std::filesystem::create_directories(out);
  struct Case {
    std::string choice;
    std::string extract_dir;
    std::string temp_dir;
  };
  // Target means the folder part of the extraction path, that is, everything before its last
  // slash: tmp/out gives tmp, while tmp/out/ gives tmp/out itself. Current is the folder at the
  // moment of StartUnzip.
  const std::vector<Case> cases = {
      {"WinTemp", out, "/tmp"},
      {"Target", out, tmp.str()},
      {"Target", out + "/", out},
      {"Current", out, std::filesystem::current_path().string()},
  };
  for (const Case& c : cases) {
    FakeServices f;
    f.settings.values[{RegistryRoot::kCurrentUser, kKey, "RadioBtnZipTemp"}] = c.choice;
    TfrmMain main(Deliverable::kBarezip, f.services);
    const std::string before = f.files.CurrentFolder();
    main.SetZipFile(zip, false);
    // Opening the archive moved the process into its folder; going back first makes Current differ
    // from the archive's folder and gives the restore check below a known value.
    f.files.SetCurrentFolder(before);
    main.StartUnzip(false, zip, c.extract_dir, nullptr, false);
    EXPECT_EQ(main.ZipArchive1.TempDir, c.temp_dir) << c.choice << " " << c.extract_dir;
    EXPECT_EQ(main.ZipArchive1.PasswordReqCount, 3u);
    EXPECT_EQ(f.files.CurrentFolder(), before);  // restored
    EXPECT_TRUE(std::filesystem::exists(out + "/a.txt"));
  }
}

TEST_F(ExtractionRun, EmptyTargetIsRefused) {
  FakeServices f;
  TfrmMain main(Deliverable::kDocsalv, f.services);
  // No archive has been opened here; the empty target alone is enough to stop the run, and the
  // message ends without a line break.
  main.StartUnzip(false, "x.zip", "", nullptr, false);
  EXPECT_EQ(f.console.text(), "Err: Empty name of target directory");
}

TEST_F(ExtractionRun, FailedQuickCheckExtractsInBatches) {
  test_support::TempFolder tmp;
  std::vector<test_support::ZipEntrySpec> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({"f" + std::to_string(i) + ".txt", "data"});
  const std::string zip = tmp.Sub("a.zip");
  test_support::WriteFileBytes(zip, test_support::ZipBytes(entries));
  const std::string out = tmp.Sub("out");
  std::filesystem::create_directories(out);
  FakeServices f;
  f.files.cluster_free_space_set = true;
  f.files.cluster_free_space = 0;                // the quick check fails
  f.files.free_space_script = {250000, 250000};  // stride 3: passes {4,...} then {...,0}
  TfrmMain main(Deliverable::kBarezip, f.services);
  main.SetZipFile(zip, false);
  // Four names at stride 3 make two passes, the last name alone and then the other three, so free
  // space is asked twice. f1.txt is in the archive but not in the list and must not appear.
  TStringList names{"f4.txt", "f0.txt", "f2.txt", "f3.txt"};
  main.StartUnzip(false, zip, out, &names, true);
  EXPECT_EQ(f.files.free_space_queries, 2);
  for (const char* name : {"f4.txt", "f0.txt", "f2.txt", "f3.txt"})
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "out" / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "out" / "f1.txt"));
  EXPECT_EQ(f.console.text(), "");
}

TEST_F(ExtractionRun, TooLittleSpaceForNamesStopsWithTheMessage) {
  test_support::TempFolder tmp;
  const std::string zip = tmp.Sub("a.zip");
  test_support::WriteFileBytes(zip, test_support::ZipBytes({{"a.txt", "alpha"}}));
  FakeServices f;
  f.files.cluster_free_space_set = true;
  f.files.cluster_free_space = 0;
  // Exactly 100000 bytes is already too little, as the limit itself does not count as enough; the
  // failed quick check above is what leads to the batches where this figure is measured.
  f.files.free_space_default = 100000;
  TfrmMain main(Deliverable::kDocsalv, f.services);
  main.SetZipFile(zip, false);
  TStringList names{"a.txt"};
  main.StartUnzip(false, zip, tmp.str(), &names, true);
  EXPECT_EQ(f.console.text(),
            "Err: Terminated. Not enough free disk space on target location. Please make sure "
            "there is over 100 KB free.");
  EXPECT_EQ(f.dialogs.log, (std::vector<std::string>{"beep"}));
}

TEST_F(ExtractionRun, WholeArchiveThatDoesNotFitAsksInDocsalvAndTellsInBarezip) {
  test_support::TempFolder tmp;
  const std::string zip = tmp.Sub("a.zip");
  test_support::WriteFileBytes(zip, test_support::ZipBytes({{"a.txt", std::string(5000, 'x')}}));
  for (Deliverable d : {Deliverable::kDocsalv, Deliverable::kBarezip}) {
    FakeServices f;
    f.files.cluster_free_space_set = true;
    f.files.cluster_free_space = 0;
    f.files.free_space_default = 10;
    TfrmMain main(d, f.services);
    main.SetZipFile(zip, false);
    // A null name list takes the whole-archive route, where the 5000-byte entry has to fit in 10
    // bytes free.
    main.StartUnzip(false, zip, tmp.str(), nullptr, false);
    if (d == Deliverable::kDocsalv) {
      EXPECT_EQ(f.console.text(), "");
      // One question and no second beep show that the run ended there; a yes would have measured
      // the same 10 bytes and asked again.
      ASSERT_EQ(f.dialogs.log.size(), 2u);
      EXPECT_EQ(f.dialogs.log[0], "beep");
      EXPECT_EQ(f.dialogs.log[1],
                "yesno:Interrupted. Not enough free disk space on target location. \r\nWould "
                "you like to free more disk space on target location and retry again?");
    } else {
      EXPECT_EQ(f.console.text(), "Interrupted. Not enough free disk space on target location.");
      EXPECT_TRUE(f.dialogs.log.empty());
    }
  }
}

}  // namespace
}  // namespace core

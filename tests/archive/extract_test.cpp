// Extract against the scripted engine: the checks before the call, the parameter block built
// from the settings, the callbacks turned into events, and what is restored afterwards.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/archive/archive_harness.h"
#include "tests/archive/fake_engine_access.h"

namespace archive_test {
namespace {

using archive::PasswordButton;
using archive::ProgressType;

// Tests put a script or a result into the engine's shared state, run Extract on the harness's
// archive, and compare the recorded parameters, callback answers, messages and console text. The
// fixture opens the same engine library that the component is pointed at, so both sides work on
// one state, which FakeEngine resets as each fixture is built. Progress events gather in a vector
// of this struct, whose defaulted equality lets a whole sequence be compared at once.
struct Progress {
  ProgressType type;
  std::string name;
  std::uint32_t size;
  bool operator==(const Progress&) const = default;
};

class ExtractTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test follows the null state
  // pointer of an engine library that did not load.
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    path = WriteArchive(folder, "two.zip",
                        test_support::ZipBytes({{.name = "a.txt", .data = "alpha"},
                                                {.name = "d/b.txt", .data = "bravo"}}));
    // Must name the version that FakeEngine opens by default: another folder holds another library
    // with a state of its own, and the script set here would never be played.
    h.zip.LibraryDirectory = FakeEngineFolder(190);
    // A test that assigns its own OnProgress replaces this recorder, and `progress` then stays
    // empty.
    h.zip.OnProgress = [this](ProgressType type, const std::string& name, std::uint32_t size) {
      progress.push_back({type, name, size});
    };
  }

  // Members are destroyed in reverse order, so the archive in `h` goes before the folder that
  // holds its file and before the test's own handle on the engine library.
  FakeEngine engine;
  test_support::TempFolder folder;
  std::string path;
  Harness h;
  std::vector<Progress> progress;
};

TEST_F(ExtractTest, ParameterBlockFollowsTheSettings) {
  h.zip.SetZipFileName(path);
  h.zip.ExtrBaseDir = folder.str();
  // Freshen and update are both set on purpose, to show which of the two reaches the engine.
  h.zip.ExtrOptions =
      archive::ExtrDirNames | archive::ExtrOverWrite | archive::ExtrFreshen | archive::ExtrUpdate;
  h.zip.Password = "pw";
  h.zip.PasswordReqCount = 3;
  h.zip.Verbose = false;
  h.zip.Trace = true;
  h.zip.FSpecArgs = {"a.txt", "d\\b.txt"};
  h.zip.Extract();
  ASSERT_EQ(engine->calls, 1);
  const UnzExecParams& p = engine->params;
  EXPECT_NE(p.handle, nullptr);
  EXPECT_EQ(p.version, 190);
  // Switches in the block are -1 for on and 0 for off, so a comparison with 1 would fail.
  EXPECT_EQ(p.trace, -1);
  // Verbose is false above, yet the engine is told to be verbose: Trace alone turns it on. Without
  // Trace the next test sees 0.
  EXPECT_EQ(p.verbose, -1);
  EXPECT_EQ(p.test, 0);
  EXPECT_EQ(p.reserved40, -1);
  EXPECT_EQ(p.update, -1);
  EXPECT_EQ(p.freshen, 0);  // update wins
  EXPECT_EQ(p.directories, -1);
  EXPECT_EQ(p.overwrite, -1);
  EXPECT_EQ(p.password_req_count, 3);
  EXPECT_EQ(p.seven, 7);
  EXPECT_EQ(engine->password, "pw");
  EXPECT_EQ(engine->zip_file_name, path);
  EXPECT_EQ(engine->base_dir, folder.str());
  EXPECT_EQ(engine->specs, (std::vector<std::string>{"a.txt", "d\\b.txt"}));
  // Extract uses the list up, so a caller has to fill it again before the next run.
  EXPECT_TRUE(h.zip.FSpecArgs.empty());
  EXPECT_EQ(h.console.text(), "");
  EXPECT_TRUE(h.messages.empty());
}

// A leading "*.*" stands for the whole archive: the "a.txt" behind it is dropped too, and the
// engine gets a count of 0, just as for an empty list.
TEST_F(ExtractTest, EverythingWhenTheListIsEmptyOrStartsWithStarDotStar) {
  h.zip.SetZipFileName(path);
  for (auto specs : {std::vector<std::string>{}, std::vector<std::string>{"*.*", "a.txt"}}) {
    h.zip.FSpecArgs = specs;
    h.zip.ExtrOptions = archive::ExtrFreshen | archive::ExtrTest;
    h.zip.Extract();
    EXPECT_EQ(engine->params.spec_count, 0);
    EXPECT_TRUE(engine->specs.empty());
    // With no update flag beside it, freshen does reach the engine.
    EXPECT_EQ(engine->params.freshen, -1);
    EXPECT_EQ(engine->params.test, -1);
    EXPECT_EQ(engine->params.verbose, 0);
    // With no ExtrBaseDir set, the engine gets a null pointer and not an empty string; base_dir
    // alone could not show the difference.
    EXPECT_TRUE(engine->base_dir_null);
    EXPECT_TRUE(h.zip.FSpecArgs.empty());
  }
}

// Each row names an archive that Extract must refuse, with the exact console text and events
// expected. Console lines end in \r\n, while the event text comes without it.
TEST_F(ExtractTest, ChecksBeforeTheEngine) {
  struct Check {
    std::string name;
    std::string console;
    Messages messages;
  };
  test_support::TempFolder other;
  // The archive is well formed but holds just a folder entry, which leaves nothing to extract; it
  // is refused with the same words as a file that cannot be opened.
  const std::string dirs_only =
      WriteArchive(other, "dirs.zip", test_support::ZipBytes({{.name = "only/", .data = ""}}));
  const std::string not_zip = WriteArchive(other, "bad.zip", std::string(40, 'b'));
  for (const Check& c : std::vector<Check>{
           {"", "Error - no zip file specified!\r\n", {{0, "Error - no zip file specified!"}}},
           {other.Sub("missing.zip"),
            "Input file does not exist\r\n",
            {{0, "Input file does not exist"}}},
           {dirs_only, "Zip file could not be opened\r\n", {{0, "Zip file could not be opened"}}},
           // The listing's own error is the only message.
           {not_zip,
            "This archive is not a valid Zip archive\r\n"
            "This archive is not a valid Zip archive\r\n",
            {{11036, "This archive is not a valid Zip archive"},
             {11036, "This archive is not a valid Zip archive"}}},
       }) {
    // A new harness for each row keeps the console text and messages of one row out of the next.
    Harness fresh;
    fresh.zip.LibraryDirectory = FakeEngineFolder(190);
    fresh.zip.SetZipFileName(c.name);
    fresh.zip.FSpecArgs = {"x"};
    fresh.zip.Extract();
    EXPECT_EQ(fresh.console.text(), c.console) << c.name;
    EXPECT_EQ(fresh.messages, c.messages) << c.name;
    // The list is emptied on a refusal as well, so stale names cannot slip into a later run.
    EXPECT_TRUE(fresh.zip.FSpecArgs.empty());
  }
  // The engine's state is shared by all the harnesses, so this one count covers every row.
  EXPECT_EQ(engine->calls, 0);
}

// Without ExtrForceDirs a missing base folder stops the extraction before the engine is called,
// and the message quotes the folder as it was given.
TEST_F(ExtractTest, MissingBaseFolder) {
  h.zip.SetZipFileName(path);
  h.zip.ExtrBaseDir = folder.Sub("not/there");
  h.zip.FSpecArgs = {"a.txt"};
  h.zip.Extract();
  const std::string text = "Extract directory '" + folder.Sub("not/there") + "' must exist";
  EXPECT_EQ(h.console.text(), text + "\r\n");
  EXPECT_EQ(h.messages, (Messages{{10504, text}}));
  EXPECT_EQ(engine->calls, 0);
  EXPECT_TRUE(h.zip.FSpecArgs.empty());
  EXPECT_EQ(h.zip.UnzVers(), 0);  // the extraction's hold was released
}

// Neither "new" nor "deep" exists beforehand, so the missing parent has to be created as well.
TEST_F(ExtractTest, ForceDirsCreatesTheBaseFolder) {
  h.zip.SetZipFileName(path);
  h.zip.ExtrBaseDir = folder.Sub("new/deep");
  h.zip.ExtrOptions = archive::ExtrForceDirs;
  h.zip.Extract();
  EXPECT_EQ(engine->calls, 1);
  EXPECT_TRUE(h.files.FolderExists(folder.Sub("new/deep")));
  EXPECT_TRUE(h.messages.empty());
}

TEST_F(ExtractTest, UnattendedWithoutPasswordOrHandler) {
  h.zip.SetZipFileName(path);
  h.zip.Unattended = true;
  h.zip.PasswordReqCount = 3;
  h.zip.Extract();
  // Nobody could answer a password request, so the engine is told to make none. Only the block
  // gets the 0: the property keeps its 3 for later runs.
  EXPECT_EQ(engine->params.password_req_count, 0);
  EXPECT_EQ(engine->params.handle, nullptr);
  EXPECT_EQ(h.zip.PasswordReqCount, 3u);
  EXPECT_EQ(h.console.text(), "");
  EXPECT_EQ(h.messages,
            (Messages{{0, "Warning - Unattended Extract: possible not all files extracted"}}));

  // A handler (or a password) keeps the count.
  h.messages.clear();
  // The handler does nothing; being assigned is enough to bring back the count and silence the
  // warning.
  h.zip.OnPasswordError = [](bool, std::string&, const std::string&, std::uint32_t&,
                             PasswordButton&) {};
  h.zip.Extract();
  EXPECT_EQ(engine->params.password_req_count, 3);
  EXPECT_TRUE(h.messages.empty());
}

// The script is empty, so the message comes from the returned -1 alone. Unlike text sent by the
// engine, it goes to the console as well as to OnMessage.
TEST_F(ExtractTest, NegativeResult) {
  engine->result = -1;
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  EXPECT_EQ(h.console.text(), "Fatal Error in ZipEngine.DLL: abort exceptionfatal Dll error\r\n");
  EXPECT_EQ(h.messages,
            (Messages{{0, "Fatal Error in ZipEngine.DLL: abort exceptionfatal Dll error"}}));
}

// Eight steps give five progress events and one message; the tick and the CRC step raise nothing.
// Names arrive with forward slashes and without trailing blanks, so "d\b.txt   " becomes
// "d/b.txt".
TEST_F(ExtractTest, CallbacksBecomeEventsInOrder) {
  engine->script = {
      {.action = kUnzActionTotalFiles, .size = 2},
      {.action = kUnzActionTotalSize, .size = 10},
      {.action = kUnzActionNewFile, .size = 5, .text = "d\\b.txt   "},
      {.action = kUnzActionProgress, .size = 5, .text = "d/b.txt"},
      {.action = kUnzActionMessage, .error_code = 0x0105, .text = "crc error in d/b.txt  "},
      {.action = kUnzActionTick},
      {.action = kUnzActionCrcError, .text = "ignored"},
      {.action = kUnzActionEndOfBatch},
  };
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  EXPECT_EQ(progress, (std::vector<Progress>{{ProgressType::TotalFiles2Process, "", 2},
                                             {ProgressType::TotalSize2Process, "", 10},
                                             {ProgressType::NewFile, "d/b.txt", 5},
                                             {ProgressType::ProgressUpdate, "d/b.txt", 5},
                                             {ProgressType::EndOfBatch, "", 0}}));
  EXPECT_EQ(h.messages, (Messages{{0x0105, "crc error in d/b.txt"}}));
  // The event carries the full code 0x0105, which is 261, while ErrCode gives 5, its low byte.
  EXPECT_EQ(h.zip.ErrCode(), 5);
  EXPECT_EQ(h.console.text(), "");  // engine messages are never written by the component
}

// The codes arrive as 0, 82, 0 and the result is 82: a skip with code 0 does not clear an earlier
// error. Skips raise no message.
TEST_F(ExtractTest, SkippedEntrySetsTheErrorNumber) {
  engine->script = {{.action = kUnzActionSkipped, .error_code = 0, .text = "a.txt"},
                    {.action = kUnzActionSkipped, .error_code = 82, .text = "d/b.txt"},
                    {.action = kUnzActionSkipped, .error_code = 0, .text = "c"}};
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  EXPECT_EQ(h.zip.ErrCode(), 82);
  EXPECT_TRUE(h.messages.empty());
}

// The first three fields are what the handler does; the last three are what the engine must find
// afterwards as the return value and in the record's size and text.
struct PasswordCase {
  const char* label;
  PasswordButton button;
  std::string typed;
  int answer;
  std::uint32_t size_after;
  std::string text_after;
};

class PasswordCases : public ExtractTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordCases, AnswerWrittenBack) {
  const PasswordCase& c = GetParam();
  engine->script = {
      {.action = kUnzActionPassword, .size = 3, .text = "d/b.txt", .is_operation_zip = 0}};
  // Starts with values the request does not carry, so a handler that is never called fails the
  // checks below.
  struct Seen {
    bool is_zip;
    std::string for_file;
    std::uint32_t repeat;
  } seen{true, "", 0};
  h.zip.OnPasswordError = [&](bool is_zip, std::string& new_password, const std::string& for_file,
                              std::uint32_t& repeat, PasswordButton& action) {
    seen = {is_zip, for_file, repeat};
    new_password = c.typed;
    action = c.button;
  };
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  ASSERT_EQ(engine->results.size(), 1u);
  EXPECT_FALSE(seen.is_zip);
  EXPECT_EQ(seen.for_file, "d/b.txt");
  EXPECT_EQ(seen.repeat, 3u);
  EXPECT_EQ(engine->results[0].answer, c.answer);
  EXPECT_EQ(engine->results[0].size, c.size_after);
  EXPECT_EQ(engine->results[0].text, c.text_after);
}

// Only OK with some text answers 1. The record's text brings the file name in and takes the
// password out, so a refusal leaves "d/b.txt" there. A password of 100 characters is cut to 80.
// Cancel leaves the repeat count at 3, while cancel-all and abort set it to 0, which ends the
// asking.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PasswordCases,
    ::testing::Values(PasswordCase{"ok", PasswordButton::pwbOk, "secret", 1, 3, "secret"},
                      PasswordCase{"ok_empty", PasswordButton::pwbOk, "", 0, 3, "d/b.txt"},
                      PasswordCase{"ok_long", PasswordButton::pwbOk, std::string(100, 'p'), 1, 3,
                                   std::string(80, 'p')},
                      PasswordCase{"cancel", PasswordButton::pwbCancel, "typed", 0, 3, "d/b.txt"},
                      PasswordCase{"cancel_all", PasswordButton::pwbCancelAll, "typed", 0, 0,
                                   "d/b.txt"},
                      PasswordCase{"abort", PasswordButton::pwbAbort, "", 0, 0, "d/b.txt"}),
    [](const ::testing::TestParamInfo<PasswordCase>& p) { return std::string(p.param.label); });

// A Password that is already set is not offered again through the callback: without a handler the
// answer is 0.
TEST_F(ExtractTest, PasswordRequestWithoutHandlerSkips) {
  engine->script = {
      {.action = kUnzActionPassword, .size = 3, .text = "a.txt", .is_operation_zip = 1}};
  h.zip.SetZipFileName(path);
  h.zip.Password = "known";
  h.zip.Extract();
  ASSERT_EQ(engine->results.size(), 1u);
  EXPECT_EQ(engine->results[0].answer, 0);
}

TEST_F(ExtractTest, FailingHandlerBecomesAnEngineMessage) {
  engine->script = {{.action = kUnzActionNewFile, .size = 1, .text = "a.txt"},
                    {.action = kUnzActionMessage, .error_code = 9, .text = "engine saw a failure"},
                    {.action = kUnzActionNewFile, .size = 1, .text = "d/b.txt"}};
  int calls = 0;
  // Called for the two NewFile steps, and throws each time. The exception has to be caught inside
  // the callback, since it must not unwind through the engine's C interface.
  h.zip.OnProgress = [&](ProgressType, const std::string&, std::uint32_t) {
    if (++calls == 1) throw std::runtime_error("boom");
    if (calls == 2) throw std::runtime_error("again");
  };
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  // Three results show that the engine played its script to the end in spite of the first
  // exception.
  EXPECT_EQ(engine->results.size(), 3u);
  // The first failure replaces the engine's code-9 text; the second, never passed on by the
  // engine, is reported once the engine returns.
  EXPECT_EQ(h.messages,
            (Messages{{9, "Exception in Event boom"}, {9, "Exception in Event again"}}));
  EXPECT_EQ(h.console.text(), "");
}

// The handler calls Extract while the outer one is still running. Were the inner call let through,
// it would replay the script, raise the same event and recurse without end.
TEST_F(ExtractTest, ReentrantExtractIsIgnored) {
  engine->script = {{.action = kUnzActionNewFile, .size = 1, .text = "a.txt"}};
  h.zip.OnProgress = [&](ProgressType, const std::string&, std::uint32_t) { h.zip.Extract(); };
  h.zip.SetZipFileName(path);
  h.zip.Extract();
  EXPECT_EQ(engine->calls, 1);
}

}  // namespace
}  // namespace archive_test

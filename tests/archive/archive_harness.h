// A TZipArchive wired to test doubles, recording every OnMessage call, plus small helpers the
// archive tests share.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_archive.h"
#include "platform/platform.h"
#include "tests/support/fakes.h"
#include "tests/support/split_archive.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace archive_test {

using Messages = std::vector<std::pair<int, std::string>>;

struct Harness {
  test_support::CapturingConsole console;
  test_support::ScriptedDialogs dialogs;
  test_support::SteeredFileSystem files;
  archive::TZipArchive zip{console, dialogs, files};
  Messages messages;

  Harness() {
    files.drive_type = platform::DriveType::kFixed;
    zip.OnMessage = [this](int code, const std::string& text) {
      messages.emplace_back(code, text);
    };
  }
  std::vector<std::string> Names() const;
};

// Writes `bytes` as `name` in `folder` and returns the path.
std::string WriteArchive(const test_support::TempFolder& folder, const std::string& name,
                         const std::string& bytes);

using test_support::WriteSplitArchive;

}  // namespace archive_test

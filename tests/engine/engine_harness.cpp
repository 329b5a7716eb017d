// The recording harness behind the engine tests.
#include "tests/engine/engine_harness.h"

#include <cstring>
#include <filesystem>

#include "engine/unz/engine_exec.h"

namespace engine_test {

// Runs the engine on an archive in a temporary folder and records each callback, so that a test
// can ask afterwards what was reported and written. Options and replies are set before Run or
// RunAgain; the queries then see the last run's records only. Output files and unused replies
// carry over from one run to the next.
EngineHarness::EngineHarness() {
  archive_path = folder.Sub("archive.zip");
  base_dir = folder.Sub("out");
  std::filesystem::create_directories(base_dir);
}

int32_t EngineHarness::Run(const std::string& archive) {
  test_support::WriteFileBytes(archive_path, archive);
  return RunAgain();
}

int32_t EngineHarness::RunAgain() {
  records.clear();
  std::vector<UnzFileSpec> spec_records(specs.size());
  // These pointers, like those in params, borrow from the harness's strings, which must stay
  // unchanged until the engine returns.
  for (std::size_t i = 0; i < specs.size(); ++i) spec_records[i].spec = specs[i].c_str();
  UnzExecParams params{};
  params.caller = this;
  params.version = UNZENGINE_VERSION;
  params.callback = &EngineHarness::Callback;
  // An empty password goes in as null, the same as none given.
  params.password = password.empty() ? nullptr : password.c_str();
  params.test = test ? -1 : 0;
  params.reserved40 = -1;
  params.directories = directories ? -1 : 0;
  params.overwrite = overwrite ? -1 : 0;
  params.spec_count = static_cast<int32_t>(specs.size());
  params.zip_file_name = archive_path.c_str();
  params.specs = spec_records.empty() ? nullptr : spec_records.data();
  params.password_req_count = password_req_count;
  params.extract_base_dir = use_base_dir ? base_dir.c_str() : nullptr;
  params.seven = 7;
  return unz::EngineExec(&params);
}

int EngineHarness::Callback(UnzCallbackRecord* record) {
  auto* self = static_cast<EngineHarness*>(record->caller);
  // Copied before any reply overwrites the record, so the text and size stay as the engine sent
  // them. strnlen copes with text that fills its array without a terminator.
  self->records.push_back(
      Recorded{record->action_code, record->error_code, record->size,
               std::string(record->text, strnlen(record->text, sizeof record->text))});
  if (record->action_code != kUnzActionPassword) return 0;
  if (self->replies.empty()) return 0;
  PasswordReply reply = self->replies.front();
  self->replies.pop_front();
  // Cleared first, so that a short password is not followed by the rest of the old text.
  std::memset(record->text, 0, sizeof record->text);
  std::memcpy(record->text, reply.password.data(), reply.password.size());
  if (reply.cancel_all) record->size = 0;
  return reply.result;
}

std::vector<Recorded> EngineHarness::Of(int32_t action) const {
  std::vector<Recorded> out;
  for (const Recorded& r : records) {
    if (r.action == action) out.push_back(r);
  }
  return out;
}

std::vector<Recorded> EngineHarness::Messages(bool faults_only) const {
  std::vector<Recorded> out;
  for (const Recorded& r : records) {
    // Only codes above zero count as faults.
    if (r.action == kUnzActionMessage && (!faults_only || r.code > 0)) out.push_back(r);
  }
  return out;
}

bool EngineHarness::HasMessage(int32_t code, const std::string& part) const {
  for (const Recorded& r : Of(kUnzActionMessage)) {
    if (r.code == code && r.text.find(part) != std::string::npos) return true;
  }
  return false;
}

bool EngineHarness::OutExists(const std::string& relative) const {
  std::error_code ec;
  // The link itself is examined, so a dangling symlink counts as existing, and so does a path
  // whose status cannot be read.
  return std::filesystem::symlink_status(folder.Sub("out/" + relative), ec).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace engine_test

// Parameter block to run settings, and the outermost catch: nothing is thrown to the caller.
#include "engine/unz/engine_exec.h"

#include <exception>
#include <new>

#include "engine/unz/extract_run.h"
#include "engine/unz/messages.h"
#include "platform/file_io.h"
#include "platform/termination.h"

namespace unz {
namespace {

// Null strings never reach the settings: a null archive name becomes an empty one, which
// EngineExec then reports as an archive it cannot open.
RunSettings SettingsFrom(const UnzExecParams& params) {
  RunSettings s;
  s.archive_name = params.zip_file_name != nullptr ? params.zip_file_name : "";
  if (params.specs != nullptr) {
    // A zero or negative count adds no specs. A null element still adds an empty spec, so
    // positions match the caller's array.
    for (std::int32_t i = 0; i < params.spec_count; ++i) {
      s.specs.emplace_back(params.specs[i].spec != nullptr ? params.specs[i].spec : "");
    }
  }
  if (params.extract_base_dir != nullptr) s.base_dir = params.extract_base_dir;
  if (params.password != nullptr) s.password = params.password;
  s.password_request_count = params.password_req_count;
  s.test = params.test != 0;
  s.directories = params.directories != 0;
  s.overwrite = params.overwrite != 0;
  return s;
}

// Runs inside EngineExec's handlers, where an escaping exception would end the process because
// both functions are noexcept.
void ReportFailure(Reporter& reporter, const char* what) noexcept {
  try {
    reporter.Message(kErrInternal, messages::InternalFailure(what));
    reporter.EndOfBatch();
  } catch (...) {
    // Nothing more can be said.
  }
}

}  // namespace

std::int32_t EngineExec(UnzExecParams* params) noexcept {
  if (params == nullptr) return -1;
  // Declared outside the try block so that the handlers can still report through it.
  Reporter reporter(params->callback, params->caller);
  // The files this library writes under temporary names are on its own list.
  const platform::TerminationCleanupScope cleanup;
  try {
    const RunSettings settings = SettingsFrom(*params);
    platform::InputFile file;
    int error = 0;
    // An empty name skips Open, so error stays 0 in the message.
    if (settings.archive_name.empty() || !file.Open(settings.archive_name, &error)) {
      reporter.Message(
          kErrArchiveOpen,
          messages::CannotOpenArchive(settings.archive_name, platform::SystemErrorText(error)));
      reporter.EndOfBatch();
      // An unopened archive counts as zero entries extracted; -1 is kept for null params and
      // exceptions.
      return 0;
    }
    FileSource source(file);
    return RunExtraction(source, settings, reporter);
  } catch (const std::bad_alloc&) {
    // Must precede the std::exception handler, which would also catch bad_alloc.
    ReportFailure(reporter, "out of memory");
  } catch (const std::exception& e) {
    ReportFailure(reporter, e.what());
  } catch (...) {
    ReportFailure(reporter, "unknown exception");
  }
  return -1;
}

}  // namespace unz

// The routine the unzip engine calls back: progress, messages, skipped entries and password
// requests turned into the component's events. A failing event handler never unwinds through the
// engine; its failure is remembered and reported as an engine message.
#include <algorithm>
#include <cstring>

#include "archive/archive_impl.h"
#include "platform/path.h"

namespace archive {
namespace {

constexpr int kEventFailureCode = 9;

// The record's text: zero-terminated within its field, trailing blanks removed, delimiters native.
std::string TextOf(const UnzCallbackRecord& record) {
  const char* begin = record.text;
  const char* end = std::find(begin, begin + sizeof record.text, '\0');
  while (end != begin && end[-1] == ' ') --end;
  return platform::NativeEntryName(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

}  // namespace

int TZipArchive::Impl::EngineCallback(UnzCallbackRecord* record) {
  if (record == nullptr || record->caller == nullptr) return 0;
  return static_cast<Impl*>(record->caller)->HandleCallback(*record);
}

int TZipArchive::Impl::HandleCallback(UnzCallbackRecord& record) {
  int answer = 0;
  try {
    switch (record.action_code) {
      case kUnzActionNewFile:
        if (owner.OnProgress) owner.OnProgress(ProgressType::NewFile, TextOf(record), record.size);
        break;
      case kUnzActionProgress:
        item_counter += record.size;
        total_counter += record.size;
        if (owner.OnProgress)
          owner.OnProgress(ProgressType::ProgressUpdate, TextOf(record), record.size);
        break;
      case kUnzActionEndOfBatch:
        if (owner.OnProgress) owner.OnProgress(ProgressType::EndOfBatch, std::string(), 0);
        break;
      case kUnzActionMessage: {
        const int low = record.error_code & 0xFF;
        err_code = low;
        std::string text = TextOf(record);
        if (low == kEventFailureCode && handler_failed) {
          text = "Exception in Event " + handler_failure;
          handler_failed = false;
        }
        ReportEngineMessage(record.error_code, text);
        break;
      }
      case kUnzActionTotalFiles:
        if (owner.OnProgress)
          owner.OnProgress(ProgressType::TotalFiles2Process, std::string(), record.size);
        break;
      case kUnzActionTotalSize:
        item_counter = 0;
        total_counter = 0;
        if (owner.OnProgress)
          owner.OnProgress(ProgressType::TotalSize2Process, std::string(), record.size);
        break;
      case kUnzActionPassword: {
        if (!owner.OnPasswordError) break;
        std::string new_password;
        std::uint32_t repeat_count = record.size;
        PasswordButton action = PasswordButton::pwbOk;
        owner.OnPasswordError(record.is_operation_zip != 0, new_password, TextOf(record),
                              repeat_count, action);
        if (action != PasswordButton::pwbOk) new_password.clear();
        // "Cancel all" and "Abort" stop the engine asking for the rest of the entries.
        if (action == PasswordButton::pwbCancelAll || action == PasswordButton::pwbAbort)
          record.size = 0;
        if (!new_password.empty()) {
          if (new_password.size() > kMaxPasswordLength) new_password.resize(kMaxPasswordLength);
          std::memset(record.text, 0, sizeof record.text);
          std::memcpy(record.text, new_password.data(), new_password.size());
          answer = 1;
        }
        break;
      }
      case kUnzActionSkipped:
        if (record.error_code != 0) err_code = record.error_code;
        break;
      default:
        // Ticks, renames, CRC errors, overwrite queries, comments, streams and extra fields have
        // no handler here: the engine's defaults apply.
        break;
    }
  } catch (const std::exception& error) {
    handler_failed = true;
    handler_failure = error.what();
  } catch (...) {
    handler_failed = true;
    handler_failure = "unknown exception";
  }
  return answer;
}

}  // namespace archive

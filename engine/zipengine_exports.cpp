// Exported entry points of libzipengine.so. Adding to archives is not offered: the engine is
// loaded so the version check passes, and an exec call only says so.
#include <cstdint>
#include <cstring>

#include "engine/include/unzengine.h"

#ifdef _WIN32
#define ZIP_EXPORT __declspec(dllexport)
#else
#define ZIP_EXPORT __attribute__((visibility("default")))
#endif

namespace {
constexpr int32_t kNotAvailable = 1;
constexpr char kNotAvailableText[] = "error:  adding to archives is not available in this engine";
}  // namespace

extern "C" {

ZIP_EXPORT int32_t ZipEngineExec(ZipExecParams* params) {
  if (params == nullptr || params->callback == nullptr) return 0;
  UnzCallbackRecord record;
  std::memset(&record, 0, sizeof record);
  record.caller = params->caller;
  record.version = ZIPENGINE_VERSION;
  record.is_operation_zip = 1;
  record.action_code = kUnzActionMessage;
  record.error_code = kNotAvailable;
  std::memcpy(record.text, kNotAvailableText, sizeof kNotAvailableText);
  params->callback(&record);
  return 0;
}

ZIP_EXPORT int32_t GetZipEngineVersion(void) { return ZIPENGINE_VERSION; }

}  // extern "C"

// Exported entry points of libunzengine.so; the library is built with hidden visibility, so
// these three are all it shows.
#include "engine/include/unzengine.h"
#include "engine/unz/engine_exec.h"

#ifdef _WIN32
#define UNZ_EXPORT __declspec(dllexport)
#else
#define UNZ_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

UNZ_EXPORT int32_t UnzEngineExec(UnzExecParams* params) { return unz::EngineExec(params); }

UNZ_EXPORT int32_t GetUnzEngineVersion(void) { return UNZENGINE_VERSION; }

UNZ_EXPORT int32_t GetUnzEnginePrivVersion(void) { return UNZENGINE_VERSION; }

}  // extern "C"

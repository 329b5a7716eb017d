// The body of the engine's exported extraction entry point, callable from tests without loading
// the shared library.
#pragma once
#include <cstdint>

#include "engine/include/unzengine.h"

namespace unz {

// Reads the parameter block, runs the extraction and returns the number of entries extracted,
// or -1 after an internal failure (already reported). Never throws.
std::int32_t EngineExec(UnzExecParams* params) noexcept;

}  // namespace unz

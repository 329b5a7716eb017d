// The library is found by its versioned name, as the system's loader would find it for a
// program linked against it.
#include "engine/unz/fast_inflate_library.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "engine/unz/library_names.h"

namespace unz {

bool FastInflateLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem(library_names::kFastInflate)) return false;
  // The types come from the library's own header, so a changed signature fails to build.
  loaded_ = library_.Bind(inflate_init_, "isal_inflate_init") &&
            library_.Bind(inflate_, "isal_inflate") && library_.Bind(crc32_, "crc32_gzip_refl");
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz

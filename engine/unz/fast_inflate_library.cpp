// The library is found by its versioned name, as the system's loader would find it for a
// program linked against it.
#include "engine/unz/fast_inflate_library.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace unz {

bool FastInflateLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("libisal.so.2")) return false;
  // The types come from the library's own header, so a changed signature fails to build.
  inflate_init_ =
      reinterpret_cast<decltype(&isal_inflate_init)>(library_.Symbol("isal_inflate_init"));
  inflate_ = reinterpret_cast<decltype(&isal_inflate)>(library_.Symbol("isal_inflate"));
  crc32_ = reinterpret_cast<decltype(&crc32_gzip_refl)>(library_.Symbol("crc32_gzip_refl"));
  loaded_ = inflate_init_ != nullptr && inflate_ != nullptr && crc32_ != nullptr;
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz

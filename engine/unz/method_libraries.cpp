// The libraries are found by their versioned names, as the system's loader would find them for a
// program linked against them; the types of their entry points come from their own headers, so
// a changed signature fails to build.
#include "engine/unz/method_libraries.h"

#include "engine/unz/library_names.h"

namespace unz {

bool Bzip2Library::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem(library_names::kBzip2) &&
      !library_.LoadFromSystem(library_names::kBzip2Older))
    return false;
  loaded_ = library_.Bind(init, "BZ2_bzDecompressInit") &&
            library_.Bind(decompress, "BZ2_bzDecompress") &&
            library_.Bind(end, "BZ2_bzDecompressEnd");
  if (!loaded_) library_.Unload();
  return loaded_;
}

bool LzmaLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem(library_names::kLzma)) return false;
  loaded_ = library_.Bind(alone_decoder, "lzma_alone_decoder") &&
            library_.Bind(stream_decoder, "lzma_stream_decoder") &&
            library_.Bind(code, "lzma_code") && library_.Bind(end, "lzma_end");
  if (!loaded_) library_.Unload();
  return loaded_;
}

bool ZstdLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem(library_names::kZstd)) return false;
  loaded_ =
      library_.Bind(create, "ZSTD_createDStream") && library_.Bind(free, "ZSTD_freeDStream") &&
      library_.Bind(set_parameter, "ZSTD_DCtx_setParameter") &&
      library_.Bind(decompress, "ZSTD_decompressStream") && library_.Bind(is_error, "ZSTD_isError");
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz

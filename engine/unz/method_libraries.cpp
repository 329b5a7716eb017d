// The libraries are found by their versioned names, as the system's loader would find them for a
// program linked against them; the types of their entry points come from their own headers, so
// a changed signature fails to build.
#include "engine/unz/method_libraries.h"

namespace unz {

bool Bzip2Library::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("libbz2.so.1.0") && !library_.LoadFromSystem("libbz2.so.1"))
    return false;
  init = reinterpret_cast<decltype(init)>(library_.Symbol("BZ2_bzDecompressInit"));
  decompress = reinterpret_cast<decltype(decompress)>(library_.Symbol("BZ2_bzDecompress"));
  end = reinterpret_cast<decltype(end)>(library_.Symbol("BZ2_bzDecompressEnd"));
  loaded_ = init != nullptr && decompress != nullptr && end != nullptr;
  if (!loaded_) library_.Unload();
  return loaded_;
}

bool LzmaLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("liblzma.so.5")) return false;
  alone_decoder = reinterpret_cast<decltype(alone_decoder)>(library_.Symbol("lzma_alone_decoder"));
  stream_decoder =
      reinterpret_cast<decltype(stream_decoder)>(library_.Symbol("lzma_stream_decoder"));
  code = reinterpret_cast<decltype(code)>(library_.Symbol("lzma_code"));
  end = reinterpret_cast<decltype(end)>(library_.Symbol("lzma_end"));
  loaded_ =
      alone_decoder != nullptr && stream_decoder != nullptr && code != nullptr && end != nullptr;
  if (!loaded_) library_.Unload();
  return loaded_;
}

bool ZstdLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("libzstd.so.1")) return false;
  create = reinterpret_cast<decltype(create)>(library_.Symbol("ZSTD_createDStream"));
  free = reinterpret_cast<decltype(free)>(library_.Symbol("ZSTD_freeDStream"));
  set_parameter =
      reinterpret_cast<decltype(set_parameter)>(library_.Symbol("ZSTD_DCtx_setParameter"));
  decompress = reinterpret_cast<decltype(decompress)>(library_.Symbol("ZSTD_decompressStream"));
  is_error = reinterpret_cast<decltype(is_error)>(library_.Symbol("ZSTD_isError"));
  loaded_ = create != nullptr && free != nullptr && set_parameter != nullptr &&
            decompress != nullptr && is_error != nullptr;
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz

// The libraries of the methods other than deflate (bzip2, LZMA, xz and zstd), loaded when a run
// first meets an entry that needs one: most archives hold none, and a program that loaded them at
// start-up would make every run pay for them.
#pragma once
#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include "platform/dynamic_library.h"

namespace unz {

class Bzip2Library {
 public:
  // Loads the library on the first call; false when it cannot be had.
  bool Load();
  decltype(&BZ2_bzDecompressInit) init = nullptr;
  decltype(&BZ2_bzDecompress) decompress = nullptr;
  decltype(&BZ2_bzDecompressEnd) end = nullptr;

 private:
  platform::DynamicLibrary library_;
  bool tried_ = false;
  bool loaded_ = false;
};

class LzmaLibrary {
 public:
  bool Load();
  decltype(&lzma_alone_decoder) alone_decoder = nullptr;
  decltype(&lzma_stream_decoder) stream_decoder = nullptr;
  decltype(&lzma_code) code = nullptr;
  decltype(&lzma_end) end = nullptr;

 private:
  platform::DynamicLibrary library_;
  bool tried_ = false;
  bool loaded_ = false;
};

class ZstdLibrary {
 public:
  bool Load();
  decltype(&ZSTD_createDStream) create = nullptr;
  decltype(&ZSTD_freeDStream) free = nullptr;
  decltype(&ZSTD_DCtx_setParameter) set_parameter = nullptr;
  decltype(&ZSTD_decompressStream) decompress = nullptr;
  decltype(&ZSTD_isError) is_error = nullptr;

 private:
  platform::DynamicLibrary library_;
  bool tried_ = false;
  bool loaded_ = false;
};

}  // namespace unz
